#pragma once

// File systems for the table file tests and fuzzers: one in memory, one rooted in a folder of
// the disk, and a wrapper that makes writes, creations or renames fail.

#include "data/FileSystem.h"
#include "data/ForwardingFileSystem.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qb::fakes {

class MemoryFileSystem : public FileSystem {
public:
    // Keyed by normalised path: a file seeded as "a/./b" would never be found, because lookups ask
    // for "a/b".
    std::map<std::string, std::string> files;
    // The most bytes one read hands out, to make lines span reads.
    std::size_t readChunk = std::numeric_limits<std::size_t>::max();

    std::unique_ptr<WritableFile> create(const std::filesystem::path& path) override
    {
        // Makes the entry or empties an existing one, so the old bytes are gone as soon as the
        // file is created, before any write.
        files[key(path)].clear();
        // The writer refers to the string inside the map. Adding or erasing other names leaves
        // that reference valid, but it dangles once this file is removed or renamed, so writing
        // must be over by then.
        return std::make_unique<Writer>(files[key(path)]);
    }

    std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) override
    {
        const auto found = files.find(key(path));
        if (found == files.end())
            throw FileError("Cannot open file " + path.string() + ": No such file or directory");
        return std::make_unique<Reader>(found->second, readChunk);
    }

    bool exists(const std::filesystem::path& path) override { return files.contains(key(path)); }

    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        const auto found = files.find(key(from));
        if (found == files.end())
            throw FileError(
                "Cannot rename " + from.string() + " to " + to.string() + ": No such file or directory");
        // Taking the content out and erasing the old name before storing the new one lets a file
        // renamed to its own name survive. An existing target is overwritten.
        std::string content = std::move(found->second);
        files.erase(found);
        files[key(to)] = std::move(content);
    }

    // Removing a name that does not exist does nothing and does not throw.
    void remove(const std::filesystem::path& path) override { files.erase(key(path)); }
    void syncFolder(const std::filesystem::path&) override { }
    bool createFolder(const std::filesystem::path& folder) override
    {
        // True only when the name was not there yet. Parent folders are not added.
        return folders.insert(key(folder)).second;
    }

    // A record of createFolder() calls only: create() does not need the folder to be here, and
    // exists() looks at files alone.
    std::set<std::string> folders;

private:
    // Works on the text alone, so "a/../b" becomes "b", but a relative and an absolute name of one
    // file stay two different keys.
    static std::string key(const std::filesystem::path& path) { return path.lexically_normal().string(); }

    class Writer : public WritableFile {
    public:
        explicit Writer(std::string& target)
            : target_(target)
        {
        }
        void write(const char* data, std::size_t size) override { target_.append(data, size); }
        void sync() override { }
        void close() override { }

    private:
        std::string& target_;
    };

    class Reader : public ReadableFile {
    public:
        // The content is taken by value, so later writes, renames or removals do not change what
        // an open reader returns.
        Reader(std::string content, std::size_t chunk)
            : content_(std::move(content))
            , chunk_(chunk)
        {
        }
        std::size_t read(char* data, std::size_t size) override
        {
            // With 10 bytes of content, a chunk of 4 and a caller asking for 8, the reads give 4,
            // 4, 2 and then 0 at the end.
            const std::size_t count = std::min({ size, chunk_, content_.size() - position_ });
            std::memcpy(data, content_.data() + position_, count);
            position_ += count;
            return count;
        }

    private:
        std::string content_;
        std::size_t chunk_;
        std::size_t position_ = 0;
    };
};

// The disk, with relative names resolved in a folder of the test's instead of the current folder.
using FolderFileSystem = LocalFileSystem;

// Passes everything to `inner`, except the faults it is told to make.
class FaultyFileSystem : public ForwardingFileSystem {
public:
    explicit FaultyFileSystem(FileSystem& inner)
        : ForwardingFileSystem(inner)
    {
    }

    // Read when a file is created, so a change does not affect files already open. Zero makes the
    // first write that is not empty fail.
    std::optional<std::size_t> failWriteAfter; // bytes of each created file that are written
    bool failRename = false;
    bool failOpenRead = false;
    std::function<bool(const std::filesystem::path&)> refuseCreate; // e.g. a read-only folder
    std::vector<std::string> renamedTo; // every rename's target, in order

    std::unique_ptr<WritableFile> create(const std::filesystem::path& path) override
    {
        if (refuseCreate && refuseCreate(path))
            throw FileError("Cannot create file " + path.string() + ": Permission denied");
        auto file = target().create(path);
        if (!failWriteAfter)
            return file;
        return std::make_unique<ShortWriter>(std::move(file), *failWriteAfter, path.string());
    }

    std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) override
    {
        if (failOpenRead)
            throw FileError("Cannot open file " + path.string() + ": Permission denied");
        return target().openRead(path);
    }
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        if (failRename)
            throw FileError(
                "Cannot rename " + from.string() + " to " + to.string() + ": Device or resource busy");
        target().rename(from, to);
        renamedTo.push_back(to.string());
    }

private:
    // Writes the first bytes it is given, then fails as a full disk does.
    class ShortWriter : public WritableFile {
    public:
        ShortWriter(std::unique_ptr<WritableFile> inner, std::size_t room, std::string name)
            : inner_(std::move(inner))
            , room_(room)
            , name_(std::move(name))
        {
        }
        void write(const char* data, std::size_t size) override
        {
            // With room for 10 bytes, a write of 6 passes and leaves 4; a following write of 8
            // stores 4 bytes and then throws, so the file keeps a part of it. A write that exactly
            // fills the room succeeds.
            const std::size_t count = std::min(size, room_);
            inner_->write(data, count);
            room_ -= count;
            if (count < size)
                throw FileError("Cannot write file " + name_ + ": No space left on device");
        }
        void sync() override { inner_->sync(); }
        void close() override { inner_->close(); }

    private:
        std::unique_ptr<WritableFile> inner_;
        std::size_t room_;
        std::string name_;
    };
};

} // namespace qb::fakes
