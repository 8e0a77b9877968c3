// The problem check over a month of news, 97 messages a day (a hint, 48 economic and 48 Zimbits
// messages) with 4 actions each, against what the preview itself costs on every keystroke; and the
// step that follows a change, on the month and on the big schedule of 200,000 messages.

#include "../tests/support/ScheduleBuilder.h"
#include "BigSchedule.h"
#include "ScheduleFixture.h"
#include "data/DateValue.h"
#include "data/NewsData.h"
#include "editing/Preview.h"
#include "publish/ProblemCheck.h"
#include "publish/ProblemFollowing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qb;

constexpr int Days = 31;
constexpr int MessagesPerDay = 97;
constexpr int ActionsPerMessage = 4;
constexpr int CatalogueEntries = 300;
constexpr int ParameterRows = 3000;
constexpr int ParameterGroups = 10;

using test::insertRow;

// 125 characters of words, as long as the message field holds.
const std::string FullText = "Market news of the day: grain prices rise in the north while the ore output "
                             "of the southern mines falls again by a tenth; zim";

struct Month {
    NewsData data;
    std::vector<std::vector<std::int32_t>> entriesOfType { 2 };
    std::vector<std::vector<std::int32_t>> rowsOfGroup { ParameterGroups };

    Month()
    {
        data.openAll();
        const double first = fromCalendarDay(std::chrono::year { 2001 } / 11 / 1);
        for (int i = 0; i < ParameterRows; ++i)
            rowsOfGroup[i % ParameterGroups].push_back(insertRow(data.AllParamTable,
                { { "NGroup", Value { i % ParameterGroups } }, { "Val", Value { i % 200 } },
                    { "Name", Value { std::to_string(i) } } }));
        for (int i = 0; i < CatalogueEntries; ++i)
            entriesOfType[i % 2].push_back(insertRow(data.ActTable,
                { { "Type", Value { i % 2 } }, { "ID", Value { i } },
                    { "NParamGroup", Value { (i / 2) % ParameterGroups } },
                    { "Name", Value { "entry " + std::to_string(i) } } }));
        int m = 0;
        for (int d = 0; d < Days; ++d)
            for (int k = 0; k < MessagesPerDay; ++k, ++m)
                addMessage(
                    m, k == 0 ? HintOfTheDay : (k % 2 == 0 ? EconomicMessage : ZimbitsMessage), first + d);
        data.setPeriod(first, first + Days - 1);
    }

    void addMessage(int m, int type, double day)
    {
        const std::int32_t key = insertRow(data.MessTable,
            { { "Date", Value { DateValue { day } } }, { "Type", Value { type } },
                { "Message", Value { FullText.substr(0, 60 + m % 66) } } });
        if (type == HintOfTheDay)
            return;
        for (int a = 0; a < ActionsPerMessage; ++a) {
            const int pick = (m * ActionsPerMessage + a) % static_cast<int>(entriesOfType[type].size());
            const auto& rows = rowsOfGroup[pick % ParameterGroups];
            insertRow(data.ActionTable,
                { { "PKMess", Value { key } }, { "PKAct", Value { entriesOfType[type][pick] } },
                    { "PKParam", Value { rows[(m + a) % rows.size()] } }, { "Param", Value { m % 300 } } });
        }
    }
};

Month& month()
{
    static Month built;
    return built;
}

class NullView : public PreviewView {
public:
    void setMemoLines(const std::vector<std::string>& lines) override
    {
        benchmark::DoNotOptimize(lines.data());
    }
    void showHintStrip(const HintStrip& strip) override { benchmark::DoNotOptimize(strip.width); }
    void setHintPanelVisible(bool) override { }
    int hintPanelWidth() const override { return 213; }
};

// The whole check of the period, as it runs after every change.
void BM_ProblemCheckOfTheMonth(benchmark::State& state)
{
    Month& m = month();
    std::size_t found = 0;
    for (auto _ : state)
        found = findPeriodProblems(m.data).size();
    state.counters["problems"] = static_cast<double>(found);
}
BENCHMARK(BM_ProblemCheckOfTheMonth)->Unit(benchmark::kMicrosecond);

// Its two halves: reading the tables, and checking what was read.
void BM_ReadTheMonthForTheCheck(benchmark::State& state)
{
    Month& m = month();
    for (auto _ : state)
        benchmark::DoNotOptimize(readMessagesInPlace(m.data, m.data.PeriodFrom(), m.data.PeriodTo()).size());
}
BENCHMARK(BM_ReadTheMonthForTheCheck)->Unit(benchmark::kMicrosecond);

void BM_CheckTheMonthAlreadyRead(benchmark::State& state)
{
    Month& m = month();
    const auto messages = readMessagesInPlace(m.data, m.data.PeriodFrom(), m.data.PeriodTo());
    for (auto _ : state)
        benchmark::DoNotOptimize(findProblems(messages, m.data.PeriodFrom(), m.data.PeriodTo()).size());
}
BENCHMARK(BM_CheckTheMonthAlreadyRead)->Unit(benchmark::kMicrosecond);

// The month calendar's badges for the month shown.
void BM_OverviewOfTheMonth(benchmark::State& state)
{
    Month& m = month();
    for (auto _ : state)
        benchmark::DoNotOptimize(overviewOfDays(m.data, m.data.PeriodFrom(), m.data.PeriodTo()).size());
}
BENCHMARK(BM_OverviewOfTheMonth)->Unit(benchmark::kMicrosecond);

// The preview's own work for one keystroke in a full message: the lines, and a hint's strip.
void BM_PreviewLinesPerKeystroke(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(PreviewLines(FullText).size());
        benchmark::DoNotOptimize(hintStripFor(FullText, 213).width);
    }
}
BENCHMARK(BM_PreviewLinesPerKeystroke)->Unit(benchmark::kMicrosecond);

// The preview hub as it runs after a store of a message of the month (lines and action list).
void BM_PreviewHubAfterStore(benchmark::State& state)
{
    Month& m = month();
    NullView view;
    MessagePreview preview(m.data, view);
    Table& messages = m.data.MessTable;
    for (messages.first(); messages.asInteger("Type") == HintOfTheDay; messages.next()) { }
    for (auto _ : state)
        preview.MessTableAfterScroll(m.data.MessTable);
}
BENCHMARK(BM_PreviewHubAfterStore)->Unit(benchmark::kMicrosecond);

// What follows one stored cell edit: the days it touched found, checked again and put in place in the
// period's list. `list` starts as the whole check's.
void followOneEdit(benchmark::State& state, NewsData& data)
{
    std::vector<Problem> list = findPeriodProblems(data);
    TouchedDays touched(data);
    const Subscription storedChanges = data.history.subscribeStored(
        [&touched](const Table& table, const RowChange& change) { touched.note(table, change); });
    Table& messages = data.MessTable;
    messages.moveTo(messages.rowCount() / 2);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        messages.edit();
        messages.setString(MessFields::Message, "edited " + std::to_string(++n));
        messages.post();
        state.ResumeTiming();
        const auto fresh = checkDays(data, touched.take());
        for (const DayProblems& day : *fresh)
            replaceProblemsOfDay(list, day);
        benchmark::DoNotOptimize(list.size());
    }
    state.counters["problems"] = static_cast<double>(list.size());
}

void BM_FollowACellEditOfTheMonth(benchmark::State& state)
{
    followOneEdit(state, month().data);
}
BENCHMARK(BM_FollowACellEditOfTheMonth)->Unit(benchmark::kMicrosecond);

std::unique_ptr<bench::OpenSchedule> big;

void BM_FollowACellEditOfTheBigSchedule(benchmark::State& state)
{
    if (!big) {
        bench::ScheduleSize size;
        size.problems = bench::ScheduleProblems::OneAMessage;
        big = std::make_unique<bench::OpenSchedule>(size);
    }
    followOneEdit(state, big->data);
}
BENCHMARK(BM_FollowACellEditOfTheBigSchedule)->Unit(benchmark::kMicrosecond);

// The whole check it replaces, on the same schedule.
void BM_WholeCheckOfTheBigSchedule(benchmark::State& state)
{
    if (!big)
        return;
    std::size_t found = 0;
    for (auto _ : state)
        found = findPeriodProblems(big->data).size();
    state.counters["problems"] = static_cast<double>(found);
}
BENCHMARK(BM_WholeCheckOfTheBigSchedule)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
