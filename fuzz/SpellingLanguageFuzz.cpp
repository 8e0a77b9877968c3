// Feeds the input as the folder's "spelling" to its reader, and checks that what is read is always a
// dictionary's name, never a path, and that the name written reads back the same.

#include "MemoryFileSystem.h"

#include "spelling/SpellingLanguage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "spelling: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qb::fakes::MemoryFileSystem files;
    const std::string input(reinterpret_cast<const char*>(data), size);
    files.files["spelling"] = input;
    const std::string language = qb::readSpellingLanguage(files);
    if (!qb::isLanguageName(language) || language.find_first_of("/\\.") != std::string::npos)
        fail("what was read is no dictionary name");
    const std::string line = input.substr(0, input.find_first_of("\r\n"));
    if (qb::isLanguageName(line) != (language == line))
        fail("a name on the first line is not the one read");
    qb::writeSpellingLanguage(files, language);
    if (qb::readSpellingLanguage(files) != language)
        fail("the name written does not read back the same");
    return 0;
}
