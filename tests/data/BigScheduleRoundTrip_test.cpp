// The big schedule of the benchmarks, opened from its files and saved again, gives back every byte,
// whether the run ends by File > Exit or by the close box (which renumbers StartPK first).
#include "../../bench/BigSchedule.h"
#include "data/NewsData.h"
#include "data/TableFile.h"
#include "data/TableSaving.h"
#include "support/FileBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qb;

namespace {

// Makes a folder the current one for a scope. It cannot be copied, because a second object would
// switch the folder back a second time.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(previous_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path previous_;
};

class BigScheduleRoundTrip : public ::testing::TestWithParam<bool> { };

TEST_P(BigScheduleRoundTrip, GivesBackEveryByte)
{
    const bool closeBox = GetParam();
    test::TempFolder written("quillbox-big");
    test::TempFolder work("quillbox-big-run");
    bench::writeBigSchedule(written.path());
    for (const auto& file : std::filesystem::directory_iterator(written.path()))
        std::filesystem::copy(file.path(), work / file.path().filename());
    {
        // The tables are loaded and saved in the current folder, so both happen in this block.
        // Leaving it restores the old folder before the temporary ones are removed.
        const CurrentFolder inside(work.path());
        NewsData data;
        data.openAll([](Table& table) { LoadPersistent(table); });
        ASSERT_EQ(data.MessTable.rowCount(), 200000u);
        ASSERT_EQ(data.ActionTable.rowCount(), 640000u);
        // Both ends count, so this is 40000 days. The visible count equals the row count, which
        // shows that the period hides no message.
        data.setPeriod(bench::BigScheduleFirstDay, bench::BigScheduleFirstDay + 39999);
        ASSERT_EQ(data.MessTable.GetRecordCount(), 200000);
        // Renumbering must give the numbers that the files already hold, or the byte comparison
        // fails.
        if (closeBox)
            data.RenumberStartPK();
        ASSERT_TRUE(saveAllTables(data, FileSystem::local(), work / "recovery").empty());
    }
    for (const char* name : { "MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV" })
        EXPECT_TRUE(test::fileBytes(written / name) == test::fileBytes(work / name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Endings, BigScheduleRoundTrip, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? std::string("CloseBox") : std::string("FileExit"); });

} // namespace
