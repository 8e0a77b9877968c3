#pragma once

namespace qb {

// The whole process: reads the command line, then opens the window on the working folder, or
// publishes, inspects or answers --version and --help without a display. The exit code.
int runProgram(int argc, char* argv[]);

} // namespace qb
