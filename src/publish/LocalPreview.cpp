#include "publish/LocalPreview.h"

#include "data/Check.h"
#include "data/Cp1252Text.h"
#include "data/Error.h"
#include "publish/OdbcConnection.h"
#include "publish/OdbcError.h"
#include "publish/OdbcRowBatch.h"
#include "publish/OdbcStatement.h"

#include <algorithm>
#include <stdexcept>

namespace qb {

namespace {

// Catalogue codes in this closed range keep the action's own parameter as their value, so
// newsRowOf settles them before it looks at a parameter row or a group.
constexpr std::int32_t FirstPlainCode = 41;
constexpr std::int32_t LastPlainCode = 43;
constexpr std::int32_t PricedGroup = 1;
constexpr std::int32_t ValueNamedGroup = 8;

// A price factor kept as a fraction of whole numbers, so that no floating point enters the price:
// Val 8 stands for 2/3. The divisor must not be zero.
struct Scale {
    std::int32_t val;
    std::int32_t times;
    std::int32_t dividedBy;
};

constexpr Scale priceScales[] = {
    { 6, 1, 3 },
    { 7, 1, 2 },
    { 8, 2, 3 },
    { 9, 3, 4 },
    { 10, 1, 1 },
    { 11, 3, 2 },
    { 12, 2, 1 },
    { 13, 3, 1 },
    { 14, 4, 1 },
};

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Adds the data source and user to the driver's words, so a wrong setting can be spotted. The
// password in the settings is not put into the text.
std::string connectionFailure(const PreviewSettings& settings, const OdbcError& error)
{
    return "Cannot connect to the preview database (data source \"" + settings.dataSource + "\", user \""
        + settings.user + "\"):\n" + error.what();
}

void rollbackQuietly(OdbcConnection& connection) noexcept
{
    // The error that ended the run is the one to tell; a lost connection has dropped the work anyway.
    try {
        connection.rollback();
    } catch (const Error&) {
    } catch (const std::exception& bug) {
        reportUnexpectedException(bug, __FILE__, __LINE__); // it cannot leave a noexcept function
    }
}

} // namespace

// A base price of 100 with Val 8 gives 200 / 3 = 66, and -100 gives -66. Dividing first would give
// 33 * 2 = 66 here too, but 50 with Val 8 would turn from 33 into 32. A wrapping case:
// 1,500,000,000 with Val 8 multiplies to 3,000,000,000, wraps to -1,294,967,296 and ends as
// -431,655,765.
std::optional<std::int32_t> scaledBasePrice(std::int32_t basePrice, std::int32_t val)
{
    for (const Scale& scale : priceScales) {
        if (scale.val != val)
            continue;
        // The product wraps around in 32 bits; the division truncates toward zero.
        const auto product = static_cast<std::int32_t>(static_cast<std::int64_t>(basePrice) * scale.times);
        return product / scale.dividedBy;
    }
    return std::nullopt;
}

// The order of the tests matters: a code from 41 to 43 gets its row whatever its group and even
// without a parameter row. An action that falls through gets no row, and insertMessages skips it
// without an error.
std::optional<NewsRow> newsRowOf(const ActionRead& action)
{
    if (!action.entry)
        return std::nullopt;
    const CatalogueMatch& entry = *action.entry;
    if (entry.id >= FirstPlainCode && entry.id <= LastPlainCode)
        return NewsRow { entry.id, action.param };
    if (!action.parameterRow)
        return std::nullopt;
    const std::int32_t val = action.parameterRow->val;
    // In this group the parameter's Val becomes the name of the row, and the catalogue ID is not
    // written at all.
    if (entry.group == ValueNamedGroup)
        return NewsRow { val, action.param };
    if (entry.group != PricedGroup)
        return std::nullopt;
    const std::optional<std::int32_t> price = scaledBasePrice(entry.basePrice, val);
    if (!price)
        return std::nullopt;
    return NewsRow { entry.id, *price };
}

// Looks at the message as well as the SQLSTATE, so a refusal reported under a general state is
// still recognised. A true result lets connect ask for a password again.
bool isAuthenticationRefusal(const OdbcError& error)
{
    const std::string text = error.what();
    return error.sqlState() == "28000" || error.sqlState() == "28P01"
        || contains(text, "password authentication failed") || contains(text, "no password supplied");
}

bool isLockTimeout(const OdbcError& error)
{
    const std::string text = error.what();
    // PostgreSQL's lock_not_available and query_canceled; MariaDB's lock wait and
    // max_statement_time errors; SQLite's busy database.
    return error.sqlState() == "55P03" || error.sqlState() == "57014" || error.nativeError() == 1205
        || error.nativeError() == 1969 || error.nativeError() == 3024 || contains(text, "lock timeout")
        || contains(text, "statement timeout") || contains(text, "Lock wait timeout exceeded")
        || contains(text, "max_statement_time exceeded") || contains(text, "database is locked");
}

// The SQLSTATEs, native numbers and message texts are alternatives: one match is enough.
// failureText also asks the connection itself, for errors that match none of them.
bool isLostConnection(const OdbcError& error)
{
    const std::string& state = error.sqlState();
    const std::string text = error.what();
    // MariaDB's 2006 "server has gone away" and 2013 "lost connection".
    return state == "08S01" || state == "08006" || state == "08007" || error.nativeError() == 2006
        || error.nativeError() == 2013 || contains(text, "server closed the connection")
        || contains(text, "terminating connection") || contains(text, "Lost connection")
        || contains(text, "server has gone away") || contains(text, "no connection to the server");
}

std::string lockTimeoutMessage(unsigned seconds)
{
    return "The preview database was not changed: another program held the preview tables locked for "
        + std::to_string(seconds)
        + " seconds, and Make Local Preview stopped waiting. Run it again once "
          "that program has finished.";
}

namespace {

// A refusal of the run's own, told as it is.
class RunRefused : public Error {
public:
    using Error::Error;
};

// Not derived from Error, as cancelling is no failure. Its handler must stand before the one for
// std::exception, which would otherwise catch it and show it as an error.
class RunCancelled : public std::exception { };

} // namespace

std::size_t rowsPerStatement(std::string_view singleRowInsert)
{
    const auto markers
        = static_cast<std::size_t>(std::count(singleRowInsert.begin(), singleRowInsert.end(), '?'));
    return MaxStatementMarkers / std::max<std::size_t>(markers, 1);
}

std::size_t rowsPerStatement(std::string_view singleRowInsert, PreviewServer server)
{
    const bool takesMore = server == PreviewServer::PostgreSQL || server == PreviewServer::MariaDB
        || server == PreviewServer::MySQL;
    if (!takesMore)
        return rowsPerStatement(singleRowInsert);
    const auto markers
        = static_cast<std::size_t>(std::count(singleRowInsert.begin(), singleRowInsert.end(), '?'));
    return ServerStatementMarkers / std::max<std::size_t>(markers, 1);
}

// Keeps only references and the pointer, so the data, the views and the password source must
// outlive this object. Nothing is connected until a run starts.
LocalPreview::LocalPreview(NewsData& data, EditorUi& ui, ProgressView& progress, PasswordSource* passwords)
    : data_(data)
    , ui_(ui)
    , progress_(progress)
    , passwords_(passwords)
{
}

void LocalPreview::UpdateSite1Click(const PreviewSettings& settings)
{
    // Declared in the reverse of their release: the connection closes first, then the
    // display updates resume, on every path.
    std::optional<ControlsDetached> messagesDetached;
    std::optional<ControlsDetached> actionsDetached;
    std::unique_ptr<OdbcConnection> connection;
    bool inTransaction = false;
    bool committing = false;
    const auto rollBack = [&] {
        if (inTransaction)
            rollbackQuietly(*connection);
    };
    try {
        progress_.setGauge(0);
        progress_.showGauge(true);
        if (auto inverted = invertedPeriodNote(data_.PeriodFrom(), data_.PeriodTo()))
            throw RunRefused("Make Local Preview changed nothing: " + *inverted + ".");
        refuseMessagesWithNul();
        RunTimeLimit limit(std::chrono::seconds(lockTimeoutSeconds_), clock_);
        connection = connect(settings, limit);
        progress_.setGauge(2);
        const PreviewServer server = previewServerNamed(connection->dbmsName());
        requireTransactionalTables(*connection, server);
        connection->setAutoCommit(false);
        inTransaction = true;
        deletePeriod(*connection, server, limit);
        letWindowRun();
        progress_.setGauge(6);
        messagesDetached.emplace(data_.MessTable);
        actionsDetached.emplace(data_.ActionTable);
        insertMessages(*connection, server, limit);
        progress_.setGauge(9);
        letWindowRun();
        progress_.setGauge(10);
        committing = true;
        connection->commit();
        committing = false;
        inTransaction = false;
        connection->close();
        ui_.information("Site Updated complete.\n" + rowsWrittenLine(stringRows_, newsRows_));
    } catch (const RunCancelled&) {
        rollBack();
        ui_.information(CancelledMessage);
    } catch (const TimeLimitReached&) {
        rollBack();
        ui_.error(lockTimeoutMessage(lockTimeoutSeconds_));
    } catch (const OdbcError& error) {
        rollBack();
        ui_.error(failureText(error, connection.get(), committing));
    } catch (const Error& error) {
        rollBack();
        ui_.error(error.what());
    } catch (...) {
        rollBack();
        progress_.showGauge(false);
        throw; // a bug: reported where the command ends
    }
    progress_.showGauge(false);
}

std::unique_ptr<OdbcConnection> LocalPreview::connect(PreviewSettings settings, RunTimeLimit& limit)
{
    if (!environment_)
        environment_.emplace();
    for (;;) {
        try {
            return openPreviewConnection(*environment_, settings, lockTimeoutSeconds_);
        } catch (const OdbcError& error) {
            std::optional<std::string> password;
            if (passwords_ && isAuthenticationRefusal(error))
                password = passwords_->askPassword(settings);
            if (!password)
                throw Error(connectionFailure(settings, error));
            settings.password = std::move(*password);
            // The editor's typing is no wait for a lock.
            limit.restart();
        }
    }
}

// A NUL ends the text for both database drivers: the rest would be lost without a word.
void LocalPreview::refuseMessagesWithNul() const
{
    const Table& messages = data_.MessTable;
    const int textField = messages.fieldIndex(MessFields::Message);
    const int dateField = messages.fieldIndex(MessFields::Date);
    const double from = data_.PeriodFrom();
    const double to = data_.PeriodTo();
    for (std::size_t position = 0; position < messages.rowCount(); ++position) {
        // The period filter itself, by date: asking the table's filter row by row narrowed the
        // whole view again for each one.
        const Value date = messages.valueAt(position, dateField);
        if (isNull(date) || asDate(date) < from || asDate(date) > to)
            continue;
        const std::string text = asString(messages.valueAt(position, textField));
        if (text.find('\0') == std::string::npos)
            continue;
        throw RunRefused("Make Local Preview changed nothing: " + messageName(asDate(date), text)
            + " holds a NUL character, which the database would cut the text off at. Remove it and run "
              "again.");
    }
}

std::vector<PreviewTableEngine> askTableEngines(OdbcConnection& connection, PreviewServer server)
{
    if (server != PreviewServer::MariaDB && server != PreviewServer::MySQL)
        return {};
    OdbcStatement engines(connection, PreviewSql::TableEngines);
    engines.bindText(1, u"orvanianewsstrings");
    engines.bindText(2, u"orvanianews");
    engines.execute();
    std::vector<PreviewTableEngine> answer;
    while (engines.fetch())
        answer.push_back({ engines.getText(1), engines.getText(2), engines.getText(3) == "YES" });
    return answer;
}

// MyISAM and the like keep every row a failed run wrote or deleted: refused before the first delete.
void LocalPreview::requireTransactionalTables(OdbcConnection& connection, PreviewServer server) const
{
    std::string refused;
    for (const PreviewTableEngine& table : engineQuestion_(connection, server))
        if (!table.rollsBack)
            refused += (refused.empty() ? "" : ", ") + table.table + " (" + table.engine + ")";
    if (refused.empty())
        return;
    throw RunRefused("Make Local Preview changed nothing: the preview table " + refused
        + " cannot roll back a failed run. Convert it with \"alter table ... engine = InnoDB\" and run "
          "again.");
}

void LocalPreview::deletePeriod(OdbcConnection& connection, PreviewServer server, const RunTimeLimit& limit)
{
    for (const std::string& sql : { PreviewSql::deleteNews(server), PreviewSql::deleteStrings(server) }) {
        limit.beforeStatement(connection, server);
        OdbcStatement remove(connection, sql);
        remove.bindDate(1, data_.PeriodFrom());
        remove.bindDate(2, data_.PeriodTo());
        remove.execute();
    }
}

void LocalPreview::insertMessages(OdbcConnection& connection, PreviewServer server, const RunTimeLimit& limit)
{
    OdbcRowBatch strings(
        connection, PreviewSql::InsertString, rowsPerStatement(PreviewSql::InsertString, server));
    OdbcRowBatch news(connection, PreviewSql::InsertNews, rowsPerStatement(PreviewSql::InsertNews, server));
    for (OdbcRowBatch* batch : { &strings, &news })
        batch->setBeforeSend([&] { limit.beforeStatement(connection, server); });
    stringRows_ = 0;
    newsRows_ = 0;
    // Read by position: moving the cursor made the action table narrow its view again for every
    // message, which was most of the run.
    PeriodWalk period(data_);
    const MessagesInPlace& messages = period.messages();
    std::int32_t dayCounter = 0;
    double currentDay = 0.0;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const MessageRead& message = messages.read(i);
        ++dayCounter;
        if (message.date != currentDay) {
            currentDay = message.date;
            dayCounter = 0;
        }
        strings.addDate(currentDay);
        strings.addText(cp1252ToUtf16(message.text));
        strings.addInt(dayCounter);
        strings.addInt(message.type == HintOfTheDay ? 1 : 0);
        strings.endRow();
        ++stringRows_;
        for (const ActionRead& action : message.actions) {
            const std::optional<NewsRow> row = newsRowOf(action);
            if (!row)
                continue;
            news.addDate(currentDay);
            news.addInt(row->paramName);
            news.addInt(row->paramValue);
            news.endRow();
            ++newsRows_;
        }
        letWindowRun();
    }
    strings.flush();
    news.flush();
    period.end();
}

// Lets pending window events in first, so that a click on cancel made since the last call is seen
// by the test after it.
void LocalPreview::letWindowRun()
{
    progress_.processEvents();
    if (progress_.cancelRequested())
        throw RunCancelled();
}

// The lock timeout is tested first, so an error that matches both kinds gets the advice to wait
// for the other program. The driver's own text is kept at the end in each case.
std::string LocalPreview::failureText(
    const OdbcError& error, const OdbcConnection* connection, bool committing) const
{
    if (isLockTimeout(error))
        return lockTimeoutMessage(lockTimeoutSeconds_) + "\n\n" + error.what();
    // The driver's own words for a lost connection tend to name whatever it tried last.
    if (isLostConnection(error) || (connection && connection->isDead()))
        return std::string(committing ? LostWhileCommittingMessage : LostConnectionMessage) + "\n\n"
            + error.what();
    return error.what();
}

// With 1 and 0 it reads "1 row written to OrvaniaNewsStrings and 0 rows to OrvaniaNews."
std::string rowsWrittenLine(std::size_t stringRows, std::size_t newsRows)
{
    return std::to_string(stringRows) + (stringRows == 1 ? " row" : " rows")
        + " written to OrvaniaNewsStrings and " + std::to_string(newsRows)
        + (newsRows == 1 ? " row" : " rows") + " to OrvaniaNews.";
}

} // namespace qb
