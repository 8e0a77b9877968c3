// Feeds the input as one settings file ("range", "name" or "preview") to its reader, and checks
// that what the program writes of the values read back gives the same values, and that an
// unchanged "name" goes back byte for byte.

#include "FuzzLength.h"
#include "MemoryFileSystem.h"

#include "document/PreviewSettingsFile.h"
#include "document/SettingsFiles.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Aborting makes libFuzzer count the input as a crash and keep it, which a plain return would not.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s: %s\n", QB_FUZZ_FILE, what);
    std::abort();
}

// Compares representations instead of using ==, so that a NaN read back unchanged counts as equal,
// while 0.0 turning into -0.0 counts as a change.
bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Whatever the input's length, the reader must return values without reporting a problem. Those
// values then go through a write and a second read.
void fuzzRange(qb::fakes::MemoryFileSystem& files)
{
    std::string problem;
    const auto range = qb::readRange("range", files, &problem);
    if (!range || !problem.empty())
        fail("a regular file is always read");
    // The reader's values must already be usable: passing one through usableDateValue again may
    // not alter a single bit.
    for (double value : { range->periodFrom, range->periodTo, range->insertDate })
        if (!sameBits(qb::usableDateValue(value), value))
            fail("a value no date can show was let through");
    // Three doubles of 8 bytes each make the 24. The write is tested first, so the size is looked
    // up only after it reported success.
    if (!qb::writeRange("range", *range, files) || files.files.at("range").size() != 24)
        fail("the values are not written as 24 bytes");
    const auto again = qb::readRange("range", files);
    if (!again || !sameBits(again->periodFrom, range->periodFrom)
        || !sameBits(again->periodTo, range->periodTo) || !sameBits(again->insertDate, range->insertDate))
        fail("the values do not read back the same");
}

// Checks two ways of writing: with the file as read, which must reproduce its bytes, and without
// it, which must keep only the first two lines.
void fuzzName(qb::fakes::MemoryFileSystem& files, const std::string& input)
{
    std::string problem;
    const qb::NameFile name = qb::readNameFile("name", files, &problem);
    // A file of exactly the limit must still be read; one byte more must give no bytes and a
    // reported problem, and there is then nothing to write back.
    if (input.size() > qb::SettingsFileLimit) {
        if (name.bytes || problem.empty())
            fail("a file past the limit is read");
        return;
    }
    if (!name.bytes || *name.bytes != input)
        fail("the file is not read whole");
    // A file may hold fewer than two lines, so a missing one stands as empty text instead of being
    // indexed out of range.
    const auto line = [&](std::size_t i) { return i < name.lines.size() ? name.lines[i] : std::string {}; };
    for (const std::string& text : name.lines)
        if (text.find_first_of("\r\n") != std::string::npos)
            fail("a line holds a line break");
    // Passing the name as read lets the writer keep what the two lines alone do not tell, such as
    // the kind of line breaks or further lines.
    qb::writeNameFile("name", line(0), line(1), files, &name);
    if (files.files.at("name") != input)
        fail("an unchanged file is not written back byte for byte");
    // Without the earlier contents the file is made from the two lines alone, so reading it must
    // give exactly two, even when both are empty.
    qb::writeNameFile("name", line(0), line(1), files);
    const qb::NameFile again = qb::readNameFile("name", files);
    if (again.lines.size() != 2 || again.lines[0] != line(0) || again.lines[1] != line(1))
        fail("the two lines do not read back the same");
}

void fuzzPreview(qb::fakes::MemoryFileSystem& files, const std::string& input)
{
    std::string problem;
    const qb::PreviewSettings settings = qb::readPreviewSettings("preview", files, &problem);
    // Both sides are truth values, so this catches two mistakes at once: an oversized file read
    // without a problem, and a file within the limit that reports one.
    if ((input.size() > qb::SettingsFileLimit) == problem.empty())
        fail("the limit is not kept");
    // The settings are written even when the input was past the limit, since whatever the reader
    // returns then must survive a round trip too.
    qb::writePreviewSettings("preview", settings, files);
    const qb::PreviewSettings again = qb::readPreviewSettings("preview", files);
    if (again.dataSource != settings.dataSource || again.catalog != settings.catalog
        || again.user != settings.user)
        fail("the values do not read back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The name is fixed when the fuzzer is built. It serves both as the key of the file in memory
    // and as the choice of the check below, so it has to match the name that check reads.
    const std::string file = QB_FUZZ_FILE;
    const std::string input(reinterpret_cast<const char*>(data), size);
    qb::fakes::MemoryFileSystem files;
    files.files[file] = input;
    if (file == "range")
        fuzzRange(files);
    else if (file == "name")
        fuzzName(files, input);
    else
        fuzzPreview(files, input);
    return 0;
}
