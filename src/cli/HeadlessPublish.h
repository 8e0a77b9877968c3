#pragma once

#include "cli/CommandLine.h"
#include "ports/Archiver.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace qb {

// `quillbox publish`: checks the period as the window does, then writes "news" and has it packed,
// and/or writes the preview rows, telling on `out` what it wrote and on `err` what went wrong.
// Never writes a table file, "range", "name" or "preview"; never changes the current folder.
class HeadlessPublish {
public:
    // `archiver` packs "news"; the password for --preview comes from `passwordInput` when asked,
    // else from `environmentPassword`, already taken out of the environment (takeFromEnvironment).
    HeadlessPublish(std::ostream& out, std::ostream& err, std::istream& passwordInput, Archiver& archiver,
        std::optional<std::string> environmentPassword = std::nullopt);

    // One of the ExitCode values.
    int run(const ProgramRequest& request);

private:
    std::ostream& out_;
    std::ostream& err_;
    std::istream& passwordInput_;
    Archiver& archiver_;
    std::optional<std::string> environmentPassword_;
};

} // namespace qb
