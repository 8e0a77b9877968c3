/*
 * Lets a callback follow how much of each file has been read. openRead opens the file through the
 * inner file system and wraps it; the wrapper reports 0 bytes when it is built and the running
 * total after each read. The wrapper keeps only a reference to the callback, so the
 * ReadProgressFileSystem must outlive the files it opened.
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
        report_(path_, 0, size_);
    }

    std::size_t read(char* data, std::size_t size) override
    {
        const std::size_t got = inner_->read(data, size);
        read_ += got;
        report_(path_, read_, size_);
        return got;
    }

private:
    std::unique_ptr<ReadableFile> inner_;
    std::filesystem::path path_;
    std::uint64_t size_;
    std::uint64_t read_ = 0;
    const ReadProgressFileSystem::Report& report_;
};

} // namespace

ReadProgressFileSystem::ReadProgressFileSystem(FileSystem& inner, SizeOf sizeOf, Report report)
    : ForwardingFileSystem(inner)
    , sizeOf_(std::move(sizeOf))
    , report_(std::move(report))
{
}

std::unique_ptr<ReadableFile> ReadProgressFileSystem::openRead(const std::filesystem::path& path)
{
    auto file = target().openRead(path);
    // A null file goes back as it came, and with an empty callback the file is returned unwrapped.
    if (!file || !report_)
        return file;
    return std::make_unique<CountedFile>(std::move(file), path, sizeOf_ ? sizeOf_(path) : 0, report_);
}

} // namespace qb
