#include "../editing/ScriptedUi.h"
#include "PublishTesting.h"
#include "publish/FilerArchiver.h"
#include "publish/Packing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace qb::test {
namespace {

namespace fs = std::filesystem;

const double nov1 = calendarDay(2001, 11, 1);
const double nov30 = calendarDay(2001, 11, 30);
const std::string november = "01.11.2001-30.11.2001";

// ---- names ----

struct FolderNameCase {
    double from;
    double to;
    const char* expected;
};

class PeriodFolderName : public ::testing::TestWithParam<FolderNameCase> { };

TEST_P(PeriodFolderName, IsBothDatesAsDdMmYyyy)
{
    EXPECT_EQ(periodFolderName(GetParam().from, GetParam().to), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Packing, PeriodFolderName,
    ::testing::Values(FolderNameCase { nov1, nov30, "01.11.2001-30.11.2001" },
        FolderNameCase { calendarDay(2001, 11, 5), calendarDay(2001, 11, 5), "05.11.2001-05.11.2001" },
        FolderNameCase { calendarDay(1999, 12, 31), calendarDay(2000, 1, 2), "31.12.1999-02.01.2000" },
        FolderNameCase {
            calendarDay(2099, 2, 28) + 0.75, calendarDay(2099, 3, 1), "28.02.2099-01.03.2099" }));

struct OutputPathCase {
    OutputSettings output;
    const char* expected;
};

class OutputPath : public ::testing::TestWithParam<OutputPathCase> { };

TEST_P(OutputPath, JoinsTheSettingsAsTyped)
{
    EXPECT_EQ(outputPath(GetParam().output, november), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Packing, OutputPath,
    ::testing::Values(
        OutputPathCase { { "/srv/out", "orvan.news" }, "/srv/out/01.11.2001-30.11.2001/orvan.news" },
        OutputPathCase { { "/srv/out/", "orvan.news" }, "/srv/out//01.11.2001-30.11.2001/orvan.news" },
        OutputPathCase { { "my out", "two words.news" }, "my out/01.11.2001-30.11.2001/two words.news" },
        OutputPathCase { { " out ", " x " }, " out /01.11.2001-30.11.2001/ x " },
        OutputPathCase { { "", "" }, "/01.11.2001-30.11.2001/" }));

TEST(PackingArguments, AreTheAddCommandTheArchiveAndTheTwoFiles)
{
    EXPECT_EQ(archiverArguments("a b/c;d"), (std::vector<std::string> { "a", "a b/c;d", "news", "main.e" }));
}

// ---- the period folder ----

class PeriodFolder : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(fs::current_path(), startFolder); }

    TemporaryFolder working;
    fs::path startFolder = fs::current_path();
};

TEST_F(PeriodFolder, IsMadeUnderAnAbsoluteOutputFolderAndFoundThereLater)
{
    TemporaryFolder output;
    EXPECT_TRUE(makePeriodFolder(working.path(), output.path().string(), november));
    EXPECT_TRUE(fs::is_directory(output.path() / november));
    writeFile(output.path() / november / "orvan.news", "earlier");
    EXPECT_TRUE(makePeriodFolder(working.path(), output.path().string(), november));
    EXPECT_EQ(fileBytes(output.path() / november / "orvan.news"), "earlier");
    EXPECT_TRUE(folderListing(working.path()).empty());
}

TEST_F(PeriodFolder, RelativeOutputFolderIsTakenInTheWorkingFolder)
{
    fs::create_directory(working.path() / "out");
    EXPECT_TRUE(makePeriodFolder(working.path(), "out", november));
    EXPECT_EQ(folderListing(working.path()), (std::vector<std::string> { "out", "out/" + november }));
}

TEST_F(PeriodFolder, OutputFolderOfSpacesAndMetacharactersIsAnOrdinaryName)
{
    const std::string name = "out dir;$(touch pwned)`touch pwned2`";
    fs::create_directory(working.path() / name);
    EXPECT_TRUE(makePeriodFolder(working.path(), name, november));
    EXPECT_EQ(folderListing(working.path()), (std::vector<std::string> { name, name + "/" + november }));
}

struct RefusedFolderCase {
    const char* name;
    std::string outputFolder; // relative to the working folder
    std::function<void(const fs::path& working)> prepare;
};

class PeriodFolderRefused : public PeriodFolder, public ::testing::WithParamInterface<RefusedFolderCase> { };

TEST_P(PeriodFolderRefused, MakesNothingAnywhere)
{
    if (GetParam().prepare)
        GetParam().prepare(working.path());
    const std::vector<std::string> before = folderListing(working.path());

    EXPECT_FALSE(makePeriodFolder(working.path(), GetParam().outputFolder, november));

    EXPECT_EQ(folderListing(working.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Packing, PeriodFolderRefused,
    ::testing::Values(RefusedFolderCase { "EmptyOutputFolder", "", {} },
        RefusedFolderCase { "MissingOutputFolder", "missing", {} },
        RefusedFolderCase { "MissingParentOfOutputFolder", "missing/deeper", {} },
        RefusedFolderCase {
            "OutputFolderIsAFile", "plain", [](const fs::path& w) { writeFile(w / "plain", "x"); } },
        RefusedFolderCase { "PeriodFolderNameIsTakenByAFile", "out",
            [](const fs::path& w) {
                fs::create_directory(w / "out");
                writeFile(w / "out" / november, "x");
            } }),
    [](const ::testing::TestParamInfo<RefusedFolderCase>& info) { return std::string(info.param.name); });

// ---- packing with a recording archiver ----

class PackingRun : public PeriodFolder {
protected:
    PackingRun()
    {
        fs::create_directory(working.path() / "out");
        archiver.watched = &busy;
    }

    bool pack(const OutputSettings& output)
    {
        return Packing(ui, archiver).Pack(nov1, nov30, output, working.path(), &busy);
    }

    ScriptedUi ui;
    RecordingArchiver archiver;
    RecordingBusy busy;
};

TEST_F(PackingRun, ExitStatus0TellsOfSuccess)
{
    EXPECT_TRUE(pack({ "out", "orvan.news" }));

    EXPECT_EQ(ui.shown,
        (std::vector<ScriptedUi::Shown> { { "information", " Creating is succesfully completed " } }));
    EXPECT_EQ(archiver.runs, 1);
    EXPECT_EQ(archiver.workingFolder, working.path());
    EXPECT_EQ(archiver.arguments,
        (std::vector<std::string> { "a", "out/" + november + "/orvan.news", "news", "main.e" }));
    EXPECT_TRUE(archiver.busyDuringRun);
    EXPECT_EQ(busy.changes, (std::vector<bool> { true, false }));
}

class PackingFailedStatus : public PackingRun, public ::testing::WithParamInterface<int> { };

TEST_P(PackingFailedStatus, TellsOfTheArchiverAndKeepsThePeriodFolder)
{
    archiver.status = GetParam();

    EXPECT_FALSE(pack({ "out", "orvan.news" }));

    EXPECT_EQ(ui.shown,
        (std::vector<ScriptedUi::Shown> { { "information", "Error: incorrect terminate Filer.exe " } }));
    EXPECT_TRUE(fs::is_directory(working.path() / "out" / november));
    EXPECT_FALSE(busy.busy);
}

INSTANTIATE_TEST_SUITE_P(Packing, PackingFailedStatus, ::testing::Values(1, 2, 127, -1));

TEST_F(PackingRun, MissingOutputFolderIsCannotCreateWithoutRunningTheArchiver)
{
    const std::vector<std::string> before = folderListing(working.path());

    EXPECT_FALSE(pack({ "not there", "orvan.news" }));

    EXPECT_EQ(ui.shown,
        (std::vector<ScriptedUi::Shown> { { "information", "Cannot create 01.11.2001-30.11.2001" } }));
    EXPECT_EQ(archiver.runs, 0);
    EXPECT_TRUE(busy.changes.empty());
    EXPECT_EQ(folderListing(working.path()), before);
}

// ---- the real archiver runner with a recording filer.bat ----

// Sets PATH for a scope and puts the old one back.
class SearchPath {
public:
    explicit SearchPath(const std::string& path)
    {
        if (const char* old = std::getenv("PATH"))
            old_ = old;
        ::setenv("PATH", path.c_str(), 1);
    }
    ~SearchPath()
    {
        if (old_)
            ::setenv("PATH", old_->c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    SearchPath(const SearchPath&) = delete;
    SearchPath& operator=(const SearchPath&) = delete;

private:
    std::optional<std::string> old_;
};

class FilerRun : public PeriodFolder {
protected:
    int run(const std::vector<std::string>& arguments)
    {
        return FilerArchiver().run(working.path(), arguments);
    }
    std::vector<std::string> recordedArguments() const { return fileLines(working.path() / "args.txt"); }
    std::string recordedFolder() const
    {
        const auto lines = fileLines(working.path() / "pwd.txt");
        return lines.empty() ? std::string() : lines.front();
    }
};

TEST_F(FilerRun, RunsTheWorkingFoldersBatchFileThroughTheShellInThatFolder)
{
    writeRecordingScript(working.path() / "filer.bat", 0);
    fs::permissions(working.path() / "filer.bat", fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(run({ "a", "out/x", "news", "main.e" }), 0);

    EXPECT_EQ(recordedArguments(), (std::vector<std::string> { "a", "out/x", "news", "main.e" }));
    EXPECT_EQ(fs::path(recordedFolder()), fs::canonical(working.path()));
    EXPECT_EQ(FilerArchiver::commandFor(working.path(), { "a" }),
        (std::vector<std::string> { "/bin/sh", "./filer.bat", "a" }));
}

TEST_F(FilerRun, ShellMetacharactersAndSpacesStayOneArgumentAndRunNothing)
{
    writeRecordingScript(working.path() / "filer.bat", 0);
    const std::vector<std::string> arguments { "a",
        "out dir;$(touch pwned)/01.11.2001-30.11.2001/`touch pwned2`; touch pwned3", "two  spaces",
        "'quoted' \"double\" \\ & | > redirected", "main.e" };

    EXPECT_EQ(run(arguments), 0);

    EXPECT_EQ(recordedArguments(), arguments);
    EXPECT_EQ(
        folderListing(working.path()), (std::vector<std::string> { "args.txt", "filer.bat", "pwd.txt" }));
}

TEST_F(FilerRun, ExitStatusComesBack)
{
    writeRecordingScript(working.path() / "filer.bat", 3);
    EXPECT_EQ(run({ "a" }), 3);
}

TEST_F(FilerRun, ArchiverKilledBySignalCountsAsFailed)
{
    writeFile(working.path() / "filer.bat", "kill -KILL $$\n");
    FilerArchiver archiver;
    EXPECT_EQ(archiver.run(working.path(), { "a" }), -1);
    EXPECT_EQ(archiver.failureReason(), "filer.bat was ended by signal 9");
}

TEST_F(FilerRun, AnArchiverThatRanToItsOwnExitGivesNoReason)
{
    writeFile(working.path() / "filer.bat", "exit 3\n");
    FilerArchiver archiver;
    EXPECT_EQ(archiver.run(working.path(), { "a" }), 3);
    EXPECT_EQ(archiver.failureReason(), "");
}

TEST_F(FilerRun, AMissingArchiverIsNamedWithWhereItWasLookedFor)
{
    TemporaryFolder emptyBin;
    SearchPath path(emptyBin.path().string());
    fs::create_directory(working.path() / "out");
    ScriptedUi ui;
    FilerArchiver archiver;

    EXPECT_FALSE(Packing(ui, archiver).Pack(nov1, nov30, { "out", "orvan.news" }, working.path()));

    const std::string expected = "Error: incorrect terminate Filer.exe \nfiler.bat is neither in "
        + fs::absolute(working.path()).string() + " nor an executable on the search path (PATH)";
    EXPECT_EQ(ui.shown, (std::vector<ScriptedUi::Shown> { { "information", expected } }));
}

TEST_F(FilerRun, ExecutableOnTheSearchPathServesWhenTheWorkingFolderHasNone)
{
    TemporaryFolder bin;
    writeRecordingScript(bin.path() / "filer.bat", 0);
    fs::permissions(bin.path() / "filer.bat", fs::perms::owner_all);
    SearchPath path("/nonexistent:" + bin.path().string());

    EXPECT_EQ(run({ "a", "x y", "news", "main.e" }), 0);

    EXPECT_EQ(recordedArguments(), (std::vector<std::string> { "a", "x y", "news", "main.e" }));
    EXPECT_EQ(fs::path(recordedFolder()), fs::canonical(working.path()));
}

TEST_F(FilerRun, NoBatchFileAnywhereCannotStart)
{
    TemporaryFolder bin;
    writeFile(bin.path() / "filer.bat", "exit 0\n"); // not executable: not taken from the search path
    SearchPath path(bin.path().string());

    EXPECT_EQ(FilerArchiver::commandFor(working.path(), { "a" }), std::nullopt);
    EXPECT_EQ(run({ "a" }), -1);
}

TEST_F(FilerRun, PackingHandsTheSettingsOverUnparsed)
{
    writeRecordingScript(working.path() / "filer.bat", 0);
    const OutputSettings output { "out dir;$(touch pwned)", "my `touch pwned2` news.zip" };
    fs::create_directory(working.path() / output.folder);
    ScriptedUi ui;
    FilerArchiver archiver;

    EXPECT_TRUE(Packing(ui, archiver).Pack(nov1, nov30, output, working.path()));

    EXPECT_EQ(recordedArguments(),
        (std::vector<std::string> {
            "a", output.folder + "/" + november + "/" + output.fileName, "news", "main.e" }));
    EXPECT_EQ(folderListing(working.path()),
        (std::vector<std::string> {
            "args.txt", "filer.bat", output.folder, output.folder + "/" + november, "pwd.txt" }));
    EXPECT_EQ(ui.shown,
        (std::vector<ScriptedUi::Shown> { { "information", " Creating is succesfully completed " } }));
}

} // namespace
} // namespace qb::test
