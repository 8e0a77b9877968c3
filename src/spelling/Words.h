#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// A word of a message: where it stands in the Windows-1252 text (one byte a character, so also
// its place in the text as the cell editor holds it) and its letters as UTF-8.
struct WordInText {
    std::size_t start = 0;
    std::size_t length = 0;
    std::string word;
    friend bool operator==(const WordInText&, const WordInText&) = default;
};

// The words of a Windows-1252 text as the device shows it: runs of letters, with an apostrophe
// between two letters kept inside ("Zimbit's"). A run holding a digit ("12th", "B2") is no word.
std::vector<WordInText> wordsOf(std::string_view cp1252);

// A word as Windows-1252 letters given as UTF-8 ("café"); false for anything else, spaces included.
bool isWord(std::string_view utf8);

} // namespace qb
