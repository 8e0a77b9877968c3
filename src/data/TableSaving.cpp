/*
 * Writes the persistent tables out at the end of a run and rescues the rows of any table that
 * cannot be written. saveAllTables drives it: a failed save becomes a SaveFailure,
 * writeRecoveryCopy tries the folders in turn and fills in the outcome, and addFailure or
 * forgetEarlierFailure keeps the list at one entry per file. An empty recoveryPath is the sign
 * that no copy exists. The folder functions choose and probe places for copies, and
 * describeSaveFailures turns the final list into text.
 */
#include "data/TableSaving.h"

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
    // The first copy has no counter, so a second one within the same second ends in "-2" and a
    // third in "-3".
    for (int copy = 2; fileSystem.exists(path); ++copy)
        path = folder / (base + "-" + std::to_string(copy) + name.extension().string());
    return path;
}

void writeRecoveryCopy(Table& table, SaveFailure& failure, const std::vector<std::filesystem::path>& folders,
    FileSystem& fileSystem)
{
    std::string passedOver;
    for (const std::filesystem::path& folder : folders) {
        try {
            fileSystem.createFolders(folder);
            const std::filesystem::path path = recoveryPathFor(failure.file, folder, fileSystem);
            SaveToFile(table, path, table.persistence.PersistentSaveOptions, fileSystem);
            // Set only once SaveToFile has returned, so a folder that throws midway never counts
            // as holding the copy.
            failure.recoveryPath = path;
            // Stays empty if the first folder took the copy; otherwise it lists the folders that
            // failed before this one, joined by "; ".
            failure.recoveryError = passedOver;
            return;
        } catch (const std::exception& error) {
            if (!passedOver.empty())
                passedOver += "; ";
            passedOver += folder.string() + ": " + error.what();
        }
    }
    failure.recoveryError = passedOver.empty() ? "no folder for a copy" : passedOver;
}

void removeCopy(const SaveFailure& failure, FileSystem& fileSystem)
{
    if (failure.recoveryPath.empty())
        return;
    try {
        fileSystem.remove(failure.recoveryPath);
    } catch (const std::exception&) {
        // A superfluous copy left behind loses nothing.
    }
}

// PARAML.CSV is written twice: only the outcome of the last write of a file counts, and a
// recovery copy made for an earlier write is superseded.
void forgetEarlierFailure(std::vector<SaveFailure>& failures, const std::string& file, FileSystem& fileSystem)
{
    std::erase_if(failures, [&](const SaveFailure& failure) {
        if (failure.file != file)
            return false;
        // The copy has to go while the entry still exists, since the entry holds its path.
        removeCopy(failure, fileSystem);
        return true;
    });
}

// A second failure of the same file is told once: with the newer copy, or else the earlier one.
void addFailure(std::vector<SaveFailure>& failures, SaveFailure failure, FileSystem& fileSystem)
{
    const auto earlier = std::find_if(
        failures.begin(), failures.end(), [&](const SaveFailure& f) { return f.file == failure.file; });
    if (earlier != failures.end()) {
        // The new reason is kept either way; only the path and error of the copy are carried over
        // from the earlier entry.
        if (failure.recoveryPath.empty()) {
            failure.recoveryPath = earlier->recoveryPath;
            failure.recoveryError = earlier->recoveryError;
        } else {
            removeCopy(*earlier, fileSystem);
        }
        failures.erase(earlier);
    }
    failures.push_back(std::move(failure));
}

bool canMakeFilesIn(const std::filesystem::path& folder)
{
    // Making a file in a folder needs both write and search permission. AT_EACCESS tests the
    // effective user, the one file creation is judged by, instead of the real one.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

std::filesystem::path defaultRecoveryFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative value is ignored, so the result does not depend on the working directory here.
    if (state && *state == '/')
        return std::filesystem::path(state) / "quillbox";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "state" / "quillbox";
}

std::filesystem::path fallbackRecoveryFolder()
{
    const char* temporary = std::getenv("TMPDIR");
    const std::filesystem::path base = temporary && *temporary == '/' ? temporary : "/tmp";
    // The user id gives each user a separate folder under a shared /tmp, e.g. /tmp/quillbox-1000.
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
    // Climbs to the nearest existing ancestor: for /a/b/c with only /a present, /a is tested. The
    // error_code overload makes a failed lookup count as absent instead of throwing.
    while (!std::filesystem::exists(existing, error) && existing.has_relative_path())
        existing = existing.parent_path();
    if (canMakeFilesIn(existing))
        return {};
    // errno still comes from faccessat; another system call in between could overwrite it.
    return std::strerror(errno);
}

std::filesystem::path firstWritableFolder(const std::vector<std::filesystem::path>& folders)
{
    for (const std::filesystem::path& folder : folders)
        if (folderWriteProblem(folder).empty())
            return folder;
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
    // Order matters when two tables share a file, because the later outcome replaces the earlier
    // one.
    std::reverse(order.begin(), order.end());
    for (Table* table : order) {
        const std::string file = table->persistence.PersistentFile;
        try {
            const bool wasSaved = table->persistentSaved;
            SavePersistent(*table, fileSystem);
            // Only a flag that turns true during this call counts as a write. A table already
            // marked as saved leaves an earlier failure of its file standing.
            if (!wasSaved && table->persistentSaved)
                forgetEarlierFailure(failures, file, fileSystem);
        } catch (const std::exception& error) {
            SaveFailure failure { file, table->name(), error.what(), {}, {} };
            // Failures of single folders are caught inside, so the loop goes on to the remaining
            // tables.
            writeRecoveryCopy(*table, failure, recoveryFolders, fileSystem);
            addFailure(failures, std::move(failure), fileSystem);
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
        if (!failure.recoveryPath.empty()) {
            text += "Its rows were saved to " + failure.recoveryPath.string() + ".";
            // With a path set, recoveryError names skipped folders; without one, it says why there
            // is no copy.
            if (!failure.recoveryError.empty())
                text += "\n(Passed over " + failure.recoveryError + ")";
        } else
            text += "A copy could not be written either: " + failure.recoveryError;
    }
    return text;
}

} // namespace qb
