#include "spelling/PeriodSpelling.h"

#include "data/DateValue.h"
#include "data/NewsData.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace qb {

bool readPeriodTexts(
    const NewsData& data, std::size_t& position, std::size_t rows, std::vector<TextToCheck>& texts)
{
    const Table& messages = data.MessTable;
    const int pk = messages.fieldIndex(MessFields::PK);
    const int date = messages.fieldIndex(MessFields::Date);
    const int message = messages.fieldIndex(MessFields::Message);
    const std::size_t end = std::min(messages.rowCount(), position + rows);
    // The view is asked once a slice: the period's narrowing, searched again for every row, was most
    // of the reading of a big schedule.
    std::optional<ViewNarrowing> narrowed;
    if (messages.isFiltered() && messages.OnNarrowView)
        narrowed = messages.OnNarrowView(messages);
    const bool exact = narrowed && narrowed->exact;
    for (; position < end; ++position) {
        if (exact ? position < narrowed->first || position >= narrowed->last
                  : !messages.passesFilterAt(position))
            continue;
        const Value key = messages.valueAt(position, pk);
        const Value day = messages.valueAt(position, date);
        if (isNull(key) || isNull(day))
            continue;
        texts.push_back({ static_cast<double>(wholeDays(asDate(day))), asInteger(key),
            asString(messages.valueAt(position, message)) });
    }
    return position >= messages.rowCount();
}

std::vector<TextToCheck> periodTexts(const NewsData& data)
{
    std::vector<TextToCheck> texts;
    std::size_t position = 0;
    readPeriodTexts(data, position, data.MessTable.rowCount(), texts);
    return texts;
}

std::string misspellingText(const std::string& word, const std::vector<std::string>& suggestions)
{
    std::string text = "spelling: '" + word + "'";
    if (!suggestions.empty())
        text += " \xE2\x80\x94 " + suggestions.front() + "?"; // an em dash
    return text;
}

std::vector<Problem> findMisspellings(const Speller& speller, const std::vector<TextToCheck>& texts)
{
    std::vector<Problem> problems;
    if (!speller.hasDictionary())
        return problems;
    // A schedule says the same words again and again: each is checked, and corrected, once.
    std::unordered_map<std::string, std::optional<std::string>> looked;
    for (const TextToCheck& text : texts) {
        for (const WordInText& word : wordsOf(text.text)) {
            auto [found, isNew] = looked.try_emplace(word.word);
            if (isNew && !speller.isKnown(word.word))
                found->second = misspellingText(word.word, speller.suggestions(word.word));
            if (!found->second)
                continue;
            Problem problem;
            problem.kind = ProblemKind::Misspelling;
            problem.day = text.day;
            problem.messagePK = text.messagePK;
            problem.excerpt = problemExcerpt(text.text);
            problem.description = *found->second;
            problems.push_back(std::move(problem));
        }
    }
    // The list is kept for the whole run: the room its growth left over, up to as much again, is given back.
    problems.shrink_to_fit();
    return problems;
}

} // namespace qb
