#pragma once

#include "publish/OdbcError.h"

#include <sql.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class OdbcEnvironment;
class OdbcStatement;

// One connection made with SQLDriverConnect from a full connection string, never prompting.
// Every error it or its statements raise has the connection string's passwords masked.
// Closing (and the destructor) ends the connection without committing: work not committed
// is rolled back, and statements still alive are released and can no longer be used.
class OdbcConnection {
public:
    explicit OdbcConnection(OdbcEnvironment& environment);
    // Opens at once.
    OdbcConnection(OdbcEnvironment& environment, std::string_view connectionString);
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    void open(std::string_view connectionString);
    void close();
    bool isOpen() const noexcept { return handle_ != SQL_NULL_HDBC; }

    // On by default after each open; off, work waits for commit() or rollback().
    void setAutoCommit(bool on);
    void commit();
    void rollback();

    // Runs a statement without parameters, such as a line of a schema script.
    void execute(std::string_view sql);

    // The server's product name as the driver gives it ("PostgreSQL", "MariaDB", "SQLite"...).
    std::string dbmsName() const;
    // True when the driver knows the server has closed the connection.
    bool isDead() const noexcept;

    SQLHDBC handle() const noexcept { return handle_; }
    // An error built from a handle of this connection, with its passwords masked.
    OdbcError error(SQLSMALLINT handleType, SQLHANDLE handle, std::string_view context) const;
    // Throws OdbcError (08003) unless open; `what` names the operation that needed it.
    void requireOpen(std::string_view what) const;

private:
    friend class OdbcStatement;

    void endTransaction(SQLSMALLINT completion, std::string_view what);
    void releaseStatements() noexcept;
    void freeHandle() noexcept;

    OdbcEnvironment& environment_;
    SQLHDBC handle_ = SQL_NULL_HDBC;
    bool autoCommit_ = true;
    std::vector<std::string> secrets_;
    std::set<OdbcStatement*> statements_;
};

} // namespace qb
