#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

// What the search asks of a text pattern. Texts must be valid UTF-8 (utf8Of gives them so); the
// program fills it with PCRE2.
class TextMatcher {
public:
    virtual ~TextMatcher() = default;

    virtual bool matches(std::string_view text) const = 0;
    // `text` with every match replaced by `replacement`, and how many matches there were. For a regular
    // expression \1 to \9 are its groups, \0 the whole match and \\ a backslash; otherwise it is plain.
    virtual std::string replaced(
        std::string_view text, std::string_view replacement, std::size_t& count) const = 0;
};

} // namespace qb
