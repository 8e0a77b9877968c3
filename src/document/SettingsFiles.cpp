/*
 * Reads and writes small settings files through a FileSystem and turns date values into text.
 * Reading goes through readSettingsFile, which answers a FileError with nullopt and a reason; the
 * range, line and name readers build on it and differ in how many bytes they accept. When writing,
 * writeRange turns a FileError into false, while writeNameFile lets it reach the caller. The
 * functions share no state, but a NameFile that was read is meant to be handed back to
 * writeNameFile, which needs its bytes to leave an unchanged file as it was.
 */
#include "document/SettingsFiles.h"

#include "data/DateValue.h"
#include "data/FileSystem.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace qb {

namespace {

// 01.01.0001 and the day after 31.12.9999 as date values.
constexpr double firstShownDay = -693593.0;
// Exclusive bound, so that a time of day on the last day, such as 2958465.75, still counts as
// showable.
constexpr double afterLastShownDay = 2958466.0;

// Starts at the highest byte and shifts, so the result does not depend on the machine's byte
// order: 00 00 00 00 00 00 F0 3F gives 0x3FF0000000000000, which is 1.0.
double fromLittleEndian(const unsigned char* bytes)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | bytes[i];
    return std::bit_cast<double>(bits);
}

void toLittleEndian(double value, unsigned char* bytes)
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<unsigned char>(bits & 0xFF);
        bits >>= 8;
    }
}

std::string timeText(double value)
{
    // The fraction is the time of day, also for days before day zero: 0.75 and -5.75 both give
    // 64800 seconds, shown as 18:00:00.
    const double fraction = std::fabs(value - std::trunc(value));
    // Rounding can reach 86400 just before midnight; the remainder turns that into 00:00:00
    // instead of 24:00:00.
    const auto seconds = static_cast<long>(std::lround(fraction * 86400.0)) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

} // namespace

double usableDateValue(double value)
{
    // The finite test is needed for NaN, which fails both comparisons and would otherwise pass as
    // a date.
    if (!std::isfinite(value) || value < firstShownDay || value >= afterLastShownDay)
        return 0.0;
    return value;
}

std::optional<std::string> readSettingsFile(
    const std::filesystem::path& file, FileSystem& files, std::size_t limit, std::string* problem)
{
    // A missing file returns without touching `problem`, which is how a caller tells it from a
    // file that was passed over.
    if (!files.exists(file))
        return std::nullopt;
    try {
        const auto stream = files.openRead(file);
        std::string bytes;
        char block[8192];
        // One byte past the limit tells a file that is too big from one that just fits.
        while (bytes.size() <= limit) {
            // The loop condition keeps the requested size at 1 or more, so a count of 0 can only
            // mean the end of the file.
            const std::size_t count = stream->read(block, std::min(sizeof block, limit + 1 - bytes.size()));
            if (count == 0)
                break;
            bytes.append(block, count);
        }
        if (bytes.size() > limit) {
            // Only a caller asking for the full settings limit has a big file refused. A smaller
            // limit asks for a prefix: with 24, a file of 30 bytes gives its first 24.
            if (limit >= SettingsFileLimit) {
                if (problem)
                    *problem = "it is larger than " + std::to_string(limit / 1024) + " KiB";
                return std::nullopt;
            }
            bytes.resize(limit);
        }
        return bytes;
    } catch (const FileError& error) {
        if (problem) {
            // The seam's text is "<what> <path>: <reason>"; the status bar names the file itself.
            const std::string text = error.what();
            // The last ": " is taken, so a colon earlier in the text, as in a path, does not cut
            // the reason short.
            const std::size_t colon = text.rfind(": ");
            *problem = colon == std::string::npos ? text : text.substr(colon + 2);
        }
        return std::nullopt;
    }
}

std::string passedOverText(const std::string& file, const std::string& problem)
{
    return "\"" + file + "\" was passed over (" + problem + "); its defaults hold";
}

std::optional<RangeValues> readRange(
    const std::filesystem::path& file, FileSystem& files, std::string* problem)
{
    // The zeros stand in for what a short file lacks: one of 8 bytes gives periodFrom and leaves
    // the other two at 0.0.
    unsigned char bytes[24] = {};
    const auto content = readSettingsFile(file, files, sizeof bytes, problem);
    if (!content)
        return std::nullopt;
    std::memcpy(bytes, content->data(), std::min(content->size(), sizeof bytes));
    return RangeValues { usableDateValue(fromLittleEndian(bytes)),
        usableDateValue(fromLittleEndian(bytes + 8)), usableDateValue(fromLittleEndian(bytes + 16)) };
}

bool writeRange(const std::filesystem::path& file, const RangeValues& values, FileSystem& files)
{
    unsigned char bytes[24];
    toLittleEndian(values.periodFrom, bytes);
    toLittleEndian(values.periodTo, bytes + 8);
    toLittleEndian(values.insertDate, bytes + 16);
    // The values go out as they are; usableDateValue is applied only on reading.
    try {
        files.writeWhole(file, std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
        return true;
    } catch (const FileError&) {
        return false;
    }
}

// A break at the very end adds no empty line, but an empty line between two breaks is kept:
// "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CR LF is skipped as one break; a lone CR or LF, or LF followed by CR, counts each
        // character as a break.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

std::vector<std::string> readTextLines(
    const std::filesystem::path& file, FileSystem& files, std::string* problem)
{
    const auto text = readSettingsFile(file, files, SettingsFileLimit, problem);
    return text ? splitLines(*text) : std::vector<std::string> {};
}

NameFile readNameFile(const std::filesystem::path& file, FileSystem& files, std::string* problem)
{
    NameFile name;
    // An empty file still sets `bytes`, to an empty string, and so stays distinct from one that
    // was not read.
    name.bytes = readSettingsFile(file, files, SettingsFileLimit, problem);
    if (name.bytes)
        name.lines = splitLines(*name.bytes);
    return name;
}

void writeNameFile(const std::filesystem::path& file, const std::string& fileName, const std::string& folder,
    FileSystem& files, const NameFile* read)
{
    if (read && read->bytes) {
        // Lines the file lacks compare as empty. Only the first two are compared, so further lines
        // and unusual line ends survive when both match; otherwise the file is rewritten with just
        // the two lines.
        const auto line
            = [&](std::size_t i) { return i < read->lines.size() ? read->lines[i] : std::string {}; };
        if (line(0) == fileName && line(1) == folder) {
            files.writeWhole(file, *read->bytes);
            return;
        }
    }
    files.writeWhole(file, fileName + "\r\n" + folder + "\r\n");
}

std::string dateTimeText(double value)
{
    // Also covers 0.0, which usableDateValue gives for unusable values: it shows as 00:00:00.
    if (value < 1.0)
        return timeText(value);
    // A whole number has no time of day: 36770.0 shows as 01.09.2000, and 36770.5 as 01.09.2000
    // 12:00:00.
    if (value == std::trunc(value))
        return displayDate(value);
    return displayDate(value) + " " + timeText(value);
}

std::string periodText(double from, double to)
{
    return "Period: " + dateTimeText(from) + " - " + dateTimeText(to);
}

} // namespace qb
