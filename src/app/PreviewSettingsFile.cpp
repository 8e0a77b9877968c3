/*
 * Preview settings are kept as plain text, one value per line, known only by position: data
 * source, catalog, user. Reader and writer must keep the same order.
 */
#include "app/PreviewSettingsFile.h"

#include "app/SettingsFiles.h"
#include "data/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace qb {

namespace {

std::string oneLine(std::string value)
{
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return value;
}

} // namespace

PreviewSettings readPreviewSettings(const std::filesystem::path& file)
{
    PreviewSettings settings;
    // With the error code, a failed lookup does not throw but counts as a missing file.
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        settings.dataSource = DemoPreviewDataSource;
        settings.catalog.clear();
        return settings;
    }
    const std::vector<std::string> lines = readTextLines(file);
    std::string* const values[] = { &settings.dataSource, &settings.catalog, &settings.user };
    // A short file leaves the remaining settings at their defaults; lines after the third are
    // ignored.
    for (std::size_t i = 0; i < std::size(values) && i < lines.size(); ++i)
        *values[i] = lines[i];
    return settings;
}

void writePreviewSettings(const std::filesystem::path& file, const PreviewSettings& settings)
{
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    if (!stream)
        throw FileError("Cannot create file " + file.string() + ": " + std::strerror(errno));
    // A line break inside a value would push the later values down a line, hence oneLine.
    for (const std::string& value : { settings.dataSource, settings.catalog, settings.user })
        stream << oneLine(value) << "\r\n";
    // Closing flushes the buffer, so a late write failure shows in the check below.
    stream.close();
    if (!stream)
        throw FileError("Cannot write file " + file.string() + ": " + std::strerror(errno));
}

} // namespace qb
