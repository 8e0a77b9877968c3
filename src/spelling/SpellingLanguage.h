#pragma once

#include "spelling/Speller.h"

#include <filesystem>
#include <string>

namespace qb {

class FileSystem;

// The dictionary's language of a working folder: the file "spelling", one line ("en_US"), so that
// every editor of a shared folder checks its news alike.
inline constexpr const char* SpellingLanguageFile = "spelling";

// DefaultLanguage when the file is missing, empty or holds no language name. Throws FileError when
// it cannot be read.
std::string readSpellingLanguage(FileSystem& files, const std::filesystem::path& path = SpellingLanguageFile);
// Replaces the file whole; throws FileError when it cannot.
void writeSpellingLanguage(
    FileSystem& files, const std::string& language, const std::filesystem::path& path = SpellingLanguageFile);

// The spelling check of a working folder: its language's dictionary and its "words.txt". A
// dictionary or list that cannot be had leaves a speller that checks nothing, and says why in
// `note`: without its list the folder's words would be marked, and adding one would write over it.
// A "spelling" that names no dictionary is said in `note` too, and DefaultLanguage checked.
struct FolderSpeller {
    Speller speller;
    std::string language;
    std::string note;
};
FolderSpeller loadFolderSpeller(FileSystem& files);

// A dictionary's name: letters, digits, '_' and '-' only, never a path.
bool isLanguageName(const std::string& language);

} // namespace qb
