/*
 * Finds the spelling dictionaries installed in Nuspell's default folders and loads them as
 * SpellChecker objects. installedLanguages lists the names that loadDictionary accepts, and both
 * use the same folders and the same test for a complete pair of .aff and .dic files.
 * loadDictionary turns a name into a path and hands it to loadDictionaryFile, which turns loading
 * errors into DictionaryError. The checker returned is shared and locks itself for each question.
 */
#include "spelling/Dictionaries.h"

#include "spelling/SpellingLanguage.h"

#include <nuspell/dictionary.hxx>
#include <nuspell/finder.hxx>

#include <algorithm>
#include <ios>
#include <mutex>

namespace qb {

namespace {

// Nuspell does not promise that one dictionary answers several threads at once: the background
// check and the cell editor take turns.
class NuspellChecker : public SpellChecker {
public:
    // Loading throws on failure, so no checker exists without its dictionary.
    explicit NuspellChecker(const std::filesystem::path& affixFile) { dictionary_.load_aff_dic(affixFile); }

    bool isCorrect(std::string_view word) const override
    {
        const std::lock_guard turn(mutex_);
        return dictionary_.spell(word);
    }

    std::vector<std::string> suggestions(std::string_view word) const override
    {
        std::vector<std::string> found;
        const std::lock_guard turn(mutex_);
        dictionary_.suggest(word, found);
        return found;
    }

private:
    nuspell::Dictionary dictionary_;
    // Mutable because the const methods have to lock it.
    mutable std::mutex mutex_;
};

std::vector<std::filesystem::path> searchFolders()
{
    std::vector<std::filesystem::path> folders;
    nuspell::append_default_dir_paths(folders);
    return folders;
}

// Only folders that exist are named. The error code overload makes an unreadable folder count as
// absent instead of throwing while another error's message is being built.
std::string folderList(const std::vector<std::filesystem::path>& folders)
{
    std::string list;
    for (const auto& folder : folders)
        if (std::error_code error; std::filesystem::is_directory(folder, error))
            list += (list.empty() ? "" : ", ") + folder.string();
    return list.empty() ? std::string("no dictionary folder exists") : "looked in " + list;
}

// Whether both files of a dictionary are there; a folder the user may not read holds none.
bool isDictionary(const std::filesystem::path& affixFile)
{
    std::error_code error;
    std::filesystem::path words = affixFile;
    words.replace_extension(".dic");
    return std::filesystem::is_regular_file(affixFile, error)
        && std::filesystem::is_regular_file(words, error);
}

} // namespace

std::vector<std::string> installedLanguages()
{
    std::vector<std::string> languages;
    for (const auto& folder : searchFolders()) {
        std::error_code error;
        // A missing or unreadable folder sets `error` and is skipped; an error midway ends that
        // folder but keeps the names already found.
        for (std::filesystem::directory_iterator file(folder, error), end; !error && file != end;
             file.increment(error))
            if (file->path().extension() == ".aff" && isDictionary(file->path())
                && isLanguageName(file->path().stem().string()))
                languages.push_back(file->path().stem().string());
    }
    // unique drops only neighbouring duplicates, so the sort must come first. A language installed
    // in two folders is then listed once.
    std::sort(languages.begin(), languages.end());
    languages.erase(std::unique(languages.begin(), languages.end()), languages.end());
    return languages;
}

// Folders are tried in search order and the first complete pair wins. If that pair cannot be read,
// the error leaves at once and later folders are not tried. A name that isLanguageName refuses
// gets the same message as one that is not installed.
std::shared_ptr<const SpellChecker> loadDictionary(const std::string& language)
{
    const auto folders = searchFolders();
    // A language is a file name in those folders, never a path of the editor's choosing.
    if (isLanguageName(language))
        for (const auto& folder : folders)
            if (const std::filesystem::path affixFile = folder / (language + ".aff"); isDictionary(affixFile))
                return loadDictionaryFile(affixFile);
    throw DictionaryError(
        "No spelling dictionary \"" + language + "\" is installed (" + folderList(folders) + ")");
}

std::shared_ptr<const SpellChecker> loadDictionaryFile(const std::filesystem::path& affixFile)
{
    try {
        return std::make_shared<NuspellChecker>(affixFile);
    } catch (const nuspell::Dictionary_Loading_Error& error) {
        throw DictionaryError(
            "The spelling dictionary " + affixFile.string() + " cannot be read: " + error.what());
    } catch (const std::ios_base::failure& error) {
        throw DictionaryError(
            "The spelling dictionary " + affixFile.string() + " cannot be read: " + error.what());
    }
}

} // namespace qb
