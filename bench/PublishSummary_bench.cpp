// The summary Create and Make Local Preview show before they write, on the big schedule with a
// problem in every message: what the core gathers, and the dialog until it is on the (offscreen)
// screen.
#include "BigSchedule.h"
#include "ScheduleFixture.h"
#include "app/PublishSummaryDialog.h"
#include "publish/PublishSummary.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace qb;
using namespace qb::bench;

std::unique_ptr<OpenSchedule> opened;

OpenSchedule& schedule()
{
    if (!opened) {
        ScheduleSize size;
        size.problems = ScheduleProblems::OneAMessage;
        opened = std::make_unique<OpenSchedule>(size);
    }
    return *opened;
}

// Create's summary as the core gathers it: the period read, checked, counted.
void BM_CreateSummary(benchmark::State& state)
{
    OpenSchedule& open = schedule();
    std::size_t listed = 0;
    for (auto _ : state) {
        const PublishSummary summary = createSummary(open.data, OutputSettings {}, open.folder.path());
        listed = summary.problems.size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_CreateSummary)->Unit(benchmark::kMillisecond)->Iterations(3);

// From F9 to the box on the screen: the summary gathered, the dialog made and shown.
void BM_CreateSummaryShown(benchmark::State& state)
{
    OpenSchedule& open = schedule();
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const PublishSummary summary = createSummary(open.data, OutputSettings {}, open.folder.path());
        PublishSummaryDialog dialog(summary);
        dialog.show();
        QApplication::processEvents();
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - started));
    }
}
BENCHMARK(BM_CreateSummaryShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The grids' models go before the application.
    opened.reset();
    return 0;
}
