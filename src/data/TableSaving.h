#pragma once

#include "data/FileSystem.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qb {

class NewsData;

// A table file that the end of the run could not write, and where its rows went instead.
struct SaveFailure {
    std::string file; // the table file, e.g. "MESS.CSV"
    std::string table; // e.g. "MessTable"
    std::string reason;
    std::filesystem::path recoveryPath; // empty when the copy could not be written either
    std::string recoveryError; // why no copy was written, or why an earlier folder was passed over
};

// $XDG_STATE_HOME/quillbox, else ~/.local/state/quillbox.
std::filesystem::path defaultRecoveryFolder();
// $TMPDIR (else /tmp) / quillbox-<user id>: where the rows go when the state folder cannot be written.
std::filesystem::path fallbackRecoveryFolder();
// The state folder, then the fallback.
std::vector<std::filesystem::path> defaultRecoveryFolders();

// Why files cannot be made in `folder` (or, while it does not exist, in the nearest folder above
// it that does), with the system's reason; empty when they can.
std::string folderWriteProblem(const std::filesystem::path& folder);
// The first of `folders` that files can be made in; the first of all when none can.
std::filesystem::path firstWritableFolder(const std::vector<std::filesystem::path>& folders);

// Saves every persistent table in the order the tables are destroyed (PARAML.CSV by ParamTable,
// then by AllParamTable). A table that cannot be saved is written to a dated copy in the first
// of `recoveryFolders` (made if missing) that takes it, and the others are still saved. Each file
// is reported once at most, and not at all when a later table wrote it after all.
std::vector<SaveFailure> saveAllTables(NewsData& data, FileSystem& fileSystem = FileSystem::local(),
    const std::vector<std::filesystem::path>& recoveryFolders = defaultRecoveryFolders());
// The same with a single recovery folder.
std::vector<SaveFailure> saveAllTables(
    NewsData& data, FileSystem& fileSystem, const std::filesystem::path& recoveryFolder);

// One paragraph per failure, for the message the editor is shown.
std::string describeSaveFailures(const std::vector<SaveFailure>& failures);

} // namespace qb
