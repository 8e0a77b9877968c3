#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// How the process ends; --help lists them, so scripts can tell a refusal from a failure.
enum ExitCode : int {
    ExitDone = 0,
    ExitRefused = 1, // the period has problems that stop the command; nothing was written
    ExitUsage = 2, // the command line is wrong
    ExitCannotRead = 3, // the working folder, its tables or the file to inspect cannot be read, or a
                        // window holds the folder
    ExitNewsFailed = 4, // "news", the period folder or the archiver failed
    ExitPreviewFailed = 5, // the preview database run failed and was rolled back
    ExitStoreFailed = 6, // the shared schedule could not be reached or used (it is as it was), or an
                         // export could not be written
};

// The environment variable `quillbox publish --preview` takes the database password from.
inline constexpr const char* PreviewPasswordVariable = "QUILLBOX_PREVIEW_PASSWORD";

// The value of an environment variable, removed from the process's environment; nullopt when unset.
std::optional<std::string> takeFromEnvironment(const char* name);

// What the command line asks for.
struct ProgramRequest {
    enum class Mode { Window, Version, Help, Publish, Inspect, Find, Share, Export };
    Mode mode = Mode::Window;

    // Window: the working folder, the current folder when none is given. Publish: the folder.
    std::optional<std::filesystem::path> folder;
    // Window: the editor's own working folder under the user's data folder, made from the
    // installed demo on first use (the desktop menu starts the program so).
    bool userFolder = false;

    // Publish and inspect: a period of their own instead of the one in "range".
    std::optional<double> from;
    std::optional<double> to;
    bool create = false;
    bool preview = false;
    // Publish --preview: the password is read from standard input instead of the environment.
    bool passwordFromInput = false;
    bool spelling = false; // publish: the misspellings too, as warnings

    // Inspect: the "news" file or packed output file, and whether to compare it with the period.
    std::filesystem::path file;
    bool compare = false;

    // Find: the pattern (UTF-8), read as a regular expression or as plain text, in the period of
    // "range" or the whole schedule.
    std::string pattern;
    bool regularExpression = false;
    bool wholeSchedule = false;

    // Share and export: the shared schedule's address (never with a password) and, for export,
    // whether table files already in the folder may be replaced.
    std::string store;
    bool replace = false;
};

// Reads the arguments after the program name. Never throws; a wrong command line gives the
// reason, naming the argument at fault.
class CommandLine {
public:
    explicit CommandLine(std::vector<std::string> arguments);

    // nullopt when the arguments are wrong; error() then says why.
    std::optional<ProgramRequest> parse();
    const std::string& error() const { return error_; }

    static std::string versionText();
    static std::string helpText();

private:
    bool parseWindow(ProgramRequest& request);
    bool parsePublish(ProgramRequest& request);
    bool parseInspect(ProgramRequest& request);
    bool parseFind(ProgramRequest& request);
    bool parseSharing(ProgramRequest& request);
    // --from and --to, which come together.
    bool parsePeriodOption(const std::string& option, ProgramRequest& request);
    bool fail(std::string reason);
    std::optional<std::string> next();

    std::vector<std::string> arguments_;
    std::size_t position_ = 0;
    std::string error_;
};

// dd.mm.yyyy as a whole-day date value; nullopt for anything else, impossible days included.
std::optional<double> parseCommandLineDate(const std::string& text);

} // namespace qb
