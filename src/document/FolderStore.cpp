/*
 * Puts one folder behind the store's interface: paths resolve through the LocalFileSystem given,
 * which must outlive the store, and loading, saving and locking are handed to shared functions. A
 * lock once taken is held until the store is destroyed.
 */
#include "document/FolderStore.h"

#include "data/ReadProgress.h"
#include "data/Table.h"
#include "document/RunJournal.h"

#include <system_error>

namespace qb {

FolderStore::FolderStore(LocalFileSystem& files)
    : files_(files)
{
}

FolderStore::~FolderStore() = default;

std::string FolderStore::where() const
{
    return files_.root().string();
}

bool FolderStore::lock(std::string& refusal)
{
    // A repeated call keeps the lock held; after a refusal the next call tries again.
    if (!lock_)
        lock_ = FolderLock::take(files_.root(), refusal);
    return lock_ != nullptr;
}

void FolderStore::loadTable(Table& table, LoadNotes& notes, const Progress& progress)
{
    if (!progress) {
        LoadPersistent(table, files_, &notes);
        return;
    }
    // A size that cannot be read becomes 0, which the report below shows as 0.0 instead of
    // dividing by it; 300 read of 1200 shows as 0.25.
    const auto sizeOf = [this](const std::filesystem::path& path) -> std::uint64_t {
        std::error_code error;
        const auto size = std::filesystem::file_size(files_.resolve(path), error);
        return error ? 0 : size;
    };
    const auto report
        = [&progress](const std::filesystem::path& path, std::uint64_t read, std::uint64_t size) {
              progress(path.filename().string(),
                  size == 0 ? 0.0 : static_cast<double>(read) / static_cast<double>(size));
          };
    ReadProgressFileSystem shown(files_, sizeOf, report);
    LoadPersistent(table, shown, &notes);
}

std::vector<SaveFailure> FolderStore::saveTables(
    NewsData& data, FileSystem& writing, const std::vector<std::filesystem::path>& recoveryFolders)
{
    return saveAllTables(data, writing, recoveryFolders);
}

std::string FolderStore::journalKey() const
{
    return realFolderOf(files_.root());
}

} // namespace qb
