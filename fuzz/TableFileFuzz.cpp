// Feeds the input as one table file to freshly opened news tables, writes them back, and checks
// that what was written loads and writes back unchanged: read strictly, as at start-up, and as
// the bare format reads.

#include "FuzzLength.h"
#include "MemoryFileSystem.h"

#include "data/NewsData.h"
#include "data/TableFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

using Files = std::map<std::string, std::string>;

void loadAsWritten(qb::Table& table, qb::FileSystem& fileSystem)
{
    const auto& file = table.persistence.PersistentFile;
    table.persistentSaved = false;
    if (fileSystem.exists(file))
        qb::LoadFromFile(table, file, fileSystem, qb::LoadCheck::AsWritten);
}

// The files the tables write at the end of the run, or nullopt when the input did not load.
std::optional<Files> loadAndSave(const std::string& file, std::string bytes, qb::LoadCheck check)
{
    qb::fakes::MemoryFileSystem fileSystem;
    fileSystem.files[file] = std::move(bytes);
    qb::NewsData data;
    qb::LoadNotes notes;
    try {
        data.openAll([&](qb::Table& table) {
            if (check == qb::LoadCheck::RoundTrip)
                qb::LoadPersistent(table, fileSystem, &notes);
            else
                loadAsWritten(table, fileSystem);
        });
    } catch (const qb::TableLoadError& error) {
        // A refusal stays short whatever the file holds.
        if (std::string(error.what()).size() > 1000) {
            std::fprintf(stderr, "a refusal of %zu bytes\n", std::string(error.what()).size());
            std::abort();
        }
        return std::nullopt;
    }
    auto order = data.openingOrder();
    std::reverse(order.begin(), order.end());
    for (qb::Table* table : order)
        qb::SavePersistent(*table, fileSystem);
    return fileSystem.files;
}

void checkRoundTrip(const std::string& file, const std::string& input, qb::LoadCheck check)
{
    const auto first = loadAndSave(file, input, check);
    if (!first)
        return;
    // What the program writes reads back the same way; after a strict first reading, the strict
    // reading of start-up must take it too.
    const auto second = loadAndSave(file, first->at(file), check);
    if (!second) {
        std::fprintf(stderr, "%s as written does not load\n", file.c_str());
        std::abort();
    }
    if (*second != *first) {
        std::fprintf(stderr, "%s as written does not write back unchanged\n", file.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = QB_FUZZ_FILE;
    const std::string input(reinterpret_cast<const char*>(data), size);
    checkRoundTrip(file, input, qb::LoadCheck::RoundTrip);
    checkRoundTrip(file, input, qb::LoadCheck::AsWritten);
    return 0;
}
