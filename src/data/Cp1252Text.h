#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb {

// The table files hold Windows-1252 bytes; the database gets the same characters as UTF-16.
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
// control characters of the same number, so every byte survives a round trip.
std::u16string cp1252ToUtf16(std::string_view bytes);

// The Windows-1252 bytes of a text; none when a character has no byte in the code page.
std::optional<std::string> utf16ToCp1252(std::u16string_view text);

// A lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// Bytes that are no valid UTF-8 become U+FFFD each.
std::u16string utf8ToUtf16(std::string_view text);

// The text as UTF-8 for a message, a report or a terminal: control characters (NUL, line breaks, the
// undefined bytes) are written as \xNN, so an odd text can neither cut nor break the lines around it.
std::string printableUtf8(std::string_view cp1252);

} // namespace qb
