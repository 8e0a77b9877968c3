/*
 * Turns the diagnostics a failed ODBC call left on its handle into one exception. The records are
 * read by number until one is missing, joined into a text with the context, and masked before the
 * exception is made. The first record supplies the SQLSTATE and native error. The handle must not
 * be used for another ODBC call in between, because that call replaces its records.
 */
#include "publish/OdbcError.h"

#include "data/Cp1252Text.h"
#include "publish/OdbcConnectionString.h"

#include <sqlext.h>

#include <algorithm>
#include <vector>

namespace qb {

namespace {

// The casts between SQLWCHAR and char16_t buffers below rely on this; a build with 4-byte wide
// characters stops here.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use 16-bit wide characters");

// General error, for a failure that left no diagnostic record behind.
constexpr std::string_view unknownState = "HY000";
// Bounds the records read from one handle, repeats included.
constexpr SQLSMALLINT maximumRecords = 20;

// Two records count as repeats only when state, message and native error are all equal.
struct DiagnosticRecord {
    std::string sqlState;
    std::string message;
    long nativeError = 0;
    friend bool operator==(const DiagnosticRecord&, const DiagnosticRecord&) = default;
};

std::string trimTrailingSpace(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Tries a 512-character buffer, then once more with the size the driver reported: a message of 700
// characters fails the length test and is read again into 701, which leaves room for the NUL.
// Returns false when there is no such record; `record` is then left as it was.
bool readRecord(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, DiagnosticRecord& record)
{
    SQLWCHAR state[6] = {};
    SQLINTEGER nativeError = 0;
    std::u16string message(512, u'\0');
    SQLSMALLINT length = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, number, state, &nativeError,
            reinterpret_cast<SQLWCHAR*>(message.data()), static_cast<SQLSMALLINT>(message.size()), &length);
        if (!SQL_SUCCEEDED(rc))
            return false;
        if (length < static_cast<SQLSMALLINT>(message.size()))
            break;
        message.assign(static_cast<std::size_t>(length) + 1, u'\0');
    }
    // Drops the unused end of the buffer; the minimum covers a length that still exceeds it after
    // the second try.
    message.resize(std::min<std::size_t>(static_cast<std::size_t>(length), message.size()));
    record.sqlState = utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(state), 5));
    record.message = trimTrailingSpace(utf16ToUtf8(message));
    record.nativeError = nativeError;
    return true;
}

std::vector<DiagnosticRecord> readRecords(SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::vector<DiagnosticRecord> records;
    if (handle == SQL_NULL_HANDLE)
        return records;
    DiagnosticRecord record;
    for (SQLSMALLINT number = 1; number <= maximumRecords && readRecord(handleType, handle, number, record);
         ++number)
        if (std::find(records.begin(), records.end(), record) == records.end())
            records.push_back(record);
    return records;
}

} // namespace

OdbcError::OdbcError(std::string sqlState, const std::string& message, long nativeError)
    : Error(message)
    , sqlState_(std::move(sqlState))
    , nativeError_(nativeError)
{
}

OdbcError odbcError(std::string_view sqlState, std::string_view text, std::string_view context)
{
    return OdbcError(std::string(sqlState),
        "[" + std::string(sqlState) + "] " + std::string(text) + "\n(while " + std::string(context) + ")");
}

OdbcError odbcErrorFromHandle(SQLSMALLINT handleType, SQLHANDLE handle, std::string_view context,
    const std::vector<std::string>& secrets)
{
    std::vector<DiagnosticRecord> records = readRecords(handleType, handle);
    // A null handle or one without records still gives an error, and front() below needs at least
    // one record.
    if (records.empty())
        records.push_back({ std::string(unknownState), "the ODBC driver reported no diagnostic" });
    std::string text;
    for (const DiagnosticRecord& record : records)
        text += "[" + record.sqlState + "] " + record.message + "\n";
    text += "(while " + std::string(context) + ")";
    // Masking runs over the joined text, so a secret in the context is covered as well as one in a
    // driver's message.
    return OdbcError(records.front().sqlState, redactSecrets(text, secrets), records.front().nativeError);
}

} // namespace qb
