/*
 * Decides whether a word is spelt right and what to offer when it is not. isKnown asks the listed
 * words before the dictionary, and misspellings runs it over the words that wordsOf cuts from a
 * text. suggestions ranks the folder's words and the names by edit distance, then fills the places
 * left from the dictionary. The names are a copy, so takeNamesOf has to be called again once the
 * tables' names have changed.
 */
#include "spelling/Speller.h"

#include "data/Cp1252Text.h"
#include "data/NewsData.h"

#include <algorithm>
#include <map>

namespace qb {

namespace {

// The folder's words are this close at most to be offered for a misspelling: one edit for a short
// word, two for a longer one, so that "has" is not offered "A".
std::size_t maxOwnWordEdits(std::size_t length)
{
    return length < 6 ? 1 : 2;
}

std::u16string folded(const std::string& word)
{
    std::u16string text = utf8ToUtf16(word);
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

// Letters inserted, removed, changed or two neighbours swapped, ignoring ASCII case.
std::size_t editsBetween(const std::u16string& a, const std::u16string& b)
{
    // d[i][j] is the fewest edits between the first i units of a and the first j of b. Row and
    // column 0 are pure insertions and removals. For "teh" and "the" the swap at i = j = 3 takes
    // d[1][1] + 1, so the result is 1 where changes alone would give 2.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({ d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change });
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

} // namespace

Speller::Speller(std::shared_ptr<const SpellChecker> dictionary, KnownWords known)
    : dictionary_(std::move(dictionary))
    , known_(std::move(known))
{
}

void Speller::takeNamesOf(const NewsData& data)
{
    names_.clear();
    const auto take = [this](const Table& table, const char* field) {
        const int index = table.fieldIndex(field);
        for (std::size_t position = 0; position < table.rowCount(); ++position)
            for (WordInText& word : wordsOf(asString(table.storedValueAt(position, index))))
                names_.insert(std::move(word.word));
    };
    take(data.ActTable, ActFields::Name);
    take(data.AllParamTable, ParamFields::Name);
}

bool Speller::isKnown(const std::string& word) const
{
    const auto listed = [this](const std::string& form) {
        return known_.contains(form) || names_.contains(form) || ignored_.contains(form);
    };
    if (!dictionary_ || listed(word))
        return true;
    // A listed word starts a sentence with a capital as the dictionary's words do.
    if (word.front() >= 'A' && word.front() <= 'Z') {
        // Only a first ASCII capital is lowered: with "zimbit" listed, "Zimbit" is known too, but
        // "ZIMBIT" is left to the dictionary. The word must not be empty here, and wordsOf gives
        // no empty ones.
        std::string lowered = word;
        lowered.front() = static_cast<char>(lowered.front() - 'A' + 'a');
        if (listed(lowered))
            return true;
    }
    return dictionary_->isCorrect(word);
}

std::vector<WordInText> Speller::misspellings(std::string_view cp1252) const
{
    std::vector<WordInText> misspelt;
    if (!dictionary_)
        return misspelt;
    for (WordInText& word : wordsOf(cp1252))
        if (!isKnown(word.word))
            misspelt.push_back(std::move(word));
    return misspelt;
}

std::vector<std::string> Speller::suggestions(const std::string& word) const
{
    if (!dictionary_)
        return {};
    // The folder's own words are the world's names, likelier meant than the dictionary's words.
    const std::u16string typed = folded(word);
    const std::size_t maxEdits = maxOwnWordEdits(typed.size());
    // Equal keys keep their order of insertion, so at the same distance the folder's words come
    // before the names.
    std::multimap<std::size_t, std::string> close;
    const auto consider = [&](const std::string& candidate) {
        const std::u16string other = folded(candidate);
        // The larger size comes first because the sizes are unsigned and would wrap. The
        // difference is the least number of edits possible, so a candidate too far apart is passed
        // over without filling the table.
        const std::size_t apart
            = other.size() > typed.size() ? other.size() - typed.size() : typed.size() - other.size();
        // Zero edits means the two differ at most in ASCII case, which is no correction.
        if (apart <= maxEdits && other.size() > 1)
            if (const std::size_t edits = editsBetween(typed, other); edits > 0 && edits <= maxEdits)
                close.emplace(edits, candidate);
    };
    for (const std::string& known : known_.words())
        consider(known);
    for (const std::string& name : names_)
        consider(name);
    std::vector<std::string> found;
    const auto offer = [&found](const std::string& suggestion) {
        if (found.size() < MaxSuggestions && std::find(found.begin(), found.end(), suggestion) == found.end())
            found.push_back(suggestion);
    };
    for (const auto& [edits, candidate] : close)
        offer(candidate);
    for (const std::string& suggestion : dictionary_->suggestions(word))
        offer(suggestion);
    return found;
}

} // namespace qb
