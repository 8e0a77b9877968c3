#pragma once

// Helpers shared by the table file and table saving tests.

#include "support/FileBytes.h"
#include "support/MemoryFileSystem.h"
#include "support/TempFolder.h"

#include "data/NewsData.h"
#include "data/TableFile.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qb::fakes {

using test::TempFolder;

inline std::filesystem::path fixtureFolder()
{
    return std::filesystem::path(QB_SOURCE_DIR) / "tests" / "fixtures" / "tables";
}

// Lines joined as the table files end them.
inline std::string crlf(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

inline void openWithFiles(NewsData& data, FileSystem& fileSystem)
{
    data.openAll([&](Table& table) { LoadPersistent(table, fileSystem); });
}

inline const char* const tableFileNames[] = { "MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV" };

} // namespace qb::fakes
