// The real program in a real X server, timed as an editor meets it: keys sent through XTEST, a
// repaint seen through DAMAGE on the main window, a freeze seen as the round trip of _NET_WM_PING.
// It speaks only the X protocol, so it measures whatever the program does in its event loop.
//   bench_x_window PROGRAM SCHEDULE_FOLDER LABEL [main] [exit] [close] [recovery] [recovery=COPIES]
// (every run but recovery=COPIES when none is named)
// SCHEDULE_FOLDER is copied afresh for every start; results go to standard output as
// "LABEL<TAB>measure<TAB>value" lines. Needs DISPLAY with a window manager (openbox) running.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* MainTitle = "Quillbox v1.5.6";
// A ping answered later than this is a freeze; the window has settled after a second without one.
constexpr double FreezeSeconds = 0.1;
constexpr double SettledSeconds = 1.0;
constexpr double GiveUpSeconds = 600.0;
// A key that draws nothing in this long is reported as -1 (it did nothing the window shows).
constexpr double RepaintLimitSeconds = 15.0;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::string label;

void report(const std::string& measure, double value)
{
    std::printf("%s\t%s\t%.3f\n", label.c_str(), measure.c_str(), value);
    std::fflush(stdout);
}

class XSession {
public:
    XSession()
        : display_(XOpenDisplay(nullptr))
    {
        if (!display_)
            throw std::runtime_error("cannot open the X display: is DISPLAY set?");
        int major = 0;
        int minor = 0;
        int error = 0;
        if (!XTestQueryExtension(display_, &damageEvent_, &error, &major, &minor))
            throw std::runtime_error("the X server has no XTEST");
        if (!XDamageQueryExtension(display_, &damageEvent_, &error))
            throw std::runtime_error("the X server has no DAMAGE");
        root_ = DefaultRootWindow(display_);
        // Ping replies are sent to the root window for those watching its structure (Qt's mask).
        XSelectInput(display_, root_, StructureNotifyMask);
        protocols_ = atom("WM_PROTOCOLS");
        ping_ = atom("_NET_WM_PING");
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; }); // windows vanish under us
    }
    ~XSession() { XCloseDisplay(display_); }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

    std::vector<Window> clients()
    {
        std::vector<Window> windows;
        for (unsigned long window : property(root_, atom("_NET_CLIENT_LIST"), XA_WINDOW))
            windows.push_back(window);
        return windows;
    }
    std::optional<unsigned long> pidOf(Window window)
    {
        const auto values = property(window, atom("_NET_WM_PID"), XA_CARDINAL);
        return values.empty() ? std::nullopt : std::optional(values.front());
    }
    bool isSplash(Window window)
    {
        const auto types = property(window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM);
        return std::find(types.begin(), types.end(), atom("_NET_WM_WINDOW_TYPE_SPLASH")) != types.end();
    }
    std::string title(Window window)
    {
        char* name = nullptr;
        std::string text;
        if (XFetchName(display_, window, &name) && name)
            text = name;
        XFree(name);
        return text;
    }
    bool viewable(Window window)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
    }

    void key(KeySym symbol, bool down)
    {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), down, CurrentTime);
    }
    // A key with modifiers held, pressed and released, then flushed to the server.
    void press(KeySym symbol, std::vector<KeySym> modifiers = {})
    {
        for (KeySym modifier : modifiers)
            key(modifier, true);
        key(symbol, true);
        key(symbol, false);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            key(*m, false);
        XSync(display_, False);
    }

    void sendProtocol(Window window, Atom protocol, long serial)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(protocol);
        event.xclient.data.l[1] = serial;
        event.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }
    // A click of the first button at a point of `window`.
    void click(Window window, int x, int y)
    {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, root_, x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
    }
    void closeBox(Window window) { sendProtocol(window, atom("WM_DELETE_WINDOW"), CurrentTime); }

    void watchDamage(Window window)
    {
        if (damage_)
            XDamageDestroy(display_, damage_);
        damage_ = XDamageCreate(display_, window, XDamageReportNonEmpty);
        XSync(display_, False);
        drain();
    }
    // Events of the past are of no interest to a measurement starting now.
    void drain()
    {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            acknowledge(event);
        }
    }
    // Seconds until the watched window is next drawn on, or nullopt after `limit`.
    std::optional<double> nextRepaint(Clock::time_point start, double limit)
    {
        return waitFor(
            start, limit, [this](const XEvent& event) { return event.type == damageEvent_ + XDamageNotify; });
    }
    // Seconds until `window` answers a ping sent now, or nullopt after `limit`.
    std::optional<double> ping(Window window, double limit)
    {
        const long serial = ++pingSerial_;
        const auto start = Clock::now();
        sendProtocol(window, ping_, serial);
        return waitFor(start, limit, [this, serial](const XEvent& event) {
            return event.type == ClientMessage && event.xclient.message_type == protocols_
                && static_cast<Atom>(event.xclient.data.l[0]) == ping_ && event.xclient.data.l[1] == serial;
        });
    }

private:
    std::vector<unsigned long> property(Window window, Atom name, Atom type)
    {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(
                display_, window, name, 0, 4096, False, type, &actual, &format, &count, &after, &data)
                == Success
            && data && format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        if (data)
            XFree(data);
        return values;
    }
    void acknowledge(const XEvent& event)
    {
        if (event.type == damageEvent_ + XDamageNotify)
            XDamageSubtract(display_, reinterpret_cast<const XDamageNotifyEvent&>(event).damage, None, None);
    }
    std::optional<double> waitFor(
        Clock::time_point start, double limit, const std::function<bool(const XEvent&)>& wanted)
    {
        const int connection = ConnectionNumber(display_);
        while (since(start) < limit) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                acknowledge(event);
                if (wanted(event))
                    return since(start);
            }
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(connection, &readable);
            timeval wait { 0, 1000 };
            select(connection + 1, &readable, nullptr, nullptr, &wait);
        }
        return std::nullopt;
    }

    ::Display* display_;
    Window root_ = 0;
    Atom protocols_ = None;
    Atom ping_ = None;
    Damage damage_ = 0;
    int damageEvent_ = 0;
    long pingSerial_ = 0;
};

// One run of the program on a fresh copy of the schedule, or on the copy an earlier run left.
class Program {
public:
    Program(XSession& x, const std::string& program, const std::filesystem::path& folder,
        const std::filesystem::path& state)
        : x_(x)
    {
        started_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            setenv("XDG_STATE_HOME", state.c_str(), 1);
            // The window keeps its layout per user: each run starts from the built one, not the last run's.
            setenv("XDG_CONFIG_HOME", state.c_str(), 1);
            const std::string log = (folder.parent_path() / "program.log").string();
            if (std::freopen(log.c_str(), "a", stdout) && std::freopen(log.c_str(), "a", stderr))
                execl(program.c_str(), program.c_str(), folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid_ < 0)
            throw std::runtime_error("cannot start " + program);
    }
    ~Program()
    {
        if (running())
            kill9();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Clock::time_point started() const { return started_; }
    Clock::time_point boxAnswered() const { return answered_; }
    Window window() const { return main_; }

    // A window of this process mapped since the last look: the main window, or if `other` any
    // other but the splash screen (a box, the calendar).
    std::optional<Window> newWindow(bool other, double limit)
    {
        const auto start = Clock::now();
        do {
            for (Window window : x_.clients()) {
                if (known_.count(window) || x_.pidOf(window) != static_cast<unsigned long>(pid_)
                    || !x_.viewable(window))
                    continue;
                const bool isMain = x_.title(window) == MainTitle;
                if (other ? !isMain && !x_.isSplash(window) : isMain) {
                    known_.insert(window);
                    return window;
                }
            }
            pause(0.002);
        } while (since(start) < limit && running());
        return std::nullopt;
    }
    // The main window on screen; boxes on the way (a recovery question) are answered with Return.
    std::optional<double> mapped(double* boxShownAt = nullptr)
    {
        while (since(started_) < GiveUpSeconds && running()) {
            if (auto window = newWindow(false, 0.02)) {
                main_ = *window;
                x_.watchDamage(main_);
                return since(started_);
            }
            if (newWindow(true, 0.0)) {
                if (boxShownAt)
                    *boxShownAt = since(started_);
                pause(0.2);
                x_.press(XK_Return);
                answered_ = Clock::now();
            }
        }
        return std::nullopt;
    }

    // Pings the main window until it has answered every ping within a freeze's limit for a second.
    // Gives the longest round trip and when the last slow answer came.
    struct Settled {
        double longest = 0.0;
        double answeredAt = 0.0; // since `from`
    };
    // Waits until the main window answers a ping: what was sent before it has been handled.
    void caughtUp() { x_.ping(main_, GiveUpSeconds); }
    Settled settle(Clock::time_point from)
    {
        Settled settled;
        auto quietSince = Clock::now();
        while (since(quietSince) < SettledSeconds && since(from) < GiveUpSeconds) {
            const auto sent = Clock::now();
            const auto answer = x_.ping(main_, GiveUpSeconds);
            const double roundTrip = answer.value_or(GiveUpSeconds);
            settled.longest = std::max(settled.longest, roundTrip);
            if (settled.answeredAt == 0.0 || roundTrip > FreezeSeconds) {
                settled.answeredAt = since(from);
                quietSince = Clock::now();
            }
            pause(std::max(0.0, 0.01 - since(sent)));
        }
        return settled;
    }

    // A key and its repaint, then the freeze that follows it: "NAME_ms", "NAME_freeze_ms".
    void timeKey(const std::string& name, KeySym symbol, std::vector<KeySym> modifiers = {})
    {
        x_.drain();
        const auto start = Clock::now();
        x_.press(symbol, std::move(modifiers));
        const auto repaint = x_.nextRepaint(start, RepaintLimitSeconds);
        report(name + "_ms", repaint.value_or(-1.0) * 1e3);
        report(name + "_freeze_ms", settle(start).longest * 1e3);
    }
    // A key repeated as a held key repeats, 30 times a second: the median and longest repaints.
    void timeHeldKey(const std::string& name, KeySym symbol, int repeats)
    {
        std::vector<double> repaints;
        const auto start = Clock::now();
        for (int i = 0; i < repeats; ++i) {
            x_.drain();
            const auto pressed = Clock::now();
            x_.press(symbol);
            repaints.push_back(x_.nextRepaint(pressed, RepaintLimitSeconds).value_or(RepaintLimitSeconds));
            pause(std::max(0.0, 1.0 / 30 - since(pressed)));
        }
        std::sort(repaints.begin(), repaints.end());
        report(name + "_median_ms", repaints[repaints.size() / 2] * 1e3);
        report(name + "_longest_ms", repaints.back() * 1e3);
        report(name + "_freeze_ms", settle(start).longest * 1e3);
    }
    // A key that opens a window of its own: seconds until it is on screen, which is given back.
    std::optional<Window> timeWindowKey(
        const std::string& name, KeySym symbol, std::vector<KeySym> modifiers, double limit = GiveUpSeconds)
    {
        const auto start = Clock::now();
        x_.press(symbol, std::move(modifiers));
        auto window = newWindow(true, limit);
        report(name + "_s", window ? since(start) : -1.0);
        return window;
    }
    // Seconds from now until the process has ended; the peak memory it reached on the way is kept
    // for endingPeakMegabytes.
    double untilEnded(Clock::time_point start)
    {
        while (running()) {
            endingPeak_ = std::max(endingPeak_, peakMegabytes());
            pause(0.002);
        }
        return since(start);
    }
    double endingPeakMegabytes() const { return endingPeak_; }
    double peakMegabytes() const
    {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stod(line.substr(6)) / 1024.0;
        return 0.0;
    }
    void kill9()
    {
        ::kill(pid_, SIGKILL);
        untilEnded(Clock::now());
    }

private:
    bool running()
    {
        if (ended_)
            return false;
        int status = 0;
        ended_ = waitpid(pid_, &status, WNOHANG) == pid_;
        return !ended_;
    }

    XSession& x_;
    pid_t pid_ = -1;
    bool ended_ = false;
    double endingPeak_ = 0.0;
    Clock::time_point started_;
    Clock::time_point answered_;
    Window main_ = 0;
    // Windows of this process seen so far; those of others are told apart by their pid, not by
    // their id, which the server hands out again after a program ends.
    std::set<Window> known_;
};

struct Bench {
    XSession& x;
    std::string program;
    std::filesystem::path schedule;
    std::filesystem::path scratch;

    // A fresh copy of the schedule and an empty state folder (for the change journal).
    std::filesystem::path freshCopy(const std::string& name)
    {
        const auto run = scratch / name;
        std::filesystem::remove_all(run);
        std::filesystem::create_directories(run / "state");
        std::filesystem::copy(schedule, run / "work", std::filesystem::copy_options::recursive);
        return run;
    }
    // Start-up until the window is on screen and until it answers.
    // Gives the seconds until it answers.
    double start(Program& run, const std::string& prefix, double* boxShownAt = nullptr)
    {
        const auto shown = run.mapped(boxShownAt);
        if (!shown)
            throw std::runtime_error(
                "the main window never appeared (see program.log in " + scratch.string() + ", kept)");
        report(prefix + "mapped_s", *shown);
        const double answering = run.settle(run.started()).answeredAt;
        report(prefix + "answering_s", answering);
        return answering;
    }
};

// Where the first message's text is drawn in the maximised main window, below the menu bar and the
// tool bar.
constexpr int FirstMessageX = 300;
constexpr int FirstMessageY = 86;

void typing(Program& run, XSession& x)
{
    // A typed key replaces the cell's text with itself in an editor; Return stores it.
    x.click(run.window(), FirstMessageX, FirstMessageY);
    pause(0.3);
    run.timeKey("type_in_cell", XK_x);
    run.timeKey("type_second_in_cell", XK_y);
    x.press(XK_Return);
    pause(0.4);
    run.timeKey("type_0.4s_after_enter", XK_z);
    x.press(XK_Escape);
    pause(0.3);
    run.settle(Clock::now());
}

void calendar(Program& run, XSession& x)
{
    x.press(XK_v, { XK_Alt_L });
    pause(0.3);
    const auto start = Clock::now();
    x.press(XK_c);
    std::optional<Window> shown = run.newWindow(true, 30.0);
    report("month_calendar_s", shown ? since(start) : -1.0);
    report("month_calendar_freeze_ms", run.settle(start).longest * 1e3);
    if (shown) {
        x.closeBox(*shown);
        pause(0.5);
    }
}

// Whether the program is still usable: at the largest sizes the summary may not come in reasonable
// time, and the program is then ended by force.
constexpr double CreateLimitSeconds = 90.0;
bool create(Program& run, XSession& x)
{
    if (!run.timeWindowKey("create_f9_summary", XK_F9, {}, CreateLimitSeconds)) {
        run.kill9();
        return false;
    }
    pause(0.3);
    x.press(XK_Escape);
    pause(0.5);
    run.settle(Clock::now());
    return true;
}

void mainRun(Bench& bench)
{
    const auto folder = bench.freshCopy("main");
    Program run(bench.x, bench.program, folder / "work", folder / "state");
    bench.start(run, "start_");
    report("memory_after_start_MB", run.peakMegabytes());
    typing(run, bench.x);
    run.timeKey("insert_ctrl1", XK_1, { XK_Control_L });
    if (run.timeWindowKey("remove_box", XK_Delete, { XK_Control_L })) {
        pause(0.2);
        run.timeKey("remove_confirmed", XK_Return);
    }
    run.timeKey("copy_ctrl_d", XK_d, { XK_Control_L });
    // The copy may sit first of its day, where it cannot move up: the row below it moves down.
    bench.x.press(XK_Down);
    run.settle(Clock::now());
    run.timeKey("move_down_ctrl_down", XK_Down, { XK_Control_L });
    run.timeKey("undo_ctrl_z", XK_z, { XK_Control_L });
    run.timeKey("redo_ctrl_y", XK_y, { XK_Control_L });
    run.timeHeldKey("held_down", XK_Down, 60);
    run.timeKey("next_problem_f8", XK_F8);
    calendar(run, bench.x);
    report("memory_peak_before_create_MB", run.peakMegabytes());
    if (!create(run, bench.x))
        return;
    const auto exiting = Clock::now();
    bench.x.press(XK_q, { XK_Control_L });
    report("file_exit_ctrl_q_s", run.untilEnded(exiting));
    report("memory_peak_after_edits_exit_MB", run.endingPeakMegabytes());
}

void closeBoxRun(Bench& bench)
{
    const auto folder = bench.freshCopy("close");
    Program run(bench.x, bench.program, folder / "work", folder / "state");
    bench.start(run, "close_run_");
    const auto closing = Clock::now();
    bench.x.closeBox(run.window());
    report("close_box_s", run.untilEnded(closing));
    report("memory_peak_close_box_MB", run.endingPeakMegabytes());
}

// File > Exit on a fresh start, to set beside the close box.
void exitRun(Bench& bench)
{
    const auto folder = bench.freshCopy("exit");
    Program run(bench.x, bench.program, folder / "work", folder / "state");
    bench.start(run, "exit_run_");
    report("exit_run_memory_after_start_MB", run.peakMegabytes());
    const auto exiting = Clock::now();
    bench.x.press(XK_q, { XK_Control_L });
    report("exit_run_ctrl_q_s", run.untilEnded(exiting));
    report("memory_peak_exit_MB", run.endingPeakMegabytes());
}

// Copies made in the window, the program killed, then started again on what it left.
// Many copies are only paced by a ping each, and made of the first message below the first row (on
// the generator's schedules a message with actions, the first row being a hint).
void recoveryRun(Bench& bench, int copies, bool many = false)
{
    const auto folder = bench.freshCopy("recovery");
    {
        Program run(bench.x, bench.program, folder / "work", folder / "state");
        bench.start(run, "recovery_first_");
        if (many) {
            bench.x.press(XK_Down);
            run.caughtUp();
        }
        for (int i = 0; i < copies; ++i) {
            bench.x.press(XK_d, { XK_Control_L });
            if (many)
                run.caughtUp();
            else
                run.settle(Clock::now());
        }
        if (many)
            run.settle(Clock::now());
        run.kill9();
    }
    report("recovery_copies", copies);
    Program again(bench.x, bench.program, folder / "work", folder / "state");
    double boxShownAt = -1.0;
    const double answering = bench.start(again, "recovery_", &boxShownAt);
    report("recovery_question_s", boxShownAt);
    const double answered = std::chrono::duration<double>(again.boxAnswered() - again.started()).count();
    report("recovery_from_recover_to_answering_s", boxShownAt < 0 ? -1.0 : answering - answered);
    const auto exiting = Clock::now();
    bench.x.press(XK_q, { XK_Control_L });
    again.untilEnded(exiting);
}

} // namespace

int main(int argc, char** argv)
{
    const std::set<std::string> parts { "main", "exit", "close", "recovery" };
    std::set<std::string> chosen(argv + std::min(argc, 4), argv + argc);
    // recovery=N: N copies paced by pings alone, for a journal of many changes; not among the defaults.
    int manyCopies = 0;
    for (auto part = chosen.begin(); part != chosen.end();) {
        if (part->rfind("recovery=", 0) == 0) {
            manyCopies = std::stoi(part->substr(9));
            part = chosen.erase(part);
        } else {
            ++part;
        }
    }
    if (argc < 4 || !std::includes(parts.begin(), parts.end(), chosen.begin(), chosen.end())) {
        std::cerr << "usage: bench_x_window PROGRAM SCHEDULE_FOLDER LABEL [main] [exit] [close] [recovery] "
                     "[recovery=COPIES]\n";
        return 2;
    }
    if (chosen.empty() && manyCopies == 0)
        chosen = parts;
    try {
        label = argv[3];
        XSession x;
        const auto scratch
            = std::filesystem::temp_directory_path() / ("quillbox-x-bench-" + std::to_string(getpid()));
        Bench bench { x, std::filesystem::absolute(argv[1]).string(), std::filesystem::absolute(argv[2]),
            scratch };
        if (chosen.count("main"))
            mainRun(bench);
        if (chosen.count("exit"))
            exitRun(bench);
        if (chosen.count("close"))
            closeBoxRun(bench);
        if (chosen.count("recovery"))
            recoveryRun(bench, 20);
        if (manyCopies > 0)
            recoveryRun(bench, manyCopies, true);
        std::filesystem::remove_all(scratch);
    } catch (const std::exception& error) {
        std::cerr << "bench_x_window: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
