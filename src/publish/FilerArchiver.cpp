#include "publish/FilerArchiver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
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

// Owns the spawn's file actions, so every path destroys them.
class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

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
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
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

    SpawnActions actions;
    // Only the child changes folder; the program's own current folder stays as it is.
    int error = workingFolder.empty()
        ? 0
        : ::posix_spawn_file_actions_addchdir_np(actions.get(), workingFolder.c_str());
    pid_t child = 0;
    if (error == 0)
        error = ::posix_spawn(&child, argv[0], actions.get(), nullptr, argv.data(), environ);
    if (error != 0) {
        failureReason_ = "filer.bat could not be started: " + std::string(std::strerror(error));
        return -1;
    }
    return waitForExit(child, failureReason_);
}

} // namespace qb
