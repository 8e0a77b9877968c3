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
    std::string recoveryError;
};

// $XDG_STATE_HOME/quillbox, else ~/.local/state/quillbox.
std::filesystem::path defaultRecoveryFolder();

// Saves every persistent table in the order the tables are destroyed (PARAML.CSV by ParamTable,
// then by AllParamTable). A table that cannot be saved is written to a dated copy in
// `recoveryFolder` (made if missing) and the others are still saved. A file that a later table
// wrote after all is not reported.
std::vector<SaveFailure> saveAllTables(NewsData& data, FileSystem& fileSystem = FileSystem::local(),
    const std::filesystem::path& recoveryFolder = defaultRecoveryFolder());

// One paragraph per failure, for the message the editor is shown.
std::string describeSaveFailures(const std::vector<SaveFailure>& failures);

} // namespace qb
