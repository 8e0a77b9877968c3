#include "publish/FilerArchiver.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qb {

namespace {

constexpr const char* BatchFile = "filer.bat";
constexpr const char* Shell = "/bin/sh";

std::optional<std::filesystem::path> onSearchPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return std::nullopt;
    std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        // An empty entry means the current folder, which the working folder case has covered.
        if (folder.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
            return std::filesystem::absolute(candidate, error);
    }
    return std::nullopt;
}

// The last lines an archiver wrote to its error output, kept for the error box.
class ErrorTail {
public:
    void add(const char* bytes, std::size_t size)
    {
        text_.append(bytes, size);
        // Only the tail is shown; the rest of a chatty archiver's output is not kept.
        if (text_.size() > 2 * KeptBytes)
            text_.erase(0, text_.size() - KeptBytes);
    }

    std::string lastLines() const
    {
        std::string text = text_;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        std::size_t begin = text.size();
        for (int line = 0; line < KeptLines && begin > 0; ++line) {
            const std::size_t newline = text.rfind('\n', begin - 1);
            begin = newline == std::string::npos ? 0 : newline;
        }
        return begin == 0 ? text : text.substr(begin + 1);
    }

private:
    static constexpr std::size_t KeptBytes = 4096;
    static constexpr int KeptLines = 5;
    std::string text_;
};

// Reads the child's error output to its end, passing it on to ours, so a terminal still sees it.
void collectErrorOutput(int fd, ErrorTail& tail)
{
    char buffer[1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        tail.add(buffer, static_cast<std::size_t>(got));
        [[maybe_unused]] const ssize_t shown = ::write(STDERR_FILENO, buffer, static_cast<std::size_t>(got));
    }
}

// The archiver's process group, for the supervisor's signal handler; 0 until it exists.
volatile sig_atomic_t archiverGroup = 0;

// The program is gone: the whole archiver goes with it, children included.
extern "C" void endArchiverGroup(int)
{
    if (archiverGroup > 0)
        ::kill(-archiverGroup, SIGKILL);
    ::_exit(128 + SIGTERM);
}

// The archiver itself: its own process group, its error output into the pipe, the working folder.
[[noreturn]] void execArchiver(char* const* argv, const char* folder, int errorPipe, pid_t supervisor)
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != supervisor)
        ::_exit(127);
    if (::dup2(errorPipe, STDERR_FILENO) < 0 || (folder && ::chdir(folder) != 0))
        ::_exit(127);
    ::close(errorPipe);
    ::execve(argv[0], argv, environ);
    const char message[] = "filer.bat could not be started: exec failed\n";
    [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(127);
}

// The child of the program's fork: it starts the archiver and waits for it, and when the program dies
// (even by SIGKILL) it takes the archiver's whole process group down, so that a filer.bat that starts
// its packer as a child leaves nothing running either. Only async-signal-safe calls: the program may
// have other threads.
[[noreturn]] void superviseArchiver(char* const* argv, const char* folder, int errorPipe, pid_t program)
{
    struct sigaction onProgramGone { };
    onProgramGone.sa_handler = endArchiverGroup;
    ::sigemptyset(&onProgramGone.sa_mask);
    ::sigaction(SIGTERM, &onProgramGone, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != program)
        ::_exit(127);
    const pid_t supervisor = ::getpid();
    const pid_t archiver = ::fork();
    if (archiver < 0)
        ::_exit(127);
    if (archiver == 0)
        execArchiver(argv, folder, errorPipe, supervisor);
    ::setpgid(archiver, archiver);
    archiverGroup = archiver;
    ::close(errorPipe);
    int status = 0;
    while (::waitpid(archiver, &status, 0) < 0) {
        if (errno != EINTR)
            ::_exit(127);
    }
    if (WIFSIGNALED(status)) {
        // Ends the same way, so the program can name the signal.
        ::signal(WTERMSIG(status), SIG_DFL);
        ::kill(supervisor, WTERMSIG(status));
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

// The exit status, or -1 with the reason when the child did not end by exiting.
int waitForExit(pid_t child, std::string& reason)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            reason = std::string("waiting for filer.bat failed: ") + std::strerror(errno);
            return -1;
        }
    }
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) != 0)
            reason = "filer.bat ended with exit status " + std::to_string(WEXITSTATUS(status));
        return WEXITSTATUS(status);
    }
    reason = WIFSIGNALED(status) ? "filer.bat was ended by signal " + std::to_string(WTERMSIG(status))
                                 : std::string("filer.bat did not end normally");
    return -1;
}

} // namespace

std::optional<std::vector<std::string>> FilerArchiver::commandFor(
    const std::filesystem::path& workingFolder, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command;
    std::error_code error;
    if (std::filesystem::is_regular_file(workingFolder / BatchFile, error)) {
        command = { Shell, std::string("./") + BatchFile };
    } else if (const auto found = onSearchPath(BatchFile)) {
        command = { found->string() };
    } else {
        return std::nullopt;
    }
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

int FilerArchiver::run(const std::filesystem::path& workingFolder, const std::vector<std::string>& arguments)
{
    failureReason_.clear();
    const std::optional<std::vector<std::string>> command = commandFor(workingFolder, arguments);
    if (!command) {
        failureReason_ = "filer.bat is neither in " + std::filesystem::absolute(workingFolder).string()
            + " nor an executable on the search path (PATH)";
        return -1;
    }
    return start(workingFolder, *command);
}

int FilerArchiver::start(const std::filesystem::path& workingFolder, const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        failureReason_ = "filer.bat could not be started: " + std::string(std::strerror(errno));
        return -1;
    }
    // Only the child changes folder; the program's own current folder stays as it is.
    const char* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();
    const pid_t program = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
        superviseArchiver(argv.data(), folder, errorPipe[1], program);
    const int forkError = errno;
    ::close(errorPipe[1]);
    if (child < 0) {
        ::close(errorPipe[0]);
        failureReason_ = "filer.bat could not be started: " + std::string(std::strerror(forkError));
        return -1;
    }
    ErrorTail tail;
    collectErrorOutput(errorPipe[0], tail);
    ::close(errorPipe[0]);
    const int status = waitForExit(child, failureReason_);
    const std::string lastLines = tail.lastLines();
    if (status != 0 && !lastLines.empty())
        failureReason_ += ":\n" + lastLines;
    return status;
}

} // namespace qb
