#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qb {

// A working folder's own data sources: a file laid out as odbc.ini, read by the program itself, so
// that a folder previews without a line in the system's or the user's ODBC files.
inline constexpr const char* FolderDataSourcesFile = "odbc.ini";
inline constexpr const char* FolderPreviewDatabase = "preview.db";

struct FolderDataSource {
    std::string driver; // its Driver value
    // Every value but Description, as a connection string "Driver=...;..."; a key holding ';', '{'
    // or '}', which a connection string cannot carry, is left out.
    std::string attributes;
};

// The data source `name` as `file` declares it, or nullopt when the file or the section is not there.
std::optional<FolderDataSource> folderDataSource(const std::filesystem::path& file, const std::string& name);

// Gives `folder` its own SQLite preview: `name` declared in its FolderDataSourcesFile and the
// database FolderPreviewDatabase made by the statements of `schema` (separated by ";"). What is
// there already is kept. Throws Error naming what could not be made.
void makeFolderPreview(
    const std::filesystem::path& folder, const std::string& name, const std::string& schema);

} // namespace qb
