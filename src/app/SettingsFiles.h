#pragma once

#include "data/FileSystem.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// "range": the period and the insert date, three little-endian doubles.
struct RangeValues {
    double periodFrom = 0.0;
    double periodTo = 0.0;
    double insertDate = 0.0;
};

// nullopt when the file cannot be opened. Values the file does not hold read as 0.0, and so does a
// value no date can show (not finite, or outside the years 1 to 9999), so a damaged file is harmless.
std::optional<RangeValues> readRange(
    const std::filesystem::path& file, FileSystem& files = FileSystem::local());
// Replaces the file as a whole; false when it cannot be written, and the caller keeps the values for this
// run.
bool writeRange(
    const std::filesystem::path& file, const RangeValues& values, FileSystem& files = FileSystem::local());

// A date value that can be shown, else 0.0.
double usableDateValue(double value);

// The lines of a text file, ended by CR, LF or CR LF; empty when the file cannot be read.
std::vector<std::string> readTextLines(
    const std::filesystem::path& file, FileSystem& files = FileSystem::local());
// "name": the output file name and folder, each line ended by CR LF. Throws FileError on failure.
void writeNameFile(const std::filesystem::path& file, const std::string& fileName, const std::string& folder,
    FileSystem& files = FileSystem::local());

// A date value as text: dd.mm.yyyy, with hh:mm:ss when it has a time of day, only the time below 1.0.
std::string dateTimeText(double value);
// "Period: 01.09.2000 - 07.09.2000".
std::string periodText(double from, double to);

} // namespace qb
