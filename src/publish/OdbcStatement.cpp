/*
 * Runs one prepared SQL statement over ODBC: the text is prepared at construction, values are
 * bound by position, the statement is executed, and result rows are then fetched and read column
 * by column. Bound values are kept in per-parameter slots owned by the statement, and the driver
 * is given the slots' addresses, so a value must be in its slot before execution. A live statement
 * is also listed in its connection's set of statements until its handle is freed. A null handle
 * marks a released statement, and the binding, executing and reading calls test for it before they
 * reach the driver. Driver failures become exceptions that carry the driver's diagnostics and a
 * phrase saying what was being done.
 */
#include "publish/OdbcStatement.h"

#include "data/Cp1252Text.h"
#include "publish/OdbcConnection.h"

#include <sqlext.h>

#include <algorithm>

namespace qb {

namespace {

// "yyyy-mm-dd hh:mm:ss.fff": the same size on every bind, so that a driver that stores
// time stamps as text writes them all alike and they compare in order.
constexpr SQLULEN timestampSize = 23;
constexpr SQLSMALLINT timestampDigits = 3;
// ODBC counts the fraction of a second in nanoseconds: 250 ms is sent as 250,000,000.
constexpr SQLUINTEGER nanosecondsPerMillisecond = 1'000'000;

std::string quoted(std::string_view sql)
{
    return "\"" + std::string(sql) + "\"";
}

std::string numbered(std::string_view what, unsigned number, std::string_view shownAs)
{
    return std::string(what) + " " + std::to_string(number) + " of " + std::string(shownAs);
}

SQL_TIMESTAMP_STRUCT toOdbc(const OdbcTimestamp& stamp)
{
    SQL_TIMESTAMP_STRUCT odbc {};
    odbc.year = static_cast<SQLSMALLINT>(stamp.year);
    odbc.month = static_cast<SQLUSMALLINT>(stamp.month);
    odbc.day = static_cast<SQLUSMALLINT>(stamp.day);
    odbc.hour = static_cast<SQLUSMALLINT>(stamp.hour);
    odbc.minute = static_cast<SQLUSMALLINT>(stamp.minute);
    odbc.second = static_cast<SQLUSMALLINT>(stamp.second);
    odbc.fraction = static_cast<SQLUINTEGER>(stamp.millisecond) * nanosecondsPerMillisecond;
    return odbc;
}

// Anything below a millisecond is cut off, not rounded: a fraction of 123,999,999 gives 123 ms.
OdbcTimestamp fromOdbc(const SQL_TIMESTAMP_STRUCT& odbc)
{
    return { odbc.year, odbc.month, odbc.day, odbc.hour, odbc.minute, odbc.second,
        static_cast<int>(odbc.fraction / nanosecondsPerMillisecond) };
}

} // namespace

// A constructor that throws gets no destructor call, so each failure path here has to leave no
// handle behind by itself.
OdbcStatement::OdbcStatement(OdbcConnection& connection, std::string_view sql, std::string_view shownAs)
    : connection_(connection)
    , sql_(sql)
    , shownAs_(shownAs.empty() ? quoted(sql) : std::string(shownAs))
{
    const std::string context = "preparing " + shownAs_;
    connection_.requireOpen(context);
    // With no statement handle yet, the diagnostics of a failed allocation are read from the
    // connection's handle.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection_.handle(), &handle_))) {
        handle_ = SQL_NULL_HSTMT;
        throw connection_.error(SQL_HANDLE_DBC, connection_.handle(), context);
    }
    std::u16string text = utf8ToUtf16(sql_);
    // The length is given in UTF-16 units, not bytes.
    const SQLRETURN rc = SQLPrepareW(
        handle_, reinterpret_cast<SQLWCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    if (!SQL_SUCCEEDED(rc)) {
        // The diagnostics belong to the handle, so they are read before it is freed.
        OdbcError failure = connection_.error(SQL_HANDLE_STMT, handle_, context);
        SQLFreeHandle(SQL_HANDLE_STMT, handle_);
        throw failure;
    }
    // Comes last: an entry made before a throw would leave the connection with a pointer to a
    // statement that was never built.
    connection_.statements_.insert(this);
}

OdbcStatement::~OdbcStatement()
{
    release();
}

// Works once; later calls stop at the null handle without touching the connection, so the
// destructor may follow an earlier release. It erases from the connection's set, so a loop over
// that set must not rely on this entry's iterator afterwards.
void OdbcStatement::release() noexcept
{
    if (handle_ == SQL_NULL_HSTMT)
        return;
    SQLFreeHandle(SQL_HANDLE_STMT, handle_);
    handle_ = SQL_NULL_HSTMT;
    connection_.statements_.erase(this);
}

void OdbcStatement::bindDate(SQLUSMALLINT index, double dateValue)
{
    Parameter& slot = parameter(index);
    slot.timestamp = toOdbc(timestampFromDateValue(dateValue));
    slot.indicator = sizeof slot.timestamp;
    bind(index, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, timestampSize, timestampDigits, &slot.timestamp,
        sizeof slot.timestamp);
}

// The time of day is dropped after the conversion: 36770.75 is sent as 2000-09-01.
void OdbcStatement::bindDay(SQLUSMALLINT index, double dateValue)
{
    Parameter& slot = parameter(index);
    const OdbcTimestamp stamp = timestampFromDateValue(dateValue);
    slot.day.year = static_cast<SQLSMALLINT>(stamp.year);
    slot.day.month = static_cast<SQLUSMALLINT>(stamp.month);
    slot.day.day = static_cast<SQLUSMALLINT>(stamp.day);
    slot.indicator = sizeof slot.day;
    bind(index, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &slot.day, sizeof slot.day);
}

void OdbcStatement::bindText(SQLUSMALLINT index, std::u16string_view text)
{
    Parameter& slot = parameter(index);
    // Into the room the last text left: a long run binds the same parameters again and again.
    slot.text.assign(text);
    // The indicator counts bytes while the column size below counts characters: "abc" gives 6 and
    // 3. An empty text gives 0 and 1, since a column size of 0 may be refused by a driver.
    slot.indicator = static_cast<SQLLEN>(slot.text.size() * sizeof(char16_t));
    bind(index, SQL_C_WCHAR, SQL_WVARCHAR, std::max<SQLULEN>(slot.text.size(), 1), 0, slot.text.data(),
        slot.indicator);
}

void OdbcStatement::bindInt(SQLUSMALLINT index, std::int32_t value)
{
    Parameter& slot = parameter(index);
    slot.integer = value;
    slot.indicator = sizeof slot.integer;
    bind(index, SQL_C_SLONG, SQL_INTEGER, 10, 0, &slot.integer, sizeof slot.integer);
}

void OdbcStatement::execute()
{
    const std::string context = "executing " + shownAs_;
    requireHandle(context);
    // Closes an open cursor, which would make the next execution fail, but keeps the prepared text
    // and the bindings. Without an open cursor it does nothing, so the first execution passes too.
    SQLFreeStmt(handle_, SQL_CLOSE);
    const SQLRETURN rc = SQLExecute(handle_);
    // SQL_NO_DATA is how ODBC 3 reports an update or delete that matched no row; the success test
    // would take it for an error.
    if (rc != SQL_NO_DATA)
        check(rc, context);
}

long long OdbcStatement::affectedRows()
{
    const std::string context = "counting the rows of " + shownAs_;
    requireHandle(context);
    SQLLEN count = 0;
    check(SQLRowCount(handle_, &count), context);
    return count;
}

bool OdbcStatement::fetch()
{
    const std::string context = "reading a row of " + shownAs_;
    requireHandle(context);
    const SQLRETURN rc = SQLFetch(handle_);
    if (rc == SQL_NO_DATA)
        return false;
    check(rc, context);
    return true;
}

std::int32_t OdbcStatement::getInt(SQLUSMALLINT column)
{
    SQLINTEGER value = 0;
    getData(column, SQL_C_SLONG, &value, sizeof value);
    return value;
}

OdbcTimestamp OdbcStatement::getTimestamp(SQLUSMALLINT column)
{
    SQL_TIMESTAMP_STRUCT value {};
    getData(column, SQL_C_TYPE_TIMESTAMP, &value, sizeof value);
    return fromOdbc(value);
}

std::string OdbcStatement::getText(SQLUSMALLINT column)
{
    const std::string context = numbered("reading column", column, shownAs_);
    requireHandle(context);
    // Read in pieces: a long text comes back truncated (01004), the rest left for the next call.
    std::u16string text;
    char16_t piece[256];
    // One unit of each piece goes to the terminating null the driver writes.
    constexpr std::size_t room = std::size(piece) - 1;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(handle_, column, SQL_C_WCHAR, piece, sizeof piece, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, context);
        requireValue(indicator, context);
        // The indicator tells the bytes that were left before this call, not those copied. A text
        // of 600 characters reports 1200, then 690, then 180 bytes, so 255, 255 and 90 characters
        // are appended. SQL_NO_TOTAL means the driver can't tell the length, so the piece counts
        // as full and reading goes on.
        const bool last
            = indicator != SQL_NO_TOTAL && static_cast<std::size_t>(indicator) / sizeof(char16_t) <= room;
        text.append(piece, last ? static_cast<std::size_t>(indicator) / sizeof(char16_t) : room);
        if (last)
            break;
    }
    return utf16ToUtf8(text);
}

OdbcStatement::Parameter& OdbcStatement::parameter(SQLUSMALLINT index)
{
    if (index == 0)
        throw odbcError("07009", "parameters are numbered from 1", "binding " + shownAs_);
    // Parameters may be bound in any order; binding number 3 first leaves empty slots for 1 and 2.
    // Growing moves only the pointers, so addresses already given to the driver stay valid.
    if (parameters_.size() < index)
        parameters_.resize(index);
    auto& slot = parameters_[index - 1u];
    if (!slot)
        slot = std::make_unique<Parameter>();
    return *slot;
}

void OdbcStatement::bind(SQLUSMALLINT index, SQLSMALLINT valueType, SQLSMALLINT parameterType,
    SQLULEN columnSize, SQLSMALLINT decimalDigits, SQLPOINTER value, SQLLEN bufferLength)
{
    // The context is spelt out only for a failure: a run binds hundreds of thousands of values.
    if (handle_ == SQL_NULL_HSTMT)
        requireHandle(numbered("binding parameter", index, shownAs_));
    // The slot must exist already: callers go through parameter() and store the value and
    // indicator first, so skipping an identical bind still sends the new value.
    Parameter& slot = *parameters_[index - 1u];
    const Binding binding { valueType, parameterType, columnSize, decimalDigits, value, bufferLength };
    // The driver reads the value and the indicator at execution, from the addresses it was given.
    if (slot.bound == binding)
        return;
    // Forgotten before the call, so that after a failed bind the next attempt goes to the driver
    // again.
    slot.bound.reset();
    const SQLRETURN rc = SQLBindParameter(handle_, index, SQL_PARAM_INPUT, valueType, parameterType,
        columnSize, decimalDigits, value, bufferLength, &slot.indicator);
    if (!SQL_SUCCEEDED(rc))
        check(rc, numbered("binding parameter", index, shownAs_));
    slot.bound = binding;
}

// For types of fixed size, which arrive whole in one call.
void OdbcStatement::getData(
    SQLUSMALLINT column, SQLSMALLINT targetType, SQLPOINTER value, SQLLEN bufferLength)
{
    const std::string context = numbered("reading column", column, shownAs_);
    requireHandle(context);
    SQLLEN indicator = 0;
    check(SQLGetData(handle_, column, targetType, value, bufferLength, &indicator), context);
    requireValue(indicator, context);
}

void OdbcStatement::requireValue(SQLLEN indicator, std::string_view what)
{
    if (indicator == SQL_NULL_DATA)
        throw odbcError("22002", "the column holds no value", what);
}

void OdbcStatement::check(SQLRETURN rc, std::string_view what)
{
    // SQL_SUCCESS_WITH_INFO passes as success; getText depends on this for its truncated pieces.
    if (!SQL_SUCCEEDED(rc))
        throw connection_.error(SQL_HANDLE_STMT, handle_, what);
}

void OdbcStatement::requireHandle(std::string_view what) const
{
    if (handle_ == SQL_NULL_HSTMT)
        throw odbcError("08003", "the statement was released when its connection closed", what);
}

} // namespace qb
