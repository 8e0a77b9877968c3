#pragma once

#include <filesystem>
#include <functional>

namespace qb {

// The window's run on a working folder that is there; the exit code.
using WindowRun = std::function<int(int argc, char* argv[], const std::filesystem::path& folder)>;

// The whole process: reads the command line, then opens the window on the working folder through
// `runWindow`, or publishes, inspects or answers --version and --help without a display. The exit
// code.
int runProgram(int argc, char* argv[], const WindowRun& runWindow);

} // namespace qb
