#pragma once

#include "data/FileSystem.h"
#include "data/Table.h"
#include "data/TableError.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace qb {

// A table file that could not be read, naming the file and, where one is to blame, the line.
// what() is the whole text for an error box ("MESS.CSV, line 7: '12x' is not a valid ...");
// message() is the bare reason, detail() the system's reason where the platform gave one.
class TableLoadError : public TableError {
public:
    TableLoadError(std::string file, std::size_t line, std::string message, std::string detail = {},
        std::string hint = {});

    const std::string& file() const { return file_; }
    // 1-based line of the file; 0 when the error concerns the whole file.
    std::size_t line() const { return line_; }
    const std::string& message() const { return message_; }
    const std::string& detail() const { return detail_; }
    // What the editor can do about it, on a line of its own in what(); empty when nothing helps.
    const std::string& hint() const { return hint_; }

private:
    std::string file_;
    std::size_t line_;
    std::string message_;
    std::string detail_;
    std::string hint_;
};

// How strictly a file is read. AsWritten takes the format as it is, unquoted cells and all;
// RoundTrip refuses what would not come back the same when the table is written at the end of
// the run (a file saved by another program), so that nothing is lost without a word.
enum class LoadCheck { AsWritten, RoundTrip };

// Rows the load changed in the ways the format keeps: a text cut to its field's size, or a
// field the line gives no cell taking its new-row value.
struct LoadNotes {
    std::size_t changedRows = 0;
    std::size_t firstChangedLine = 0;
};

// "MESS.CSV: 2 rows (the first on line 7) were changed as they loaded ..."; empty for none.
std::string describeLoadNotes(const std::string& file, const LoadNotes& notes);

// A value quoted in a message: at most a few dozen characters, then "..." and its length, with
// bytes that are not text shown as \xHH.
std::string quotedValue(std::string_view value);

// Creates `path` (replacing it) and writes the table into it: a header line, then every row in
// the current order whatever the filter hides. Throws FileError when the file cannot be written;
// a file it could not finish is removed.
void SaveToFile(Table& table, const std::filesystem::path& path, SaveOptionSet options,
    FileSystem& fileSystem = FileSystem::local());

// Appends the rows of `path` to the table, matching cells to fields by position. Throws
// TableLoadError; the rows before the bad line stay in the table. `notes`, when given, is
// added to.
void LoadFromFile(Table& table, const std::filesystem::path& path,
    FileSystem& fileSystem = FileSystem::local(), LoadCheck check = LoadCheck::AsWritten,
    LoadNotes* notes = nullptr);

// Writes a persistent table to its file by way of a temporary file beside it, once per run.
// A table that failed to load, or was never opened, is not written. Throws FileError/TableError
// with the reason; the existing file is then untouched.
void SavePersistent(Table& table, FileSystem& fileSystem = FileSystem::local());

// Loads a persistent table's file when it exists, refusing content that would not survive the
// round trip, and marks the table as not yet saved. A failed load marks the table so that
// SavePersistent leaves its file alone, then rethrows.
void LoadPersistent(Table& table, FileSystem& fileSystem = FileSystem::local(), LoadNotes* notes = nullptr);

// The ".$$$" file a persistent table is written to before it replaces its file.
std::filesystem::path temporaryFileFor(const std::filesystem::path& file);

} // namespace qb
