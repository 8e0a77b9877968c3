#include "data/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qb {

namespace {

std::string reason()
{
    return std::strerror(errno);
}

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path)
{
    throw FileError(what + " " + path.string() + ": " + reason());
}

class PosixWritableFile : public WritableFile {
public:
    PosixWritableFile(int descriptor, std::filesystem::path path)
        : descriptor_(descriptor)
        , path_(std::move(path))
    {
    }
    ~PosixWritableFile() override
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }

    void write(const char* data, std::size_t size) override
    {
        while (size > 0) {
            const ssize_t written = ::write(descriptor_, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                fail("Cannot write file", path_);
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    }

    void sync() override
    {
        if (::fsync(descriptor_) != 0)
            fail("Cannot write file", path_);
    }

    void close() override
    {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        if (descriptor >= 0 && ::close(descriptor) != 0)
            fail("Cannot write file", path_);
    }

private:
    int descriptor_;
    std::filesystem::path path_;
};

class PosixReadableFile : public ReadableFile {
public:
    PosixReadableFile(int descriptor, std::filesystem::path path)
        : descriptor_(descriptor)
        , path_(std::move(path))
    {
    }
    ~PosixReadableFile() override { ::close(descriptor_); }

    std::size_t read(char* data, std::size_t size) override
    {
        for (;;) {
            const ssize_t count = ::read(descriptor_, data, size);
            if (count >= 0)
                return static_cast<std::size_t>(count);
            if (errno != EINTR)
                fail("Cannot read file", path_);
        }
    }

private:
    int descriptor_;
    std::filesystem::path path_;
};

class LocalFileSystem : public FileSystem {
public:
    std::unique_ptr<WritableFile> create(const std::filesystem::path& path) override
    {
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (descriptor < 0)
            fail("Cannot create file", path);
        return std::make_unique<PosixWritableFile>(descriptor, path);
    }

    std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) override
    {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            fail("Cannot open file", path);
        return std::make_unique<PosixReadableFile>(descriptor, path);
    }

    bool exists(const std::filesystem::path& path) override
    {
        std::error_code error;
        return std::filesystem::exists(path, error);
    }

    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        if (::rename(from.c_str(), to.c_str()) != 0)
            fail("Cannot rename " + from.string() + " to", to);
    }

    void remove(const std::filesystem::path& path) override
    {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            fail("Cannot delete file", path);
    }

    void syncFolder(const std::filesystem::path& folder) override
    {
        const std::filesystem::path name = folder.empty() ? std::filesystem::path(".") : folder;
        const int descriptor = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            fail("Cannot open folder", name);
        const int result = ::fsync(descriptor);
        ::close(descriptor);
        if (result != 0)
            fail("Cannot sync folder", name);
    }
};

} // namespace

FileSystem& FileSystem::local()
{
    static LocalFileSystem fileSystem;
    return fileSystem;
}

} // namespace qb
