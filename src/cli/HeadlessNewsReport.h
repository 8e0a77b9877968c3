#pragma once

#include "cli/CommandLine.h"

#include <iosfwd>

namespace qb {

// `quillbox inspect`: the decoded news file on `out`, and with --compare how it differs from what
// Create would write now for the period. Reads the working folder's tables, never writes them.
class HeadlessNewsReport {
public:
    HeadlessNewsReport(std::ostream& out, std::ostream& err);

    // ExitDone when the whole file was read (and is what Create would write, when compared);
    // ExitRefused when it is damaged or differs; ExitCannotRead when it or the tables cannot be read.
    int run(const ProgramRequest& request);

private:
    std::ostream& out_;
    std::ostream& err_;
};

} // namespace qb
