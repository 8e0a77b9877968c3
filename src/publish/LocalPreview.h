#pragma once

#include "data/NewsData.h"
#include "ports/EditorUi.h"
#include "ports/PasswordSource.h"
#include "ports/ProgressView.h"
#include "publish/OdbcEnvironment.h"
#include "publish/PeriodReader.h"
#include "publish/PreviewConnection.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class OdbcConnection;
class OdbcError;
class OdbcStatement;

// One row of OrvaniaNews, without its date.
struct NewsRow {
    std::int32_t paramName = 0;
    std::int32_t paramValue = 0;
    friend bool operator==(const NewsRow&, const NewsRow&) = default;
};

// The base price scaled by a parameter's Val (6 to 14), in 32-bit arithmetic truncating toward
// zero, the multiplication first; nullopt for any other Val.
std::optional<std::int32_t> scaledBasePrice(std::int32_t basePrice, std::int32_t val);

// The news row of an action, if it gets one. Codes 41 to 43 need only their catalogue entry;
// groups 8 and 1 also need the parameter row.
std::optional<NewsRow> newsRowOf(const ActionRead& action);

// True when the server refused the user name or password rather than being out of reach.
bool isAuthenticationRefusal(const OdbcError& error);
// True when a lock or statement timeout ended the statement.
bool isLockTimeout(const OdbcError& error);
// True when the failure says the connection to the server is gone.
bool isLostConnection(const OdbcError& error);

// Multi-row inserts stay within 999 markers, the least any driver here allows a statement.
inline constexpr std::size_t MaxStatementMarkers = 999;
// How many rows of `singleRowInsert` one multi-row insert of the run holds.
std::size_t rowsPerStatement(std::string_view singleRowInsert);
// PostgreSQL and MariaDB take 65535 markers: far fewer, larger statements cost the server far less.
inline constexpr std::size_t ServerStatementMarkers = 32766;
// The rows per statement on this server: the least limit where the server's own is not known.
std::size_t rowsPerStatement(std::string_view singleRowInsert, PreviewServer server);

// How a preview table keeps its rows, as the server tells: its engine, and whether that engine can
// roll back.
struct PreviewTableEngine {
    std::string table;
    std::string engine;
    bool rollsBack = false;
};
// The engine question: how the server keeps each preview table; nothing where every table of the
// server rolls back.
using EngineQuestion = std::function<std::vector<PreviewTableEngine>(OdbcConnection&, PreviewServer)>;
// The question put to the server itself: MariaDB and MySQL are asked, the others answer nothing.
std::vector<PreviewTableEngine> askTableEngines(OdbcConnection& connection, PreviewServer server);

// Told when Make Local Preview stops on a lock held elsewhere.
std::string lockTimeoutMessage(unsigned seconds);
inline const char* const LostConnectionMessage
    = "The preview database was not changed: the database server closed the connection.";
// When the connection went while the server was committing, only the server knows the outcome.
inline const char* const LostWhileCommittingMessage
    = "The database server closed the connection while the run was being committed: the preview "
      "database holds either the new rows or the old ones. Run Make Local Preview again to be sure.";
inline const char* const CancelledMessage
    = "Make Local Preview was cancelled: the preview database was not changed.";

// "Make Local Preview": replaces the period's rows of both preview tables, in one transaction,
// by a row per message of the period and a row per action the rules select.
class LocalPreview {
public:
    // `passwords` may be null: a refused connection is then only reported.
    LocalPreview(NewsData& data, EditorUi& ui, ProgressView& progress, PasswordSource* passwords = nullptr);

    void UpdateSite1Click(const PreviewSettings& settings);

    // How long a run waits for a lock or a statement; servers without such a setting wait as they do.
    void setLockTimeout(unsigned seconds) { lockTimeoutSeconds_ = seconds; }
    // The clock the run's time limit is measured by (tests).
    void setClock(RunTimeLimit::Clock clock) { clock_ = std::move(clock); }
    // Who answers the engine question (tests; the server by default).
    void setEngineQuestion(EngineQuestion question) { engineQuestion_ = std::move(question); }

private:
    std::unique_ptr<OdbcConnection> connect(PreviewSettings settings, RunTimeLimit& limit);
    void refuseMessagesWithNul() const;
    void requireTransactionalTables(OdbcConnection& connection, PreviewServer server) const;
    void deletePeriod(OdbcConnection& connection, PreviewServer server, const RunTimeLimit& limit);
    void insertMessages(OdbcConnection& connection, PreviewServer server, const RunTimeLimit& limit);
    void letWindowRun();
    std::string failureText(const OdbcError& error, const OdbcConnection* connection, bool committing) const;

    NewsData& data_;
    EditorUi& ui_;
    ProgressView& progress_;
    PasswordSource* passwords_;
    std::optional<OdbcEnvironment> environment_;
    unsigned lockTimeoutSeconds_ = PreviewLockTimeoutSeconds;
    RunTimeLimit::Clock clock_;
    EngineQuestion engineQuestion_ = askTableEngines;
    std::size_t stringRows_ = 0; // written by the run in progress
    std::size_t newsRows_ = 0;
};

// The line under "Site Updated complete.": how many rows the run wrote.
std::string rowsWrittenLine(std::size_t stringRows, std::size_t newsRows);

} // namespace qb
