#pragma once

#include "data/FileSystem.h"

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qb::test {

// A file system in memory that knows what has reached the disk, as a journalling file system
// without its safety nets would: a file's bytes once the file is synced, a name created, renamed
// or removed once its folder is synced. restart() loses everything else, as a power cut does, so
// a test can prove that a write leaves the old file or the new one and never a part.
class CrashingFileSystem : public FileSystem {
public:
    CrashingFileSystem();
    ~CrashingFileSystem() override;

    // A file or folder that was written and synced long ago.
    void putDurable(const std::filesystem::path& path, const std::string& bytes);
    void putDurableFolder(const std::filesystem::path& folder);

    // The machine stops right after the `count`-th operation from now (create, write, sync, close,
    // rename, remove, syncFolder, createFolder): what the program does after it is lost.
    void crashAfterOperations(std::size_t count);
    // The machine comes back: each name and each file's bytes are as they last reached the disk,
    // at the crash if one was set, else now. Open files are gone.
    void restart();

    // What reading the file would give now; nullopt when there is no such file.
    std::optional<std::string> contents(const std::filesystem::path& path) const;
    // Every file and folder name, sorted; folders end with '/'.
    std::vector<std::string> names() const;
    // Operations counted so far, to size a crash sweep.
    std::size_t operations() const { return operations_; }

    std::time_t clock = 0; // what now() answers

    std::unique_ptr<WritableFile> create(const std::filesystem::path& path) override;
    std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) override;
    bool exists(const std::filesystem::path& path) override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void remove(const std::filesystem::path& path) override;
    void syncFolder(const std::filesystem::path& folder) override;
    bool createFolder(const std::filesystem::path& folder) override;
    std::time_t now() override { return clock; }

private:
    struct Inode;
    class Writer;

    // The disk as a restart would find it: each file's synced bytes, and the synced folders.
    struct DiskImage {
        std::map<std::string, std::string> files;
        std::set<std::string> folders;
    };

    static std::string key(const std::filesystem::path& path);
    static std::string parentOf(const std::string& key);
    void counted();
    DiskImage image() const;
    bool folderExists(const std::string& key) const;
    void needFolder(const std::string& key, const std::string& what) const;

    std::map<std::string, std::shared_ptr<Inode>> files_; // names as the program sees them
    std::set<std::string> folders_;
    std::map<std::string, std::shared_ptr<Inode>> durableFiles_; // names as the disk holds them
    std::set<std::string> durableFolders_;
    std::size_t operations_ = 0;
    std::optional<std::size_t> crashAt_;
    std::optional<DiskImage> crashed_;
};

// Runs `save`, which replaces `file` (durable with the bytes `before`), once to the end and then with
// the machine crashing after each of its steps in turn. Empty when every restart found the file
// whole, old or new, and the new one once the save had returned; else what went wrong.
std::string crashSafetyProblem(const std::filesystem::path& file, const std::string& before,
    const std::function<void(CrashingFileSystem&)>& save);

} // namespace qb::test
