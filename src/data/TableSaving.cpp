/*
 * Saves the tables and, where a table's own file cannot be written, puts its rows into a dated
 * copy in the first recovery folder that takes them. saveAllTables walks the tables last opened
 * first; one that throws becomes a SaveFailure, which writeRecoveryCopy completes before it joins
 * the result. describeSaveFailures turns that result into text. The default folders come from the
 * environment, and folderWriteProblem tests a folder beforehand without creating anything.
 */
#include "data/TableSaving.h"

#include "data/Check.h"
#include "data/DateValue.h"
#include "data/NewsData.h"
#include "data/TableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace qb {

namespace {

// MESS.CSV -> MESS-2026-12-22T13-05-01.CSV, with a counter when two copies share a second.
std::filesystem::path recoveryPathFor(
    const std::string& file, const std::filesystem::path& folder, FileSystem& fileSystem)
{
    const std::filesystem::path name(file);
    const std::string base
        = name.stem().string() + "-" + localTimeText(fileSystem.now(), DatedCopyTimeFormat);
    std::filesystem::path path = folder / (base + name.extension().string());
    // The plain name goes to the first copy, so counting starts at 2: a third copy within the same
    // second becomes MESS-2026-12-22T13-05-01-3.CSV.
    for (int copy = 2; fileSystem.exists(path); ++copy)
        path = folder / (base + "-" + std::to_string(copy) + name.extension().string());
    return path;
}

// Tries the folders in order and stops at the first that takes the rows. An Error from making the
// folder or from writing the file moves on to the next one.
void writeRecoveryCopy(Table& table, SaveFailure& failure, const std::vector<std::filesystem::path>& folders,
    FileSystem& fileSystem)
{
    std::string passedOver;
    for (const std::filesystem::path& folder : folders) {
        try {
            fileSystem.createFolders(folder);
            const std::filesystem::path path = recoveryPathFor(failure.file, folder, fileSystem);
            SaveToFile(table, path, table.persistence.PersistentSaveOptions, fileSystem);
            // Set only once SaveToFile has returned, so a path here means a finished copy.
            // recoveryError may be filled as well, with the folders that failed before this one;
            // readers must therefore judge success by the path.
            failure.recoveryPath = path;
            failure.recoveryError = passedOver;
            return;
        } catch (const Error& error) {
            if (!passedOver.empty())
                passedOver += "; ";
            passedOver += folder.string() + ": " + error.what();
        }
    }
    failure.recoveryError = passedOver.empty() ? "no folder for a copy" : passedOver;
}

// Adding a file to a folder needs both write and search permission. AT_EACCESS asks for the
// effective user, the one that opening a file is checked against. On false, errno holds the reason
// for the caller.
bool canMakeFilesIn(const std::filesystem::path& folder)
{
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

std::filesystem::path defaultRecoveryFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored like an unset one, since it would make the folder
    // depend on where the program was started.
    if (state && *state == '/')
        return std::filesystem::path(state) / "quillbox";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "state" / "quillbox";
}

std::filesystem::path fallbackRecoveryFolder()
{
    const char* temporary = std::getenv("TMPDIR");
    const std::filesystem::path base = temporary && *temporary == '/' ? temporary : "/tmp";
    // The user id keeps users of a shared /tmp apart: user 1000 gets /tmp/quillbox-1000.
    return base / ("quillbox-" + std::to_string(::getuid()));
}

std::vector<std::filesystem::path> defaultRecoveryFolders()
{
    return { defaultRecoveryFolder(), fallbackRecoveryFolder() };
}

std::string folderWriteProblem(const std::filesystem::path& folder)
{
    std::filesystem::path existing = folder.empty() ? std::filesystem::path(".") : folder;
    std::error_code error;
    // Climbs to the nearest folder that exists, because that is where the missing ones would have
    // to be made: for /a/b/c with only /a present, /a is tested. The root has no relative part,
    // which ends the climb.
    while (!std::filesystem::exists(existing, error) && existing.has_relative_path())
        existing = existing.parent_path();
    if (canMakeFilesIn(existing))
        return {};
    // errno still comes from the access check; any call placed in between could overwrite it.
    return std::strerror(errno);
}

std::filesystem::path firstWritableFolder(const std::vector<std::filesystem::path>& folders)
{
    for (const std::filesystem::path& folder : folders)
        if (folderWriteProblem(folder).empty())
            return folder;
    // With no writable folder the first is still returned, so that using it gives an error naming
    // a real place. An empty list gives an empty path.
    return folders.empty() ? std::filesystem::path {} : folders.front();
}

std::vector<SaveFailure> saveAllTables(
    NewsData& data, FileSystem& fileSystem, const std::filesystem::path& recoveryFolder)
{
    return saveAllTables(data, fileSystem, std::vector<std::filesystem::path> { recoveryFolder });
}

std::vector<SaveFailure> saveAllTables(
    NewsData& data, FileSystem& fileSystem, const std::vector<std::filesystem::path>& recoveryFolders)
{
    std::vector<SaveFailure> failures;
    auto order = data.openingOrder();
    std::reverse(order.begin(), order.end());
    for (auto at = order.begin(); at != order.end(); ++at) {
        Table* table = *at;
        const std::string file = table->persistence.PersistentFile;
        // Two tables keep PARAML.CSV: the last one's rows are the file's final form, written once.
        if (std::any_of(at + 1, order.end(), [&](const Table* later) {
                // Looks only at tables still to come, and only persistent ones count. If two
                // tables in this order share a file, the first is skipped and the second writes
                // it; a failure is then reported for the second alone.
                return later->persistence.Persistent && later->persistence.PersistentFile == file;
            }))
            continue;
        try {
            SavePersistent(*table, fileSystem);
        } catch (const Error& error) {
            SaveFailure failure { file, table->name(), error.what(), {}, {} };
            // The copy is attempted before the failure is moved into the list, as it fills in the
            // last two fields.
            writeRecoveryCopy(*table, failure, recoveryFolders, fileSystem);
            failures.push_back(std::move(failure));
        } catch (const std::exception& bug) {
            // The last save of the run: a bug in one table's is reported, and the others are still saved.
            reportUnlessFailure(bug, __FILE__, __LINE__); // memory that ran out is no bug
            SaveFailure failure { file, table->name(), bug.what(), {}, {} };
            writeRecoveryCopy(*table, failure, recoveryFolders, fileSystem);
            failures.push_back(std::move(failure));
        }
    }
    return failures;
}

std::string describeSaveFailures(const std::vector<SaveFailure>& failures)
{
    std::string text;
    for (const SaveFailure& failure : failures) {
        if (!text.empty())
            text += "\n\n";
        text += failure.file + " could not be saved: " + failure.reason + "\n";
        // The path decides the wording; recoveryError then reads either as folders passed over or
        // as the reason there is no copy.
        if (!failure.recoveryPath.empty()) {
            text += "Its rows were saved to " + failure.recoveryPath.string() + ".";
            if (!failure.recoveryError.empty())
                text += "\n(Passed over " + failure.recoveryError + ")";
        } else
            text += "A copy could not be written either: " + failure.recoveryError;
    }
    return text;
}

} // namespace qb
