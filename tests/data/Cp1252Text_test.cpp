/*
 * Checks the conversions between Windows-1252 bytes, UTF-16 and UTF-8, and the printable form of
 * raw bytes. Decoding bytes never fails, as each of the 256 has a character. Bad UTF-8 or UTF-16
 * gives replacement characters, while encoding to Windows-1252 gives no result if a character has
 * no byte.
 */
#include "data/Cp1252Text.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

TEST(Cp1252TextTest, EveryHighControlByteMapsToItsWindowsCharacter)
{
    // Indexed by byte minus 0x80: 0x85 is entry 5, the ellipsis 0x2026. The five bytes without a
    // Windows character (81, 8D, 8F, 90 and 9D) keep their own number.
    const char16_t expected[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // € . ‚ ƒ „ … † ‡
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // ˆ ‰ Š ‹ Œ . Ž .
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // . ‘ ’ “ ” • – —
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // ˜ ™ š › œ . ž Ÿ
    };
    for (int byte = 0x80; byte <= 0x9F; ++byte) {
        const std::string bytes(1, static_cast<char>(byte));
        EXPECT_EQ(cp1252ToUtf16(bytes), std::u16string(1, expected[byte - 0x80])) << std::hex << byte;
    }
}

TEST(Cp1252TextTest, AsciiAndTheUpperHalfKeepTheirCodes)
{
    // The ends of both ranges and some values between. The zero byte counts as a character and
    // does not end the text.
    for (int byte : { 0x00, 0x09, 0x41, 0x7F, 0xA0, 0xA9, 0xE9, 0xFF }) {
        const std::string bytes(1, static_cast<char>(byte));
        EXPECT_EQ(cp1252ToUtf16(bytes), std::u16string(1, static_cast<char16_t>(byte))) << std::hex << byte;
    }
    EXPECT_EQ(utf16ToUtf8(cp1252ToUtf16("Caf\xE9 \x80 \x93x\x94")), "Café € “x”");
    EXPECT_EQ(cp1252ToUtf16(""), u"");
}

TEST(Cp1252TextTest, Utf16ToUtf8)
{
    struct Case {
        std::u16string text;
        std::string utf8;
    };
    // A surrogate pair becomes one character of four bytes. A surrogate on its own becomes U+FFFD,
    // and the letter beside it is kept.
    const Case cases[] = {
        { u"plain", "plain" },
        { u"\u00E9", "\xC3\xA9" },
        { u"\u20AC", "\xE2\x82\xAC" },
        { u"\U0001F600", "\xF0\x9F\x98\x80" },
        { std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx" },
        { u"x" + std::u16string(1, char16_t(0xDC00)), "x\xEF\xBF\xBD" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf16ToUtf8(c.text), c.utf8) << c.utf8;
}

// Among the invalid forms: an overlong '/' and a surrogate written as UTF-8.
TEST(Cp1252TextTest, Utf8ToUtf16ReplacesEveryInvalidByte)
{
    struct Case {
        std::string utf8;
        std::u16string text;
    };
    // One U+FFFD for each bad byte, not for each sequence: C0 AF gives two and ED A0 80 gives
    // three.
    const Case cases[] = {
        { "Caf\xC3\xA9", u"Café" },
        { "\xF0\x9F\x98\x80", u"\U0001F600" },
        { "a\xFFz", u"a\uFFFDz" },
        { "\xC3", u"\uFFFD" },
        { "\xC0\xAF", u"\uFFFD\uFFFD" },
        { "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.text) << c.utf8;
}

} // namespace

namespace {

TEST(Cp1252TextTest, PrintableTextEscapesControlCharactersAndKeepsEveryOther)
{
    const char bytes[] = "Full barns,\0 full\r\n purses.\x81 Caf\xE9 \x80\x7F";
    // The explicit length keeps the zero byte inside the text, and the minus one drops the
    // literal's terminator.
    const std::string text(bytes, sizeof bytes - 1);
    // Byte 0x80 prints as the euro sign, but 0x81 stands for a control character and is escaped.
    EXPECT_EQ(printableUtf8(text), "Full barns,\\x00 full\\x0D\\x0A purses.\\x81 Café €\\x7F");
    EXPECT_EQ(printableUtf8(""), "");
}

} // namespace

TEST(Cp1252TextTest, EveryByteComesBackFromItsCharacterAndOtherCharactersHaveNone)
{
    // The counter is an int, as a char could not reach 256 and end the loop.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string bytes(1, static_cast<char>(byte));
        EXPECT_EQ(utf16ToCp1252(cp1252ToUtf16(bytes)), bytes) << std::hex << byte;
    }
    EXPECT_EQ(utf16ToCp1252(u"Caf\u00E9 \u20AC"), std::string("Caf\xE9 \x80"));
    EXPECT_EQ(utf16ToCp1252(u"\u0100"), std::nullopt); // A with macron
    // One character without a byte leaves the whole text without a result, although "snow " could
    // be converted.
    EXPECT_EQ(utf16ToCp1252(u"snow \u2603"), std::nullopt);
}
