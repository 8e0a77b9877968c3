/*
 * Turns the bytes of a word list into a sorted set and back. parse cuts the bytes at line feeds,
 * trims each line and hands it to add, which lets in only what isWord accepts; load goes through
 * parse, and save writes what text builds. A line that parse passed over is therefore gone from
 * the file after a load and a save.
 */
#include "spelling/KnownWords.h"

#include "data/FileSystem.h"
#include "spelling/Words.h"

namespace qb {

namespace {

std::string_view trimmed(std::string_view line)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && isSpace(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && isSpace(line.back()))
        line.remove_suffix(1);
    return line;
}

} // namespace

KnownWords KnownWords::parse(std::string_view bytes)
{
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (bytes.substr(0, byteOrderMark.size()) == byteOrderMark)
        bytes.remove_prefix(byteOrderMark.size());
    KnownWords known;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        known.add(std::string(trimmed(bytes.substr(0, end))));
        // With no line feed left, substr(0, npos) has taken all the rest, so a last line without
        // an end still counts and the loop stops.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return known;
}

KnownWords KnownWords::load(FileSystem& files, const std::filesystem::path& path)
{
    if (!files.exists(path))
        return {};
    return parse(files.readWhole(path));
}

bool KnownWords::add(const std::string& word)
{
    return isWord(word) && words_.insert(word).second;
}

std::string KnownWords::text() const
{
    std::string text;
    for (const std::string& word : words_)
        text += word + '\n';
    return text;
}

void KnownWords::save(FileSystem& files, const std::filesystem::path& path) const
{
    files.writeWhole(path, text());
}

} // namespace qb
