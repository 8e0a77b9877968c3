#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qb::test {

// The file's bytes exactly; empty when it cannot be read.
std::string fileBytes(const std::filesystem::path& path);
// Creates or replaces the file with these bytes.
void writeFileBytes(const std::filesystem::path& path, std::string_view bytes);
// The file's lines without their line ends.
std::vector<std::string> fileLines(const std::filesystem::path& path);
// Every name in a folder, recursively, relative to it, sorted.
std::vector<std::string> folderListing(const std::filesystem::path& folder);

} // namespace qb::test
