#pragma once

#include "data/Error.h"
#include "ports/SpellChecker.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qb {

// No dictionary of the language asked for could be loaded.
class DictionaryError : public Error {
public:
    using Error::Error;
};

// The language the check uses until the editor chooses another.
inline constexpr const char* DefaultLanguage = "en_US";

// The Hunspell dictionaries installed on the machine, by language ("de_DE", "en_US", "fr"), sorted,
// each once, from the folders Hunspell and Nuspell look in (/usr/share/hunspell and others).
std::vector<std::string> installedLanguages();

// The dictionary of `language` checked by Nuspell. Throws DictionaryError naming the language and
// the folders looked in when it is not installed or cannot be read.
std::shared_ptr<const SpellChecker> loadDictionary(const std::string& language);

// The same, from the dictionary whose affix file is `affixFile` (beside it the ".dic" file).
std::shared_ptr<const SpellChecker> loadDictionaryFile(const std::filesystem::path& affixFile);

} // namespace qb
