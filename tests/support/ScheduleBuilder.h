#pragma once

// Rows put straight into the news tables by tests and benchmarks, past the editing commands.

#include "data/NewsData.h"
#include "data/Table.h"
#include "data/Value.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace qb::test {

// Inserts and posts a row with these fields, set in this order; returns its key.
inline std::int32_t insertRow(Table& table, std::initializer_list<std::pair<std::string, Value>> fields)
{
    table.insert();
    const std::int32_t key = table.asInteger(KeyField);
    for (const auto& [name, value] : fields)
        table.set(name, value);
    table.post();
    return key;
}

inline std::int32_t addMessage(Table& messages, double day, int type, const std::string& text)
{
    messages.insert();
    const std::int32_t key = messages.asInteger(MessFields::PK);
    messages.setDate(MessFields::Date, day);
    messages.setInteger(MessFields::Type, type);
    messages.setString(MessFields::Message, text);
    messages.post();
    return key;
}

// An action's fields after its message; one left out keeps the table's default.
struct ActionRow {
    std::optional<Value> pkAct {};
    std::optional<Value> pkParam {};
    std::optional<Value> param {};
    std::optional<std::string> shown {};
};

inline std::int32_t addAction(Table& actions, const Value& messagePK, const ActionRow& row)
{
    actions.insert();
    const std::int32_t key = actions.asInteger(ActionFields::PK);
    actions.set(ActionFields::PKMess, messagePK);
    if (row.pkAct)
        actions.set(ActionFields::PKAct, *row.pkAct);
    if (row.pkParam)
        actions.set(ActionFields::PKParam, *row.pkParam);
    if (row.param)
        actions.set(ActionFields::Param, *row.param);
    if (row.shown)
        actions.setString(ActionFields::DysplayParam, *row.shown);
    actions.post();
    return key;
}

// A schedule built row by row in open news tables; each call returns the new row's key.
class ScheduleBuilder {
public:
    explicit ScheduleBuilder(NewsData& data)
        : data_(data)
    {
    }

    std::int32_t message(double day, int type, const std::string& text)
    {
        return addMessage(data_.MessTable, day, type, text);
    }

    std::int32_t action(std::int32_t messageKey, const ActionRow& row)
    {
        return addAction(data_.ActionTable, Value { messageKey }, row);
    }

    // A catalogue entry, named "entry <id>" unless a name is given.
    std::int32_t catalogueEntry(int type, std::int32_t id, std::int32_t group, std::string name = {})
    {
        return insertRow(data_.ActTable,
            { { ActFields::Type, type }, { ActFields::ID, id }, { ActFields::NParamGroup, group },
                { ActFields::Name, name.empty() ? "entry " + std::to_string(id) : std::move(name) } });
    }

    // A parameter of the never narrowed list, named "value <val>" unless a name is given.
    std::int32_t parameter(std::int32_t group, std::int32_t val, std::string name = {})
    {
        return insertRow(data_.AllParamTable,
            { { ParamFields::NGroup, group }, { ParamFields::Val, val },
                { ParamFields::Name, name.empty() ? "value " + std::to_string(val) : std::move(name) } });
    }

private:
    NewsData& data_;
};

} // namespace qb::test
