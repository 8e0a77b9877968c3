#include "publish/LocalPreview.h"

#include "data/Cp1252Text.h"
#include "publish/OdbcConnection.h"
#include "publish/OdbcError.h"
#include "publish/OdbcStatement.h"

#include <stdexcept>

namespace qb {

namespace {

constexpr std::int32_t FirstPlainCode = 41;
constexpr std::int32_t LastPlainCode = 43;
constexpr std::int32_t PricedGroup = 1;
constexpr std::int32_t ValueNamedGroup = 8;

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
    } catch (const std::exception&) {
    }
}

} // namespace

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
    if (entry.group == ValueNamedGroup)
        return NewsRow { val, action.param };
    if (entry.group != PricedGroup)
        return std::nullopt;
    const std::optional<std::int32_t> price = scaledBasePrice(entry.basePrice, val);
    if (!price)
        return std::nullopt;
    return NewsRow { entry.id, *price };
}

bool isAuthenticationRefusal(const OdbcError& error)
{
    const std::string text = error.what();
    return error.sqlState() == "28000" || error.sqlState() == "28P01"
        || contains(text, "password authentication failed") || contains(text, "no password supplied");
}

// Prepared once per run; each execution only binds new values.
struct LocalPreview::Statements {
    explicit Statements(OdbcConnection& connection)
        : deleteNews(connection, PreviewSql::DeleteNews)
        , deleteStrings(connection, PreviewSql::DeleteStrings)
        , insertString(connection, PreviewSql::InsertString)
        , insertNews(connection, PreviewSql::InsertNews)
    {
    }

    OdbcStatement deleteNews;
    OdbcStatement deleteStrings;
    OdbcStatement insertString;
    OdbcStatement insertNews;
};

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
    try {
        progress_.setGauge(0);
        progress_.showGauge(true);
        connection = connect(settings);
        progress_.setGauge(2);
        connection->setAutoCommit(false);
        inTransaction = true;
        Statements statements(*connection);
        deletePeriod(statements);
        progress_.processEvents();
        progress_.setGauge(6);
        messagesDetached.emplace(data_.MessTable);
        actionsDetached.emplace(data_.ActionTable);
        insertMessages(statements);
        progress_.setGauge(9);
        progress_.processEvents();
        progress_.setGauge(10);
        connection->commit();
        inTransaction = false;
        connection->close();
        ui_.information("Site Updated complete.\n" + rowsWrittenLine(stringRows_, newsRows_));
    } catch (const std::exception& error) {
        if (inTransaction)
            rollbackQuietly(*connection);
        ui_.error(error.what());
    }
    progress_.showGauge(false);
}

std::unique_ptr<OdbcConnection> LocalPreview::connect(PreviewSettings settings)
{
    if (!environment_)
        environment_.emplace();
    for (;;) {
        try {
            return std::make_unique<OdbcConnection>(*environment_, previewConnectionString(settings));
        } catch (const OdbcError& error) {
            std::optional<std::string> password;
            if (passwords_ && isAuthenticationRefusal(error))
                password = passwords_->askPassword(settings);
            if (!password)
                throw Error(connectionFailure(settings, error));
            settings.password = std::move(*password);
        }
    }
}

void LocalPreview::deletePeriod(Statements& statements)
{
    for (OdbcStatement* remove : { &statements.deleteNews, &statements.deleteStrings }) {
        remove->bindDate(1, data_.PeriodFrom());
        remove->bindDate(2, data_.PeriodTo());
        remove->execute();
    }
}

void LocalPreview::insertMessages(Statements& statements)
{
    OdbcStatement& insert = statements.insertString;
    stringRows_ = 0;
    newsRows_ = 0;
    PeriodReader reader(data_);
    std::int32_t dayCounter = 0;
    double currentDay = 0.0;
    reader.forEachMessage([&](const MessageRead& message) {
        ++dayCounter;
        if (message.date != currentDay) {
            currentDay = message.date;
            dayCounter = 0;
        }
        insert.bindDate(1, currentDay);
        insert.bindText(2, cp1252ToUtf16(message.text));
        insert.bindInt(3, dayCounter);
        insert.bindInt(4, message.type == HintOfTheDay ? 1 : 0);
        insert.execute();
        ++stringRows_;
        insertActions(statements, message, currentDay);
        progress_.processEvents();
    });
}

void LocalPreview::insertActions(Statements& statements, const MessageRead& message, double day)
{
    OdbcStatement& insert = statements.insertNews;
    for (const ActionRead& action : message.actions) {
        const std::optional<NewsRow> row = newsRowOf(action);
        if (!row)
            continue;
        insert.bindDate(1, day);
        insert.bindInt(2, row->paramName);
        insert.bindInt(3, row->paramValue);
        insert.execute();
        ++newsRows_;
    }
}

std::string rowsWrittenLine(std::size_t stringRows, std::size_t newsRows)
{
    return std::to_string(stringRows) + (stringRows == 1 ? " row" : " rows")
        + " written to OrvaniaNewsStrings and " + std::to_string(newsRows)
        + (newsRows == 1 ? " row" : " rows") + " to OrvaniaNews.";
}

} // namespace qb
