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

} // namespace qb
