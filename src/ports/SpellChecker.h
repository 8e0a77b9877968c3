#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qb {

// The dictionary of one language, as the spelling check asks it: whether a word is spelt right and
// what it may have been meant to be. Words are UTF-8. Both questions may be asked from several
// threads at once.
class SpellChecker {
public:
    virtual ~SpellChecker() = default;
    virtual bool isCorrect(std::string_view word) const = 0;
    // The likeliest corrections first.
    virtual std::vector<std::string> suggestions(std::string_view word) const = 0;
};

} // namespace qb
