#pragma once

#include "data/ForwardingFileSystem.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace qb {

// Passes every call on to another file system and tells, as each file is read, how much of it has
// been read: what a splash needs to say what a long start is doing.
class ReadProgressFileSystem : public ForwardingFileSystem {
public:
    using SizeOf = std::function<std::uint64_t(const std::filesystem::path&)>;
    using Report
        = std::function<void(const std::filesystem::path& file, std::uint64_t read, std::uint64_t size)>;

    // `sizeOf` gives a file's size before it is read (0 when it cannot tell).
    ReadProgressFileSystem(FileSystem& inner, SizeOf sizeOf, Report report);

    std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) override;

private:
    SizeOf sizeOf_;
    Report report_;
};

} // namespace qb
