/*
 * Locks a folder by holding an exclusive flock on a descriptor of the folder itself; the
 * FolderLock owns that descriptor, and closing it gives the lock up. When the lock is refused, the
 * folder's device and inode are looked up in /proc/locks to name the holder. heldBy() makes the
 * same lookup without asking for a lock.
 */
#include "data/FolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qb {

namespace {

// The process holding a lock on the folder, from the kernel's own list of locks.
std::string holderOf(int descriptor)
{
    struct stat folder { };
    if (::fstat(descriptor, &folder) != 0)
        return {};
    char device[64];
    // Same form as in /proc/locks: major and minor in hex, inode in decimal. Device 8, 17 with
    // inode 1234 gives "08:11:1234".
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", ::major(folder.st_dev), ::minor(folder.st_dev),
        static_cast<unsigned long long>(folder.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        fields >> number >> kind;
        // A waiter's line has an arrow before the kind; skipping it keeps the later fields in
        // step.
        if (kind == "->")
            fields >> kind; // a waiter
        fields >> mode >> access >> pid >> where;
        if (kind != "FLOCK" || where != device)
            continue;
        std::string name;
        std::ifstream comm("/proc/" + pid + "/comm");
        std::getline(comm, name);
        // The process may have ended meanwhile, leaving no name to read; its number is then given
        // alone.
        return name.empty() ? "process " + pid : "process " + pid + ", " + name;
    }
    return {};
}

} // namespace

std::string FolderLock::heldBy(const std::filesystem::path& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened gives the same empty answer as one nobody holds.
    if (descriptor < 0)
        return {};
    std::string holder = holderOf(descriptor);
    ::close(descriptor);
    return holder;
}

FolderLock::FolderLock(int descriptor)
    : descriptor_(descriptor)
{
}

FolderLock::~FolderLock()
{
    ::close(descriptor_);
}

std::unique_ptr<FolderLock> FolderLock::take(const std::filesystem::path& folder, std::string& refusal)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        refusal = "Cannot open the working folder " + folder.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the holder to
    // finish.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return std::unique_ptr<FolderLock>(new FolderLock(descriptor));
    // Kept because the lookup of the holder makes system calls of its own.
    const int error = errno;
    if (error == EWOULDBLOCK) {
        const std::string holder = holderOf(descriptor);
        refusal = "Another Quillbox" + (holder.empty() ? std::string() : " (" + holder + ")")
            + " is already working in " + folder.string()
            + ".\nOnly one Quillbox may work in a folder at a time; this one ends without reading or writing "
              "anything there.";
    } else {
        refusal = "Cannot lock the working folder " + folder.string() + ": " + std::strerror(error);
    }
    ::close(descriptor);
    return nullptr;
}

} // namespace qb
