/*
 * Converts a Value to a number, a text or a day count without ever rejecting its type: each
 * function tests the alternatives it can convert and falls back to zero or an empty text.
 */
#include "data/Value.h"

namespace qb {

std::int32_t asInteger(const Value& value)
{
    if (const auto* number = std::get_if<std::int32_t>(&value))
        return *number;
    if (const auto* date = std::get_if<DateValue>(&value))
        return static_cast<std::int32_t>(wholeDays(date->days));
    // Text lands here too and is not parsed, so "12" reads as 0.
    return 0;
}

std::string asString(const Value& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    if (const auto* number = std::get_if<std::int32_t>(&value))
        return std::to_string(*number);
    if (const auto* date = std::get_if<DateValue>(&value))
        return displayDate(date->days);
    return {};
}

double asDate(const Value& value)
{
    if (const auto* date = std::get_if<DateValue>(&value))
        return date->days;
    if (const auto* number = std::get_if<std::int32_t>(&value))
        return *number;
    return 0.0;
}

} // namespace qb
