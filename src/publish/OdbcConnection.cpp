/*
 * Carries one ODBC connection handle from allocation through connecting and transactions to
 * disconnecting. A null handle means closed, and the other operations test for that first. The
 * passwords found when opening are kept so that later errors can be masked, and autoCommit_
 * follows the driver's mode to decide whether a rollback must come before disconnecting. Ending a
 * connection has a fixed order: statements, rollback, disconnect, handle.
 */
#include "publish/OdbcConnection.h"

#include "data/Cp1252Text.h"
#include "publish/OdbcConnectionString.h"
#include "publish/OdbcEnvironment.h"
#include "publish/OdbcStatement.h"

#include <sqlext.h>

#include <algorithm>
#include <iterator>

namespace qb {

namespace {

constexpr std::string_view connecting = "connecting to the database";

// Password attributes are left out of the quoted string, so the message still shows which server
// or source was meant.
std::string connectingWith(std::string_view connectionString)
{
    return std::string(connecting) + " with \"" + withoutSecrets(connectionString) + "\"";
}

// The cast relies on SQLWCHAR being a 16-bit unit like char16_t.
SQLWCHAR* wide(std::u16string& text)
{
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

} // namespace

OdbcConnection::OdbcConnection(OdbcEnvironment& environment)
    : environment_(environment)
{
}

OdbcConnection::OdbcConnection(OdbcEnvironment& environment, std::string_view connectionString)
    : environment_(environment)
{
    open(connectionString);
}

// Takes the same steps as close() but ignores their results, since a destructor must not throw.
OdbcConnection::~OdbcConnection()
{
    if (!isOpen())
        return;
    releaseStatements();
    // ODBC refuses to disconnect while a transaction is open, so the rollback has to come first.
    if (!autoCommit_)
        SQLEndTran(SQL_HANDLE_DBC, handle_, SQL_ROLLBACK);
    SQLDisconnect(handle_);
    freeHandle();
}

void OdbcConnection::open(std::string_view connectionString)
{
    // A second open would overwrite the handle and lose the first connection.
    if (isOpen())
        throw odbcError("08002", "the database connection is already open", connecting);
    // Collected before the first call that can fail, so the errors below are already masked.
    secrets_ = connectionSecrets(connectionString);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment_.handle(), &handle_))) {
        handle_ = SQL_NULL_HDBC;
        // The diagnostics are read from the environment because no connection handle came into
        // being.
        throw odbcErrorFromHandle(
            SQL_HANDLE_ENV, environment_.handle(), connectingWith(connectionString), secrets_);
    }
    std::u16string text = utf8ToUtf16(connectionString);
    const SQLRETURN rc = SQLDriverConnectW(handle_, nullptr, wide(text),
        static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    // Overwrites the UTF-16 copy, passwords included, before success or failure is handled.
    text.assign(text.size(), u'\0');
    if (!SQL_SUCCEEDED(rc)) {
        // The diagnostics belong to the handle, so the error is built before the handle is freed.
        OdbcError failure = error(SQL_HANDLE_DBC, handle_, connectingWith(connectionString));
        freeHandle();
        throw failure;
    }
    // A new ODBC connection starts in auto-commit mode; this also clears a setting left from an
    // earlier session on this object.
    autoCommit_ = true;
}

void OdbcConnection::close()
{
    if (!isOpen())
        return;
    releaseStatements();
    // A failed rollback is not reported on its own: the server drops the work with the session.
    if (!autoCommit_)
        SQLEndTran(SQL_HANDLE_DBC, handle_, SQL_ROLLBACK);
    // On failure the handle is kept and isOpen() stays true, so close() or the destructor can try
    // again.
    if (!SQL_SUCCEEDED(SQLDisconnect(handle_)))
        throw error(SQL_HANDLE_DBC, handle_, "disconnecting from the database");
    freeHandle();
}

void OdbcConnection::setAutoCommit(bool on)
{
    requireOpen("switching auto-commit");
    const auto value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    // The attribute is an integer passed by value in the pointer argument. Switching on while a
    // transaction is open commits that transaction.
    const SQLRETURN rc = SQLSetConnectAttrW(handle_, SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(value)), SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc))
        throw error(SQL_HANDLE_DBC, handle_, on ? "switching auto-commit on" : "beginning a transaction");
    // Changed only once the driver has accepted the mode, so the flag does not run ahead of it.
    autoCommit_ = on;
}

void OdbcConnection::commit()
{
    endTransaction(SQL_COMMIT, "committing the transaction");
}

void OdbcConnection::rollback()
{
    endTransaction(SQL_ROLLBACK, "rolling the transaction back");
}

void OdbcConnection::execute(std::string_view sql)
{
    OdbcStatement statement(*this, sql);
    statement.execute();
}

std::string OdbcConnection::dbmsName() const
{
    requireOpen("asking the server's name");
    char16_t name[128] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(handle_, SQL_DBMS_NAME, name, sizeof name, &length)))
        throw error(SQL_HANDLE_DBC, handle_, "asking the server's name");
    // The driver reports bytes, and the full length even when the name was cut to fit. "MariaDB"
    // gives 14 bytes, so 7 characters; a longer name is limited to the 127 that fit before the
    // terminator.
    const std::size_t characters
        = std::min<std::size_t>(static_cast<std::size_t>(length) / sizeof(char16_t), std::size(name) - 1);
    return utf16ToUtf8(std::u16string_view(name, characters));
}

bool OdbcConnection::isDead() const noexcept
{
    // A connection that is not open counts as dead, but one whose driver cannot answer counts as
    // alive.
    if (!isOpen())
        return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN rc
        = SQLGetConnectAttrW(handle_, SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr);
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}

OdbcError OdbcConnection::error(SQLSMALLINT handleType, SQLHANDLE handle, std::string_view context) const
{
    return odbcErrorFromHandle(handleType, handle, context, secrets_);
}

void OdbcConnection::requireOpen(std::string_view what) const
{
    if (!isOpen())
        throw odbcError("08003", "the database connection is not open", what);
}

// Leaves the auto-commit mode as it is, so with it off the next work falls into a new transaction.
void OdbcConnection::endTransaction(SQLSMALLINT completion, std::string_view what)
{
    requireOpen(what);
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, handle_, completion)))
        throw error(SQL_HANDLE_DBC, handle_, what);
}

// Starts from begin() each time because a release removes that element and would invalidate a kept
// iterator.
void OdbcConnection::releaseStatements() noexcept
{
    // Statements take themselves out of the set as they are released.
    while (!statements_.empty())
        (*statements_.begin())->release();
}

void OdbcConnection::freeHandle() noexcept
{
    SQLFreeHandle(SQL_HANDLE_DBC, handle_);
    handle_ = SQL_NULL_HDBC;
}

} // namespace qb
