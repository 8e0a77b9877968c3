#pragma once

#include <sql.h>

namespace qb {

// The ODBC environment, set to ODBC 3 behaviour. Outlives every connection made in it.
class OdbcEnvironment {
public:
    OdbcEnvironment();
    ~OdbcEnvironment();
    OdbcEnvironment(const OdbcEnvironment&) = delete;
    OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;

    SQLHENV handle() const noexcept { return handle_; }

private:
    SQLHENV handle_ = SQL_NULL_HENV;
};

} // namespace qb
