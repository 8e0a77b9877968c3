// Create's writing step over a month of news: 3,000 messages with 4 actions each, a catalogue
// of 300 entries and 3,000 parameter rows.

#include "../tests/support/ScheduleBuilder.h"
#include "data/DateValue.h"
#include "data/NewsData.h"
#include "publish/NewsFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qb;

// Messages are dealt out by m % Days, so 3,000 over 31 days gives the first 24 days 97 messages
// and the rest 96.
constexpr int Days = 31;
constexpr int Messages = 3000;
constexpr int ActionsPerMessage = 4;
constexpr int CatalogueEntries = 300;
constexpr int ParameterRows = 3000;
constexpr int ParameterGroups = 10; // group 8 of them gives price words

using test::insertRow;

// The constructor fills parameters and catalogue before messages, because addMessage picks its
// keys from the two vectors they leave behind.
struct Month {
    NewsData data;
    // The braces give a size here, two empty vectors, since an int does not convert to a vector.
    // The same goes for rowsOfGroup.
    std::vector<std::vector<std::int32_t>> entriesOfType { 2 }; // catalogue keys by message type
    std::vector<std::vector<std::int32_t>> rowsOfGroup { ParameterGroups }; // parameter keys by group

    Month()
    {
        data.openAll();
        const double first = fromCalendarDay(std::chrono::year { 2001 } / 11 / 1);
        data.setPeriod(first, first + Days - 1);
        for (int i = 0; i < ParameterRows; ++i)
            rowsOfGroup[i % ParameterGroups].push_back(insertRow(data.AllParamTable,
                { { "NGroup", Value { i % ParameterGroups } }, { "Val", Value { i } },
                    { "Name", Value { std::to_string(i) } } }));
        // Halving i before taking the group lets both types pass through all ten groups; i % 10
        // would give type 0 only even ones. Row 37 is type 1, group 8.
        for (int i = 0; i < CatalogueEntries; ++i)
            entriesOfType[i % 2].push_back(insertRow(data.ActTable,
                { { "Type", Value { i % 2 } }, { "ID", Value { i } },
                    { "NParamGroup", Value { (i / 2) % ParameterGroups } },
                    { "Name", Value { std::to_string(i) } } }));
        for (int m = 0; m < Messages; ++m)
            addMessage(m, first + m % Days);
        data.MessTable.refresh();
    }

    void addMessage(int m, double day)
    {
        const int type = m % 2;
        const std::int32_t key = insertRow(data.MessTable,
            { { "Date", Value { DateValue { day } } }, { "Type", Value { type } },
                { "Message", Value { "Market news number " + std::to_string(m) } } });
        for (int a = 0; a < ActionsPerMessage; ++a) {
            // Message 40, action 2: 162 % 150 picks entry 12 of type 0, which is catalogue row 24
            // in group 2. Its parameter is then number 42 of that group, row 422, so entry and
            // parameter always agree on the group.
            const int pick = (m * ActionsPerMessage + a) % static_cast<int>(entriesOfType[type].size());
            // Entry `pick` of a type is catalogue row pick * 2 + type, of group pick % ParameterGroups.
            const auto& rows = rowsOfGroup[pick % ParameterGroups];
            insertRow(data.ActionTable,
                { { "PKMess", Value { key } }, { "PKAct", Value { entriesOfType[type][pick] } },
                    { "PKParam", Value { rows[(m + a) % rows.size()] } }, { "Param", Value { 1000 + m } } });
        }
    }
};

void BM_WriteNews(benchmark::State& state)
{
    // Static, because the library may call this function several times while it looks for an
    // iteration count, and the month should be built once.
    static Month month;
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "quillbox-bench-news";
    std::size_t bytes = 0;
    for (auto _ : state) {
        const NewsWriteResult result = NewsFile(month.data, FileSystem::local()).write(path);
        // Checked on every pass, so a failed write ends the benchmark instead of being timed as a
        // quick one.
        if (result.status != NewsWriteStatus::Written)
            throw std::runtime_error(result.message);
        bytes = result.bytesWritten;
    }
    // Removed after the loop to keep the deletion out of the timing.
    std::filesystem::remove(path);
    state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_WriteNews)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
