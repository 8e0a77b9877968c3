/*
 * Checks a file system wrapper that reports how far each read has come, while writes and errors
 * pass through without a report.
 */
#include "data/ReadProgress.h"
#include "support/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qb {
namespace {

struct Seen {
    std::string file;
    std::uint64_t read;
    std::uint64_t size;
};

TEST(ReadProgress, TellsHowMuchOfEachFileHasBeenReadUpToTheWhole)
{
    fakes::MemoryFileSystem disk;
    disk.files["MESS.CSV"] = std::string(10'000, 'x');
    // Small chunks force several reports: 10,000 bytes take three reads of at most 4096, so at
    // least three entries are expected, from 0 up to the whole size.
    disk.readChunk = 4096;
    std::vector<Seen> seen;
    ReadProgressFileSystem files(
        disk, [&](const std::filesystem::path& path) { return disk.files.at(path.string()).size(); },
        [&](const std::filesystem::path& path, std::uint64_t read, std::uint64_t size) {
            seen.push_back({ path.string(), read, size });
        });

    EXPECT_EQ(files.readWhole("MESS.CSV").size(), 10'000u);

    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front().read, 0u);
    EXPECT_EQ(seen.back().read, 10'000u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].file, "MESS.CSV");
        EXPECT_EQ(seen[i].size, 10'000u);
        if (i > 0) {
            // Progress may repeat a value but must not go back.
            EXPECT_GE(seen[i].read, seen[i - 1].read);
        }
    }
}

TEST(ReadProgress, PassesWritesAndFailuresThroughUntouched)
{
    fakes::MemoryFileSystem disk;
    int reports = 0;
    ReadProgressFileSystem files(disk, {}, [&](auto&&...) { ++reports; });

    files.writeWhole("range", std::string("abc"));
    EXPECT_EQ(disk.files.at("range"), "abc");
    // A failed open has to reach the caller as FileError and must not report anything, not even
    // zero bytes read.
    EXPECT_THROW(files.openRead("missing"), FileError);
    EXPECT_EQ(reports, 0);
}

} // namespace
} // namespace qb
