#include "publish/PeriodReader.h"

#include "data/Cp1252Text.h"
#include "data/DateValue.h"
#include "data/ScopeGuard.h"

#include <cstdio>
#include <vector>

namespace qb {

namespace {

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

constexpr std::size_t QuotedTextLength = 20;

} // namespace

std::string messageName(double date, const std::string& text)
{
    std::string start = text.substr(0, QuotedTextLength);
    if (text.size() > QuotedTextLength)
        start += "...";
    return "the message of " + displayDate(date) + " \"" + printableUtf8(start) + "\"";
}

PeriodReader::PeriodReader(NewsData& data)
    : data_(data)
{
    Table& actions = data_.ActionTable;
    actions.refresh();
    const int messageField = actions.fieldIndex(ActionFields::PKMess);
    for (std::size_t position = 0; position < actions.rowCount(); ++position)
        if (const auto key = integerOrNothing(actions.valueAt(position, messageField)))
            actionsByMessage_[*key].push_back(position);

    const Table& parameters = data_.AllParamTable;
    const int keyField = parameters.fieldIndex(ParamFields::PK);
    for (std::size_t position = 0; position < parameters.rowCount(); ++position) {
        if (!parameters.passesFilterAt(position))
            continue;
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
    if (!key)
        return message;
    const auto found = actionsByMessage_.find(*key);
    if (found == actionsByMessage_.end())
        return message;
    // The action filter still decides; the index only spares it the other messages' rows.
    const Table& actions = data_.ActionTable;
    for (const std::size_t position : found->second)
        if (actions.passesFilterAt(position))
            message.actions.push_back(actionAt(position, message.type));
    return message;
}

void PeriodReader::forEachMessage(const std::function<void(const MessageRead&)>& each)
{
    Table& messages = data_.MessTable;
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
    const auto [entry, isNew] = catalogueByType_.try_emplace(type);
    if (!isNew)
        return entry->second;
    const Table& catalogue = data_.ActTable;
    const int keyField = catalogue.fieldIndex(ActFields::PK);
    for (std::size_t position = 0; position < catalogue.rowCount(); ++position) {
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

std::vector<MessageRead> readMessagesInPlace(const NewsData& data, double from, double to)
{
    const Table& messages = data.MessTable;
    const int keyField = messages.fieldIndex(MessFields::PK);
    const int dateField = messages.fieldIndex(MessFields::Date);
    const int typeField = messages.fieldIndex(MessFields::Type);
    const int textField = messages.fieldIndex(MessFields::Message);
    std::vector<MessageRead> read;
    std::unordered_map<std::int32_t, std::size_t> byKey;
    for (std::size_t position = 0; position < messages.rowCount(); ++position) {
        const Value date = messages.valueAt(position, dateField);
        if (isNull(date) || asDate(date) < from || asDate(date) > to)
            continue;
        MessageRead message { asDate(date), asInteger(messages.valueAt(position, typeField)),
            asString(messages.valueAt(position, textField)), {},
            asInteger(messages.valueAt(position, keyField)) };
        byKey.try_emplace(message.pk, read.size());
        read.push_back(std::move(message));
    }

    const auto catalogue = catalogueByTypeAndKey(data.ActTable);
    const auto parameters = parametersByKey(data.AllParamTable);
    const Table& actions = data.ActionTable;
    const int ownerField = actions.fieldIndex(ActionFields::PKMess);
    const int actionKeyField = actions.fieldIndex(ActionFields::PK);
    // Looked up once: by name per row they were most of the read's time.
    const int pkActField = actions.fieldIndex(ActionFields::PKAct);
    const int pkParamField = actions.fieldIndex(ActionFields::PKParam);
    const int paramField = actions.fieldIndex(ActionFields::Param);
    for (std::size_t position = 0; position < actions.rowCount(); ++position) {
        const auto owner = integerOrNothing(actions.valueAt(position, ownerField));
        const auto found = owner ? byKey.find(*owner) : byKey.end();
        if (found == byKey.end())
            continue;
        MessageRead& message = read[found->second];
        ActionRead action;
        action.pk = asInteger(actions.valueAt(position, actionKeyField));
        action.pkAct = integerOrNothing(actions.valueAt(position, pkActField));
        action.pkParam = integerOrNothing(actions.valueAt(position, pkParamField));
        action.param = asInteger(actions.valueAt(position, paramField));
        const auto entry
            = action.pkAct ? catalogue.find(typedKey(message.type, *action.pkAct)) : catalogue.end();
        if (entry != catalogue.end()) {
            action.entry = entry->second.match;
            action.entryName = entry->second.name;
        }
        action.parameterRow = find(parameters, action.pkParam);
        message.actions.push_back(std::move(action));
    }
    return read;
}

std::vector<MessageRead> readPeriod(NewsData& data)
{
    const ScopeGuard actionSourceState = enabledStateKept(data.ActionSource);
    const ScopeGuard detached = controlsDetachedInOrder(
        { &data.ActionTable, &data.ActTable, &data.AllParamTable, &data.MessTable });
    return PeriodReader(data).readAll();
}

} // namespace qb
