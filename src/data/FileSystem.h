#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace qb {

// A failure of the file system, with the file's name and the system's reason in its text.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WritableFile {
public:
    virtual ~WritableFile() = default;
    // Every call throws FileError when the bytes cannot be written.
    virtual void write(const char* data, std::size_t size) = 0;
    // Flushes and forces the bytes to the disk.
    virtual void sync() = 0;
    virtual void close() = 0;
};

class ReadableFile {
public:
    virtual ~ReadableFile() = default;
    // Reads up to `size` bytes; 0 at the end of the file. Throws FileError on a read error.
    virtual std::size_t read(char* data, std::size_t size) = 0;
};

// The one seam through which the table files and the news file reach the disk, so that tests
// can make a write fail after N bytes or a rename fail.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Creates or truncates the file for writing.
    virtual std::unique_ptr<WritableFile> create(const std::filesystem::path& path) = 0;
    virtual std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) = 0;
    virtual bool exists(const std::filesystem::path& path) = 0;
    // Replaces `to` by `from` in one step.
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    virtual void remove(const std::filesystem::path& path) = 0;
    // Makes a rename inside the folder durable.
    virtual void syncFolder(const std::filesystem::path& folder) = 0;

    // The machine's own file system.
    static FileSystem& local();
};

} // namespace qb
