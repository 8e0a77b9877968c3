/*
 * Translates single field values between a table's form and the text the shared store's columns
 * exchange. storeValueText goes toward the store and tableValueFromStore comes back, refusing what
 * the field cannot hold. The two must stay inverse to each other, or a schedule would change by
 * being copied there and back.
 */
#include "shared/StoreValues.h"

#include "data/Cp1252Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qb {

namespace {

// A PostgreSQL text cannot hold a zero byte, which a table's text can (a file writes it "%0"). It is
// kept as U+2400, the symbol for it, which no Windows-1252 text can hold, so every text comes back.
constexpr char16_t zeroByteSymbol = u'\u2400';

// The bytes 41 00 42 become A, U+2400, B. tableText turns the symbol back into a zero byte.
std::string storeText(const std::string& cp1252)
{
    std::u16string text = cp1252ToUtf16(cp1252);
    std::replace(text.begin(), text.end(), u'\0', zeroByteSymbol);
    return utf16ToUtf8(text);
}

std::optional<std::string> tableText(std::string_view utf8)
{
    std::u16string text = utf8ToUtf16(utf8);
    std::replace(text.begin(), text.end(), zeroByteSymbol, u'\0');
    return utf16ToCp1252(text);
}

// Gives a double its shortest exact form, whatever the locale: 45000.5 stays "45000.5".
template <typename Number> std::string numberText(Number number)
{
    char digits[32];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// The whole text must be the number: "12a", " 7" and an empty text are refused, and so is
// 3000000000 for a 32-bit field.
template <typename Number> std::optional<Number> numberFrom(std::string_view text)
{
    Number number {};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

} // namespace

std::optional<std::string> storeValueText(const FieldDef& field, const Value& value)
{
    if (isNull(value))
        return std::nullopt;
    switch (field.kind) {
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        return numberText(asInteger(value));
    case FieldKind::Date:
        return numberText(asDate(value));
    case FieldKind::String:
        return storeText(asString(value));
    }
    return std::nullopt;
}

std::optional<Value> tableValueFromStore(const FieldDef& field, std::string_view text)
{
    switch (field.kind) {
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        if (const auto number = numberFrom<std::int32_t>(text))
            return Value(*number);
        return std::nullopt;
    case FieldKind::Date:
        // from_chars also reads "NaN" and "Infinity", which a double column can hold, so
        // finiteness is tested separately.
        if (const auto days = numberFrom<double>(text); days && std::isfinite(*days))
            return Value(DateValue { *days });
        return std::nullopt;
    case FieldKind::String:
        // The length is counted after conversion, where é is one byte instead of UTF-8's two. A
        // size of zero or less sets no limit.
        if (auto bytes = tableText(text);
            bytes && (field.size <= 0 || bytes->size() <= static_cast<std::size_t>(field.size)))
            return Value(std::move(*bytes));
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace qb
