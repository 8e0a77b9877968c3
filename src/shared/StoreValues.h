#pragma once

#include "data/Field.h"
#include "data/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace qb {

// A table's value as the shared store's column holds it, as text: integers in decimal, dates as
// the shortest decimal that reads back as the same day number, texts as UTF-8. nullopt: no value.
std::optional<std::string> storeValueText(const FieldDef& field, const Value& value);

// The value a store's column text gives the field, or nullopt when the field cannot hold it (no
// number in its range, no finite day number, a character Windows-1252 has not, a text too long).
std::optional<Value> tableValueFromStore(const FieldDef& field, std::string_view text);

} // namespace qb
