// Feeds the input as a working folder's own file of data sources to its reader, and checks that what
// it finds reads back, through the connection string it makes, as the section's own values.

#include "FuzzLength.h"

#include "publish/FolderDataSources.h"
#include "publish/OdbcConnectionString.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "folder data sources: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The path is built once and reused for every input; the process id in the name keeps fuzzers
    // running side by side from overwriting each other's file.
    static const std::filesystem::path file
        = std::filesystem::temp_directory_path() / ("qb-fuzz-odbc-" + std::to_string(::getpid()) + ".ini");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it. Truncating matters because a short input after a longer one
    // would otherwise keep the old tail.
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    const auto found = qb::folderDataSource(file, "QuillboxPreview");
    if (!found)
        return 0;
    if (found->driver.empty())
        fail("a data source without a driver is offered");
    // A repeated driver key overwrites the earlier one, so the comparison after the loop is with
    // the last driver in the string.
    std::string lastDriver;
    bool anyDriver = false;
    for (const qb::OdbcAttribute& attribute : qb::parseConnectionString(found->attributes)) {
        if (attribute.value.find_first_of("\r\n") != std::string::npos)
            fail("a value holds a line break");
        if (attribute.key.find_first_of(";{}=") != std::string::npos)
            fail("a key that the connection string cannot carry is passed on");
        std::string key = attribute.key;
        // std::tolower is undefined for negative values, which a plain char above 127 may have,
        // hence the cast to unsigned char.
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (key == "description")
            fail("the description is passed on");
        if (key == "driver") {
            lastDriver = attribute.value;
            anyDriver = true;
        }
    }
    if (!anyDriver || lastDriver != found->driver)
        fail("the connection string's driver is not the one read");
    return 0;
}
