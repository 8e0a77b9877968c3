#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace qb {

// One program per working folder: a lock on the folder itself, which goes with the process that
// holds it, so a crash leaves no stale lock. Nothing is written anywhere to take it.
class FolderLock {
public:
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // The lock of `folder`, or null when another process holds it; `refusal` then says which one
    // (or why the folder cannot be locked at all).
    static std::unique_ptr<FolderLock> take(const std::filesystem::path& folder, std::string& refusal);

    // The process holding the lock of `folder` ("process 4711, quillbox"), found without taking it;
    // empty when none does.
    static std::string heldBy(const std::filesystem::path& folder);

private:
    explicit FolderLock(int descriptor);
    int descriptor_;
};

} // namespace qb
