#pragma once

#include <filesystem>
#include <string>

namespace qb::test {

// A fresh folder under the system's temporary folder, removed with everything in it, even
// what a test made read-only.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "quillbox-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace qb::test
