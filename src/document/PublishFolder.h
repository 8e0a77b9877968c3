#pragma once

#include "data/FileSystem.h"
#include "data/NewsData.h"
#include "publish/OutputSettings.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace qb {

// A working folder opened without a window: its tables loaded from it, to be read and never
// written back, and its settings files read as the dialogs read them.
class PublishFolder {
public:
    // An absolute or relative folder; relative names are resolved in it.
    explicit PublishFolder(std::filesystem::path folder);

    const std::filesystem::path& path() const { return folder_; }
    FileSystem& files();

    // Loads the table files; throws TableLoadError or FileError naming the file.
    void loadTables(NewsData& data);
    // The same for a command line run: false, and told on `err`, when a file cannot be read.
    bool loadTables(NewsData& data, std::ostream& err);
    // The period of "range", or nullopt when the folder has none.
    std::optional<std::pair<double, double>> rangePeriod() const;
    // "name" as the output settings dialog reads it.
    OutputSettings outputSettings() const;

private:
    std::filesystem::path folder_;
    std::unique_ptr<FileSystem> files_;
};

} // namespace qb
