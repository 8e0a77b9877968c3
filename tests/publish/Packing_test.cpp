/*
 * Checks how a period of news is packed: the period gives a folder name, that folder is made under
 * the output folder, and an archiver is run in the working folder to write its file there. The
 * first tests cover the naming and folder functions directly. PackingRun then puts a recording
 * archiver behind Packing to check messages, arguments and the busy flag, while FilerRun drives
 * the real FilerArchiver with small shell scripts saved as filer.bat. The fixtures with a working
 * folder share PeriodFolder, which also checks that the process's current folder has not moved.
 */
#include "PublishTesting.h"
#include "publish/FilerArchiver.h"
#include "publish/Packing.h"
#include "support/ScriptedUi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qb::test {
namespace {

namespace fs = std::filesystem;

const double nov1 = calendarDay(2001, 11, 1);
const double nov30 = calendarDay(2001, 11, 30);
// Spelled out instead of computed with periodFolderName, so that a mistake in that function cannot
// hide by appearing on both sides of a comparison. It has to match nov1 and nov30.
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

// A period of one day still names its date twice. The time of day is dropped and not rounded:
// 28.02.2099 plus 0.75 stays 28.02.2099.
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

// The parts are joined with slashes and nothing else is done to them: spaces are not trimmed, and
// a folder typed with a closing slash gives a double one.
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
    // The space and the semicolon stay inside one element, because the arguments are a list and
    // not a command line to be split.
    EXPECT_EQ(archiverArguments("a b/c;d"), (std::vector<std::string> { "a", "a b/c;d", "news", "main.e" }));
}

// ---- the period folder ----

class PeriodFolder : public ::testing::Test {
protected:
    // Packing takes the working folder as a parameter. Changing the process's current folder
    // instead would affect the rest of the program, so it is compared after each test with the
    // value kept at construction.
    void TearDown() override { EXPECT_EQ(fs::current_path(), startFolder); }

    TempFolder working;
    fs::path startFolder = fs::current_path();
};

TEST_F(PeriodFolder, IsMadeUnderAnAbsoluteOutputFolderAndFoundThereLater)
{
    TempFolder output;
    EXPECT_TRUE(makePeriodFolder(working.path(), output.path().string(), november));
    EXPECT_TRUE(fs::is_directory(output.path() / november));
    writeFileBytes(output.path() / november / "orvan.news", "earlier");
    // Making a folder that is already there counts as success and leaves its files alone, so the
    // same period can be packed again.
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
    // Had the name passed through a shell, the commands in it would have left additional files in
    // this listing.
    EXPECT_EQ(folderListing(working.path()), (std::vector<std::string> { name, name + "/" + november }));
}

struct RefusedFolderCase {
    const char* name;
    std::string outputFolder; // relative to the working folder
    std::function<void(const fs::path& working)> prepare;
};

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in beside the one from PeriodFolder.
class PeriodFolderRefused : public PeriodFolder, public ::testing::WithParamInterface<RefusedFolderCase> { };

TEST_P(PeriodFolderRefused, MakesNothingAnywhere)
{
    if (GetParam().prepare)
        GetParam().prepare(working.path());
    // Taken after the preparation, so the comparison shows just what the refused call did.
    const std::vector<std::string> before = folderListing(working.path());

    std::string reason;
    EXPECT_FALSE(makePeriodFolder(working.path(), GetParam().outputFolder, november, &reason));

    EXPECT_EQ(folderListing(working.path()), before);
    // The editor is told where, and why, in words of the system or of ours.
    const std::string where = GetParam().outputFolder.empty()
        ? std::string("Options, Folder...")
        : (fs::absolute(working.path()) / GetParam().outputFolder / november).string() + ": ";
    EXPECT_THAT(reason, ::testing::StartsWith(GetParam().outputFolder.empty() ? "No output folder" : where));
}

// An output folder that does not exist is refused and not created, whether one level or two are
// missing. An empty function means that the case needs no preparation.
INSTANTIATE_TEST_SUITE_P(Packing, PeriodFolderRefused,
    ::testing::Values(RefusedFolderCase { "EmptyOutputFolder", "", {} },
        RefusedFolderCase { "MissingOutputFolder", "missing", {} },
        RefusedFolderCase { "MissingParentOfOutputFolder", "missing/deeper", {} },
        RefusedFolderCase {
            "OutputFolderIsAFile", "plain", [](const fs::path& w) { writeFileBytes(w / "plain", "x"); } },
        RefusedFolderCase { "PeriodFolderNameIsTakenByAFile", "out",
            [](const fs::path& w) {
                fs::create_directory(w / "out");
                writeFileBytes(w / "out" / november, "x");
            } }),
    [](const ::testing::TestParamInfo<RefusedFolderCase>& info) { return std::string(info.param.name); });

struct OutputFolderCase {
    const char* name;
    std::string outputFolder; // relative to the working folder
    std::string problemStart; // relative path the problem starts with; empty for none
};

class OutputFolderCheck : public PeriodFolder, public ::testing::WithParamInterface<OutputFolderCase> { };

// An empty result means no objection; otherwise the text starts with the path that blocks the way.
// The check itself must not create anything.
TEST_P(OutputFolderCheck, NamesTheFolderThatStandsInTheWay)
{
    fs::create_directory(working.path() / "out");
    writeFileBytes(working.path() / "plain", "x");
    const std::string problem = outputFolderProblem(working.path(), GetParam().outputFolder);
    if (GetParam().problemStart.empty())
        EXPECT_EQ(problem, "");
    else
        EXPECT_THAT(problem, ::testing::StartsWith((working.path() / GetParam().problemStart).string()));
    EXPECT_FALSE(fs::exists(working.path() / "missing"));
}

// More lenient than makePeriodFolder: an empty setting and one missing last level pass here but
// are refused there. For a deeper path the first obstacle is named, so "plain/new" reports
// "plain".
INSTANTIATE_TEST_SUITE_P(Packing, OutputFolderCheck,
    ::testing::Values(OutputFolderCase { "NoneSet", "", "" }, OutputFolderCase { "Existing", "out", "" },
        OutputFolderCase { "ExistingWithSlash", "out/", "" },
        OutputFolderCase { "OneLevelToMake", "out/new", "" },
        OutputFolderCase { "ParentMissing", "missing/deeper", "missing" },
        OutputFolderCase { "AFileInTheWay", "plain", "plain" },
        OutputFolderCase { "UnderAFile", "plain/new", "plain" }),
    [](const ::testing::TestParamInfo<OutputFolderCase>& info) { return std::string(info.param.name); });

// ---- packing with a recording archiver ----

class PackingRun : public PeriodFolder {
protected:
    PackingRun()
    {
        fs::create_directory(working.path() / "out");
        // Lets the recorder note whether the busy flag was set while the archiver ran.
        archiver.watched = &busy;
    }

    // A new Packing is made per call, while the messages, runs and busy changes gather in the
    // fixture's members for the test to inspect.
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

    // The recording archiver makes no file, so the added line has the full path without a size.
    EXPECT_EQ(ui.shown,
        (std::vector<ScriptedUi::Shown> { { "information",
            " Creating is succesfully completed \n"
                + (working.path() / "out" / "01.11.2001-30.11.2001" / "orvan.news").string() } }));
    EXPECT_EQ(archiver.runs, 1);
    EXPECT_EQ(archiver.workingFolder, working.path());
    // The archive path stays relative because the archiver runs in the working folder; the message
    // to the user has the full path.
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

// Statuses other than 0 count as failure. 127 is what a shell returns for a command it cannot
// find, and -1 is what FilerArchiver returns when nothing could be started or a signal ended the
// run.
INSTANTIATE_TEST_SUITE_P(Packing, PackingFailedStatus, ::testing::Values(1, 2, 127, -1));

TEST_F(PackingRun, MissingOutputFolderIsCannotCreateWithoutRunningTheArchiver)
{
    const std::vector<std::string> before = folderListing(working.path());

    EXPECT_FALSE(pack({ "not there", "orvan.news" }));

    const fs::path wanted = fs::absolute(working.path()) / "not there" / november;
    EXPECT_EQ(ui.shown,
        (std::vector<ScriptedUi::Shown> { { "information",
            "Cannot create 01.11.2001-30.11.2001\n" + wanted.string() + ": the output folder "
                + wanted.parent_path().string()
                + " cannot be used, it does not exist. Choose an existing folder in Options, Folder..." } }));
    EXPECT_EQ(archiver.runs, 0);
    // The folder is made before the busy flag is touched, so a refusal leaves no change to undo.
    EXPECT_TRUE(busy.changes.empty());
    EXPECT_EQ(folderListing(working.path()), before);
}

// ---- the real archiver runner with a recording filer.bat ----

// Sets PATH for a scope and puts the old one back.
class SearchPath {
public:
    explicit SearchPath(const std::string& path)
    {
        // The value is copied at once because setenv may invalidate the pointer that getenv
        // returned. PATH belongs to the whole process, so the change also reaches programs started
        // within the scope.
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
    // A copy would restore PATH a second time, possibly after something else had set it.
    SearchPath(const SearchPath&) = delete;
    SearchPath& operator=(const SearchPath&) = delete;

private:
    // No value means that PATH was not set, which differs from an empty one and is restored by
    // unsetting it.
    std::optional<std::string> old_;
};

class FilerRun : public PeriodFolder {
protected:
    // The archiver is a temporary here, so a test that needs failureReason() afterwards has to
    // create its own.
    int run(const std::vector<std::string>& arguments)
    {
        return FilerArchiver().run(working.path(), arguments);
    }
    std::vector<std::string> recordedArguments() const { return fileLines(working.path() / "args.txt"); }
    std::string recordedFolder() const
    {
        const auto lines = fileLines(working.path() / "pwd.txt");
        // front() on an empty vector is undefined, so a script that recorded nothing gives an
        // empty string and the comparison fails cleanly.
        return lines.empty() ? std::string() : lines.front();
    }
};

TEST_F(FilerRun, RunsTheWorkingFoldersBatchFileThroughTheShellInThatFolder)
{
    writeRecordingScript(working.path() / "filer.bat", 0);
    // The file is readable but not executable. It still runs because the shell is started with it
    // as an argument.
    fs::permissions(working.path() / "filer.bat", fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(run({ "a", "out/x", "news", "main.e" }), 0);

    EXPECT_EQ(recordedArguments(), (std::vector<std::string> { "a", "out/x", "news", "main.e" }));
    // The temporary folder may be reached through a symbolic link, so the resolved path is
    // compared.
    EXPECT_EQ(fs::path(recordedFolder()), fs::canonical(working.path()));
    EXPECT_EQ(FilerArchiver::commandFor(working.path(), { "a" }),
        (std::vector<std::string> { "/bin/sh", "./filer.bat", "a" }));
}

TEST_F(FilerRun, ShellMetacharactersAndSpacesStayOneArgumentAndRunNothing)
{
    writeRecordingScript(working.path() / "filer.bat", 0);
    // Command substitution, separators, redirection, quotes and a double space are included; an
    // added file or a split argument would show that a shell had interpreted them.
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
    // The script kills its own shell, so there is no exit status to hand back.
    writeFileBytes(working.path() / "filer.bat", "kill -KILL $$\n");
    FilerArchiver archiver;
    EXPECT_EQ(archiver.run(working.path(), { "a" }), -1);
    EXPECT_EQ(archiver.failureReason(), "filer.bat was ended by signal 9");
}

TEST_F(FilerRun, AFailingArchiverIsNamedWithItsStatusAndTheLastLinesOfItsErrorOutput)
{
    writeFileBytes(working.path() / "filer.bat",
        "for i in 1 2 3 4 5 6 7; do echo \"line $i\" >&2; done\necho 'not shown' \nexit 3\n");
    FilerArchiver archiver;
    EXPECT_EQ(archiver.run(working.path(), { "a" }), 3);
    EXPECT_EQ(archiver.failureReason(),
        "filer.bat ended with exit status 3:\nline 3\nline 4\nline 5\nline 6\nline 7");
}

TEST_F(FilerRun, AnArchiverThatSucceedsGivesNoReason)
{
    writeFileBytes(working.path() / "filer.bat", "echo chatter >&2\nexit 0\n");
    FilerArchiver archiver;
    EXPECT_EQ(archiver.run(working.path(), { "a" }), 0);
    EXPECT_EQ(archiver.failureReason(), "");
}

// Gone, or a zombie that only waits for whoever adopted it to reap it.
bool processEnded(pid_t pid)
{
    // Signal 0 delivers nothing and just tests whether the process can be signalled.
    if (::kill(pid, 0) != 0)
        return true;
    // The state is the third field, and reading by whitespace works because the shell and sleep
    // have no spaces in their names. If the process vanishes before the file is opened, the state
    // stays empty and the caller's next round finds it gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    stat >> pidField >> name >> state;
    return state == "Z" || state == "X";
}

class ArchiverLifetime : public FilerRun, public ::testing::WithParamInterface<const char*> { };

// A child of ours starts the archiver and is then killed, as the program would be.
TEST_P(ArchiverLifetime, TheArchiverDiesWithTheProgram)
{
    const fs::path pidFile = working.path() / "archiver.pid";
    writeFileBytes(working.path() / "filer.bat", GetParam());
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        // The child blocks here until it is killed. Should the run return, it leaves through
        // _exit, which skips the fixture's destructors, so it cannot delete the temporary folder
        // that the parent is using.
        FilerArchiver().run(working.path(), { "a" });
        ::_exit(0);
    }
    // Waits up to 5 seconds for the script to report its process id. The second wait is as long,
    // and both together stay well below the script's 30 seconds, so an archiver that is gone did
    // not simply finish.
    for (int wait = 0; wait < 500 && fileLines(pidFile).empty(); ++wait)
        ::usleep(10'000);
    ASSERT_FALSE(fileLines(pidFile).empty());
    const pid_t archiver = std::stoi(fileLines(pidFile).front());
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    bool gone = false;
    for (int wait = 0; wait < 500 && !gone; ++wait) {
        gone = processEnded(archiver);
        ::usleep(10'000);
    }
    EXPECT_TRUE(gone) << "the archiver outlived the program";
}

// exec keeps the process id, so $$ names the packer itself in the first script. In the second, $!
// names a child of the shell, which has to die as well and not just the shell.
INSTANTIATE_TEST_SUITE_P(Packing, ArchiverLifetime,
    ::testing::Values(
        // filer.bat becomes the packer, as the demo's does.
        "echo $$ > archiver.pid\nexec sleep 30\n",
        // filer.bat starts the packer as a child of its own and waits for it.
        "sleep 30 &\necho $! > archiver.pid\nwait\n"));

TEST_F(FilerRun, AMissingArchiverIsNamedWithWhereItWasLookedFor)
{
    TempFolder emptyBin;
    SearchPath path(emptyBin.path().string());
    // The output folder exists, so packing gets past the folder step and fails at starting the
    // archiver.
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
    TempFolder bin;
    writeRecordingScript(bin.path() / "filer.bat", 0);
    fs::permissions(bin.path() / "filer.bat", fs::perms::owner_all);
    // The first entry does not exist and has to be passed over. The script found later still runs
    // in the working folder and not in its own.
    SearchPath path("/nonexistent:" + bin.path().string());

    EXPECT_EQ(run({ "a", "x y", "news", "main.e" }), 0);

    EXPECT_EQ(recordedArguments(), (std::vector<std::string> { "a", "x y", "news", "main.e" }));
    EXPECT_EQ(fs::path(recordedFolder()), fs::canonical(working.path()));
}

TEST_F(FilerRun, NoBatchFileAnywhereCannotStart)
{
    TempFolder bin;
    writeFileBytes(bin.path() / "filer.bat", "exit 0\n"); // not executable: not taken from the search path
    SearchPath path(bin.path().string());

    // Without a command there is nothing to start, which run() reports as -1, like a run ended by
    // a signal.
    EXPECT_EQ(FilerArchiver::commandFor(working.path(), { "a" }), std::nullopt);
    EXPECT_EQ(run({ "a" }), -1);
}

// Takes typed settings through Packing and the real archiver together. The script records its
// arguments and makes no archive, so the listing shows no further file and the message has no
// size.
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
        (std::vector<ScriptedUi::Shown> { { "information",
            " Creating is succesfully completed \n"
                + (working.path() / output.folder / november / output.fileName).string() } }));
}

} // namespace
} // namespace qb::test
