#pragma once

#include "data/FileSystem.h"
#include "data/TableFile.h"
#include "data/TableSaving.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qb {

class NewsData;
class Table;

// Where a document's tables live between runs: read as they open, written back at the end, and
// the place that names the run's lock and journal. Today a folder of table files; a shared
// database is another kind.
class DocumentStore {
public:
    virtual ~DocumentStore() = default;

    // Where the tables are, for the editor ("/home/editor/news").
    virtual std::string where() const = 0;
    // Holds the store for this run alone: false, with why, when another program holds it.
    virtual bool lock(std::string& refusal) = 0;

    // How far the reading of a table has come, 0 to 1, with the name the editor knows it by.
    using Progress = std::function<void(const std::string& table, double fraction)>;
    // Reads one persistent table as it opens. Throws TableLoadError or FileError naming what failed.
    virtual void loadTable(Table& table, LoadNotes& notes, const Progress& progress) = 0;
    // Writes every persistent table through `writing` (the store's own files unless the journal
    // wraps them); a table that cannot be written goes to the first of `recoveryFolders` that takes it.
    virtual std::vector<SaveFailure> saveTables(
        NewsData& data, FileSystem& writing, const std::vector<std::filesystem::path>& recoveryFolders)
        = 0;

    // What the journal of a run fingerprints and replaces, and the settings files beside the tables.
    virtual FileSystem& files() = 0;
    // The name a run's journal is kept under: the same for every run on this store.
    virtual std::string journalKey() const = 0;
};

} // namespace qb
