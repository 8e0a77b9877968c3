#pragma once

#include "data/FileSystem.h"

#include <ctime>
#include <filesystem>
#include <memory>

namespace qb {

// Passes every call on to a target file system. A wrapper that changes one or two calls derives
// from it and overrides only those, so a call added to FileSystem reaches the target through every
// wrapper without each of them forwarding it by hand.
class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(FileSystem& target)
        : target_(target)
    {
    }

    std::unique_ptr<WritableFile> create(const std::filesystem::path& path) override
    {
        return target_.create(path);
    }
    std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) override
    {
        return target_.openRead(path);
    }
    bool exists(const std::filesystem::path& path) override { return target_.exists(path); }
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        target_.rename(from, to);
    }
    void remove(const std::filesystem::path& path) override { target_.remove(path); }
    void syncFolder(const std::filesystem::path& folder) override { target_.syncFolder(folder); }
    bool createFolder(const std::filesystem::path& folder) override { return target_.createFolder(folder); }
    std::time_t now() override { return target_.now(); }

protected:
    FileSystem& target() const { return target_; }

private:
    FileSystem& target_;
};

} // namespace qb
