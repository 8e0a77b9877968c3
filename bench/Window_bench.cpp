// The program's own start-up, leaving and paging with the big schedule, on the offscreen platform,
// against Python's csv module merely reading the same two big files, in one run.
#include "BigSchedule.h"
#include "ScheduleFixture.h"
#include "app/StartUp.h"
#include "app/TMainForm.h"
#include "data/TableSaving.h"
#include "widgets/MessageBoxes.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using namespace qb;
using namespace qb::bench;

// One generated schedule per size, written once.
const std::filesystem::path& scheduleFiles(int messages)
{
    static std::map<int, std::unique_ptr<ScratchFolder>> written;
    auto& folder = written[messages];
    if (!folder) {
        folder = std::make_unique<ScratchFolder>("quillbox-window-bench");
        ScheduleSize size;
        size.messages = messages;
        writeBigSchedule(folder->path(), size);
    }
    return folder->path();
}

// A working folder holding a fresh copy of the schedule, current for the scope.
struct WorkingCopy {
    explicit WorkingCopy(int messages)
        : folder("quillbox-window-run")
    {
        for (const auto& file : std::filesystem::directory_iterator(scheduleFiles(messages)))
            std::filesystem::copy(file.path(), folder.path() / file.path().filename());
    }
    ScratchFolder folder;
};

struct Run {
    explicit Run(int messages)
        : copy(messages)
        , inside(copy.folder.path())
    {
        boxes.setScriptedAnswers({});
    }
    // Start-up until the main window is on screen.
    double start()
    {
        const auto begin = std::chrono::steady_clock::now();
        if (!startUp.start())
            throw std::runtime_error("start-up refused the schedule");
        startUp.mainForm()->showMaximized();
        QApplication::processEvents();
        return seconds(std::chrono::steady_clock::now() - begin);
    }
    // The problem check that follows the window once the editor pauses, brought on by F8 as the
    // editor may: a big schedule's problems are part of what a run holds.
    double checkProblems()
    {
        const auto begin = std::chrono::steady_clock::now();
        auto* next = startUp.mainForm()->findChild<QAction*>("NextProblem");
        if (!next)
            throw std::runtime_error("the window has no NextProblem command");
        next->trigger();
        QApplication::processEvents();
        return seconds(std::chrono::steady_clock::now() - begin);
    }
    // The end of the run after the event loop: pending edits stored, every table saved.
    double finish()
    {
        const auto begin = std::chrono::steady_clock::now();
        startUp.finish(copy.folder.path() / "recovery");
        return seconds(std::chrono::steady_clock::now() - begin);
    }
    WorkingCopy copy;
    InFolder inside;
    MessageBoxes boxes;
    StartUp startUp { boxes };
};

// In a run measured for its memory, writes the process's peak resident size (kB) to the file the
// measuring run named. VmHWM belongs to this program image alone, unlike the resource usage a
// spawned process inherits from its parent.
void reportPeakMemory()
{
    const char* target = std::getenv("QB_BENCH_MEMORY_RUN");
    if (!target)
        return;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            std::ofstream(target) << std::stol(line.substr(6)) << '\n';
}

// Every table file of the working copy holds the bytes the generator wrote.
bool sameFiles(const std::filesystem::path& written, const std::filesystem::path& saved)
{
    for (const char* name : { "MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV" }) {
        std::ifstream a(written / name, std::ios::binary);
        std::ifstream b(saved / name, std::ios::binary);
        if (!std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {}))
            return false;
    }
    return true;
}

double pythonReadsBothFiles(int messages)
{
    const auto folder = scheduleFiles(messages);
    const std::string command = "python3 -c \"import csv,sys\nfor n in sys.argv[1:]:\n"
                                "    f=open(n,newline='',encoding='latin-1'); rows=list(csv.reader(f))\" '"
        + (folder / "MESS.CSV").string() + "' '" + (folder / "ACTS.CSV").string() + "'";
    const auto begin = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return 0.0;
    return seconds(std::chrono::steady_clock::now() - begin);
}

// A spreadsheet program opening both files and saving them again as CSV, headless; 0 when none is
// installed. Its profile is made by a first run on a one-line file, which is not timed.
double spreadsheetOpensAndSavesBothFiles(int messages)
{
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        return 0.0;
    const auto folder = scheduleFiles(messages);
    const ScratchFolder work("quillbox-spreadsheet");
    std::ofstream(work.path() / "warm.csv") << "\"PK\"\r\n\"1\"\r\n";
    const std::string soffice = "soffice -env:UserInstallation=file://" + (work.path() / "profile").string()
        + " --headless --convert-to csv --outdir '" + (work.path() / "saved").string() + "' ";
    const std::string quiet = " >/dev/null 2>&1";
    if (std::system((soffice + "'" + (work.path() / "warm.csv").string() + "'" + quiet).c_str()) != 0)
        return 0.0;
    const std::string both
        = "'" + (folder / "MESS.CSV").string() + "' '" + (folder / "ACTS.CSV").string() + "'";
    const auto begin = std::chrono::steady_clock::now();
    if (std::system((soffice + both + quiet).c_str()) != 0)
        return 0.0;
    return seconds(std::chrono::steady_clock::now() - begin);
}

void BM_StartUntilWindowShown(benchmark::State& state)
{
    const int messages = static_cast<int>(state.range(0));
    double started = 0.0;
    double checked = 0.0;
    double exited = 0.0;
    for (auto _ : state) {
        Run run(messages);
        started = run.start();
        checked = run.checkProblems();
        exited = run.finish();
        state.SetIterationTime(started);
        if (!sameFiles(scheduleFiles(messages), run.copy.folder.path()))
            state.SkipWithError("File > Exit did not give the table files back byte for byte");
    }
    reportPeakMemory();
    // A run measured for its memory starts no other process, whose memory would count as its own.
    const bool memoryRun = std::getenv("QB_BENCH_MEMORY_RUN") != nullptr;
    const double python = memoryRun ? 0.0 : pythonReadsBothFiles(messages);
    const double spreadsheet = memoryRun ? 0.0 : spreadsheetOpensAndSavesBothFiles(messages);
    state.counters["start_s"] = started;
    state.counters["first_problem_check_s"] = checked;
    state.counters["exit_with_saving_s"] = exited;
    state.counters["python_csv_read_s"] = python;
    state.counters["python_over_start"] = started > 0 ? python / started : 0.0;
    state.counters["spreadsheet_open_save_s"] = spreadsheet;
    state.counters["spreadsheet_over_start"] = started > 0 ? spreadsheet / started : 0.0;
    state.counters["spreadsheet_over_start_and_exit"]
        = started + exited > 0 ? spreadsheet / (started + exited) : 0.0;
}
BENCHMARK(BM_StartUntilWindowShown)
    ->Arg(200000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Leaving by the close box renumbers StartPK over all messages before saving; File > Exit does not.
void BM_CloseBoxAgainstExit(benchmark::State& state)
{
    const int messages = static_cast<int>(state.range(0));
    double closeBox = 0.0;
    double exitOnly = 0.0;
    for (auto _ : state) {
        {
            Run run(messages);
            run.start();
            const auto begin = std::chrono::steady_clock::now();
            run.startUp.mainForm()->close();
            QApplication::processEvents();
            const double renumbered = seconds(std::chrono::steady_clock::now() - begin);
            closeBox = renumbered + run.finish();
        }
        {
            Run run(messages);
            run.start();
            exitOnly = run.finish();
        }
        state.SetIterationTime(closeBox);
    }
    state.counters["close_box_s"] = closeBox;
    state.counters["file_exit_s"] = exitOnly;
    state.counters["close_over_exit"] = exitOnly > 0 ? closeBox / exitOnly : 0.0;
}
BENCHMARK(BM_CloseBoxAgainstExit)
    ->Arg(20000)
    ->Arg(200000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Key presses on the message grid, each followed by the repaint it causes.
double pressKeys(QWidget* grid, Qt::Key key, int presses)
{
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < presses; ++i) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(grid, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(grid, &release);
        grid->repaint();
        QApplication::processEvents();
    }
    return seconds(std::chrono::steady_clock::now() - begin) / presses;
}

void BM_PagingTheMessageGrid(benchmark::State& state)
{
    const int messages = static_cast<int>(state.range(0));
    double down = 0.0;
    double pageDown = 0.0;
    for (auto _ : state) {
        Run run(messages);
        run.start();
        auto* grid = run.startUp.mainForm()->findChild<QAbstractItemView*>("MessGrid");
        if (!grid)
            throw std::runtime_error("no MessGrid");
        grid->setFocus();
        down = pressKeys(grid, Qt::Key_Down, 100);
        pageDown = pressKeys(grid, Qt::Key_PageDown, 50);
        state.SetIterationTime(down * 100 + pageDown * 50);
        run.finish();
    }
    state.counters["down_ms"] = down * 1e3;
    state.counters["page_down_ms"] = pageDown * 1e3;
}
BENCHMARK(BM_PagingTheMessageGrid)
    ->Arg(200000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Commands through the window's own actions, with every grid, panel and check the window keeps in step.
double triggerEach(QWidget* window, const char* name, int times)
{
    auto* action = window->findChild<QAction*>(name);
    if (!action)
        throw std::runtime_error(std::string("no action ") + name);
    std::vector<double> samples;
    for (int i = 0; i < times; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        action->trigger();
        QApplication::processEvents();
        samples.push_back(seconds(std::chrono::steady_clock::now() - begin));
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void BM_WindowCommands(benchmark::State& state)
{
    const int messages = static_cast<int>(state.range(0));
    std::map<std::string, double> median;
    for (auto _ : state) {
        Run run(messages);
        run.start();
        TMainForm* window = run.startUp.mainForm();
        std::deque<bool> yes(200, true);
        window->messageBoxes().setScriptedAnswers(yes);
        median["insert_ms"] = triggerEach(window, "ActionInsE", 20);
        median["remove_ms"] = triggerEach(window, "RemAction", 20);
        median["copy_ms"] = triggerEach(window, "ActionCopy", 20);
        median["move_down_ms"] = triggerEach(window, "ActionMessDown", 20);
        state.SetIterationTime(1.0);
        run.finish();
    }
    for (const auto& [name, value] : median)
        state.counters[name] = value * 1e3;
}
BENCHMARK(BM_WindowCommands)
    ->Arg(1000)
    ->Arg(200000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The tables alone: opened from the files with the preview hub and the grid models, then saved.
void BM_OpenAndSaveTables(benchmark::State& state)
{
    const int messages = static_cast<int>(state.range(0));
    for (auto _ : state) {
        WorkingCopy copy(messages);
        const InFolder inside(copy.folder.path());
        const auto begin = std::chrono::steady_clock::now();
        {
            NewsData data;
            CountingPreview view;
            MessagePreview hub { data, view };
            data.openAll([](Table& table) { LoadPersistent(table); });
            TableModel messageModel { data.MessSource, messageColumns() };
            TableModel actionModel { data.ActionSource, actionColumns() };
            data.setPeriod(BigScheduleFirstDay, BigScheduleFirstDay + messages / MessagesPerDay - 1);
            if (!saveAllTables(data, FileSystem::local(), copy.folder.path() / "recovery").empty())
                state.SkipWithError("a table could not be saved");
        }
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - begin));
    }
    reportPeakMemory();
}
BENCHMARK(BM_OpenAndSaveTables)->Arg(200000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The peak memory of a whole run, in a process of its own: with the window (start, window on screen,
// the first problem check, exit with saving; Qt's own libraries and fonts included), or of the tables alone.
void BM_PeakMemory(benchmark::State& state)
{
    const int messages = static_cast<int>(state.range(0));
    const bool withWindow = state.range(1) != 0;
    double peakMb = 0.0;
    for (auto _ : state) {
        const std::string filter = std::string("--benchmark_filter=")
            + (withWindow ? "BM_StartUntilWindowShown/" : "BM_OpenAndSaveTables/") + std::to_string(messages);
        std::string self = "/proc/self/exe";
        char* argv[] = { self.data(), const_cast<char*>(filter.c_str()), nullptr };
        const ScratchFolder report("quillbox-memory");
        const auto reportFile = report.path() / "peak";
        std::vector<std::string> settings { "QB_BENCH_MEMORY_RUN=" + reportFile.string() };
        for (char** entry = environ; *entry; ++entry)
            settings.emplace_back(*entry);
        std::vector<char*> environment;
        for (std::string& setting : settings)
            environment.push_back(setting.data());
        environment.push_back(nullptr);
        // The measured run's own report would mix with this one's.
        posix_spawn_file_actions_t quiet;
        ::posix_spawn_file_actions_init(&quiet);
        ::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int spawned
            = ::posix_spawn(&child, "/proc/self/exe", &quiet, nullptr, argv, environment.data());
        ::posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0)
            throw std::runtime_error("cannot start the measured run");
        int status = 0;
        ::waitpid(child, &status, 0);
        long peakKb = 0;
        std::ifstream(reportFile) >> peakKb;
        peakMb = static_cast<double>(peakKb) / 1024.0;
        state.SetIterationTime(1.0);
    }
    std::uintmax_t fileBytes = 0;
    for (const auto& file : std::filesystem::directory_iterator(scheduleFiles(messages)))
        fileBytes += file.file_size();
    const double filesMb = static_cast<double>(fileBytes) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peakMb;
    state.counters["files_MB"] = filesMb;
    state.counters["peak_over_files"] = peakMb / filesMb;
}
BENCHMARK(BM_PeakMemory)
    ->Args({ 200000, 1 })
    ->Args({ 200000, 0 })
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The runs' journals and recovery copies stay out of the user's own state folder.
    const ScratchFolder state("quillbox-bench-state");
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(state.path().string()));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    loadPictures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
