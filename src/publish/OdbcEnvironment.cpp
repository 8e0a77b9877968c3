/*
 * Owns the environment handle that ODBC connections start from, and searches the driver manager's
 * lists of data sources and drivers. The constructor either finishes with a handle set to ODBC 3
 * or throws, so a complete object holds one until its destructor. Both searches walk their list
 * through that handle, turn each UTF-16 name into UTF-8 and compare in lower case. The first
 * matching name ends the search.
 */
#include "publish/OdbcEnvironment.h"

#include "publish/OdbcError.h"

#include "data/Cp1252Text.h"

#include <sqlext.h>

#include <algorithm>
#include <cctype>

namespace qb {

OdbcEnvironment::OdbcEnvironment()
{
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle_)))
        throw odbcError("HY001", "the ODBC driver manager could not make an environment", "starting ODBC");
    const SQLRETURN rc
        = SQLSetEnvAttr(handle_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(rc)) {
        // The diagnostic belongs to the handle, so it is read before the handle is freed. A
        // constructor that throws gets no destructor call, hence the free here.
        OdbcError error = odbcErrorFromHandle(SQL_HANDLE_ENV, handle_, "choosing ODBC 3");
        SQLFreeHandle(SQL_HANDLE_ENV, handle_);
        throw error;
    }
}

OdbcEnvironment::~OdbcEnvironment()
{
    SQLFreeHandle(SQL_HANDLE_ENV, handle_);
}

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    // std::tolower takes values of unsigned char; a plain char could arrive negative. Bytes are
    // changed singly, so letters of several UTF-8 bytes are not treated as letters.
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

namespace {

// Clamps the reported length to 0..room, since it can exceed the buffer when the text was cut. The
// explicit length also keeps NULs inside the text.
std::string narrow(const char16_t* text, SQLSMALLINT bytesOrCharacters, std::size_t room)
{
    const auto length
        = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(bytesOrCharacters, 0)), room);
    return utf16ToUtf8(std::u16string_view(text, length));
}

} // namespace

std::optional<std::string> OdbcEnvironment::dataSourceDriver(std::string_view dataSource) const
{
    const std::string wanted = lowerCase(dataSource);
    char16_t name[SQL_MAX_DSN_LENGTH + 1];
    char16_t driver[512];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT driverLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSourcesW(handle_, direction, reinterpret_cast<SQLWCHAR*>(name),
        static_cast<SQLSMALLINT>(std::size(name)), &nameLength, reinterpret_cast<SQLWCHAR*>(driver),
        static_cast<SQLSMALLINT>(std::size(driver)), &driverLength))) {
        // SQL_FETCH_FIRST restarts the list whatever an earlier search left; from here on it
        // advances.
        direction = SQL_FETCH_NEXT;
        if (lowerCase(narrow(name, nameLength, std::size(name) - 1)) == wanted)
            return narrow(driver, driverLength, std::size(driver) - 1);
    }
    return std::nullopt;
}

std::string OdbcEnvironment::driverLibrary(std::string_view driver) const
{
    const std::string wanted = lowerCase(driver);
    char16_t name[256];
    char16_t attributes[2048];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDriversW(handle_, direction, reinterpret_cast<SQLWCHAR*>(name),
        static_cast<SQLSMALLINT>(std::size(name)), &nameLength, reinterpret_cast<SQLWCHAR*>(attributes),
        static_cast<SQLSMALLINT>(std::size(attributes)), &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        if (lowerCase(narrow(name, nameLength, std::size(name) - 1)) != wanted)
            continue;
        // "Key=value" pairs, each ended by a NUL, the list by a second one.
        const std::string list = narrow(attributes, attributesLength, std::size(attributes) - 1);
        std::size_t start = 0;
        while (start < list.size()) {
            std::size_t end = list.find('\0', start);
            if (end == std::string::npos)
                end = list.size();
            const std::string pair = list.substr(start, end - start);
            // "Driver=" is 7 characters, so "Driver=/lib/x.so" gives "/lib/x.so". An empty pair
            // matches nothing and is skipped.
            if (lowerCase(pair.substr(0, 7)) == "driver=")
                return pair.substr(7);
            start = end + 1;
        }
        return {};
    }
    return {};
}

} // namespace qb
