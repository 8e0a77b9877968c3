#pragma once

#include <iosfwd>

namespace qb {

struct ProgramRequest;

// `quillbox share FOLDER ADDRESS` and `quillbox export ADDRESS FOLDER`, without a window. The
// password, when ~/.pgpass has none, is asked on the terminal with its echo off. The exit code.
int headlessShare(const ProgramRequest& request, std::ostream& out, std::ostream& err);
int headlessExport(const ProgramRequest& request, std::ostream& out, std::ostream& err);

} // namespace qb
