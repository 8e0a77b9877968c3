// Feeds the input as a "words.txt" to its reader, and checks that only words are taken and that the
// list the program writes reads back as the same list, byte for byte when written again.

#include "spelling/KnownWords.h"
#include "spelling/Words.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "words.txt: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const qb::KnownWords known = qb::KnownWords::parse(input);
    for (const std::string& word : known.words())
        if (!qb::isWord(word) || word.find_first_of(" \t\r\n") != std::string::npos)
            fail("a line that is no word was taken");
    const std::string written = known.text();
    const qb::KnownWords again = qb::KnownWords::parse(written);
    if (again.words() != known.words())
        fail("the written list does not read back the same");
    if (again.text() != written)
        fail("the list is not written back byte for byte");
    return 0;
}
