#pragma once

#include "data/FileSystem.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// "range": the period and the insert date, three little-endian doubles.
struct RangeValues {
    double periodFrom = 0.0;
    double periodTo = 0.0;
    double insertDate = 0.0;
};

// The largest settings file read; a bigger one is passed over.
inline constexpr std::size_t SettingsFileLimit = 64 * 1024;

// The first `limit` bytes of a settings file (all of them when it is no bigger), or nullopt when it
// is missing or cannot be read. `problem`, when given, says why a file that is there was passed
// over ("it is a folder, not a file"); it stays empty for a missing file.
std::optional<std::string> readSettingsFile(
    const std::filesystem::path& file, FileSystem& files, std::size_t limit, std::string* problem = nullptr);

// The status bar's note for a settings file passed over at start-up.
std::string passedOverText(const std::string& file, const std::string& problem);

// nullopt when the file cannot be read. Values the file does not hold read as 0.0, and so does a
// value no date can show (not finite, or outside the years 1 to 9999), so a damaged file is harmless.
std::optional<RangeValues> readRange(const std::filesystem::path& file,
    FileSystem& files = FileSystem::local(), std::string* problem = nullptr);
// Replaces the file as a whole; false when it cannot be written, and the caller keeps the values for this
// run.
bool writeRange(
    const std::filesystem::path& file, const RangeValues& values, FileSystem& files = FileSystem::local());

// A date value that can be shown, else 0.0.
double usableDateValue(double value);

// The lines of a text, ended by CR, LF or CR LF.
std::vector<std::string> splitLines(std::string_view text);
// The lines of a text file; empty when the file cannot be read, `problem` then saying why.
std::vector<std::string> readTextLines(const std::filesystem::path& file,
    FileSystem& files = FileSystem::local(), std::string* problem = nullptr);

// "name" as read: its Windows-1252 lines, and its bytes, so that an unchanged file goes back as it was.
struct NameFile {
    std::optional<std::string> bytes; // nullopt: no file was read
    std::vector<std::string> lines;
};
NameFile readNameFile(const std::filesystem::path& file, FileSystem& files = FileSystem::local(),
    std::string* problem = nullptr);
// "name": the output file name and folder as Windows-1252 bytes, each line ended by CR LF. When
// both equal what `read` holds, its bytes are written back unchanged. Throws FileError on failure.
void writeNameFile(const std::filesystem::path& file, const std::string& fileName, const std::string& folder,
    FileSystem& files = FileSystem::local(), const NameFile* read = nullptr);

// A date value as text: dd.mm.yyyy, with hh:mm:ss when it has a time of day, only the time below 1.0.
std::string dateTimeText(double value);
// "Period: 01.09.2000 - 07.09.2000".
std::string periodText(double from, double to);

} // namespace qb
