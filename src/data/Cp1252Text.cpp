/*
 * Converts text between Windows-1252 bytes, UTF-16 and UTF-8, keeping no state between calls. The
 * UTF conversions go through single code points: a decoder or surrogate pairing yields one, and an
 * append helper writes it out. Malformed Unicode input becomes a replacement character, while a
 * character the code page lacks makes the whole conversion to bytes fail. The printable form
 * chains two of the conversions and escapes what would disturb a line.
 */
#include "data/Cp1252Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace qb {

namespace {

// 0x80 to 0x9F; the rest of the code page equals Latin-1.
// clang-format off
constexpr std::array<char16_t, 32> highControls {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};
// clang-format on

constexpr char32_t replacement = 0xFFFD;

bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Expects a code up to 0x10FFFF that is no surrogate, as both sources here ensure. U+00E9 takes
// the second branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void appendUtf8(std::string& out, char32_t code)
{
    auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t code)
{
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
        return;
    }
    // The 20 bits left after the subtraction are split in two halves: U+1F600 leaves 0xF600, whose
    // upper part 0x3D gives D83D and lower part 0x200 gives DE00.
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

// Decodes one UTF-8 sequence at `pos`, advancing it; overlong forms, surrogates and
// truncated sequences give the replacement character for their first byte.
char32_t decodeUtf8(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        // The minimum is the smallest code that needs this length; C0 80 decodes to 0, below 0x80,
        // and is refused as overlong.
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        return replacement;
    }
    // Works on a copy, so a failure leaves pos just past the lead byte and the bytes after it are
    // decoded afresh: E2 82 41 gives two replacements and then "A".
    std::size_t next = pos;
    for (int i = 0; i < extra; ++i, ++next) {
        if (next >= text.size() || (static_cast<unsigned char>(text[next]) & 0xC0) != 0x80)
            return replacement;
        code = (code << 6) | (static_cast<unsigned char>(text[next]) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || isHighSurrogate(code) || isLowSurrogate(code))
        return replacement;
    pos = next;
    return code;
}

} // namespace

std::u16string cp1252ToUtf16(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        text.push_back(code >= 0x80 && code <= 0x9F ? highControls[code - 0x80] : char16_t { code });
    }
    return text;
}

std::optional<std::string> utf16ToCp1252(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (const char16_t character : text) {
        // U+0080 to U+009F must not pass straight through, since most of those bytes mean other
        // characters; they go to the table search, which finds U+0081 but not U+0080.
        if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
            bytes.push_back(static_cast<char>(character));
            continue;
        }
        const auto* found = std::find(highControls.begin(), highControls.end(), character);
        if (found == highControls.end())
            return std::nullopt;
        // The index in the table is the byte's distance from 0x80: the euro sign at index 0
        // becomes 0x80.
        bytes.push_back(static_cast<char>(0x80 + (found - highControls.begin())));
    }
    return bytes;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        // The increment inside the sum consumes the low half, so the loop does not meet it again
        // as a lone surrogate.
        if (isHighSurrogate(code) && i + 1 < text.size() && isLowSurrogate(text[i + 1]))
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (isHighSurrogate(code) || isLowSurrogate(code))
            code = replacement;
        appendUtf8(out, code);
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // The byte count is enough room: no sequence gives more units than it has bytes, four bytes
    // giving two.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        appendUtf16(out, decodeUtf8(text, pos));
    return out;
}

std::string printableUtf8(std::string_view cp1252)
{
    std::string shown;
    // Start of the run of characters not yet written; runs are converted whole when an escape or
    // the end of the text comes.
    std::size_t plain = 0;
    const auto flushPlain
        = [&](std::size_t end) { shown += utf16ToUtf8(cp1252ToUtf16(cp1252.substr(plain, end - plain))); };
    for (std::size_t i = 0; i < cp1252.size(); ++i) {
        const char16_t character = cp1252ToUtf16(cp1252.substr(i, 1)).front();
        // Tests the decoded character, not the byte: 0x80 is the euro sign and stays, 0x81 remains
        // a control character and is escaped.
        if (character >= 0x20 && character != 0x7F && !(character >= 0x80 && character < 0xA0))
            continue;
        flushPlain(i);
        char escaped[8];
        std::snprintf(
            escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(cp1252[i])));
        shown += escaped;
        // The next run begins after the escaped byte, so "A", line feed, "B" comes out as A\x0AB.
        plain = i + 1;
    }
    flushPlain(cp1252.size());
    return shown;
}

} // namespace qb
