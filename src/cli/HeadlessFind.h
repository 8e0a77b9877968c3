#pragma once

#include "cli/CommandLine.h"

#include <iosfwd>

namespace qb {

// `quillbox find`: the matching messages on `out`, one a line (date, type, text, tab-separated).
// Reads the working folder's tables, never writes them. ExitUsage for a pattern that is no regular
// expression, ExitCannotRead when the tables or "range" cannot be read.
int headlessFind(const ProgramRequest& request, std::ostream& out, std::ostream& err);

} // namespace qb
