#pragma once

#include "data/FileSystem.h"
#include "data/FolderLock.h"
#include "document/DocumentStore.h"

#include <memory>

namespace qb {

// The working folder's table files ("MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV") as the
// place of the tables, locked by the folder's lock.
class FolderStore : public DocumentStore {
public:
    // `files` is rooted in the working folder.
    explicit FolderStore(LocalFileSystem& files);
    ~FolderStore() override;

    std::string where() const override;
    bool lock(std::string& refusal) override;
    void loadTable(Table& table, LoadNotes& notes, const Progress& progress) override;
    std::vector<SaveFailure> saveTables(NewsData& data, FileSystem& writing,
        const std::vector<std::filesystem::path>& recoveryFolders) override;
    FileSystem& files() override { return files_; }
    std::string journalKey() const override;

private:
    LocalFileSystem& files_;
    std::unique_ptr<FolderLock> lock_;
};

} // namespace qb
