#include "cli/HeadlessShare.h"

#include "cli/CommandLine.h"
#include "data/FileSystem.h"
#include "data/FolderLock.h"
#include "data/TableFile.h"
#include "shared/PgConnection.h"
#include "shared/SharedTables.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>

namespace qb {

namespace {

const char* const tableFiles[] = { "MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV" };

// The password typed on the controlling terminal, as psql asks for it; nullopt without a terminal.
std::optional<std::string> passwordFromTerminal(const std::string& prompt)
{
    const int terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (terminal < 0)
        return std::nullopt;
    termios saved {};
    const bool quiet = ::tcgetattr(terminal, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(terminal, TCSAFLUSH, &silent);
    }
    const std::string asked = prompt + " ";
    (void)!::write(terminal, asked.data(), asked.size());
    std::string password;
    char c = 0;
    while (::read(terminal, &c, 1) == 1 && c != '\n')
        password += c;
    if (quiet)
        ::tcsetattr(terminal, TCSAFLUSH, &saved);
    (void)!::write(terminal, "\n", 1);
    ::close(terminal);
    return password;
}

// Why `folder` cannot be shared or exported into: it is no folder, or a window works in it (its
// unsaved work would be missing from a copy, and it would save its own tables over an export).
std::string folderProblem(const std::filesystem::path& folder, const char* what)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return "the folder " + folder.string() + " does not exist or is no folder";
    const std::string holder = FolderLock::heldBy(folder);
    if (holder.empty())
        return {};
    return "a Quillbox window works in " + folder.string() + " (" + holder + "); end it first, then " + what
        + " again";
}

// A table file already in the folder, which an export without --replace must not write over.
std::optional<std::filesystem::path> tableFileIn(const std::filesystem::path& folder)
{
    std::error_code error;
    for (const char* file : tableFiles)
        if (std::filesystem::exists(folder / file, error))
            return folder / file;
    return std::nullopt;
}

} // namespace

int headlessShare(const ProgramRequest& request, std::ostream& out, std::ostream& err)
{
    const std::filesystem::path folder = *request.folder;
    if (const std::string problem = folderProblem(folder, "share"); !problem.empty()) {
        err << "quillbox: " << problem << '\n';
        return ExitCannotRead;
    }
    try {
        PgConnection store(StoreAddress(request.store), passwordFromTerminal);
        LocalFileSystem files(folder);
        shareFolder(files, store);
        out << "The tables of " << folder.string() << " are now the shared schedule in "
            << store.address().shown() << ".\n";
        return ExitDone;
    } catch (const TableLoadError& failure) {
        err << "quillbox: " << failure.what() << '\n';
        return ExitCannotRead;
    } catch (const SharedStoreError& failure) {
        err << "quillbox: " << failure.what() << '\n';
        return ExitStoreFailed;
    }
}

int headlessExport(const ProgramRequest& request, std::ostream& out, std::ostream& err)
{
    const std::filesystem::path folder = *request.folder;
    std::string problem = folderProblem(folder, "export");
    if (const auto file = tableFileIn(folder); problem.empty() && file && !request.replace)
        problem = file->string()
            + " is there already; give --replace to write the shared schedule over the "
              "folder's tables";
    if (!problem.empty()) {
        err << "quillbox: " << problem << '\n';
        return ExitCannotRead;
    }
    try {
        PgConnection store(StoreAddress(request.store), passwordFromTerminal);
        LocalFileSystem files(folder);
        exportToFolder(store, files);
        out << "The shared schedule in " << store.address().shown() << " is written into " << folder.string()
            << ".\n";
        return ExitDone;
    } catch (const Error& failure) {
        // The store could not be read, or a table file not written: the folder's files are whole.
        err << "quillbox: " << failure.what() << '\n';
        return ExitStoreFailed;
    }
}

} // namespace qb
