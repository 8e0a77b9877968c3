// Feeds the input as what an editor types into the find bar: the first byte picks the options, the
// pattern and the replacement end at the first and second NUL, the rest is a message text. Every
// pattern PCRE2 refuses must be refused with a PatternError; a replacement of a text without a
// match must give the text back.

#include "data/Cp1252Text.h"
#include "find/Pcre2Matcher.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto take = [&rest] {
        const std::size_t end = rest.find('\0');
        const std::string_view part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return std::string(part);
    };
    qb::FindOptions options;
    options.matchCase = flags & 1;
    options.wholeWords = flags & 2;
    options.regularExpression = flags & 4;
    options.pattern = take();
    const std::string replacement = take();
    // Texts reach the matcher as valid UTF-8, made so from Windows-1252.
    const std::string text = qb::utf16ToUtf8(qb::utf8ToUtf16(rest));
    try {
        const qb::Pcre2Matcher matcher(options);
        std::size_t count = 0;
        const std::string replaced = matcher.replaced(text, replacement, count);
        if (matcher.matches(text) != (count > 0) || (count == 0 && replaced != text)) {
            std::fprintf(stderr, "a match and its replacement disagree\n");
            std::abort();
        }
    } catch (const qb::PatternError&) {
    }
    return 0;
}
