#include "publish/PeriodReader.h"

#include "data/Cp1252Text.h"
#include "data/DateValue.h"
#include "data/ScopeGuard.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace qb {

namespace {

// Keeps a null key apart from the key 0. The indexes leave out rows with a null key, and a null
// reference in an action matches nothing.
std::optional<std::int32_t> integerOrNothing(const Value& value)
{
    if (isNull(value))
        return std::nullopt;
    return asInteger(value);
}

Value valueAt(const Table& table, std::size_t position, const char* field)
{
    return table.valueAt(position, table.fieldIndex(field));
}

// Returns a copy of the match, so a result stays good after the index is gone. A null key and an
// unknown key both give nullopt.
template <typename Match>
std::optional<Match> find(
    const std::unordered_map<std::int32_t, Match>& index, const std::optional<std::int32_t>& key)
{
    if (!key)
        return std::nullopt;
    const auto found = index.find(*key);
    return found == index.end() ? std::nullopt : std::optional<Match>(found->second);
}

// Detaches the tables' controls in the order given and reattaches them in the same order, however
// the scope ends.
ScopeGuard controlsDetachedInOrder(std::vector<Table*> tables)
{
    for (Table* table : tables)
        table->DisableControls();
    return ScopeGuard([tables = std::move(tables)] {
        for (Table* table : tables)
            table->EnableControls();
    });
}

// Gives a data source back the enabled state it had, however the scope ends.
ScopeGuard enabledStateKept(DataSource& source)
{
    return ScopeGuard([&source, enabled = source.Enabled()] { source.setEnabled(enabled); });
}

// Counted in bytes of the stored Windows-1252 text, where one byte is one character, so the cut
// cannot split a character.
constexpr std::size_t QuotedTextLength = 20;

} // namespace

// The text is cut before it is made printable, so a control character counts as one even though it
// is shown as "\xNN". A text of 20 characters is quoted whole; one of 21 gets its first 20 and
// "...".
std::string messageName(double date, const std::string& text)
{
    std::string start = text.substr(0, QuotedTextLength);
    if (text.size() > QuotedTextLength)
        start += "...";
    return "the message of " + displayDate(date) + " \"" + printableUtf8(start) + "\"";
}

std::optional<std::string> invertedPeriodNote(double from, double to)
{
    if (!(to < from))
        return std::nullopt;
    return "the period ends on " + displayDate(to) + ", before it begins on " + displayDate(from)
        + "; set it again with Period... in the Options menu";
}

PeriodReader::PeriodReader(NewsData& data)
    : data_(data)
{
    Table& actions = data_.ActionTable;
    // This has to come before the positions are recorded: rows that moved afterwards would leave
    // actionsByMessage_ pointing at other actions.
    actions.refresh();
    const int messageField = actions.fieldIndex(ActionFields::PKMess);
    // The action filter is not asked here, because its answer depends on the current message;
    // currentMessage asks it for the rows filed under that message's key.
    for (std::size_t position = 0; position < actions.rowCount(); ++position)
        if (const auto key = integerOrNothing(actions.valueAt(position, messageField)))
            actionsByMessage_[*key].push_back(position);

    const Table& parameters = data_.AllParamTable;
    const int keyField = parameters.fieldIndex(ParamFields::PK);
    for (std::size_t position = 0; position < parameters.rowCount(); ++position) {
        if (!parameters.passesFilterAt(position))
            continue;
        // try_emplace leaves an existing key alone, so the first row that passes the filter wins,
        // as it would in a scan from the top. The filter's state at construction counts for the
        // whole walk.
        if (const auto key = integerOrNothing(parameters.valueAt(position, keyField)))
            parameters_.try_emplace(*key,
                ParameterMatch { asInteger(valueAt(parameters, position, ParamFields::Val)),
                    asInteger(valueAt(parameters, position, ParamFields::NGroup)) });
    }
}

MessageRead PeriodReader::currentMessage()
{
    const Table& messages = data_.MessTable;
    const std::optional<std::int32_t> key = integerOrNothing(messages.value(MessFields::PK));
    MessageRead message { messages.asDate(MessFields::Date), messages.asInteger(MessFields::Type),
        messages.asString(MessFields::Message), {}, key.value_or(0) };
    // A message without a key can own no actions; it is returned with pk 0 and an empty list.
    if (!key)
        return message;
    const auto found = actionsByMessage_.find(*key);
    if (found == actionsByMessage_.end())
        return message;
    // The action filter still decides; the index only spares it the other messages' rows.
    const Table& actions = data_.ActionTable;
    // The positions were filed in ascending order, so the actions come out in the table's order
    // without sorting.
    for (const std::size_t position : found->second)
        if (actions.passesFilterAt(position))
            message.actions.push_back(actionAt(position, message.type));
    return message;
}

void PeriodReader::forEachMessage(const std::function<void(const MessageRead&)>& each)
{
    Table& messages = data_.MessTable;
    // The callback must leave the message cursor where it is, since next() moves on from wherever
    // it stands.
    for (messages.first(); !messages.eof(); messages.next())
        each(currentMessage());
    // The hub that keeps the action list on the current message skips its work while the
    // controls are detached.
    data_.ActionTable.refresh();
}

std::vector<MessageRead> PeriodReader::readAll()
{
    std::vector<MessageRead> messages;
    forEachMessage([&](const MessageRead& message) { messages.push_back(message); });
    return messages;
}

// An action whose catalogue or parameter row is not found is still returned, with that part
// nullopt. entryName stays empty on this route; MessagesInPlace::read fills it.
ActionRead PeriodReader::actionAt(std::size_t position, std::int32_t messageType)
{
    const Table& actions = data_.ActionTable;
    ActionRead action;
    action.pk = asInteger(valueAt(actions, position, ActionFields::PK));
    action.pkAct = integerOrNothing(valueAt(actions, position, ActionFields::PKAct));
    action.pkParam = integerOrNothing(valueAt(actions, position, ActionFields::PKParam));
    action.param = asInteger(valueAt(actions, position, ActionFields::Param));
    action.entry = find(catalogueOfType(messageType), action.pkAct);
    action.parameterRow = find(parameters_, action.pkParam);
    return action;
}

// The catalogue as its filter presents it to a message of this type, read once per type. Read by
// position, so the catalogue's cursor, and the action dialog that follows it, stay where they are.
const std::unordered_map<std::int32_t, CatalogueMatch>& PeriodReader::catalogueOfType(std::int32_t type)
{
    // The empty map goes in before the scan, so a type with no entries is remembered too and not
    // scanned again. Adding further types to a std::map leaves the returned reference valid.
    const auto [entry, isNew] = catalogueByType_.try_emplace(type);
    if (!isNew)
        return entry->second;
    const Table& catalogue = data_.ActTable;
    const int keyField = catalogue.fieldIndex(ActFields::PK);
    for (std::size_t position = 0; position < catalogue.rowCount(); ++position) {
        // The filter is not told the type. It must already stand for a message of this type at the
        // first call, because the rows it passes now are kept for all later messages of the type.
        if (!catalogue.passesFilterAt(position))
            continue;
        if (const auto key = integerOrNothing(catalogue.valueAt(position, keyField)))
            entry->second.try_emplace(*key,
                CatalogueMatch { asInteger(valueAt(catalogue, position, ActFields::ID)),
                    asInteger(valueAt(catalogue, position, ActFields::NParamGroup)),
                    asInteger(valueAt(catalogue, position, ActFields::BasePrice)) });
    }
    return entry->second;
}

namespace {

// Puts the type in the upper 32 bits and the key in the lower: type 2 with key 5 gives 2 *
// 4294967296 + 5 = 8589934597. The cast to uint32_t comes first because a negative key would
// otherwise be sign-extended and overwrite the type.
std::uint64_t typedKey(std::int32_t type, std::int32_t pk)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(type)) << 32)
        | static_cast<std::uint32_t>(pk);
}

// The catalogue entries by type and key, the first of each in the table's order, as its filter
// presents them to a message of that type.
struct NamedEntry {
    CatalogueMatch match;
    std::string name;
};

// One pass covers all types without asking the filter; the row's own type becomes part of the key
// instead. That way the lookup does not depend on which message is current.
std::unordered_map<std::uint64_t, NamedEntry> catalogueByTypeAndKey(const Table& catalogue)
{
    std::unordered_map<std::uint64_t, NamedEntry> entries;
    const int keyField = catalogue.fieldIndex(ActFields::PK);
    const int typeField = catalogue.fieldIndex(ActFields::Type);
    for (std::size_t position = 0; position < catalogue.rowCount(); ++position)
        if (const auto key = integerOrNothing(catalogue.valueAt(position, keyField)))
            entries.try_emplace(typedKey(asInteger(catalogue.valueAt(position, typeField)), *key),
                NamedEntry { { asInteger(valueAt(catalogue, position, ActFields::ID)),
                                 asInteger(valueAt(catalogue, position, ActFields::NParamGroup)),
                                 asInteger(valueAt(catalogue, position, ActFields::BasePrice)) },
                    asString(valueAt(catalogue, position, ActFields::Name)) });
    return entries;
}

// Takes rows without asking the table's filter, unlike PeriodReader's constructor. Of rows sharing
// a key the first is kept.
std::unordered_map<std::int32_t, ParameterMatch> parametersByKey(const Table& parameters)
{
    std::unordered_map<std::int32_t, ParameterMatch> rows;
    const int keyField = parameters.fieldIndex(ParamFields::PK);
    const int valField = parameters.fieldIndex(ParamFields::Val);
    const int groupField = parameters.fieldIndex(ParamFields::NGroup);
    for (std::size_t position = 0; position < parameters.rowCount(); ++position)
        if (const auto key = integerOrNothing(parameters.valueAt(position, keyField)))
            rows.try_emplace(*key,
                ParameterMatch { asInteger(parameters.valueAt(position, valField)),
                    asInteger(parameters.valueAt(position, groupField)) });
    return rows;
}

} // namespace

struct MessagesInPlace::Lookups {
    std::unordered_map<std::uint64_t, NamedEntry> catalogue;
    std::unordered_map<std::int32_t, ParameterMatch> parameters;
    int messageKey = -1;
    int messageText = -1;
    // Looked up once: by name per row they were most of the read's time.
    int actionKey = -1;
    int pkAct = -1;
    int pkParam = -1;
    int param = -1;
};

MessagesInPlace::MessagesInPlace(const NewsData& data, double from, double to)
    : data_(data)
    , lookups_(std::make_unique<Lookups>())
{
    const Table& messages = data.MessTable;
    const int dateField = messages.fieldIndex(MessFields::Date);
    const int typeField = messages.fieldIndex(MessFields::Type);
    // Room for every message at once: growing by doubling would hold twice as much for a moment.
    messages_.reserve(messages.rowCount());
    for (std::size_t position = 0; position < messages.rowCount(); ++position) {
        const Value date = messages.valueAt(position, dateField);
        if (isNull(date) || asDate(date) < from || asDate(date) > to)
            continue;
        messages_.push_back({ asDate(date), asInteger(messages.valueAt(position, typeField)),
            static_cast<std::uint32_t>(position) });
    }
    takeLookups();
    groupActions();
}

MessagesInPlace::MessagesInPlace(
    const NewsData& data, double from, double to, const std::vector<long long>& days)
    : data_(data)
    , lookups_(std::make_unique<Lookups>())
{
    const Table& messages = data.MessTable;
    const int dateField = messages.fieldIndex(MessFields::Date);
    const int typeField = messages.fieldIndex(MessFields::Type);
    for (const long long day : days) {
        for (std::size_t position = firstPositionOfDay(data, day, from); position < messages.rowCount();
             ++position) {
            const Value date = messages.valueAt(position, dateField);
            if (isNull(date) || asDate(date) < from)
                continue;
            if (asDate(date) > to || wholeDays(asDate(date)) > day)
                break;
            messages_.push_back({ asDate(date), asInteger(messages.valueAt(position, typeField)),
                static_cast<std::uint32_t>(position) });
        }
    }
    takeLookups();
    groupActionsByOwnerIndex();
}

void MessagesInPlace::takeLookups()
{
    const Table& messages = data_.MessTable;
    lookups_->catalogue = catalogueByTypeAndKey(data_.ActTable);
    lookups_->parameters = parametersByKey(data_.AllParamTable);
    lookups_->messageKey = messages.fieldIndex(MessFields::PK);
    lookups_->messageText = messages.fieldIndex(MessFields::Message);
    const Table& actions = data_.ActionTable;
    lookups_->actionKey = actions.fieldIndex(ActionFields::PK);
    lookups_->pkAct = actions.fieldIndex(ActionFields::PKAct);
    lookups_->pkParam = actions.fieldIndex(ActionFields::PKParam);
    lookups_->param = actions.fieldIndex(ActionFields::Param);
}

// As groupActions gives them (each message's actions in the action table's order), found through the
// kept owner index rather than a walk over every action.
void MessagesInPlace::groupActionsByOwnerIndex()
{
    const Table& messageTable = data_.MessTable;
    const Table& actions = data_.ActionTable;
    actionStarts_.assign(messages_.size() + 1, 0);
    for (std::size_t i = 0; i < messages_.size(); ++i) {
        if (const auto key
            = integerOrNothing(messageTable.valueAt(messages_[i].position, lookups_->messageKey))) {
            auto positions = actions.positionsWithKey(ActionFields::PKMess, Value { *key });
            if (!positions) {
                positions.emplace();
                const int ownerField = actions.fieldIndex(ActionFields::PKMess);
                for (std::size_t position = 0; position < actions.rowCount(); ++position)
                    if (integerOrNothing(actions.valueAt(position, ownerField)) == key)
                        positions->push_back(position);
            }
            for (const std::size_t position : *positions)
                actionPositions_.push_back(static_cast<std::uint32_t>(position));
        }
        actionStarts_[i + 1] = static_cast<std::uint32_t>(actionPositions_.size());
    }
}

// Defined here because unique_ptr can delete Lookups only where the struct is complete; the header
// merely declares it.
MessagesInPlace::~MessagesInPlace() = default;

// Each action goes to every message of the period with its owner's key, in the action table's
// order, as the action grid shows it: a message without a key has none (a missing key is no 0),
// and two messages sharing a key both show its actions. A counting sort over the messages, so the
// grouping costs 8 bytes an action.
void MessagesInPlace::groupActions()
{
    const Table& messageTable = data_.MessTable;
    std::vector<std::pair<std::int32_t, std::uint32_t>> byKey;
    byKey.reserve(messages_.size());
    for (std::size_t i = 0; i < messages_.size(); ++i)
        if (const auto key
            = integerOrNothing(messageTable.valueAt(messages_[i].position, lookups_->messageKey)))
            byKey.emplace_back(*key, static_cast<std::uint32_t>(i));
    std::sort(byKey.begin(), byKey.end());

    const Table& actions = data_.ActionTable;
    const int ownerField = actions.fieldIndex(ActionFields::PKMess);
    // The messages an action belongs to, each a run of byKey.
    const auto ownersOf = [&](std::size_t position) {
        const auto owner = integerOrNothing(actions.valueAt(position, ownerField));
        if (!owner)
            return std::make_pair(byKey.end(), byKey.end());
        return std::equal_range(byKey.begin(), byKey.end(), std::make_pair(*owner, std::uint32_t { 0 }),
            [](const auto& left, const auto& right) { return left.first < right.first; });
    };
    actionStarts_.assign(messages_.size() + 1, 0);
    for (std::size_t position = 0; position < actions.rowCount(); ++position) {
        const auto [first, last] = ownersOf(position);
        for (auto owner = first; owner != last; ++owner)
            ++actionStarts_[owner->second + 1];
    }
    for (std::size_t i = 1; i < actionStarts_.size(); ++i)
        actionStarts_[i] += actionStarts_[i - 1];
    actionPositions_.resize(actionStarts_.back());
    std::vector<std::uint32_t> next(actionStarts_.begin(), actionStarts_.end() - 1);
    for (std::size_t position = 0; position < actions.rowCount(); ++position) {
        const auto [first, last] = ownersOf(position);
        for (auto owner = first; owner != last; ++owner)
            actionPositions_[next[owner->second]++] = static_cast<std::uint32_t>(position);
    }
}

namespace {

// Moves the text out of a value read by position, which is a copy anyway.
void takeText(std::string& text, Value value)
{
    if (auto* bytes = std::get_if<std::string>(&value))
        text = std::move(*bytes);
    else
        text = asString(value);
}

} // namespace

const MessageRead& MessagesInPlace::read(std::size_t message) const
{
    const Message& row = messages_.at(message);
    const Table& messages = data_.MessTable;
    current_.date = row.date;
    current_.type = row.type;
    takeText(current_.text, messages.valueAt(row.position, lookups_->messageText));
    current_.pk = integerOrNothing(messages.valueAt(row.position, lookups_->messageKey)).value_or(0);
    const Table& actions = data_.ActionTable;
    // The action slots of the last message read are filled again, their names' room kept.
    current_.actions.resize(actionStarts_[message + 1] - actionStarts_[message]);
    for (std::uint32_t i = actionStarts_[message]; i < actionStarts_[message + 1]; ++i) {
        const std::size_t position = actionPositions_[i];
        ActionRead& action = current_.actions[i - actionStarts_[message]];
        action.pk = asInteger(actions.valueAt(position, lookups_->actionKey));
        action.pkAct = integerOrNothing(actions.valueAt(position, lookups_->pkAct));
        action.pkParam = integerOrNothing(actions.valueAt(position, lookups_->pkParam));
        action.param = asInteger(actions.valueAt(position, lookups_->param));
        const auto entry = action.pkAct ? lookups_->catalogue.find(typedKey(row.type, *action.pkAct))
                                        : lookups_->catalogue.end();
        if (entry != lookups_->catalogue.end()) {
            action.entry = entry->second.match;
            action.entryName = entry->second.name;
        } else {
            action.entry.reset();
            action.entryName.clear();
        }
        action.parameterRow = find(lookups_->parameters, action.pkParam);
    }
    return current_;
}

// The grid's own order, by SortX, keeps each day's messages together while every message has the
// SortX of its whole day (no row counted as out of its day's run).
bool gridInDateOrder(const NewsData& data)
{
    const Table& messages = data.MessTable;
    return messages.currentOrderIsAscendingBy(MessFields::Date)
        || (messages.currentOrderIsAscendingBy(MessFields::SortX) && messages.countedRows() == 0);
}

std::size_t firstPositionOfDay(const NewsData& data, long long day, double from)
{
    const Table& messages = data.MessTable;
    if (messages.currentOrderIsAscendingBy(MessFields::Date))
        return messages.lowerBoundInCurrentOrder(
            Value { DateValue { std::max(from, static_cast<double>(day)) } });
    return messages.lowerBoundInCurrentOrder(Value { static_cast<std::int32_t>(day * 64) });
}

std::vector<MessageRead> readMessagesInPlace(const NewsData& data, double from, double to)
{
    const MessagesInPlace messages(data, from, to);
    std::vector<MessageRead> read;
    read.reserve(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i)
        read.push_back(messages.read(i));
    return read;
}

PeriodWalk::PeriodWalk(NewsData& data)
    : data_(data)
{
    data_.ActionTable.refresh();
    data_.MessTable.first();
    // Made after the first move, which may have stored a pending change and sorted the table anew.
    messages_.emplace(data_, data_.PeriodFrom(), data_.PeriodTo());
}

void PeriodWalk::end()
{
    Table& messages = data_.MessTable;
    // The cursor walk's last next() found nothing and stayed on the last message, at the end.
    if (messages_->size() > 1)
        messages.last();
    if (messages_->size() > 0)
        messages.next();
    data_.ActionTable.refresh();
}

void walkPeriod(NewsData& data, const std::function<void(const PeriodMessages&)>& walk)
{
    const ScopeGuard actionSourceState = enabledStateKept(data.ActionSource);
    const ScopeGuard detached = controlsDetachedInOrder(
        { &data.ActionTable, &data.ActTable, &data.AllParamTable, &data.MessTable });
    PeriodWalk period(data);
    walk(period.messages());
    period.end();
}

std::vector<MessageRead> readPeriod(NewsData& data)
{
    // Guards are destroyed in reverse order, so the controls are reattached first and ActionSource
    // gets its saved state last, whatever reattaching did to it. The result is complete before
    // either guard runs.
    const ScopeGuard actionSourceState = enabledStateKept(data.ActionSource);
    const ScopeGuard detached = controlsDetachedInOrder(
        { &data.ActionTable, &data.ActTable, &data.AllParamTable, &data.MessTable });
    return PeriodReader(data).readAll();
}

} // namespace qb
