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

// Why the folder cannot be used while a window works in it; empty when none does.
std::string windowInFolder(const std::filesystem::path& folder, const char* what)
{
    const std::string holder = FolderLock::heldBy(folder);
    if (holder.empty())
        return {};
    return "a Quillbox window works in " + folder.string() + " (" + holder + "); end it first, then " + what
        + " again";
}

} // namespace

int headlessShare(const ProgramRequest& request, std::ostream& out, std::ostream& err)
{
    const std::filesystem::path folder = *request.folder;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        err << "quillbox: the working folder " << folder.string() << " does not exist or is no folder\n";
        return ExitCannotRead;
    }
    // The window's unsaved work would be missing from the copy.
    if (const std::string held = windowInFolder(folder, "share"); !held.empty()) {
        err << "quillbox: " << held << '\n';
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
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        err << "quillbox: the folder " << folder.string() << " does not exist or is no folder\n";
        return ExitCannotRead;
    }
    // The window would write its own tables over the export at its end.
    if (const std::string held = windowInFolder(folder, "export"); !held.empty()) {
        err << "quillbox: " << held << '\n';
        return ExitCannotRead;
    }
    if (!request.replace)
        for (const char* file : tableFiles)
            if (std::filesystem::exists(folder / file, error)) {
                err << "quillbox: " << (folder / file).string()
                    << " is there already; give --replace to write the shared schedule over the folder's "
                       "tables\n";
                return ExitCannotRead;
            }
    try {
        PgConnection store(StoreAddress(request.store), passwordFromTerminal);
        LocalFileSystem files(folder);
        exportToFolder(store, files);
        out << "The shared schedule in " << store.address().shown() << " is written into " << folder.string()
            << ".\n";
        return ExitDone;
    } catch (const SharedStoreError& failure) {
        err << "quillbox: " << failure.what() << '\n';
        return ExitStoreFailed;
    } catch (const FileError& failure) {
        err << "quillbox: " << failure.what() << '\n';
        return ExitStoreFailed;
    }
}

} // namespace qb
