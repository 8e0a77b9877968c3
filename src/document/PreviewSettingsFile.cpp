/*
 * Turns the preview settings into three lines of text and back. Values are matched to lines by
 * position alone, so reading and writing must keep the same order.
 */
#include "document/PreviewSettingsFile.h"

#include "data/FileSystem.h"
#include "document/SettingsFiles.h"
#include "publish/FolderDataSources.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace qb {

namespace {

// A break inside a value would push the later values down a line. CR and LF are replaced one by
// one, so a CR LF pair becomes two spaces.
std::string oneLine(std::string value)
{
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return value;
}

} // namespace

PreviewSettings readPreviewSettings(
    const std::filesystem::path& file, FileSystem& files, std::string* problem)
{
    PreviewSettings settings;
    const auto text = readSettingsFile(file, files, SettingsFileLimit, problem);
    if (!text) {
        settings.dataSource = DemoPreviewDataSource;
        return settings;
    }
    const std::vector<std::string> lines = splitLines(*text);
    std::string* const values[] = { &settings.dataSource, &settings.catalog, &settings.user };
    // Stops at the shorter list: a file of one line sets the data source alone, and lines past the
    // third are ignored.
    for (std::size_t i = 0; i < std::size(values) && i < lines.size(); ++i)
        *values[i] = lines[i];
    return settings;
}

void writePreviewSettings(
    const std::filesystem::path& file, const PreviewSettings& settings, FileSystem& files)
{
    std::string text;
    for (const std::string& value : { settings.dataSource, settings.catalog, settings.user })
        text += oneLine(value) + "\r\n";
    files.writeWhole(file, text);
}

std::string folderDataSourcesOf(const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::path file = folder / FolderDataSourcesFile;
    // With the error code, a path that cannot be examined counts as no file instead of throwing.
    return std::filesystem::is_regular_file(file, error) ? file.string() : std::string();
}

} // namespace qb
