#pragma once

#include "data/Error.h"

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qb {

// A failure of the file system, with the file's name and the system's reason in its text.
class FileError : public Error {
public:
    using Error::Error;
};

// The new file could not take the old one's place (a folder of that name is in the way, say);
// the old file is as it was.
class FileReplaceError : public FileError {
public:
    using FileError::FileError;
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

// The one seam through which the program's files and folders reach the disk, so that tests can
// make a write fail after N bytes, a rename fail, or the machine crash before a sync.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Creates or truncates the file for writing.
    virtual std::unique_ptr<WritableFile> create(const std::filesystem::path& path) = 0;
    virtual std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) = 0;
    virtual bool exists(const std::filesystem::path& path) = 0;
    // Replaces `to` by `from` in one step.
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Removing a file that is not there is no error.
    virtual void remove(const std::filesystem::path& path) = 0;
    // Makes the creations, renames and removals inside the folder durable.
    virtual void syncFolder(const std::filesystem::path& folder) = 0;
    // Makes one folder, its parent being there; false when a folder of that name exists already.
    virtual bool createFolder(const std::filesystem::path& folder) = 0;
    // The wall clock in seconds since 1970, for names that carry the time of day. (Not
    // std::chrono: Qt's moc cannot parse <chrono> of GCC 12, and windows include this header.)
    virtual std::time_t now() { return std::time(nullptr); }

    // Makes the folder and whichever of its parents are missing.
    void createFolders(const std::filesystem::path& folder);
    // The whole file at once, or nothing: see FileReplacement.
    void writeWhole(const std::filesystem::path& path, std::string_view bytes);
    // The whole file, with the bytes `content` writes, or nothing.
    void writeWhole(const std::filesystem::path& path, const std::function<void(WritableFile&)>& content);
    // Reads the whole file. Throws FileError when it cannot be opened or read.
    std::string readWhole(const std::filesystem::path& path);

    // The machine's own file system, relative names resolved in its root folder.
    static class LocalFileSystem& local();
};

// Replaces a file as a whole or not at all. The bytes go to a temporary file beside it; commit()
// forces them to the disk, renames the temporary over the file and syncs the folder, so a crash
// leaves either the old file or the new one, never a part. Without a commit the temporary is removed.
class FileReplacement {
public:
    // Creates the temporary; throws FileError when it cannot be created.
    FileReplacement(FileSystem& files, std::filesystem::path path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    WritableFile& file() { return *file_; }
    void write(std::string_view bytes) { file_->write(bytes.data(), bytes.size()); }
    // Throws FileError when a step fails, FileReplaceError when it is the rename; the file then
    // holds what it held before, unless only the final folder sync failed.
    void commit();

    // The temporary's name: the file's extension replaced by ".$$$", the table files' custom.
    static std::filesystem::path temporaryFor(const std::filesystem::path& path);

private:
    void discard() noexcept;

    FileSystem& files_;
    std::filesystem::path path_;
    std::filesystem::path temporary_;
    std::unique_ptr<WritableFile> file_;
    bool done_ = false;
};

// The disk. Relative names resolve against the root folder, by default the process's current
// folder, so a run can work in another folder without ever changing the current one.
class LocalFileSystem : public FileSystem {
public:
    // An empty root is the current folder; a relative one is made absolute now.
    explicit LocalFileSystem(std::filesystem::path root = {});

    void setRoot(std::filesystem::path root);
    // The absolute folder relative names are taken in.
    std::filesystem::path root() const;
    // The name as the operating system is to be handed it.
    std::filesystem::path resolve(const std::filesystem::path& path) const;

    std::unique_ptr<WritableFile> create(const std::filesystem::path& path) override;
    std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) override;
    bool exists(const std::filesystem::path& path) override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void remove(const std::filesystem::path& path) override;
    void syncFolder(const std::filesystem::path& folder) override;
    bool createFolder(const std::filesystem::path& folder) override;

private:
    std::filesystem::path root_;
};

} // namespace qb
