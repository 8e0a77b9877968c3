#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qb {

// The editor's own working folder when started from the desktop menu:
// $XDG_DATA_HOME/quillbox/work, or ~/.local/share/quillbox/work.
std::filesystem::path userWorkingFolder();

// The demo working folder installed beside the program: <prefix>/share/quillbox/demo for a
// program in <prefix>/bin. nullopt when the program does not run from an install.
std::optional<std::filesystem::path> installedDemoFolder();

// Makes `folder` as a copy of `demo` with its output folder, unless it exists already. The copy
// is made beside it and renamed into place, so a half copy never counts. Empty when the folder is
// there; else why it could not be made.
std::string makeWorkingFolderFrom(const std::filesystem::path& demo, const std::filesystem::path& folder);

// Gives the editor's own folder its own SQLite preview database and the data source the demo's
// "preview" names, declared in the folder's own file of data sources (never in the ODBC files),
// made by the statements of `schema`; what is there is kept. Empty when done, else why not.
std::string makeUserPreview(const std::filesystem::path& folder, const std::filesystem::path& schema);

} // namespace qb
