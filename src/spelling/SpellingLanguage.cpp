#include "spelling/SpellingLanguage.h"

#include "data/FileSystem.h"
#include "spelling/Dictionaries.h"

#include <algorithm>

namespace qb {

bool isLanguageName(const std::string& language)
{
    return !language.empty() && language.size() <= 64
        && std::all_of(language.begin(), language.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                   || c == '-';
           });
}

std::string readSpellingLanguage(FileSystem& files, const std::filesystem::path& path)
{
    if (!files.exists(path))
        return DefaultLanguage;
    std::string line = files.readWhole(path);
    line = line.substr(0, line.find_first_of("\r\n"));
    return isLanguageName(line) ? line : std::string(DefaultLanguage);
}

FolderSpeller loadFolderSpeller(FileSystem& files)
{
    FolderSpeller loaded;
    loaded.language = DefaultLanguage;
    std::shared_ptr<const SpellChecker> dictionary;
    KnownWords known;
    try {
        loaded.language = readSpellingLanguage(files);
        known = KnownWords::load(files);
        dictionary = loadDictionary(loaded.language);
    } catch (const Error& error) {
        loaded.note = std::string(error.what()) + ": spelling is not checked";
    }
    loaded.speller = Speller(std::move(dictionary), std::move(known));
    return loaded;
}

void writeSpellingLanguage(FileSystem& files, const std::string& language, const std::filesystem::path& path)
{
    files.writeWhole(path, language + '\n');
}

} // namespace qb
