/*
 * Wraps the files opened for reading so that a callback hears how far each has been read.
 * ReadProgressFileSystem hands out a CountedFile around the inner file, which adds up the bytes of
 * its reads and reports the sum. The other calls go straight to the inner file system.
 */
#include "data/ReadProgress.h"

namespace qb {

namespace {

class CountedFile : public ReadableFile {
public:
    CountedFile(std::unique_ptr<ReadableFile> inner, std::filesystem::path path, std::uint64_t size,
        const ReadProgressFileSystem::Report& report)
        : inner_(std::move(inner))
        , path_(std::move(path))
        , size_(size)
        , report_(report)
    {
        // A report of zero comes on opening, so the listener learns the file's name before its
        // first read returns.
        report_(path_, 0, size_);
    }

    std::size_t read(char* data, std::size_t size) override
    {
        const std::size_t got = inner_->read(data, size);
        read_ += got;
        // Reports after every read, including one that got nothing, so the same sum may be told
        // twice.
        report_(path_, read_, size_);
        return got;
    }

private:
    std::unique_ptr<ReadableFile> inner_;
    std::filesystem::path path_;
    std::uint64_t size_;
    std::uint64_t read_ = 0;
    // A reference to the file system's own callback: the file system must outlive the files it
    // opened.
    const ReadProgressFileSystem::Report& report_;
};

} // namespace

ReadProgressFileSystem::ReadProgressFileSystem(FileSystem& inner, SizeOf sizeOf, Report report)
    : inner_(inner)
    , sizeOf_(std::move(sizeOf))
    , report_(std::move(report))
{
}

std::unique_ptr<WritableFile> ReadProgressFileSystem::create(const std::filesystem::path& path)
{
    return inner_.create(path);
}

std::unique_ptr<ReadableFile> ReadProgressFileSystem::openRead(const std::filesystem::path& path)
{
    auto file = inner_.openRead(path);
    // A file that did not open, or a missing callback, needs no wrapper.
    if (!file || !report_)
        return file;
    return std::make_unique<CountedFile>(std::move(file), path, sizeOf_ ? sizeOf_(path) : 0, report_);
}

bool ReadProgressFileSystem::exists(const std::filesystem::path& path)
{
    return inner_.exists(path);
}

void ReadProgressFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    inner_.rename(from, to);
}

void ReadProgressFileSystem::remove(const std::filesystem::path& path)
{
    inner_.remove(path);
}

void ReadProgressFileSystem::syncFolder(const std::filesystem::path& folder)
{
    inner_.syncFolder(folder);
}

bool ReadProgressFileSystem::createFolder(const std::filesystem::path& folder)
{
    return inner_.createFolder(folder);
}

std::time_t ReadProgressFileSystem::now()
{
    return inner_.now();
}

} // namespace qb
