#pragma once

#include <string>

namespace qb {

// What the editor looks for: the pattern (UTF-8) and how it is read.
struct FindOptions {
    std::string pattern;
    bool matchCase = false;
    bool wholeWords = false;
    bool regularExpression = false;
};

} // namespace qb
