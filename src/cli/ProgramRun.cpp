#include "cli/ProgramRun.h"

#include "cli/CommandLine.h"
#include "cli/HeadlessFind.h"
#include "cli/HeadlessNewsReport.h"
#include "cli/HeadlessPublish.h"
#include "cli/HeadlessShare.h"
#include "cli/UserFolder.h"
#include "publish/FilerArchiver.h"

#include <iostream>

namespace qb {

namespace {

// The folder the window works in, made first when it is the editor's own; nullopt when there is
// none to open (told on standard error).
std::optional<std::filesystem::path> windowFolder(const ProgramRequest& request)
{
    std::filesystem::path folder = request.folder.value_or(std::filesystem::current_path());
    if (request.userFolder) {
        folder = userWorkingFolder();
        const std::optional<std::filesystem::path> demo = installedDemoFolder();
        std::error_code error;
        if (!demo && !std::filesystem::is_directory(folder, error)) {
            std::cerr << "quillbox: " << folder.string()
                      << " does not exist, and no installed demo folder is there to make it from\n";
            return std::nullopt;
        }
        if (demo) {
            if (const std::string problem = makeWorkingFolderFrom(*demo, folder); !problem.empty()) {
                std::cerr << "quillbox: " << problem << '\n';
                return std::nullopt;
            }
            // The installed program has no other preview to offer; a folder without one still opens.
            const std::filesystem::path schema = demo->parent_path() / "sql" / "sqlite.sql";
            if (const std::string problem = makeUserPreview(folder, schema); !problem.empty())
                std::cerr << "quillbox: " << problem << '\n';
        }
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::cerr << "quillbox: the working folder " << folder.string()
                  << " does not exist or is no folder\n";
        return std::nullopt;
    }
    return std::filesystem::absolute(folder, error);
}

} // namespace

int runProgram(int argc, char* argv[], const WindowRun& runWindow)
{
    // Out of the environment before anything starts, so no child (the archiver, its packer, a
    // driver's helper, the help browser) ever inherits it.
    std::optional<std::string> password = takeFromEnvironment(PreviewPasswordVariable);
    CommandLine line(std::vector<std::string>(argv + 1, argv + argc));
    const std::optional<ProgramRequest> request = line.parse();
    if (!request) {
        std::cerr << "quillbox: " << line.error() << "\nTry 'quillbox --help'.\n";
        return ExitUsage;
    }
    switch (request->mode) {
    case ProgramRequest::Mode::Version:
        std::cout << CommandLine::versionText() << '\n';
        return ExitDone;
    case ProgramRequest::Mode::Help:
        std::cout << CommandLine::helpText();
        return ExitDone;
    case ProgramRequest::Mode::Publish: {
        FilerArchiver archiver;
        return HeadlessPublish(std::cout, std::cerr, std::cin, archiver, std::move(password)).run(*request);
    }
    case ProgramRequest::Mode::Inspect:
        return HeadlessNewsReport(std::cout, std::cerr).run(*request);
    case ProgramRequest::Mode::Find:
        return headlessFind(*request, std::cout, std::cerr);
    case ProgramRequest::Mode::Share:
        return headlessShare(*request, std::cout, std::cerr);
    case ProgramRequest::Mode::Export:
        return headlessExport(*request, std::cout, std::cerr);
    case ProgramRequest::Mode::Window:
        break;
    }
    const std::optional<std::filesystem::path> folder = windowFolder(*request);
    if (!folder)
        return ExitCannotRead;
    return runWindow(argc, argv, *folder);
}

} // namespace qb
