// What each editing command costs with the big schedule against a small one, in one run: the ratio
// is the median cost at 200,000 messages over the median cost at 1,000, the period covering the whole
// schedule, the preview hub and both grid models attached.
#include "ScheduleFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using namespace qb;
using namespace qb::bench;

struct FixedInsertDate : InsertDateSource {
    double day = 0.0;
    double insertDate() const override { return day; }
};

struct Prepared {
    std::unique_ptr<OpenSchedule> schedule;
    FixedInsertDate insertDate;
};

// Opened once per size; every command leaves the schedule as it found it.
OpenSchedule& schedule(int messages)
{
    static std::map<int, Prepared> opened;
    Prepared& prepared = opened[messages];
    if (!prepared.schedule) {
        ScheduleSize size;
        size.messages = messages;
        prepared.schedule = std::make_unique<OpenSchedule>(size);
        NewsData& data = prepared.schedule->data;
        // In the middle of the schedule, on an economic message with a neighbour in its group.
        const int middleDay = scheduleDays(size) / 2;
        prepared.insertDate.day = BigScheduleFirstDay + middleDay;
        data.setInsertDateSource(&prepared.insertDate);
        data.MessTable.moveTo(static_cast<std::size_t>(middleDay * MessagesPerDay + 1));
    }
    return *prepared.schedule;
}

using Command = std::function<void(OpenSchedule&)>;

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

// Seconds per run of `command` (the median, so that a busy machine's pauses do not count), with `undo`
// run after each outside the timing.
double timePerRun(OpenSchedule& s, const Command& command, const Command& undo, int runs)
{
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        command(s);
        samples.push_back(seconds(std::chrono::steady_clock::now() - start));
        if (undo)
            undo(s);
    }
    return median(samples);
}

void compare(benchmark::State& state, const Command& command, const Command& undo)
{
    constexpr int small = 1000;
    constexpr int big = 200000;
    const double smallCost = timePerRun(schedule(small), command, undo, 200);
    OpenSchedule& s = schedule(big);
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        command(s);
        const double spent = seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(spent);
        samples.push_back(spent);
        if (undo)
            undo(s);
    }
    const double bigCost = median(samples);
    state.counters["us_at_1000"] = smallCost * 1e6;
    state.counters["us_at_200000"] = bigCost * 1e6;
    state.counters["ratio"] = bigCost / smallCost;
}

void removeCurrent(OpenSchedule& s)
{
    s.commands.MessRem();
}

void BM_InsertMessage(benchmark::State& state)
{
    compare(
        state, [](OpenSchedule& s) { s.commands.InsE(); }, removeCurrent);
}

void BM_RemoveMessage(benchmark::State& state)
{
    // The removed message is put back (as a copy of its neighbour) outside the timing.
    compare(state, removeCurrent, [](OpenSchedule& s) { s.commands.InsE(); });
}

void BM_CopyMessage(benchmark::State& state)
{
    compare(
        state, [](OpenSchedule& s) { s.commands.CopyMessClick(); }, removeCurrent);
}

void BM_MoveMessage(benchmark::State& state)
{
    compare(
        state, [](OpenSchedule& s) { s.commands.MessDown(); }, [](OpenSchedule& s) { s.commands.MessUp(); });
}

void BM_StoredCellEdit(benchmark::State& state)
{
    static int n = 0;
    compare(state,
        [](OpenSchedule& s) {
            const int row = s.messages->currentRow();
            s.messages->setData(s.messages->index(row, 1), QString("Edited text %1").arg(++n));
        },
        {});
}

void BM_CursorMove(benchmark::State& state)
{
    static bool down = true;
    compare(state,
        [](OpenSchedule& s) {
            s.messages->setCurrentRow(s.messages->currentRow() + (down ? 1 : -1));
            down = !down;
        },
        {});
}

BENCHMARK(BM_InsertMessage)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoveMessage)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyMessage)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveMessage)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoredCellEdit)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorMove)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
