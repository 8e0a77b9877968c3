/*
 * Turns the find options into one compiled PCRE2 pattern and uses it to test texts and to replace
 * in them. Both operations write their spans into the same match block, so a call overwrites what
 * the one before left there, although the methods are const. Offsets are bytes of UTF-8 text.
 */
#include "find/Pcre2Matcher.h"

// Must stand before the include: it makes the plain pcre2_ names mean the 8-bit library, which
// works on UTF-8.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace qb {

struct Pcre2Matcher::Compiled {
    pcre2_code* code = nullptr;
    // One match block for every call: the program searches on one thread.
    pcre2_match_data* match = nullptr;

    // Both free functions accept null, so this also cleans up when the constructor throws before
    // the code or match block exists.
    ~Compiled()
    {
        pcre2_match_data_free(match);
        pcre2_code_free(code);
    }
};

namespace {

// Texts come valid (TextMatcher's promise), so PCRE2 does not check each one again.
constexpr std::uint32_t TextsAreChecked = PCRE2_NO_UTF_CHECK;

// Plain text as a pattern: quoted whole, so that whole words may still wrap it in word boundaries.
std::string quoted(std::string_view text)
{
    // "a.b" becomes \Qa.b\E, so the dot stands for itself and not for any character.
    std::string pattern = "\\Q";
    for (std::size_t at = 0; at < text.size();) {
        // A \E within the text would end the quoting early, so the text is cut at each one and
        // those two characters are dealt with apart.
        const std::size_t end = text.find("\\E", at);
        if (end == std::string_view::npos) {
            pattern.append(text.substr(at));
            break;
        }
        pattern.append(text.substr(at, end - at)).append("\\E\\\\E\\Q");
        at = end + 2;
    }
    return pattern + "\\E";
}

std::string errorText(int code)
{
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(code, buffer, sizeof buffer);
    return reinterpret_cast<const char*>(buffer);
}

std::size_t utf8Length(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

} // namespace

Pcre2Matcher::Pcre2Matcher(const FindOptions& options)
    : compiled_(std::make_unique<Compiled>())
    , groupsInReplacement_(options.regularExpression)
{
    std::string pattern = options.regularExpression ? options.pattern : quoted(options.pattern);
    // The group keeps an alternation together: without it, a|b would become \ba|b\b, with one word
    // boundary for each branch instead of two.
    if (options.wholeWords)
        pattern = "\\b(?:" + pattern + ")\\b";
    // UCP lets \b and \w go by Unicode properties, so an accented letter counts as part of a word.
    std::uint32_t flags = PCRE2_UTF | PCRE2_UCP;
    if (!options.matchCase)
        flags |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE errorAt = 0;
    compiled_->code = pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error, &errorAt, nullptr);
    if (!compiled_->code)
        throw PatternError("The regular expression \"" + options.pattern
            + "\" cannot be used: " + errorText(error) + " (at character " + std::to_string(errorAt) + ")");
    pcre2_jit_compile(compiled_->code, PCRE2_JIT_COMPLETE); // without JIT it still matches, only slower
    compiled_->match = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
}

Pcre2Matcher::~Pcre2Matcher() = default;

bool Pcre2Matcher::matches(std::string_view text) const
{
    // PCRE2 returns a negative number for no match and for errors alike, so a search that hits a
    // match limit counts as not matching.
    return pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
               TextsAreChecked, compiled_->match, nullptr)
        >= 0;
}

// `copied` marks how much of the text is already in the result, `from` where the next search
// starts. Replacing x* by "-" in "ab" matches empty at 0, 1 and 2, giving "-a-b-" and a count of
// 3.
std::string Pcre2Matcher::replaced(
    std::string_view text, std::string_view replacement, std::size_t& count) const
{
    count = 0;
    std::string result;
    std::size_t copied = 0;
    std::size_t from = 0;
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    // The end itself is included, so an empty match behind the last character is found too.
    while (from <= text.size()) {
        const int groups = pcre2_match(
            compiled_->code, subject, text.size(), from, TextsAreChecked, compiled_->match, nullptr);
        if (groups < 0)
            break;
        const PCRE2_SIZE* spans = pcre2_get_ovector_pointer(compiled_->match);
        ++count;
        result.append(text.substr(copied, spans[0] - copied));
        for (std::size_t i = 0; i < replacement.size(); ++i) {
            const char c = replacement[i];
            // For a plain search each character is taken as typed; for a regular expression so is
            // a lone backslash at the end.
            if (!groupsInReplacement_ || c != '\\' || i + 1 == replacement.size()) {
                result.push_back(c);
                continue;
            }
            const char next = replacement[++i];
            if (next >= '0' && next <= '9') {
                // One digit only: \0 is the whole match, and \12 is group 1 followed by a 2. A
                // group that does not exist or took no part adds nothing.
                const int group = next - '0';
                if (group < groups && spans[2 * group] != PCRE2_UNSET)
                    result.append(text.substr(spans[2 * group], spans[2 * group + 1] - spans[2 * group]));
            } else if (next == '\\') {
                result.push_back('\\');
            } else {
                // An escape with no meaning here keeps both characters, so \n stays a backslash
                // and an n.
                result.push_back(c);
                result.push_back(next);
            }
        }
        copied = spans[1];
        if (spans[1] > spans[0]) {
            from = spans[1];
            continue;
        }
        // An empty match: the character after it is kept and the search goes on behind it.
        if (spans[1] >= text.size())
            break;
        // Steps over a whole character: with the UTF check off, a search must not start in the
        // middle of one.
        const std::size_t length = utf8Length(static_cast<unsigned char>(text[spans[1]]));
        result.append(text.substr(spans[1], length));
        copied = from = spans[1] + length;
    }
    result.append(text.substr(std::min(copied, text.size())));
    return result;
}

} // namespace qb
