#pragma once

#include "data/FileSystem.h"
#include "ports/PreviewSettings.h"

#include <filesystem>
#include <string>

namespace qb {

// "preview" in the working folder: data source name, catalog and user name, a line each ended
// by CR LF. The password is never written.
inline constexpr const char* PreviewSettingsFile = "preview";

// The demo's SQLite data source, which scripts/run declares beside the working folder.
inline constexpr const char* DemoPreviewDataSource = "QuillboxPreview";

// The settings the file holds; a line it lacks keeps its default. Without the file, the demo's
// data source and the default catalog, which the run leaves out for a SQLite data source.
// A file that is there but cannot be read counts as missing, and `problem` says why.
PreviewSettings readPreviewSettings(const std::filesystem::path& file,
    FileSystem& files = FileSystem::local(), std::string* problem = nullptr);

// The working folder's own file of data sources (FolderDataSourcesFile), or empty when it has none.
std::string folderDataSourcesOf(const std::filesystem::path& folder);

// Writes every value but the password; line breaks inside a value become spaces.
// The file is replaced as a whole; throws FileError when it cannot be written.
void writePreviewSettings(const std::filesystem::path& file, const PreviewSettings& settings,
    FileSystem& files = FileSystem::local());

} // namespace qb
