#pragma once

#include "publish/OdbcTimestamp.h"

#include <sql.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class OdbcConnection;

// A statement prepared once and executed any number of times with new parameter values.
// Parameters are positional ("?"), numbered from 1; a bound value stays until it is rebound.
// Closing the connection releases the statement: any later call throws OdbcError.
class OdbcStatement {
public:
    // `shownAs` is what errors quote instead of a long text (a statement of many rows).
    OdbcStatement(OdbcConnection& connection, std::string_view sql, std::string_view shownAs = {});
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // A date value sent as SQL_TYPE_TIMESTAMP (midnight for a whole day), never as text.
    void bindDate(SQLUSMALLINT index, double dateValue);
    // The calendar day of a date value, sent as SQL_TYPE_DATE: it compares below every time
    // stamp of that day however a server that stores them as text spells them.
    void bindDay(SQLUSMALLINT index, double dateValue);
    // Sent as wide characters (SQL_C_WCHAR into SQL_WVARCHAR).
    void bindText(SQLUSMALLINT index, std::u16string_view text);
    void bindInt(SQLUSMALLINT index, std::int32_t value);

    // Closes the result of the previous execution first. A statement that touches no row succeeds.
    void execute();
    // Rows changed by the last execution, as the driver counts them.
    long long affectedRows();

    // Moves to the next row of the result; false past the last.
    bool fetch();
    // Columns are numbered from 1; a column without a value throws OdbcError (22002).
    std::int32_t getInt(SQLUSMALLINT column);
    std::string getText(SQLUSMALLINT column);
    OdbcTimestamp getTimestamp(SQLUSMALLINT column);

    const std::string& sql() const noexcept { return sql_; }

private:
    friend class OdbcConnection;

    // How a parameter was last bound: binding it the same way again is left out.
    struct Binding {
        SQLSMALLINT valueType = 0;
        SQLSMALLINT parameterType = 0;
        SQLULEN columnSize = 0;
        SQLSMALLINT decimalDigits = 0;
        SQLPOINTER value = nullptr;
        SQLLEN bufferLength = 0;
        friend bool operator==(const Binding&, const Binding&) = default;
    };

    struct Parameter {
        SQL_TIMESTAMP_STRUCT timestamp {};
        SQL_DATE_STRUCT day {};
        std::u16string text;
        SQLINTEGER integer = 0;
        SQLLEN indicator = 0;
        std::optional<Binding> bound;
    };

    Parameter& parameter(SQLUSMALLINT index);
    void bind(SQLUSMALLINT index, SQLSMALLINT valueType, SQLSMALLINT parameterType, SQLULEN columnSize,
        SQLSMALLINT decimalDigits, SQLPOINTER value, SQLLEN bufferLength);
    void getData(SQLUSMALLINT column, SQLSMALLINT targetType, SQLPOINTER value, SQLLEN bufferLength);
    static void requireValue(SQLLEN indicator, std::string_view what);
    void check(SQLRETURN rc, std::string_view what);
    void requireHandle(std::string_view what) const;
    void release() noexcept;

    OdbcConnection& connection_;
    std::string sql_;
    std::string shownAs_;
    SQLHSTMT handle_ = SQL_NULL_HSTMT;
    // Each parameter's value lives at a fixed address, since the driver reads it at execution.
    std::vector<std::unique_ptr<Parameter>> parameters_;
};

} // namespace qb
