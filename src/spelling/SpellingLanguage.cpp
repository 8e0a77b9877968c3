/*
 * Keeps a folder's choice of dictionary in a one-line file and builds the folder's speller from
 * it. loadFolderSpeller reads the language, then the word list, then the dictionary, and an Error
 * at any of these steps becomes a note instead of leaving the function.
 */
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

namespace {

// The file's first line, or nothing when there is no file.
std::string firstLine(FileSystem& files, const std::filesystem::path& path)
{
    if (!files.exists(path))
        return {};
    const std::string bytes = files.readWhole(path);
    // Without a line end the whole content is the line. Spaces are not trimmed, so "en_US " is no
    // language name and the default is used.
    return bytes.substr(0, bytes.find_first_of("\r\n"));
}

} // namespace

std::string readSpellingLanguage(FileSystem& files, const std::filesystem::path& path)
{
    const std::string line = firstLine(files, path);
    return isLanguageName(line) ? line : std::string(DefaultLanguage);
}

FolderSpeller loadFolderSpeller(FileSystem& files)
{
    FolderSpeller loaded;
    loaded.language = DefaultLanguage;
    std::shared_ptr<const SpellChecker> dictionary;
    KnownWords known;
    try {
        const std::string line = firstLine(files, SpellingLanguageFile);
        loaded.language = isLanguageName(line) ? line : std::string(DefaultLanguage);
        // A line that names no dictionary is said, and the default is checked meanwhile.
        if (!line.empty() && !isLanguageName(line))
            loaded.note = std::string("\"") + SpellingLanguageFile
                + "\" line 1 names no dictionary (letters, digits, '_' and '-', like en_US): "
                + DefaultLanguage + " is checked";
        // The list comes before the dictionary: if it cannot be read, dictionary is still null and
        // the speller takes every word as right. If only the dictionary fails, the list already
        // read is kept.
        known = KnownWords::load(files);
        dictionary = loadDictionary(loaded.language);
    } catch (const Error& error) {
        // This replaces a note set above, whose promise that the default is checked no longer
        // holds.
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
