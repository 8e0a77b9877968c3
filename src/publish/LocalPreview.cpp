#include "publish/LocalPreview.h"

#include "data/Cp1252Text.h"
#include "publish/OdbcConnection.h"
#include "publish/OdbcError.h"
#include "publish/OdbcStatement.h"

#include <stdexcept>
#include <unordered_map>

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

// The first row of the table's view whose `keyField` holds `key`, scanning from the first row.
std::optional<std::size_t> findInView(const Table& table, const std::string& keyField, const Value& key)
{
    if (isNull(key))
        return std::nullopt;
    const int keyIndex = table.fieldIndex(keyField);
    for (std::size_t position = 0; position < table.rowCount(); ++position)
        if (table.valueAt(position, keyIndex) == key && table.passesFilterAt(position))
            return position;
    return std::nullopt;
}

Value valueAt(const Table& table, std::size_t position, const char* field)
{
    return table.valueAt(position, table.fieldIndex(field));
}

std::int32_t integerAt(const Table& table, std::size_t position, const char* field)
{
    return asInteger(valueAt(table, position, field));
}

// The positions of the actions of each message, in the action table's order. One pass over the
// actions, instead of filtering all of them again at every message.
using ActionsByMessage = std::unordered_map<std::int32_t, std::vector<std::size_t>>;

ActionsByMessage actionsByMessage(Table& actions)
{
    actions.refresh(); // ends a pending change, as any move of the cursor would
    ActionsByMessage result;
    for (std::size_t position = 0; position < actions.rowCount(); ++position) {
        const Value message = valueAt(actions, position, ActionFields::PKMess);
        if (!isNull(message))
            result[asInteger(message)].push_back(position);
    }
    return result;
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

std::optional<NewsRow> newsRowOf(const ActionFacts& action)
{
    if (!action.entry)
        return std::nullopt;
    const ActionFacts::CatalogueEntry& entry = *action.entry;
    if (entry.id >= FirstPlainCode && entry.id <= LastPlainCode)
        return NewsRow { entry.id, action.param };
    if (!action.paramVal)
        return std::nullopt;
    if (entry.group == ValueNamedGroup)
        return NewsRow { *action.paramVal, action.param };
    if (entry.group != PricedGroup)
        return std::nullopt;
    const std::optional<std::int32_t> price = scaledBasePrice(entry.basePrice, *action.paramVal);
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
        ui_.information("Site Updated complete.");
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
                throw std::runtime_error(connectionFailure(settings, error));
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
    Table& messages = data_.MessTable;
    OdbcStatement& insert = statements.insertString;
    const ActionsByMessage actions = actionsByMessage(data_.ActionTable);
    std::int32_t dayCounter = 0;
    double currentDay = 0.0;
    messages.first();
    while (!messages.eof()) {
        ++dayCounter;
        const double date = messages.asDate(MessFields::Date);
        if (date != currentDay) {
            currentDay = date;
            dayCounter = 0;
        }
        insert.bindDate(1, currentDay);
        insert.bindText(2, cp1252ToUtf16(messages.asString(MessFields::Message)));
        insert.bindInt(3, dayCounter);
        insert.bindInt(4, messages.asInteger(MessFields::Type) == HintOfTheDay ? 1 : 0);
        insert.execute();
        if (const auto found = actions.find(messages.asInteger(MessFields::PK)); found != actions.end())
            insertActions(statements, found->second, currentDay);
        progress_.processEvents();
        messages.next();
    }
    // The hub that keeps the action list on the current message skips its work while the
    // controls are detached.
    data_.ActionTable.refresh();
}

void LocalPreview::insertActions(Statements& statements, const std::vector<std::size_t>& actions, double day)
{
    OdbcStatement& insert = statements.insertNews;
    for (const std::size_t position : actions) {
        const std::optional<NewsRow> row = newsRowOf(actionFactsAt(position));
        if (!row)
            continue;
        insert.bindDate(1, day);
        insert.bindInt(2, row->paramName);
        insert.bindInt(3, row->paramValue);
        insert.execute();
    }
}

ActionFacts LocalPreview::actionFactsAt(std::size_t position) const
{
    const Table& actions = data_.ActionTable;
    ActionFacts facts;
    if (const auto entry
        = findInView(data_.ActTable, ActFields::PK, valueAt(actions, position, ActionFields::PKAct)))
        facts.entry = catalogueEntryAt(*entry);
    if (const auto parameter
        = findInView(data_.AllParamTable, ParamFields::PK, valueAt(actions, position, ActionFields::PKParam)))
        facts.paramVal = integerAt(data_.AllParamTable, *parameter, ParamFields::Val);
    facts.param = integerAt(actions, position, ActionFields::Param);
    return facts;
}

ActionFacts::CatalogueEntry LocalPreview::catalogueEntryAt(std::size_t position) const
{
    const Table& catalogue = data_.ActTable;
    return { integerAt(catalogue, position, ActFields::ID),
        integerAt(catalogue, position, ActFields::NParamGroup),
        integerAt(catalogue, position, ActFields::BasePrice) };
}

} // namespace qb
