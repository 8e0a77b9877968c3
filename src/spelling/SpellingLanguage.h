#pragma once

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

// A dictionary's name: letters, digits, '_' and '-' only, never a path.
bool isLanguageName(const std::string& language);

} // namespace qb
