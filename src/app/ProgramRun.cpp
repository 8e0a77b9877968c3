#include "app/ProgramRun.h"

#include "app/CommandLine.h"
#include "app/HeadlessFind.h"
#include "app/HeadlessNewsReport.h"
#include "app/HeadlessPublish.h"
#include "app/HeadlessShare.h"
#include "app/StartUp.h"
#include "app/UserFolder.h"
#include "data/FileSystem.h"
#include "publish/FilerArchiver.h"

#include <QApplication>
#include <QIcon>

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

int runWindow(int argc, char* argv[], const ProgramRequest& request)
{
    const std::optional<std::filesystem::path> folder = windowFolder(request);
    if (!folder)
        return ExitCannotRead;
    // Asked before QApplication is constructed, because Qt ends the process itself when it cannot
    // reach a display, and no exit code could be chosen then.
    if (const auto problem = missingDisplay()) {
        std::cerr << *problem << '\n';
        return ExitCannotRead;
    }
    // Every bare file name of the run is taken in the working folder; the process's current
    // folder stays where it was started.
    FileSystem::local().setRoot(*folder);
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both must
    // outlast it, as these parameters do.
    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("quillbox"));
    // Must precede the icon, whose ":/pictures" paths exist only once the resources are
    // registered. The second call in runQuillbox does nothing more.
    loadPictures();
    QIcon icon;
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/pictures/quillbox-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    // The different failure codes of runQuillbox, 3 for a refused folder lock and 1 for a failed
    // start, both become ExitCannotRead here.
    return runQuillbox(app) == 0 ? ExitDone : ExitCannotRead;
}

} // namespace

int runProgram(int argc, char* argv[])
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
    return runWindow(argc, argv, *request);
}

} // namespace qb
