#pragma once

#include "data/FileSystem.h"
#include "data/NewsData.h"
#include "document/Document.h"
#include "document/FolderStore.h"
#include "publish/OutputSettings.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace qb {

// A working folder's document opened without a window, read-only: its tables loaded from it, to be
// read and never written back, no lock taken unless asked for, and its settings files read as the
// dialogs read them.
class PublishFolder {
public:
    // An absolute or relative folder; relative names are resolved in it.
    explicit PublishFolder(std::filesystem::path folder);

    const std::filesystem::path& path() const { return folder_; }
    FileSystem& files();

    Document& document() { return *document_; }
    NewsData& data() { return document_->data(); }

    // Opens the document's tables; false, and told on `err`, when a file cannot be read.
    bool open(std::ostream& err);
    // What a window holding the folder has not saved yet, from its journal, replayed onto the
    // open tables (nothing written), and told on `err`.
    void includeWindowWork(std::ostream& err);

    // Loads the table files into other tables; throws TableLoadError or FileError naming the file.
    void loadTables(NewsData& data);
    // The same for a command line run: false, and told on `err`, when a file cannot be read.
    bool loadTables(NewsData& data, std::ostream& err);
    // The period of "range", or nullopt when the folder has none.
    std::optional<std::pair<double, double>> rangePeriod() const;
    // "name" as the output settings dialog reads it.
    OutputSettings outputSettings() const;

private:
    std::filesystem::path folder_;
    std::unique_ptr<LocalFileSystem> files_;
    std::unique_ptr<FolderStore> store_;
    std::unique_ptr<Document> document_;
};

} // namespace qb
