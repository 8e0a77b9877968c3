/*
 * Does file and folder work through POSIX calls and reports failures as FileError, with the path
 * and the system's reason. A whole-file write goes through a FileReplacement: it creates a
 * temporary beside the target, takes the bytes, and on commit syncs, closes, renames and syncs the
 * folder, in that order. LocalFileSystem passes names through resolve() before the system sees
 * them, so relative ones land in the root folder. The failure helpers read errno, so they must run
 * before another system call overwrites it.
 */
#include "data/FileSystem.h"

#include "data/Check.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

namespace {

std::string reason()
{
    return std::strerror(errno);
}

std::string notRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder, not a file";
    if (S_ISFIFO(mode))
        return "it is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    return "it is not a regular file";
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
        // Covers a file dropped without close(), as when a write threw. The result is ignored
        // because a destructor must not throw.
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }

    void write(const char* data, std::size_t size) override
    {
        // The system may take fewer bytes than asked: of 10000, a first call may take 4096, and
        // the next then offers the remaining 5904. A signal that interrupts the call before any
        // byte is taken just repeats it.
        while (size > 0) {
            const ssize_t written = ::write(descriptor_, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            // Zero counts as a failure too, or the loop could spin without progress.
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
        // The descriptor is forgotten before it is closed, so a failing close is not repeated by
        // the destructor: Linux frees the number even then, and another file may already have it.
        // A second close() does nothing.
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
        // Only an interrupted call is repeated. A short count goes back to the caller as it is, so
        // fewer bytes than asked does not mean the end of the file.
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

} // namespace

LocalFileSystem& FileSystem::local()
{
    static LocalFileSystem fileSystem;
    return fileSystem;
}

void FileSystem::createFolders(const std::filesystem::path& folder)
{
    std::filesystem::path made;
    // Builds the path up one part at a time, parents first: "/srv/a/../b" is normalised to
    // "/srv/b" and makes "/srv", then "/srv/b". The root, "." and the empty part left by a
    // trailing slash name nothing to make. Folders already there are passed over, since
    // createFolder() returns false for them.
    for (const std::filesystem::path& part : folder.lexically_normal()) {
        made /= part;
        if (part.empty() || part == "." || made == made.root_path())
            continue;
        createFolder(made);
    }
}

void FileSystem::writeWhole(const std::filesystem::path& path, std::string_view bytes)
{
    // If the write throws, the replacement's destructor removes the temporary and the target is
    // untouched.
    FileReplacement replacement(*this, path);
    replacement.write(bytes);
    replacement.commit();
}

void FileSystem::writeWhole(
    const std::filesystem::path& path, const std::function<void(WritableFile&)>& content)
{
    FileReplacement replacement(*this, path);
    // `content` must leave the file open, because commit() still has to sync it.
    content(replacement.file());
    replacement.commit();
}

std::string FileSystem::readWhole(const std::filesystem::path& path)
{
    const auto file = openRead(path);
    std::string bytes;
    char block[8192];
    // A file of 20000 bytes typically arrives as 8192, 8192 and 3616; the 0 that follows ends the
    // loop.
    while (const std::size_t count = file->read(block, sizeof block))
        bytes.append(block, count);
    return bytes;
}

// ---- FileReplacement ----

FileReplacement::FileReplacement(FileSystem& files, std::filesystem::path path)
    : files_(files)
    , path_(std::move(path))
    , temporary_(temporaryFor(path_))
    , file_(files_.create(temporary_))
{
}

FileReplacement::~FileReplacement()
{
    if (!done_)
        discard();
}

std::filesystem::path FileReplacement::temporaryFor(const std::filesystem::path& path)
{
    // "mail.dat" gives "mail.$$$" in the same folder, which keeps the rename within one file
    // system. Files that differ only in extension share this name, so they must not be replaced at
    // the same time.
    std::filesystem::path temporary = path;
    temporary.replace_extension(".$$$");
    return temporary;
}

void FileReplacement::commit()
{
    try {
        // Without the sync the rename could reach the disk before the bytes do, and a crash would
        // leave an empty or partial file under the old name.
        file_->sync();
        // Closed before the rename, since close can still report a write that failed, and the old
        // file is then still in place.
        file_->close();
    } catch (...) {
        discard();
        throw;
    }
    try {
        files_.rename(temporary_, path_);
    } catch (const FileError& error) {
        // Rethrown as its own type with the same text, so that a caller can tell a refused rename
        // from a failed write.
        discard();
        throw FileReplaceError(error.what());
    }
    // Set before the folder sync: the temporary now bears the target's name, so if that sync
    // throws there is nothing left to discard.
    done_ = true;
    file_.reset();
    // Without it a crash could bring the old file back after the editor was told it was written.
    files_.syncFolder(path_.parent_path());
}

void FileReplacement::discard() noexcept
{
    // Set first so that the destructor does not discard a second time.
    done_ = true;
    try {
        file_.reset();
        files_.remove(temporary_);
    } catch (const Error&) {
        // The failure that brought us here is the one to report.
    } catch (const std::exception& bug) {
        reportUnexpectedException(bug, __FILE__, __LINE__); // it cannot leave a noexcept function
    }
}

// ---- LocalFileSystem ----

LocalFileSystem::LocalFileSystem(std::filesystem::path root)
{
    setRoot(std::move(root));
}

void LocalFileSystem::setRoot(std::filesystem::path root)
{
    root_ = root.empty() ? root : std::filesystem::absolute(root).lexically_normal();
}

std::filesystem::path LocalFileSystem::root() const
{
    return root_.empty() ? std::filesystem::current_path() : root_;
}

std::filesystem::path LocalFileSystem::resolve(const std::filesystem::path& path) const
{
    // With root "/srv/run", "a.txt" becomes "/srv/run/a.txt" and "/tmp/a.txt" stays as it is. With
    // no root, a relative name goes through unchanged and the system takes it from the current
    // folder.
    if (root_.empty() || path.is_absolute())
        return path;
    return path.empty() ? root_ : root_ / path;
}

std::unique_ptr<WritableFile> LocalFileSystem::create(const std::filesystem::path& path)
{
    const std::filesystem::path name = resolve(path);
    // O_TRUNC empties a temporary left over from a crashed run; O_CLOEXEC keeps the descriptor out
    // of programs started later.
    const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
        fail("Cannot create file", name);
    return std::make_unique<PosixWritableFile>(descriptor, name);
}

std::unique_ptr<ReadableFile> LocalFileSystem::openRead(const std::filesystem::path& path)
{
    const std::filesystem::path name = resolve(path);
    // Without O_NONBLOCK a FIFO would block the open itself; a device or a folder is refused
    // before a byte is read.
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        // Saved because lstat below may overwrite it.
        const int error = errno;
        struct stat link { };
        if ((error == ENOENT || error == ELOOP) && ::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            throw FileError("Cannot open file " + name.string() + ": "
                + (error == ELOOP ? "it is a symbolic link in a loop of links"
                                  : "it is a symbolic link to a file that is not there"));
        errno = error;
        fail("Cannot open file", name);
    }
    // From here the object owns the descriptor, so the throws below close it.
    auto file = std::make_unique<PosixReadableFile>(descriptor, name);
    struct stat status { };
    if (::fstat(descriptor, &status) != 0)
        fail("Cannot open file", name);
    if (!S_ISREG(status.st_mode))
        throw FileError("Cannot open file " + name.string() + ": " + notRegular(status.st_mode));
    // O_NONBLOCK was wanted for the open alone; it is cleared so that reads run in the ordinary
    // blocking mode.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        fail("Cannot open file", name);
    return file;
}

// A symbolic link counts, whether or not it leads to a file: a table file that is a broken link
// is refused when read, not taken for a missing file and replaced at the end of the run.
bool LocalFileSystem::exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(resolve(path), error));
}

void LocalFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const std::filesystem::path source = resolve(from);
    const std::filesystem::path target = resolve(to);
    if (::rename(source.c_str(), target.c_str()) != 0)
        fail("Cannot rename " + source.string() + " to", target);
}

void LocalFileSystem::remove(const std::filesystem::path& path)
{
    const std::filesystem::path name = resolve(path);
    if (::unlink(name.c_str()) != 0 && errno != ENOENT)
        fail("Cannot delete file", name);
}

void LocalFileSystem::syncFolder(const std::filesystem::path& folder)
{
    // A bare file name has an empty parent path, which is what commit() passes for it; that means
    // the root folder.
    const std::filesystem::path name = folder.empty() ? resolve(".") : resolve(folder);
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        fail("Cannot open folder", name);
    const int result = ::fsync(descriptor);
    ::close(descriptor);
    if (result != 0)
        fail("Cannot sync folder", name);
}

bool LocalFileSystem::createFolder(const std::filesystem::path& folder)
{
    const std::filesystem::path name = resolve(folder);
    // Creating first and asking afterwards leaves no gap in which another process could make the
    // folder between a check and the call.
    if (::mkdir(name.c_str(), 0777) == 0)
        return true;
    const int cause = errno;
    std::error_code error;
    // A file of that name is still an error; only a folder counts as already there.
    if (cause == EEXIST && std::filesystem::is_directory(name, error))
        return false;
    errno = cause;
    fail("Cannot create folder", name);
}

} // namespace qb
