// The commands on a selection at their aim's size: 1,000 selected messages of a 200,000-message
// schedule moved to another day, copied, removed and moved down, and each taken back by undo. The
// counters give the median milliseconds of the command and of its undo; the aim is 100 ms each.
#include "ScheduleFixture.h"

#include "editing/SelectedMessages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

using namespace qb;
using namespace qb::bench;

constexpr int Messages = 200000;
constexpr int Selected = 1000;

struct FixedInsertDate : InsertDateSource {
    double day = BigScheduleFirstDay;
    double insertDate() const override { return day; }
};

struct Prepared {
    Prepared()
    {
        ScheduleSize size;
        size.messages = Messages;
        schedule = std::make_unique<OpenSchedule>(size);
        schedule->data.setInsertDateSource(&insertDate);
        // The first economic and the first Zimbits message of 500 days in the middle of the schedule,
        // each with a neighbour of its group below it to move down past.
        const Table& messages = schedule->data.MessTable;
        const int firstDay = scheduleDays(size) / 2;
        for (int day = firstDay; keys.size() < static_cast<std::size_t>(Selected); ++day)
            for (const int slot : { 1, 3 })
                keys.push_back(
                    asInteger(messages.valueAt(static_cast<std::size_t>(day * MessagesPerDay + slot),
                        messages.fieldIndex(MessFields::PK))));
        target = BigScheduleFirstDay + firstDay + 4000;
        insertDate.day = target;
        selected = std::make_unique<SelectedMessages>(schedule->data, schedule->ui);
    }

    std::unique_ptr<OpenSchedule> schedule;
    FixedInsertDate insertDate;
    std::vector<std::int32_t> keys;
    double target = 0.0;
    std::unique_ptr<SelectedMessages> selected;
};

Prepared& prepared()
{
    static Prepared once;
    return once;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

// Times the command and then its undo, each iteration leaving the schedule as it found it.
void commandAndUndo(benchmark::State& state, const std::function<void(Prepared&)>& command)
{
    Prepared& p = prepared();
    EditHistory& history = p.schedule->data.history;
    std::vector<double> commands;
    std::vector<double> undos;
    for (auto _ : state) {
        const std::size_t steps = history.undoCount();
        auto start = std::chrono::steady_clock::now();
        command(p);
        commands.push_back(seconds(std::chrono::steady_clock::now() - start));
        if (history.undoCount() != steps + 1) {
            state.SkipWithError("the command made no single step");
            return;
        }
        start = std::chrono::steady_clock::now();
        history.undo();
        undos.push_back(seconds(std::chrono::steady_clock::now() - start));
        state.SetIterationTime(commands.back());
    }
    state.counters["ms_command"] = median(commands) * 1e3;
    state.counters["ms_undo"] = median(undos) * 1e3;
}

void BM_MoveToDaySelected(benchmark::State& state)
{
    commandAndUndo(state, [](Prepared& p) { p.selected->MoveToDay(p.keys, p.target); });
}

void BM_CopySelected(benchmark::State& state)
{
    commandAndUndo(state, [](Prepared& p) { p.selected->CopyToDay(p.keys, p.target); });
}

void BM_RemoveSelected(benchmark::State& state)
{
    commandAndUndo(state, [](Prepared& p) { p.selected->Remove(p.keys); });
}

void BM_MoveSelectedDown(benchmark::State& state)
{
    commandAndUndo(state, [](Prepared& p) { p.selected->MoveDown(p.keys); });
}

BENCHMARK(BM_MoveToDaySelected)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopySelected)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveSelected)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveSelectedDown)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
