// Feeds the input as one table file to freshly opened news tables, writes them back, and checks
// that what was written loads and writes back unchanged.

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

// The files the tables write at the end of the run, or nullopt when the input did not load.
std::optional<Files> loadAndSave(const std::string& file, std::string bytes)
{
    qb::fakes::MemoryFileSystem fileSystem;
    fileSystem.files[file] = std::move(bytes);
    qb::NewsData data;
    try {
        data.openAll([&](qb::Table& table) { qb::LoadPersistent(table, fileSystem); });
    } catch (const qb::TableLoadError&) {
        return std::nullopt;
    }
    auto order = data.openingOrder();
    std::reverse(order.begin(), order.end());
    for (qb::Table* table : order)
        qb::SavePersistent(*table, fileSystem);
    return fileSystem.files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = QB_FUZZ_FILE;
    const auto first = loadAndSave(file, std::string(reinterpret_cast<const char*>(data), size));
    if (!first)
        return 0;
    const auto second = loadAndSave(file, first->at(file));
    if (!second) {
        std::fprintf(stderr, "%s as written does not load\n", file.c_str());
        std::abort();
    }
    if (*second != *first) {
        std::fprintf(stderr, "%s as written does not write back unchanged\n", file.c_str());
        std::abort();
    }
    return 0;
}
