#pragma once

#include <sql.h>

#include <optional>
#include <string>
#include <string_view>

namespace qb {

// The ODBC environment, set to ODBC 3 behaviour. Outlives every connection made in it.
class OdbcEnvironment {
public:
    OdbcEnvironment();
    ~OdbcEnvironment();
    OdbcEnvironment(const OdbcEnvironment&) = delete;
    OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;

    SQLHENV handle() const noexcept { return handle_; }

    // The driver a data source names (its "Driver" value: a driver's name or a library's path);
    // nullopt for a data source the driver manager does not know.
    std::optional<std::string> dataSourceDriver(std::string_view dataSource) const;
    // The library of a driver of odbcinst.ini, or empty for a driver it does not list.
    std::string driverLibrary(std::string_view driver) const;

private:
    SQLHENV handle_ = SQL_NULL_HENV;
};

// ODBC names of data sources and drivers compare without case: the name in lower case.
std::string lowerCase(std::string_view text);

} // namespace qb
