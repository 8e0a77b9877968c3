#include "publish/PreviewConnection.h"

#include "publish/OdbcConnection.h"
#include "publish/OdbcConnectionString.h"
#include "publish/OdbcEnvironment.h"

namespace qb {

namespace {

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
    if (contains(dbmsName, "mariadb"))
        return PreviewServer::MariaDB;
    if (contains(dbmsName, "mysql"))
        return PreviewServer::MySQL;
    return PreviewServer::Other;
}

std::string previewConnectionString(
    const PreviewSettings& settings, bool sqliteDriver, unsigned lockTimeoutSeconds)
{
    std::string text = "DSN=" + odbcValue(settings.dataSource) + ";UID=" + odbcValue(settings.user)
        + ";PWD=" + odbcValue(settings.password) + ";";
    if (sqliteDriver)
        text += "Timeout=" + std::to_string(lockTimeoutSeconds * 1000u) + ";";
    else if (!settings.catalog.empty())
        text += "DATABASE=" + odbcValue(settings.catalog) + ";";
    return text;
}

std::unique_ptr<OdbcConnection> openPreviewConnection(
    OdbcEnvironment& environment, const PreviewSettings& settings, unsigned lockTimeoutSeconds)
{
    bool sqlite = false;
    if (const std::optional<std::string> driver = environment.dataSourceDriver(settings.dataSource))
        sqlite = isSQLiteDriver(*driver) || isSQLiteDriver(environment.driverLibrary(*driver));
    return std::make_unique<OdbcConnection>(
        environment, previewConnectionString(settings, sqlite, lockTimeoutSeconds));
}

std::vector<std::string> timeoutStatements(PreviewServer server, unsigned seconds)
{
    const std::string value = std::to_string(seconds);
    switch (server) {
    case PreviewServer::PostgreSQL:
        // Local to the run's transaction; milliseconds.
        return { "set local lock_timeout = " + value + "000",
            "set local statement_timeout = " + value + "000" };
    case PreviewServer::MariaDB:
        return { "set session innodb_lock_wait_timeout = " + value,
            "set session lock_wait_timeout = " + value, "set session max_statement_time = " + value };
    case PreviewServer::MySQL:
        return { "set session innodb_lock_wait_timeout = " + value,
            "set session lock_wait_timeout = " + value };
    case PreviewServer::SQLite:
    case PreviewServer::Other:
        break;
    }
    return {};
}

namespace PreviewSql {

namespace {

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
