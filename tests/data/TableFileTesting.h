#pragma once

// Helpers shared by the table file and table saving tests.

#include "MemoryFileSystem.h"

#include "data/NewsData.h"
#include "data/TableFile.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace qb::fakes {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path()
            / ("qb-tables-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
