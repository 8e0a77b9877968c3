#pragma once

#include "publish/ProblemCheck.h"
#include "spelling/Speller.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

class NewsData;

// A message's text taken from the tables, so that it can be checked while the tables go on changing.
struct TextToCheck {
    double day = 0.0;
    std::int32_t messagePK = 0;
    std::string text; // Windows-1252
};

// The texts of the period's messages in the grid's order, a pending edit as typed so far.
std::vector<TextToCheck> periodTexts(const NewsData& data);
// The same a slice at a time: the period's texts among the next `rows` rows of the message table
// from `position`, which moves on past them. True once the table's last row has been read.
bool readPeriodTexts(
    const NewsData& data, std::size_t& position, std::size_t rows, std::vector<TextToCheck>& texts);

// One problem for each misspelt word, in the texts' order. Each distinct word is looked up once.
std::vector<Problem> findMisspellings(const Speller& speller, const std::vector<TextToCheck>& texts);

// "spelling: 'Harowgate' — Harrowgate?", or without the dash and what follows when there is no
// suggestion.
std::string misspellingText(const std::string& word, const std::vector<std::string>& suggestions);

} // namespace qb
