#pragma once

#include "data/FileSystem.h"
#include "data/NewsData.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace qb {

// What a window working in a folder has changed and not yet saved, for the command line: its
// journal read (never written, and without the folder's lock) and replayed onto tables loaded from
// the folder's files, so that a check sees the window's work instead of the older files.
class WindowWork {
public:
    // `stateFolders` are where a window keeps its journal.
    explicit WindowWork(std::vector<std::filesystem::path> stateFolders);

    // When a window holds `folder`, replays its journal onto `data` (loaded from `files`) and
    // answers what to tell, "including 12 changes the window has not saved yet, process 4711";
    // empty when no window holds the folder. `problems` gets what of the journal could not be
    // replayed.
    std::string include(NewsData& data, const std::filesystem::path& folder, FileSystem& files,
        std::vector<std::string>& problems) const;

    // For a command line run: the same, told on `err` ("the tables of work are read including ...").
    void includeTold(
        NewsData& data, const std::filesystem::path& folder, FileSystem& files, std::ostream& err) const;

private:
    std::vector<std::filesystem::path> stateFolders_;
};

} // namespace qb
