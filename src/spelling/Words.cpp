/*
 * Settles what a word is, over Windows-1252 bytes. wordsOf walks the text once, gathering runs of
 * letters and digits; isWord turns UTF-8 into the same bytes and asks wordsOf, so a word let into
 * a list is one that the check can also find in a text.
 */
#include "spelling/Words.h"

#include "data/Cp1252Text.h"

namespace qb {

namespace {

// The letters of Windows-1252: ASCII's, Š Œ Ž š œ ž Ÿ ƒ, ª µ º, and À to ÿ but × and ÷.
bool isLetter(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    switch (c) {
    case 0x83:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    case 0xAA:
    case 0xB5:
    case 0xBA:
        return true;
    default:
        return c >= 0xC0 && c != 0xD7 && c != 0xF7;
    }
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isApostrophe(unsigned char c)
{
    return c == '\'' || c == 0x92; // ' and ’
}

} // namespace

std::vector<WordInText> wordsOf(std::string_view text)
{
    std::vector<WordInText> words;
    const auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isLetter(at(i)) && !isDigit(at(i))) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        // Digits are read as part of the run so that they rule it out whole: "12th" is dropped to
        // its end and leaves no "th" behind to be checked.
        bool hasDigit = false;
        while (i < text.size()) {
            if (isLetter(at(i)) || isDigit(at(i))) {
                hasDigit = hasDigit || isDigit(at(i));
                ++i;
            } else if (isApostrophe(at(i)) && i + 1 < text.size() && isLetter(at(i + 1)) && i > start
                && isLetter(at(i - 1))) {
                // A letter is needed on both sides: "rock'n'roll" stays one word, while the marks
                // around a quoted 'word' are left out.
                ++i;
            } else {
                break;
            }
        }
        if (!hasDigit) {
            const std::string_view letters = text.substr(start, i - start);
            words.push_back({ start, letters.size(), utf16ToUtf8(cp1252ToUtf16(letters)) });
        }
    }
    return words;
}

bool isWord(std::string_view utf8)
{
    const std::u16string text = utf8ToUtf16(utf8);
    if (text.empty())
        return false;
    std::string cp1252;
    for (const char16_t c : text) {
        // The letters outside Latin-1 that Windows-1252 holds.
        static constexpr std::pair<char16_t, char> others[]
            = { { u'ƒ', '\x83' }, { u'Š', '\x8A' }, { u'Œ', '\x8C' }, { u'Ž', '\x8E' }, { u'š', '\x9A' },
                  { u'œ', '\x9C' }, { u'ž', '\x9E' }, { u'Ÿ', '\x9F' }, { u'’', '\x92' } };
        char byte = 0;
        // Code points 0x80 to 0x9F are control characters, while the bytes of those values are
        // other characters in Windows-1252, so they are not copied over. Zero stands for "no
        // byte", which refuses U+0000 as well.
        if (c < 0x100 && (c < 0x80 || c >= 0xA0))
            byte = static_cast<char>(c);
        for (const auto& [letter, code] : others)
            if (c == letter)
                byte = code;
        if (byte == 0)
            return false;
        cp1252 += byte;
    }
    const std::vector<WordInText> words = wordsOf(cp1252);
    // The single word must fill the text: "'tis" gives one word of 3 bytes out of 4, so it is
    // refused.
    return words.size() == 1 && words.front().length == cp1252.size();
}

} // namespace qb
