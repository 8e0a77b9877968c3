#pragma once

#include <stdexcept>
#include <string>

namespace qb {

// Every failure of the table store, carrying the text the editor is shown.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qb
