#pragma once

// Rows put straight into the news tables by tests and benchmarks, past the editing commands.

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
    const std::int32_t key = table.asInteger("PK");
    for (const auto& [name, value] : fields)
        table.set(name, value);
    table.post();
    return key;
}

inline std::int32_t addMessage(Table& messages, double day, int type, const std::string& text)
{
    messages.insert();
    const std::int32_t key = messages.asInteger("PK");
    messages.setDate("Date", day);
    messages.setInteger("Type", type);
    messages.setString("Message", text);
    messages.post();
    return key;
}

// An action's fields after its message; one left out keeps the table's default.
struct ActionFields {
    std::optional<Value> pkAct {};
    std::optional<Value> pkParam {};
    std::optional<Value> param {};
    std::optional<std::string> shown {};
};

inline std::int32_t addAction(Table& actions, const Value& messagePK, const ActionFields& fields)
{
    actions.insert();
    const std::int32_t key = actions.asInteger("PK");
    actions.set("PKMess", messagePK);
    if (fields.pkAct)
        actions.set("PKAct", *fields.pkAct);
    if (fields.pkParam)
        actions.set("PKParam", *fields.pkParam);
    if (fields.param)
        actions.set("Param", *fields.param);
    if (fields.shown)
        actions.setString("DysplayParam", *fields.shown);
    actions.post();
    return key;
}

} // namespace qb::test
