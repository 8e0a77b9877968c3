#include "publish/OdbcEnvironment.h"

#include "publish/OdbcError.h"

#include <sqlext.h>

namespace qb {

OdbcEnvironment::OdbcEnvironment()
{
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle_)))
        throw odbcError("HY001", "the ODBC driver manager could not make an environment", "starting ODBC");
    const SQLRETURN rc
        = SQLSetEnvAttr(handle_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(rc)) {
        OdbcError error = odbcErrorFromHandle(SQL_HANDLE_ENV, handle_, "choosing ODBC 3");
        SQLFreeHandle(SQL_HANDLE_ENV, handle_);
        throw error;
    }
}

OdbcEnvironment::~OdbcEnvironment()
{
    SQLFreeHandle(SQL_HANDLE_ENV, handle_);
}

} // namespace qb
