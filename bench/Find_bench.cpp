// Finding and replacing in the big schedule through the window's own code, on the offscreen
// platform: the program starts on 200,000 messages, the find bar is typed into as the editor types
// (a word, then a regular expression, over the whole period), and a Replace All of 10,000 messages
// runs from the bar with its undo from the Edit menu.
#include "BigSchedule.h"
#include "ScheduleFixture.h"
#include "app/FindBar.h"
#include "app/FindController.h"
#include "app/StartUp.h"
#include "app/TMainForm.h"
#include "widgets/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace qb;
using namespace qb::bench;

constexpr int BigMessages = 200000;
constexpr int ReplacedMessages = 10000;

// The program started once on a working copy of the big schedule, its window on screen.
struct Program {
    Program()
        : folder("quillbox-find-bench")
    {
        ScheduleSize size;
        size.messages = BigMessages;
        writeBigSchedule(folder.path(), size);
        inside = std::make_unique<InFolder>(folder.path());
        boxes.setScriptedAnswers({});
        if (!startUp.start())
            throw std::runtime_error("start-up refused the schedule");
        window()->show();
        // The problem check that follows a pause of the editor, brought on now, so that it does not
        // fall inside a measured search.
        window()->findChild<QAction*>("NextProblem")->trigger();
        QApplication::processEvents();
    }
    ~Program() { startUp.finish(folder.path() / "recovery"); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    TMainForm* window() const { return startUp.mainForm(); }
    FindController& finder() const { return *window()->finder(); }
    QLineEdit* findBox() const { return finder().bar()->findBox(); }
    QLineEdit* replaceBox() const { return finder().bar()->findChild<QLineEdit*>("ReplaceText"); }
    void setRegularExpression(bool on) const
    {
        finder().bar()->findChild<QCheckBox*>("FindRegularExpression")->setChecked(on);
    }

    ScratchFolder folder;
    std::unique_ptr<InFolder> inside;
    MessageBoxes boxes;
    StartUp startUp { boxes };
};

std::unique_ptr<Program> started;

Program& program()
{
    if (!started)
        started = std::make_unique<Program>();
    return *started;
}

// One search as a keystroke in the find box brings it on: the pattern compiled, the period gone
// over, the count shown in the bar.
void find(benchmark::State& state, const char* pattern, bool regularExpression)
{
    Program& p = program();
    p.finder().showFind();
    p.setRegularExpression(regularExpression);
    QApplication::processEvents();
    std::size_t found = 0;
    for (auto _ : state) {
        p.findBox()->clear();
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        p.findBox()->setText(QString::fromUtf8(pattern));
        QApplication::processEvents();
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
        found = p.finder().matches().size();
    }
    p.findBox()->clear();
    state.counters["messages"] = static_cast<double>(p.window()->newsData().MessTable.GetRecordCount());
    state.counters["found"] = static_cast<double>(found);
}

void BM_FindWord(benchmark::State& state)
{
    find(state, "harrowgate", false);
}

void BM_FindRegularExpression(benchmark::State& state)
{
    find(state, "rose to 1[0-9]{2} crowns", true);
}

// Every message of a period of 10,000 messages gets "!" for its full stop, as Replace All does once
// its list is confirmed; the Edit menu's Undo follows.
void BM_ReplaceAllAndUndo(benchmark::State& state)
{
    Program& p = program();
    NewsData& data = p.window()->newsData();
    const double from = data.PeriodFrom();
    const double to = data.PeriodTo();
    data.setPeriod(BigScheduleFirstDay, BigScheduleFirstDay + ReplacedMessages / MessagesPerDay - 1);
    p.finder().showReplace();
    p.setRegularExpression(true);
    p.findBox()->setText("\\.$");
    p.replaceBox()->setText("!");
    QApplication::processEvents();
    auto* undo = p.window()->findChild<QAction*>("Undo1");
    std::vector<double> replaceSeconds;
    std::vector<double> undoSeconds;
    std::size_t changed = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        changed = p.finder().replaceAllNow();
        QApplication::processEvents();
        const double replaced = seconds(std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        undo->trigger();
        QApplication::processEvents();
        const double undone = seconds(std::chrono::steady_clock::now() - start);
        state.SetIterationTime(replaced + undone);
        replaceSeconds.push_back(replaced);
        undoSeconds.push_back(undone);
    }
    p.findBox()->clear();
    data.setPeriod(from, to);
    state.counters["changed"] = static_cast<double>(changed);
    std::sort(replaceSeconds.begin(), replaceSeconds.end());
    std::sort(undoSeconds.begin(), undoSeconds.end());
    state.counters["ms_replace_median"] = replaceSeconds[replaceSeconds.size() / 2] * 1e3;
    state.counters["ms_replace_worst"] = replaceSeconds.back() * 1e3;
    state.counters["ms_undo_median"] = undoSeconds[undoSeconds.size() / 2] * 1e3;
    state.counters["ms_undo_worst"] = undoSeconds.back() * 1e3;
}

BENCHMARK(BM_FindWord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FindRegularExpression)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReplaceAllAndUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The run's journal and recovery copies stay out of the user's own state folder.
    const ScratchFolder state("quillbox-find-bench-state");
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(state.path().string()));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The window goes before the application.
    started.reset();
    return 0;
}
