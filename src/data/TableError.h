#pragma once

#include "data/Error.h"

#include <string>

namespace qb {

// Every failure of the table store, carrying the text the editor is shown.
class TableError : public Error {
public:
    using Error::Error;
};

} // namespace qb
