/*
 * Builds what a preview run needs to talk to its database: the connection string, the opened ODBC
 * connection, the timeout statements and the SQL for the period's rows. Two facts steer it. Before
 * connecting, the driver's name or library tells whether SQLite is behind the data source, which
 * shapes the connection string. Once connected, the server's product name gives a PreviewServer,
 * which picks the timeout statements and the date condition. RunTimeLimit joins these by turning
 * the time left into such statements before each statement of the run.
 */
#include "publish/PreviewConnection.h"

#include "publish/FolderDataSources.h"
#include "publish/OdbcConnection.h"
#include "publish/OdbcConnectionString.h"
#include "publish/OdbcEnvironment.h"

#include <algorithm>
#include <cstdio>

namespace qb {

namespace {

// Only `text` is lowered, so `part` must be given in lower case or it is not found.
bool contains(std::string_view text, std::string_view part)
{
    return lowerCase(text).find(part) != std::string::npos;
}

} // namespace

bool isSQLiteDriver(std::string_view driver)
{
    return contains(driver, "sqlite");
}

PreviewServer previewServerNamed(std::string_view dbmsName)
{
    if (contains(dbmsName, "sqlite"))
        return PreviewServer::SQLite;
    if (contains(dbmsName, "postgres"))
        return PreviewServer::PostgreSQL;
    // Tested before "mysql", so a product name that holds both words counts as MariaDB.
    if (contains(dbmsName, "mariadb"))
        return PreviewServer::MariaDB;
    if (contains(dbmsName, "mysql"))
        return PreviewServer::MySQL;
    return PreviewServer::Other;
}

std::string previewConnectionString(const PreviewSettings& settings, bool sqliteDriver,
    unsigned lockTimeoutSeconds, std::string_view dataSource)
{
    // Given values are taken as they stand, and "UID=" follows directly, so they must end with a
    // semicolon.
    std::string text
        = dataSource.empty() ? "DSN=" + odbcValue(settings.dataSource) + ";" : std::string(dataSource);
    text += "UID=" + odbcValue(settings.user) + ";PWD=" + odbcValue(settings.password) + ";";
    // The driver's timeout is in milliseconds: 30 seconds become "Timeout=30000;".
    if (sqliteDriver)
        text += "Timeout=" + std::to_string(lockTimeoutSeconds * 1000u) + ";";
    else if (!settings.catalog.empty())
        text += "DATABASE=" + odbcValue(settings.catalog) + ";";
    return text;
}

std::unique_ptr<OdbcConnection> openPreviewConnection(
    OdbcEnvironment& environment, const PreviewSettings& settings, unsigned lockTimeoutSeconds)
{
    if (!settings.dataSourceFile.empty())
        if (const auto own = folderDataSource(settings.dataSourceFile, settings.dataSource)) {
            // A driver's name need not say "sqlite", so the library it stands for is tested as
            // well.
            const bool sqlite
                = isSQLiteDriver(own->driver) || isSQLiteDriver(environment.driverLibrary(own->driver));
            return std::make_unique<OdbcConnection>(
                environment, previewConnectionString(settings, sqlite, lockTimeoutSeconds, own->attributes));
        }
    // Stays false when the environment knows no driver for the data source; a catalog is then sent
    // as DATABASE.
    bool sqlite = false;
    if (const std::optional<std::string> driver = environment.dataSourceDriver(settings.dataSource))
        sqlite = isSQLiteDriver(*driver) || isSQLiteDriver(environment.driverLibrary(*driver));
    return std::make_unique<OdbcConnection>(
        environment, previewConnectionString(settings, sqlite, lockTimeoutSeconds));
}

std::vector<std::string> timeoutStatements(PreviewServer server, std::chrono::milliseconds limit)
{
    // At least 1, because a 0 would switch several of these limits off instead of making them
    // short.
    const long long milliseconds = std::max<long long>(limit.count(), 1);
    const std::string ms = std::to_string(milliseconds);
    // Whole seconds, rounded up: these settings take no fraction and no 0.
    const std::string seconds = std::to_string((milliseconds + 999) / 1000);
    // Seconds with three decimals for the setting that takes a fraction: 1500 ms give "1.500" here
    // and "2" in `seconds`.
    char exact[32];
    std::snprintf(exact, sizeof exact, "%lld.%03lld", milliseconds / 1000, milliseconds % 1000);
    switch (server) {
    case PreviewServer::PostgreSQL:
        // Local to the run's transaction.
        return { "set local lock_timeout = " + ms, "set local statement_timeout = " + ms };
    case PreviewServer::MariaDB:
        return { "set session innodb_lock_wait_timeout = " + seconds,
            "set session lock_wait_timeout = " + seconds,
            "set session max_statement_time = " + std::string(exact) };
    case PreviewServer::MySQL:
        // The first setting bounds waits for InnoDB row locks, the second waits for metadata
        // locks.
        return { "set session innodb_lock_wait_timeout = " + seconds,
            "set session lock_wait_timeout = " + seconds };
    case PreviewServer::SQLite:
        // Its driver waits out the busy timeout twice in a statement another writer blocks.
        return { "pragma busy_timeout = " + std::to_string(std::max<long long>(milliseconds / 2, 1)) };
    case PreviewServer::Other:
        break;
    }
    // For a server not known here no statement is sent; beforeStatement still checks the deadline.
    return {};
}

// The members are initialised in the order the class declares them, and deadline_ calls clock_, so
// clock_ must stay declared before it. An empty `clock` means the steady clock.
RunTimeLimit::RunTimeLimit(std::chrono::milliseconds limit, Clock clock)
    : limit_(limit)
    , clock_(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now))
    , deadline_(clock_() + limit)
{
}

void RunTimeLimit::beforeStatement(OdbcConnection& connection, PreviewServer server) const
{
    // Rounded up, so a remaining 0.4 ms still counts as 1 ms and the throw comes just when nothing
    // is left.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - clock_());
    if (left <= std::chrono::milliseconds::zero())
        throw TimeLimitReached("the run's time limit has passed");
    for (const std::string& statement : timeoutStatements(server, left))
        connection.execute(statement);
}

namespace PreviewSql {

namespace {

// Takes two parameters, the period's start and then its end, both inclusive. In SQLite a date that
// julianday cannot read gives NULL, and such a row is not selected.
std::string ofPeriod(std::string_view start, PreviewServer server)
{
    const std::string_view condition = server == PreviewServer::SQLite
        ? "where (julianday(date) >= julianday(?)) AND (julianday(date) <= julianday(?))"
        : "where (date >= ?) AND (date <= ?)";
    return std::string(start) + "\n" + std::string(condition);
}

} // namespace

std::string deleteNews(PreviewServer server)
{
    return ofPeriod("delete from orvanianews", server);
}

std::string deleteStrings(PreviewServer server)
{
    return ofPeriod("delete from OrvaniaNewsStrings", server);
}

// Shares its condition with deleteNews, so the count covers the rows that delete would remove;
// change the condition in ofPeriod for both.
std::string countNews(PreviewServer server)
{
    return ofPeriod("select count(*) from orvanianews", server);
}

std::string countStrings(PreviewServer server)
{
    return ofPeriod("select count(*) from OrvaniaNewsStrings", server);
}

} // namespace PreviewSql

} // namespace qb
