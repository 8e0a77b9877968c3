#pragma once

#include "ports/SpellChecker.h"
#include "spelling/KnownWords.h"
#include "spelling/Words.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qb {

class NewsData;

// What a word is checked against: the dictionary, the folder's own words, the names of the
// catalogue entries and parameters, and the words the editor chose to ignore in this run. Without
// a dictionary every word is taken as spelt right. A copy checks alone, as a background check needs.
class Speller {
public:
    static constexpr std::size_t MaxSuggestions = 8;

    Speller() = default;
    explicit Speller(std::shared_ptr<const SpellChecker> dictionary, KnownWords known = {});

    bool hasDictionary() const { return dictionary_ != nullptr; }
    const KnownWords& knownWords() const { return known_; }

    // The words of every catalogue entry's and parameter's name count as known.
    void takeNamesOf(const NewsData& data);
    void ignoreInRun(const std::string& word) { ignored_.insert(word); }
    const std::unordered_set<std::string>& ignoredInRun() const { return ignored_; }
    // Adds the word to the folder's list (the caller saves it); false when it was there or is no word.
    bool addToKnownWords(const std::string& word) { return known_.add(word); }

    // `word` is UTF-8.
    bool isKnown(const std::string& word) const;
    // The misspelt words of a Windows-1252 text, in the text's order.
    std::vector<WordInText> misspellings(std::string_view cp1252) const;
    // At most MaxSuggestions corrections, the likeliest first.
    std::vector<std::string> suggestions(const std::string& word) const;

private:
    std::shared_ptr<const SpellChecker> dictionary_;
    KnownWords known_;
    std::set<std::string> names_; // ordered, so that equally close suggestions come alike each run
    std::unordered_set<std::string> ignored_;
};

} // namespace qb
