#pragma once

#include "data/FileSystem.h"
#include "data/Table.h"
#include "data/TableError.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace qb {

// A table file that could not be read, naming the file and, where one is to blame, the line.
// what() is the whole text for an error box ("MESS.CSV, line 7: '12x' is not a valid ...");
// message() is the bare reason, detail() the system's reason where the platform gave one.
class TableLoadError : public TableError {
public:
    TableLoadError(std::string file, std::size_t line, std::string message, std::string detail = {});

    const std::string& file() const { return file_; }
    // 1-based line of the file; 0 when the error concerns the whole file.
    std::size_t line() const { return line_; }
    const std::string& message() const { return message_; }
    const std::string& detail() const { return detail_; }

private:
    std::string file_;
    std::size_t line_;
    std::string message_;
    std::string detail_;
};

// Creates `path` (replacing it) and writes the table into it: a header line, then every row in
// the current order whatever the filter hides. Throws FileError when the file cannot be written;
// a file it could not finish is removed.
void SaveToFile(Table& table, const std::filesystem::path& path, SaveOptionSet options,
    FileSystem& fileSystem = FileSystem::local());

// Appends the rows of `path` to the table, matching cells to fields by position. Throws
// TableLoadError; the rows before the bad line stay in the table.
void LoadFromFile(
    Table& table, const std::filesystem::path& path, FileSystem& fileSystem = FileSystem::local());

// Writes a persistent table to its file by way of a temporary file beside it, once per run.
// A table that failed to load, or was never opened, is not written. Throws FileError/TableError
// with the reason; the existing file is then untouched.
void SavePersistent(Table& table, FileSystem& fileSystem = FileSystem::local());

// Loads a persistent table's file when it exists and marks the table as not yet saved. A failed
// load marks the table so that SavePersistent leaves its file alone, then rethrows.
void LoadPersistent(Table& table, FileSystem& fileSystem = FileSystem::local());

// The ".$$$" file a persistent table is written to before it replaces its file.
std::filesystem::path temporaryFileFor(const std::filesystem::path& file);

} // namespace qb
