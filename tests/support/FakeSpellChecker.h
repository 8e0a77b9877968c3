#pragma once

#include "ports/SpellChecker.h"

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qb::fakes {

// A dictionary of the words it is given, with the corrections it is given, counting its lookups.
class FakeSpellChecker : public SpellChecker {
public:
    std::set<std::string, std::less<>> words;
    std::map<std::string, std::vector<std::string>, std::less<>> corrections;
    mutable std::atomic<int> lookups { 0 };

    bool isCorrect(std::string_view word) const override
    {
        ++lookups;
        return words.find(word) != words.end();
    }

    std::vector<std::string> suggestions(std::string_view word) const override
    {
        const auto found = corrections.find(word);
        return found == corrections.end() ? std::vector<std::string> {} : found->second;
    }
};

} // namespace qb::fakes
