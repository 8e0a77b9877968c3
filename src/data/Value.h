#pragma once

#include "data/DateValue.h"

#include <cstdint>
#include <string>
#include <variant>

namespace qb {

// A field's content. std::monostate is "no value", which differs from an empty text.
// Strings are byte strings in Windows-1252, exactly as the table files hold them.
using Value = std::variant<std::monostate, std::int32_t, std::string, DateValue>;

inline bool isNull(const Value& value)
{
    return std::holds_alternative<std::monostate>(value);
}

// Reading helpers with the lenient conversions the program relies on: no value reads as 0 or "".
std::int32_t asInteger(const Value& value);
std::string asString(const Value& value);
double asDate(const Value& value);

} // namespace qb
