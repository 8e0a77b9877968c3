#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qb {

// Runs "filer.bat" with an argument vector in the working folder and waits for it.
class Archiver {
public:
    virtual ~Archiver() = default;
    // The exit status; -1 when the archiver could not be started or did not exit normally.
    virtual int run(const std::filesystem::path& workingFolder, const std::vector<std::string>& arguments)
        = 0;
    // Why the last run could not start or was ended abnormally; empty when it ran to its own exit.
    virtual std::string failureReason() const { return {}; }
};

} // namespace qb
