#pragma once

#include "data/Error.h"

#include <sql.h>

#include <string>
#include <string_view>
#include <vector>

namespace qb {

// A failed ODBC call: the SQLSTATE of its first diagnostic record and, as its text, every
// record as "[SQLSTATE] message" a line each, then what was being done.
// A record repeated word for word by the driver is given once.
class OdbcError : public Error {
public:
    OdbcError(std::string sqlState, const std::string& message, long nativeError = 0);

    const std::string& sqlState() const noexcept { return sqlState_; }
    // The server's own error number of the first record (MariaDB's 1205, SQLite's 5...); 0 if none.
    long nativeError() const noexcept { return nativeError_; }

private:
    std::string sqlState_;
    long nativeError_;
};

// An error this layer finds itself, in the same form: "[SQLSTATE] text", then "(while context)".
OdbcError odbcError(std::string_view sqlState, std::string_view text, std::string_view context);

// Reads all diagnostic records of the handle; `context` says what failed ("connecting to the
// database"). Every secret, and every "PWD=" value, is masked in the text.
OdbcError odbcErrorFromHandle(SQLSMALLINT handleType, SQLHANDLE handle, std::string_view context,
    const std::vector<std::string>& secrets = {});

} // namespace qb
