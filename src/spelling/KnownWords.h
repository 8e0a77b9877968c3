#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace qb {

class FileSystem;

// The working folder's own words ("words.txt"): one word a line, UTF-8, kept sorted, so that
// editors who share a folder, or keep it in version control, share the list and see small diffs.
class KnownWords {
public:
    static constexpr const char* FileName = "words.txt";

    // The words of a file's bytes. Blank lines, a byte order mark, line ends of either kind and
    // surrounding spaces are passed over, and so is a line that is no word (bad UTF-8, two words).
    static KnownWords parse(std::string_view bytes);
    // The list of `path`, empty when there is no such file; throws FileError when it cannot be read.
    static KnownWords load(FileSystem& files, const std::filesystem::path& path = FileName);

    bool contains(const std::string& word) const { return words_.count(word) > 0; }
    // False when it is there already or is no word.
    bool add(const std::string& word);
    std::size_t size() const { return words_.size(); }
    const std::set<std::string>& words() const { return words_; }

    // Sorted by byte, one a line, each line ended by "\n".
    std::string text() const;
    // Replaces the file whole; throws FileError when it cannot.
    void save(FileSystem& files, const std::filesystem::path& path = FileName) const;

private:
    std::set<std::string> words_;
};

} // namespace qb
