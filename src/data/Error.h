#pragma once

#include <stdexcept>

namespace qb {

// Every failure the core reports: something it was asked to do and could not. The text is the
// whole message for the editor: what failed, where (file and line, table and field, data source)
// and the system's reason. The core throws and never shows; the command that was running
// catches it, the data left as it was before the command.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a command's end tells for std::bad_alloc: memory runs out on any input, so it is no bug.
inline constexpr const char* OutOfMemoryText = "Out of memory: the command was not carried out.";

} // namespace qb
