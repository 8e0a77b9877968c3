// How the cost of inserting and editing messages grows with the size of MessTable.
#include "../tests/support/ScheduleBuilder.h"
#include "data/NewsData.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qb;

constexpr double firstDay = 36770.0;

// Puts 20 messages on each day and cycles the types 0, 1 and 2.
void fillMessages(NewsData& data, int count)
{
    Table& table = data.MessTable;
    for (int i = 0; i < count; ++i)
        test::addMessage(table, firstDay + i / 20, i % 3, "Grain prices rise again in the northern markets");
}

// Callers pass count / 20 + 1 days, so the period covers every message: 1000 messages end on
// firstDay + 49, the period on firstDay + 51.
void openedWithPeriod(NewsData& data, int days)
{
    data.openAll();
    data.setPeriod(firstDay, firstDay + days);
}

void BM_InsertMessages(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A new NewsData for each pass keeps the table from growing between passes. Opening and
        // destroying it are timed as well.
        NewsData data;
        openedWithPeriod(data, count / 20 + 1);
        fillMessages(data, count);
        benchmark::DoNotOptimize(data.MessTable.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
// Runs with 1000, 10000 and 100000 messages. An even items rate means the cost of one insert
// doesn't depend on the table's size.
BENCHMARK(BM_InsertMessages)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

void BM_EditEveryMessage(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    NewsData data;
    openedWithPeriod(data, count / 20 + 1);
    // Filled once, outside the timing; from the second pass on, the edits write the same text
    // again.
    fillMessages(data, count);
    Table& table = data.MessTable;
    for (auto _ : state) {
        for (table.first(); !table.eof(); table.next()) {
            table.edit();
            table.setString("Message", "Ore shipments delayed by the storm");
            table.post();
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EditEveryMessage)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
