#pragma once

#include "ports/Archiver.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// The archiver behind "filer.bat": the one in the working folder, run by /bin/sh, or else an
// executable "filer.bat" found along PATH. Its arguments reach it as an argument vector, so no
// shell ever reads the settings in them.
class FilerArchiver : public Archiver {
public:
    int run(const std::filesystem::path& workingFolder, const std::vector<std::string>& arguments) override;
    std::string failureReason() const override { return failureReason_; }

    // The program and arguments that run would start, or nullopt when there is no "filer.bat".
    static std::optional<std::vector<std::string>> commandFor(
        const std::filesystem::path& workingFolder, const std::vector<std::string>& arguments);

private:
    int start(const std::filesystem::path& workingFolder, const std::vector<std::string>& command);

    std::string failureReason_;
};

} // namespace qb
