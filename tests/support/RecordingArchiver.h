#pragma once

#include "ports/Archiver.h"
#include "ports/BusyIndicator.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qb::test {

class RecordingBusy : public BusyIndicator {
public:
    bool busy = false;
    std::vector<bool> changes;
    void setBusy(bool on) override
    {
        busy = on;
        changes.push_back(on);
    }
};

// An archiver that packs nothing, records how it was run and answers with a set exit status.
class RecordingArchiver : public Archiver {
public:
    int status = 0;
    int runs = 0;
    std::filesystem::path workingFolder;
    std::vector<std::string> arguments;
    const RecordingBusy* watched = nullptr;
    bool busyDuringRun = false;

    int run(const std::filesystem::path& folder, const std::vector<std::string>& given) override
    {
        ++runs;
        workingFolder = folder;
        arguments = given;
        busyDuringRun = watched && watched->busy;
        return status;
    }
};

} // namespace qb::test
