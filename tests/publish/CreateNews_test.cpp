/*
 * Runs CreateNews against real files in a temporary folder and checks what the editor is told,
 * what is left on disk and what the archiver was given. Each test fills the tables, calls create()
 * with either the real FilerArchiver or a recording one, then compares the message boxes and the
 * folders. The order under test is fixed: "news" is written first, then the period folder is made
 * and the archiver runs while the window is busy. A failure in the first step must therefore leave
 * no trace of the later ones.
 */
#include "PublishTesting.h"
#include "data/Check.h"
#include "data/TableError.h"
#include "publish/CreateNews.h"
#include "publish/FilerArchiver.h"
#include "publish/NewsFile.h"
#include "publish/Packing.h"
#include "support/MemoryFileSystem.h"
#include "support/ScriptedUi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Names the period folder made below the output folder. A message of 7 November 2001 falls inside
// this period, one of 1 December falls one day past its end.
const std::string november = "01.11.2001-30.11.2001";

fs::path demoFolder()
{
    return fs::path(QB_SOURCE_DIR) / "demo";
}

// Asks the shell whether 7z is on the path. Exit status 0 means found, and the tests that really
// pack or unpack skip themselves otherwise.
bool haveSevenZip()
{
    return std::system("command -v 7z >/dev/null 2>&1") == 0;
}

// A working folder holding the demo's "filer.bat" and "main.e", and an output folder "out" in it.
class CreateNewsRun : public NewsTables {
protected:
    // The recording archiver is pointed at the same busy object that create() hands to CreateNews,
    // so it can note whether the window was busy during its run.
    CreateNewsRun()
    {
        fs::copy_file(demoFolder() / "filer.bat", working.path() / "filer.bat");
        fs::copy_file(demoFolder() / "main.e", working.path() / "main.e");
        fs::create_directory(working.path() / "out");
        archiver.watched = &busy;
    }

    // The process has a single current folder, so a run that changed it and did not change it back
    // would disturb later tests. This is checked after every test, including those where the run
    // fails.
    void TearDown() override { EXPECT_EQ(fs::current_path(), startFolder); }

    // The archiver and the file system are the two parts a test may swap; tables, boxes and the
    // busy flag stay those of the fixture.
    void create(Archiver& runner, FileSystem& files = FileSystem::local())
    {
        CreateNews(data, ui, files, runner).Create(output, working.path(), &busy);
    }

    // One economic message with two actions, one carrying the number 1500 and one without a
    // number, plus a hint without actions. Written out, this month makes a "news" of 41 bytes, a
    // size that two tests rely on.
    void addMonthOfNews()
    {
        const auto entry = addCatalogueEntry(EconomicMessage, 12, 3);
        const auto priced = addCatalogueEntry(EconomicMessage, 20, 8);
        const auto five = addParameter(3, 5);
        const auto two = addParameter(8, 2);
        const auto message = addMessage(calendarDay(2001, 11, 7), EconomicMessage, "Sale today");
        addAction(message, priced, two, 1500);
        addAction(message, entry, five);
        addMessage(calendarDay(2001, 11, 7), HintOfTheDay, "Hint of the day");
    }

    fs::path news() const { return working.path() / "news"; }
    fs::path periodFolder() const { return working.path() / "out" / november; }
    fs::path archive() const { return periodFolder() / output.fileName; }

    // Comparing the whole list of boxes with this one-element list also proves that no second box
    // was shown.
    std::vector<ScriptedUi::Shown> told(const std::string& text) const { return { { "information", text } }; }

    // Unpacks the archive with 7z into a folder of its own.
    fs::path unpacked()
    {
        const fs::path folder = working.path() / "unpacked";
        const std::string command
            = "7z x -y -bso0 -bsp0 -o'" + folder.string() + "' '" + archive().string() + "'";
        // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that
        // returns a value. The command is printed so that a failure can be repeated by hand.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return folder;
    }

    // Must stay declared before the output settings, whose initializer already uses its path.
    TempFolder working;
    fs::path startFolder = fs::current_path();
    OutputSettings output { (working.path() / "out").string(), "orvan.news" };
    ScriptedUi ui;
    RecordingArchiver archiver;
    RecordingBusy busy;
};

TEST_F(CreateNewsRun, PacksNewsAndMainEIntoTheOutputFileWithTheDemoFilerBat)
{
    if (!haveSevenZip())
        GTEST_SKIP() << "7z (p7zip-full) is not installed; scripts/setup installs it";
    addMonthOfNews();
    FilerArchiver filer;

    create(filer);

    EXPECT_EQ(ui.shown, told(" Creating is succesfully completed \n" + archiveLine(archive())));
    ASSERT_TRUE(fs::is_regular_file(archive()));
    // Pins the text of archiveLine itself; without this the comparison above would only match the
    // helper against its own result.
    EXPECT_EQ(archiveLine(archive()),
        archive().string() + " (" + std::to_string(fs::file_size(archive())) + " bytes)");
    const fs::path members = unpacked();
    EXPECT_EQ(folderListing(members), (std::vector<std::string> { "main.e", "news" }));
    EXPECT_EQ(fileBytes(members / "news"), fileBytes(news()));
    EXPECT_EQ(fileBytes(members / "main.e"), fileBytes(demoFolder() / "main.e"));
    // 41 bytes in all for the month that addMonthOfNews puts in.
    EXPECT_EQ(fileBytes(news()).size(), 21u + 5u + 15u);
}

TEST_F(CreateNewsRun, EmptyPeriodPacksAnEmptyNews)
{
    if (!haveSevenZip())
        GTEST_SKIP() << "7z (p7zip-full) is not installed; scripts/setup installs it";
    addMessage(calendarDay(2001, 12, 1), HintOfTheDay, "Outside the period");
    // An old file is put in place first, so the test shows that an empty period cuts "news" to
    // zero bytes and does not merely leave it alone.
    writeFileBytes(news(), "last month's news");
    FilerArchiver filer;

    create(filer);

    EXPECT_EQ(ui.shown, told(" Creating is succesfully completed \n" + archiveLine(archive())));
    EXPECT_TRUE(fs::exists(news()));
    EXPECT_EQ(fs::file_size(news()), 0u);
    EXPECT_EQ(fileBytes(unpacked() / "news"), "");
}

TEST_F(CreateNewsRun, ArchiverGetsTheOutputPathAndRunsWhileTheWindowIsBusy)
{
    addMonthOfNews();

    create(archiver);

    EXPECT_EQ(archiver.runs, 1);
    EXPECT_EQ(archiver.workingFolder, working.path());
    // The archive is given with its full output path, but "news" and "main.e" as bare names, which
    // resolve only because the archiver runs in the working folder.
    EXPECT_EQ(archiver.arguments,
        (std::vector<std::string> { "a", output.folder + "/" + november + "/orvan.news", "news", "main.e" }));
    EXPECT_TRUE(archiver.busyDuringRun);
    EXPECT_FALSE(busy.busy);
    EXPECT_TRUE(fs::is_directory(periodFolder()));
}

TEST_F(CreateNewsRun, FailingArchiverIsReportedAndLeavesNewsAndThePeriodFolder)
{
    addMonthOfNews();
    // Replaces the demo's script by one that complains on the error stream and exits with 2. Both
    // the status and the complaint must reach the box, without the line break that echo adds at
    // the end.
    writeFileBytes(working.path() / "filer.bat", "echo 'filer.bat: no such file: main.e' >&2\nexit 2\n");
    FilerArchiver filer;

    create(filer);

    EXPECT_EQ(ui.shown,
        told("Error: incorrect terminate Filer.exe \nfiler.bat ended with exit status 2:\n"
             "filer.bat: no such file: main.e"));
    EXPECT_EQ(fs::file_size(news()), 41u);
    EXPECT_TRUE(fs::is_directory(periodFolder()));
}

TEST_F(CreateNewsRun, MissingOutputFolderIsCannotCreateAndMakesNoFolder)
{
    addMonthOfNews();
    output.folder = (working.path() / "nowhere").string();
    fs::remove(working.path() / "out");
    // Taken after "out" is removed, so a run that silently made the missing output folder would
    // show up as an extra name.
    const std::vector<std::string> before = folderListing(working.path());

    create(archiver);

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_THAT(ui.shown[0].text,
        ::testing::StartsWith(
            "Cannot create 01.11.2001-30.11.2001\n" + output.folder + "/01.11.2001-30.11.2001: "));
    EXPECT_EQ(archiver.runs, 0);
    // "news" is the one addition allowed, since it is written before the period folder is tried.
    // The names are sorted again because the vectors are compared in order.
    std::vector<std::string> expected = before;
    expected.push_back("news");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderListing(working.path()), expected);
}

// ---- nothing is packed when "news" was not written ----

class CreateNewsNotWritten : public CreateNewsRun {
protected:
    // Shared by the tests in which writing "news" fails: the run has to stop before the later
    // steps begin.
    void expectNothingPacked()
    {
        EXPECT_EQ(archiver.runs, 0);
        EXPECT_FALSE(fs::exists(periodFolder()));
        EXPECT_FALSE(busy.busy);
        // Stronger than the line before it: a flag switched on and off again would also read
        // false, but would leave its changes recorded here.
        EXPECT_TRUE(busy.changes.empty());
    }
};

TEST_F(CreateNewsNotWritten, RefusedPeriodLeavesNewsAsItWas)
{
    writeFileBytes(news(), "last month's news");
    const auto zimbitsEntry = addCatalogueEntry(ZimbitsMessage, 3, 0);
    // Hangs a Zimbits catalogue entry on an economic message. The mismatch refuses the whole
    // period, and the box names the message by its day and text so that the editor can find it.
    addAction(addMessage(calendarDay(2001, 11, 9), EconomicMessage, "Wrong kind of action"), zimbitsEntry,
        std::nullopt);

    create(archiver);

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, "information");
    EXPECT_THAT(ui.shown[0].text, HasSubstr("09.11.2001 \"Wrong kind of action\""));
    EXPECT_EQ(fileBytes(news()), "last month's news");
    expectNothingPacked();
}

TEST_F(CreateNewsNotWritten, NewsThatCannotBeOpenedIsReported)
{
    addMonthOfNews();
    fs::create_directory(news()); // a folder in the file's place cannot be opened for writing

    create(archiver);

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, "information");
    EXPECT_THAT(ui.shown[0].text, StartsWith("Could not write file: news\n"));
    EXPECT_THAT(ui.shown[0].text, HasSubstr("Is a directory"));
    expectNothingPacked();
}

TEST_F(CreateNewsNotWritten, WriteErrorIsReportedWithItsReason)
{
    addMonthOfNews();
    // Passes work on to the real file system until its write fails, so opening succeeds here. That
    // is why the box is of kind "error", while the failed opening in the test before gives
    // "information".
    fakes::FaultyFileSystem fullDisk(FileSystem::local());
    fullDisk.failWriteAfter = 7;

    create(archiver, fullDisk);

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, "error");
    EXPECT_THAT(ui.shown[0].text, HasSubstr("Could not write file: news"));
    EXPECT_THAT(ui.shown[0].text, HasSubstr("No space left on device"));
    expectNothingPacked();
}

TEST_F(CreateNewsNotWritten, TableFailureIsReportedAndEveryTableReattached)
{
    addMonthOfNews();
    // Set only after the month is filled in, so that the exception comes out of the run and not
    // out of the preparation.
    data.MessTable.AfterScroll = [](Table&) { throw std::runtime_error("The message table failed"); };

    create(archiver);

    EXPECT_EQ(ui.shown, (std::vector<ScriptedUi::Shown> { { "error", "The message table failed" } }));
    // An exception halfway through must not leave a table cut off from its controls, or the window
    // would stop following it.
    for (Table* table : { &data.ActionTable, &data.ActTable, &data.AllParamTable, &data.MessTable })
        EXPECT_FALSE(table->ControlsDisabled()) << table->name();
    expectNothingPacked();
}

// A failure of the family is the editor's to read; anything else is also a bug for the report.
TEST_F(CreateNewsNotWritten, AnExceptionOutsideTheFailuresIsReportedWithWhereItWasCaught)
{
    addMonthOfNews();
    struct Case {
        const char* name;
        std::function<void(Table&)> handler;
        bool reported;
    };
    const std::vector<Case> cases {
        { "a bug", [](Table&) { throw std::runtime_error("The message table failed"); }, true },
        { "a failure", [](Table&) { throw TableError("The message table failed"); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BugReport> reports;
        // The handler writes into a vector that lives for one round of the loop, so the previous
        // handler is put back before the round ends.
        const BugHandler before = setBugHandler([&](const BugReport& report) { reports.push_back(report); });
        data.MessTable.AfterScroll = c.handler;
        ui.shown.clear();
        testing::internal::CaptureStderr();
        create(archiver);
        const std::string said = testing::internal::GetCapturedStderr();
        setBugHandler(before);
        EXPECT_EQ(ui.shown, (std::vector<ScriptedUi::Shown> { { "error", "The message table failed" } }));
        // A fatal check, because the lines below read the first report. It stands after the
        // handler is restored, so leaving the test here keeps no reference to the dead vector.
        ASSERT_EQ(reports.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(reports[0].what, "unexpected exception: The message table failed");
            EXPECT_NE(std::string(reports[0].file).find("CreateNews.cpp"), std::string::npos);
            EXPECT_GT(reports[0].line, 0);
            EXPECT_NE(said.find("CreateNews.cpp:"), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

} // namespace
} // namespace qb::test
