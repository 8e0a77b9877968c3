// Finding and replacing in the big schedule, through the code the find bar runs, with the grid's
// model bound as the window binds it: a word and a regular expression over 200,000 messages, and a
// Replace All of 10,000 messages with its undo.
#include "ScheduleFixture.h"
#include "find/Pcre2Matcher.h"
#include "find/Replacement.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qb;
using namespace qb::bench;

constexpr int BigMessages = 200000;
constexpr int ReplacedMessages = 10000;

OpenSchedule& schedule()
{
    static std::unique_ptr<OpenSchedule> opened;
    if (!opened) {
        ScheduleSize size;
        size.messages = BigMessages;
        opened = std::make_unique<OpenSchedule>(size);
    }
    return *opened;
}

void find(benchmark::State& state, const FindOptions& options)
{
    OpenSchedule& s = schedule();
    std::size_t found = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // What the bar does on each keystroke: compile, then go over the period.
        const Pcre2Matcher matcher(options);
        found = findMessages(s.data, matcher, SearchScope::Period).size();
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
    }
    state.counters["messages"] = static_cast<double>(s.data.MessTable.rowCount());
    state.counters["found"] = static_cast<double>(found);
}

void BM_FindWord(benchmark::State& state)
{
    find(state, FindOptions { "harrowgate", false, true, false });
}

void BM_FindRegularExpression(benchmark::State& state)
{
    find(state, FindOptions { "rose to 1[0-9]{2} crowns", false, false, true });
}

// Every message of a period of 10,000 messages gets "!" for its full stop; the undo follows.
void BM_ReplaceAllAndUndo(benchmark::State& state)
{
    OpenSchedule& s = schedule();
    NewsData& data = s.data;
    const double from = data.PeriodFrom();
    const double to = data.PeriodTo();
    data.setPeriod(BigScheduleFirstDay, BigScheduleFirstDay + ReplacedMessages / MessagesPerDay - 1);
    const Pcre2Matcher matcher(FindOptions { "\\.$", false, false, true });
    double replaceSeconds = 0.0;
    double undoSeconds = 0.0;
    std::size_t changed = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        changed = storeReplacements(data, planReplaceAll(data, matcher, "!", SearchScope::Period));
        const double replaced = seconds(std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        data.history.undo();
        const double undone = seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(replaced + undone);
        replaceSeconds = std::max(replaceSeconds, replaced);
        undoSeconds = std::max(undoSeconds, undone);
    }
    data.setPeriod(from, to);
    state.counters["changed"] = static_cast<double>(changed);
    state.counters["ms_replace_worst"] = replaceSeconds * 1e3;
    state.counters["ms_undo_worst"] = undoSeconds * 1e3;
}

BENCHMARK(BM_FindWord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FindRegularExpression)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReplaceAllAndUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
