#pragma once

#include "data/Error.h"
#include "ports/PreviewSettings.h"

#include <chrono>
#include <functional>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class OdbcConnection;
class OdbcEnvironment;

// The servers the run knows apart: where they differ in timeouts and table engines.
enum class PreviewServer { SQLite, PostgreSQL, MariaDB, MySQL, Other };

// From a driver's name or its library's path, as a data source names it.
bool isSQLiteDriver(std::string_view driver);
// From the server's product name, as the driver gives it once connected.
PreviewServer previewServerNamed(std::string_view dbmsName);

// How long the run waits for a lock held by another client, or for one statement.
inline constexpr unsigned PreviewLockTimeoutSeconds = 30;

// "DSN=...;UID=...;PWD=...;" and "DATABASE=...;" when the catalog is not empty, each value
// braced where ODBC needs it. A SQLite driver reads DATABASE as a file to make: for one,
// `sqliteDriver` leaves the catalog out and sets the driver's busy timeout instead.
// With `dataSource` (a data source's own values, "Driver=...;..."), those stand for "DSN=...;".
std::string previewConnectionString(const PreviewSettings& settings, bool sqliteDriver = false,
    unsigned lockTimeoutSeconds = PreviewLockTimeoutSeconds, std::string_view dataSource = {});

// Opens the preview connection as the run does: the data source's driver, not its name, tells
// a SQLite one. A data source the settings' own file declares is opened by its values, without
// the ODBC files. Throws OdbcError.
std::unique_ptr<OdbcConnection> openPreviewConnection(OdbcEnvironment& environment,
    const PreviewSettings& settings, unsigned lockTimeoutSeconds = PreviewLockTimeoutSeconds);

// Statements that bound the next statements' waits for a lock and their running time to `limit`
// (at least a millisecond), on each server in its own terms.
std::vector<std::string> timeoutStatements(PreviewServer server, std::chrono::milliseconds limit);

// Told when a run's time limit has passed before its next statement.
class TimeLimitReached : public Error {
public:
    using Error::Error;
};

// One time limit for a whole run of statements, however many it sends: before each, the server is
// told what is left of it, so waits for locks add up to no more than the limit.
class RunTimeLimit {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Starts now: made before connecting, the limit holds for the waits of the connection too.
    explicit RunTimeLimit(std::chrono::milliseconds limit, Clock clock = {});

    // Starts again, as after the editor was asked for a password.
    void restart() { deadline_ = clock_() + limit_; }
    // Sets the server's limits to what is left; throws TimeLimitReached when nothing is.
    void beforeStatement(OdbcConnection& connection, PreviewServer server) const;

private:
    std::chrono::milliseconds limit_;
    Clock clock_;
    std::chrono::steady_clock::time_point deadline_;
};

// The statements of the run, with positional parameters. Each delete is a statement of its
// own (no driver here takes two statements in one command with parameters), and the inserts
// say "insert into", which every server accepts.
namespace PreviewSql {
// The statements that select the period's rows, PeriodFrom <= date <= PeriodTo, each bound as a
// time stamp. SQLite keeps a time stamp as the text another tool spelt it in ("2000-09-01",
// "2000-09-01T00:00:00", "2000-09-01 00:00:00.000"), so there both sides are compared as Julian days.
std::string deleteNews(PreviewServer server);
std::string deleteStrings(PreviewServer server);
// The rows a run would replace.
std::string countNews(PreviewServer server);
std::string countStrings(PreviewServer server);
// Parameters: date (time stamp), string (text), veght, type (integers).
inline constexpr std::string_view InsertString
    = "insert into OrvaniaNewsStrings (date, string, veght, type) values(?, ?, ?, ?)";
// Parameters: date (time stamp), pname, pval (integers).
inline constexpr std::string_view InsertNews
    = "insert into orvanianews (date, param_name, param_value) values(?, ?, ?)";
// MariaDB and MySQL: the engine of each preview table and whether it can roll back.
// Parameters: the two table names in lower case.
inline constexpr std::string_view TableEngines
    = "select t.table_name, t.engine, e.transactions from information_schema.tables t "
      "left join information_schema.engines e on e.engine = t.engine "
      "where t.table_schema = database() and lower(t.table_name) in (?, ?)";
} // namespace PreviewSql

} // namespace qb
