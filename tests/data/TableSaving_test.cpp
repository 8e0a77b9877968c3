/*
 * Checks how tables reach their files at the end of a run, and where their rows go when that
 * fails. A save writes a temporary file ending in $$$ and renames it over the old one, so a
 * failure at either step must leave the old file as it was. The fixture opens a folder of table
 * files and changes one table; the tests then wrap that folder in a file system that refuses
 * chosen operations. saveAllTables goes on after a failure, writes the rows to a recovery folder
 * and returns the failures, which describeSaveFailures turns into a message. The last tests cover
 * the choice of recovery folders and a table that failed to load.
 */
#include "TableFileTesting.h"

#include "data/Check.h"
#include "data/ForwardingFileSystem.h"
#include "data/NewsData.h"
#include "data/TableFile.h"
#include "data/TableSaving.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <stdexcept>

using namespace qb;
using namespace qb::fakes;

namespace {

// A working folder holding the four golden files, opened, with one message added during the run.
class SavingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : tableFileNames)
            std::filesystem::copy_file(fixtureFolder() / name, work / name);
        // Replaces the golden copy just made. It must be in place before the files are recorded
        // and opened.
        test::writeFileBytes(work / "PARAML.CSV", paramFile);
        // Taken before the insertion, so it holds the files as the run found them.
        before = filesOnDisk();
        openWithFiles(data, disk);
        Table& t = data.MessTable;
        // The new row makes the table differ from its file, so a save that was skipped cannot pass
        // for one that worked.
        t.insert();
        t.setDate("Date", 36956.0);
        t.setString("Message", "Added during the run");
        t.post();
    }

    // Maps each file name to its bytes. A temporary file left behind appears as an extra entry, so
    // comparing two of these maps also checks for leftovers.
    std::map<std::string, std::string> filesOnDisk() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(work.path()))
            files[entry.path().filename().string()] = test::fileBytes(entry.path());
        return files;
    }

    // The folder need not exist, which counts as no copies. Names are sorted because a directory
    // is listed in no fixed order.
    std::vector<std::string> recoveryFiles() const
    {
        std::vector<std::string> names;
        if (std::filesystem::exists(recovery))
            for (const auto& entry : std::filesystem::directory_iterator(recovery))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // What the table's file would hold, had it been written.
    static std::string expectedFile(Table& table)
    {
        // Uses the table's own save options, so the result can be compared with the real file byte
        // for byte.
        MemoryFileSystem memory;
        SaveToFile(table, "x", table.persistence.PersistentSaveOptions, memory);
        return memory.files["x"];
    }

    // Rows out of PK order, so that ParamTable (PK descending) and AllParamTable (as loaded) write
    // differently.
    const std::string paramFile = crlf({ R"("PK","NGroup","Val","Name",)", R"("17","8","3","Grain",)",
        R"("3","8","1","Salt",)", R"("25","9","2","Fish",)" });
    TempFolder work;
    // Kept apart from the working folder, so that making that one read-only does not block the
    // recovery copies.
    TempFolder state;
    // Neither nested nor quillbox exists at the start, so writing a copy has to create both.
    // Members are initialized in the order they are declared, so state must stand above this one,
    // and work above disk.
    const std::filesystem::path recovery = state / "nested/quillbox";
    FolderFileSystem disk { work.path() };
    std::map<std::string, std::string> before;
    NewsData data;
};

TEST_F(SavingTest, ASaveReplacesTheFileLeavesNoTemporaryAndHappensOnce)
{
    SavePersistent(data.MessTable, disk);
    EXPECT_EQ(test::fileBytes(work / "MESS.CSV"), expectedFile(data.MessTable));
    EXPECT_NE(test::fileBytes(work / "MESS.CSV").find("Added during the run"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(work / "MESS.$$$"));

    // If the second save wrote again, it would replace this text. The table remembers in
    // persistentSaved that it has been saved.
    test::writeFileBytes(work / "MESS.CSV", "changed by someone else");
    SavePersistent(data.MessTable, disk);
    EXPECT_EQ(test::fileBytes(work / "MESS.CSV"), "changed by someone else");
}

TEST_F(SavingTest, AWriteFailingAfterSomeBytesLeavesTheOldFileUntouched)
{
    // Fails before the first byte and at several points after it. The same table serves for each
    // round, which works only because a failed save leaves persistentSaved false; otherwise the
    // next save would do nothing and not throw.
    for (std::size_t room :
        { std::size_t { 0 }, std::size_t { 1 }, std::size_t { 100 }, std::size_t { 300 } }) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        FaultyFileSystem full(disk);
        full.failWriteAfter = room;
        try {
            SavePersistent(data.MessTable, full);
            ADD_FAILURE() << "the save did not fail";
        } catch (const FileError& error) {
            // The message must carry both the failed operation and the system's reason for it.
            EXPECT_NE(std::string(error.what()).find("Stream write error"), std::string::npos)
                << error.what();
            EXPECT_NE(std::string(error.what()).find("No space left on device"), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(filesOnDisk(), before);
        EXPECT_FALSE(data.MessTable.persistentSaved);
    }
}

TEST_F(SavingTest, AFailingRenameLeavesTheOldFileUntouched)
{
    FaultyFileSystem busy(disk);
    // Here the new contents are written in full and only the replacing fails. Comparing the whole
    // folder shows that the temporary file is gone too.
    busy.failRename = true;
    try {
        SavePersistent(data.MessTable, busy);
        ADD_FAILURE() << "the save did not fail";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("Device or resource busy"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(filesOnDisk(), before);
}

// PARAML.CSV, kept by two tables, is written once in its final form: AllParamTable's rows, as loaded.
TEST_F(SavingTest, TheEndOfTheRunSavesInDestructionOrderAndParamlOnceInItsFinalForm)
{
    // No fault is set, so this one only records the renames.
    FaultyFileSystem recording(disk);
    EXPECT_TRUE(saveAllTables(data, recording, recovery).empty());
    // Two tables keep PARAML.CSV, yet it is renamed into place once.
    EXPECT_EQ(
        recording.renamedTo, (std::vector<std::string> { "PARAML.CSV", "ACTS.CSV", "ACTL.CSV", "MESS.CSV" }));
    // The rows keep their loaded order of PK 17, 3, 25. ParamTable would have written them as 25,
    // 17, 3.
    EXPECT_EQ(test::fileBytes(work / "PARAML.CSV"), paramFile);
    EXPECT_EQ(test::fileBytes(work / "MESS.CSV"), expectedFile(data.MessTable));
    EXPECT_TRUE(recoveryFiles().empty());
}

// NAME-2026-12-22T13-05-01.CSV, with "-2" and so on before the extension for a second copy.
bool isDatedCopyName(const std::string& name)
{
    // A d stands for any digit; the other characters must match as they are.
    const std::string stamp = "dddd-dd-ddTdd-dd-dd";
    const auto dash = name.find('-');
    const auto dot = name.rfind(".CSV");
    // The extension must end the name, and at least the 19 characters of the stamp must fit
    // between the first dash and the dot.
    if (dash == std::string::npos || dot != name.size() - 4 || dot < dash + 1 + stamp.size())
        return false;
    const std::string stem = name.substr(0, dash);
    if (stem != "ACTL" && stem != "ACTS" && stem != "MESS" && stem != "PARAML")
        return false;
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const char c = name[dash + 1 + i];
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // can have.
        if (stamp[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != stamp[i])
            return false;
    }
    // What is left between stamp and extension. In MESS-2026-12-22T13-05-01-2.CSV the dash is at 4
    // and the dot at 26, so this takes 26 - 4 - 1 - 19 = 2 characters from position 24, which are
    // "-2".
    const std::string counter = name.substr(dash + 1 + stamp.size(), dot - dash - 1 - stamp.size());
    // Nothing at all is fine for a first copy; otherwise a dash and at least one digit are
    // required, so a lone dash fails.
    return counter.empty()
        || (counter.size() > 1 && counter[0] == '-'
            && std::all_of(counter.begin() + 1, counter.end(),
                [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }));
}

// Every file stays as it was, and each table's rows are in a dated copy in the state folder.
void expectNothingLost(const std::vector<SaveFailure>& failures,
    const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after,
    const std::vector<std::string>& copies)
{
    EXPECT_EQ(after, before);
    // One failure for each file, not for each table: PARAML.CSV counts once although two tables
    // keep it.
    ASSERT_EQ(failures.size(), 4u);
    std::vector<std::string> files;
    for (const SaveFailure& failure : failures) {
        files.push_back(failure.file);
        EXPECT_NE(failure.reason.find("Cannot create file"), std::string::npos) << failure.reason;
        EXPECT_TRUE(std::filesystem::exists(failure.recoveryPath)) << failure.recoveryPath;
    }
    EXPECT_EQ(files, (std::vector<std::string> { "PARAML.CSV", "ACTS.CSV", "ACTL.CSV", "MESS.CSV" }));
    // Exactly one copy per file, so a copy replaced by a later one must not stay in the folder.
    ASSERT_EQ(copies.size(), 4u);
    for (const std::string& copy : copies)
        EXPECT_TRUE(isDatedCopyName(copy)) << copy;
}

TEST_F(SavingTest, AReadOnlyFolderAtExitKeepsTheOldFilesAndWritesRecoveryCopies)
{
    namespace fs = std::filesystem;
    fs::permissions(work.path(),
        fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);
    // Root writes into read-only folders; as root the save runs as "nobody" for the moment.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        // The recovery folders are created inside this one, so the other user needs to write here.
        fs::permissions(state.path(), fs::perms::all);
        // The group has to change first: once the user is no longer root, the process may not
        // change its group.
        ASSERT_EQ(::setegid(65534), 0);
        ASSERT_EQ(::seteuid(65534), 0);
    }
    const auto failures = saveAllTables(data, disk, recovery);
    if (asRoot) {
        // Back in the opposite order, since only root may take the old group again.
        ASSERT_EQ(::seteuid(0), 0);
        ASSERT_EQ(::setegid(0), 0);
    }
    // Write permission returns before the checks, so that the folder's contents can be removed at
    // the end of the test.
    fs::permissions(work.path(), fs::perms::owner_all);
    expectNothingLost(failures, before, filesOnDisk(), recoveryFiles());
}

TEST_F(SavingTest, AFolderThatRefusesNewFilesAtExitKeepsTheOldFilesAndWritesRecoveryCopies)
{
    FaultyFileSystem readOnly(disk);
    // Files of the working folder are named without a folder, so this refuses them and lets the
    // recovery copies through, whose paths have one.
    readOnly.refuseCreate = [](const std::filesystem::path& path) { return path.parent_path().empty(); };
    const auto failures = saveAllTables(data, readOnly, recovery);
    expectNothingLost(failures, before, filesOnDisk(), recoveryFiles());

    // MESS.CSV is saved last, so its failure is the last in the list.
    const SaveFailure& mess = failures.back();
    EXPECT_EQ(mess.table, "MessTable");
    EXPECT_EQ(test::fileBytes(mess.recoveryPath), expectedFile(data.MessTable));
    const std::string message = describeSaveFailures(failures);
    // The user reads the name of the table file first, then the temporary file that could not be
    // created and the reason.
    EXPECT_NE(message.find("MESS.CSV could not be saved: Cannot create file MESS.$$$: Permission denied"),
        std::string::npos)
        << message;
    EXPECT_NE(message.find(mess.recoveryPath.string()), std::string::npos) << message;
}

TEST_F(SavingTest, OneTableThatCannotBeSavedDoesNotStopTheOthers)
{
    FaultyFileSystem messRefused(disk);
    // Only the temporary file is refused. The recovery copy has another name and can still be
    // written.
    messRefused.refuseCreate = [](const std::filesystem::path& path) { return path == "MESS.$$$"; };
    const auto failures = saveAllTables(data, messRefused, recovery);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, "MESS.CSV");
    EXPECT_EQ(test::fileBytes(failures[0].recoveryPath), expectedFile(data.MessTable));
    EXPECT_EQ(messRefused.renamedTo, (std::vector<std::string> { "PARAML.CSV", "ACTS.CSV", "ACTL.CSV" }));
    EXPECT_EQ(test::fileBytes(work / "MESS.CSV"), before["MESS.CSV"]);
}

// The last save of the run: a bug while one table is saved is reported, and that table gets its
// copy and the others their files as after any failure.
TEST_F(SavingTest, ABugInOneTablesSaveIsReportedAndTheOthersAreStillSaved)
{
    // Throws a logic_error where a file system would report a FileError, to stand for a bug in the
    // program. Renames are noted after they succeed, so the list holds only files that were really
    // replaced.
    class BuggyCreate : public ForwardingFileSystem {
    public:
        using ForwardingFileSystem::ForwardingFileSystem;
        std::vector<std::string> renamedTo;
        std::unique_ptr<WritableFile> create(const std::filesystem::path& path) override
        {
            if (path == "MESS.$$$")
                throw std::logic_error("vector::_M_range_check");
            return ForwardingFileSystem::create(path);
        }
        void rename(const std::filesystem::path& from, const std::filesystem::path& to) override
        {
            ForwardingFileSystem::rename(from, to);
            renamedTo.push_back(to.string());
        }
    };
    BuggyCreate buggy(disk);
    std::vector<BugReport> reports;
    // The handler refers to the local list of reports, so the previous handler is put back before
    // the test ends.
    const BugHandler before = setBugHandler([&](const BugReport& report) { reports.push_back(report); });
    // Keeps whatever is written to stderr during the save out of the test's output; the text is
    // dropped.
    testing::internal::CaptureStderr();
    const auto failures = saveAllTables(data, buggy, recovery);
    testing::internal::GetCapturedStderr();
    setBugHandler(before);

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].what, "unexpected exception: vector::_M_range_check");
    // The report names the source file where the exception was caught, not where it was thrown.
    EXPECT_NE(std::string(reports[0].file).find("TableSaving.cpp"), std::string::npos);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, "MESS.CSV");
    EXPECT_EQ(test::fileBytes(failures[0].recoveryPath), expectedFile(data.MessTable));
    EXPECT_EQ(buggy.renamedTo, (std::vector<std::string> { "PARAML.CSV", "ACTS.CSV", "ACTL.CSV" }));
}

TEST_F(SavingTest, ARecoveryCopyThatFailsTooIsReported)
{
    FaultyFileSystem nothingWritable(disk);
    // Lets only PARAML.CSV be saved. The dated copies are refused as well, because their names
    // differ from the one allowed.
    nothingWritable.refuseCreate
        = [](const std::filesystem::path& path) { return path.filename() != "PARAML.$$$"; };
    const auto failures = saveAllTables(data, nothingWritable, recovery);
    ASSERT_EQ(failures.size(), 3u);
    for (const SaveFailure& failure : failures) {
        // An empty path means that no copy exists; recoveryError then holds the reason.
        EXPECT_TRUE(failure.recoveryPath.empty());
        EXPECT_NE(failure.recoveryError.find("Permission denied"), std::string::npos)
            << failure.recoveryError;
    }
    EXPECT_NE(describeSaveFailures(failures).find("A copy could not be written either"), std::string::npos);
    EXPECT_EQ(test::fileBytes(work / "MESS.CSV"), before["MESS.CSV"]);
}

TEST_F(SavingTest, ParamlFailingTwiceIsToldOnce)
{
    struct Case {
        const char* name;
        bool copies; // whether recovery copies can be written
    };
    for (const Case& c : { Case { "with a copy", true }, Case { "without a copy", false } }) {
        SCOPED_TRACE(c.name);
        FaultyFileSystem paramlRefused(disk);
        const std::filesystem::path folder = recovery;
        paramlRefused.refuseCreate = [&](const std::filesystem::path& path) {
            // PARAML.CSV is refused in both rounds, the recovery folder only in the second.
            return path == "PARAML.$$$" || (!c.copies && path.parent_path() == folder);
        };
        // Both tables must try, and fail, for there to be two failures to merge into one.
        data.ParamTable.persistentSaved = data.AllParamTable.persistentSaved = false;
        const auto failures = saveAllTables(data, paramlRefused, recovery);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].file, "PARAML.CSV");
        // The later of the two tables is the one reported, as its rows are the file's final form.
        EXPECT_EQ(failures[0].table, "AllParamTable");
        const std::string message = describeSaveFailures(failures);
        // The first mention of the file is also the last "could not" about it, so the message
        // tells of one failure only.
        EXPECT_EQ(message.find("PARAML.CSV"), message.rfind("PARAML.CSV could not")) << message;
        EXPECT_EQ(failures[0].recoveryPath.empty(), !c.copies);
        if (c.copies) {
            // The second copy supersedes the first: one file, written by AllParamTable.
            EXPECT_EQ(recoveryFiles().size(), 1u);
            EXPECT_EQ(test::fileBytes(failures[0].recoveryPath), expectedFile(data.AllParamTable));
            // Leaves the recovery folder empty for the next round.
            std::filesystem::remove(failures[0].recoveryPath);
        } else {
            EXPECT_NE(failures[0].recoveryError.find("Permission denied"), std::string::npos);
        }
        // The other tables were saved in this round and would otherwise be skipped in the next.
        for (Table* table : data.openingOrder())
            table->persistentSaved = false;
    }
}

TEST_F(SavingTest, RowsGoToTheSecondFolderWhenTheFirstCannotBeWritten)
{
    TempFolder temporary;
    FaultyFileSystem messRefused(disk);
    const std::filesystem::path unwritable = recovery;
    // Refuses the table's own file and also the first recovery folder, which leaves only the
    // second.
    messRefused.refuseCreate = [&](const std::filesystem::path& path) {
        return path == "MESS.$$$" || path.parent_path() == unwritable;
    };
    // The folders are tried in the order given.
    const auto failures = saveAllTables(data, messRefused, { recovery, temporary.path() });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].recoveryPath.parent_path(), temporary.path());
    EXPECT_EQ(test::fileBytes(failures[0].recoveryPath), expectedFile(data.MessTable));
    const std::string message = describeSaveFailures(failures);
    EXPECT_NE(
        message.find("Its rows were saved to " + failures[0].recoveryPath.string() + "."), std::string::npos)
        << message;
    // The message also names the folder that was passed over and why, so the user knows why the
    // copy is not in the usual place.
    EXPECT_NE(message.find("Passed over " + recovery.string() + ": Cannot create file"), std::string::npos)
        << message;
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
}

TEST(TableSaving, TheFallbackFolderIsInTheTemporaryFolder)
{
    const char* saved = std::getenv("TMPDIR");
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // variable is changed.
    const std::string kept = saved ? saved : "";
    setenv("TMPDIR", "/var/tmp-here", 1);
    const auto folders = defaultRecoveryFolders();
    unsetenv("TMPDIR");
    const auto withoutTmpdir = fallbackRecoveryFolder();
    // If the variable was not set before, it stays unset. The environment belongs to the whole
    // process, so later tests would see a value left here.
    if (saved)
        setenv("TMPDIR", kept.c_str(), 1);
    // The user id is part of the folder name, so users who share a temporary folder get different
    // ones.
    const std::string user = "quillbox-" + std::to_string(::getuid());
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], defaultRecoveryFolder());
    EXPECT_EQ(folders[1], std::filesystem::path("/var/tmp-here") / user);
    EXPECT_EQ(withoutTmpdir, std::filesystem::path("/tmp") / user);
}

TEST(TableSaving, AFolderThatCannotBeWrittenIsFoundOutBeforehand)
{
    namespace fs = std::filesystem;
    TempFolder folder;
    fs::create_directory(folder / "locked");
    fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // Root may write anywhere; the check runs as "nobody" then, in a folder open to all.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        fs::permissions(folder.path(), fs::perms::all);
        ASSERT_EQ(::setegid(65534), 0);
        ASSERT_EQ(::seteuid(65534), 0);
    }
    // The answers are kept in variables and checked only after root is back, so a failed check
    // does not end the test as the other user.
    const std::string locked = folderWriteProblem(folder / "locked");
    // None of these folders exists below locked, so the answer has to come from the nearest one
    // that does.
    const std::string below = folderWriteProblem(folder / "locked/not/yet/made");
    const std::string open = folderWriteProblem(folder.path());
    // A folder that does not exist yet is no problem as long as it can be made.
    const std::string missing = folderWriteProblem(folder / "to/be/made");
    if (asRoot) {
        ASSERT_EQ(::seteuid(0), 0);
        ASSERT_EQ(::setegid(0), 0);
    }
    EXPECT_EQ(locked, "Permission denied");
    EXPECT_EQ(below, "Permission denied");
    EXPECT_EQ(open, "");
    EXPECT_EQ(missing, "");
    if (asRoot) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    // locked/state is passed over, and tmp wins over other because it comes first.
    const auto first = firstWritableFolder({ folder / "locked/state", folder / "tmp", folder / "other" });
    const auto none = firstWritableFolder({ folder / "locked/a", folder / "locked/b" });
    if (asRoot) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_EQ(first, folder / "tmp");
    // When no folder can be written, the first one is returned, not an empty path.
    EXPECT_EQ(none, folder / "locked/a");
}

TEST(TableSaving, ATableThatFailedToLoadIsNeverSavedOverItsFile)
{
    TempFolder work;
    TempFolder state;
    for (const char* name : tableFileNames)
        std::filesystem::copy_file(fixtureFolder() / name, work / name);
    // The golden rows followed by one more, whose value x7 makes the load fail.
    const std::string broken
        = test::fileBytes(fixtureFolder() / "ACTL.CSV") + crlf({ R"("5","8","0","x7","100","Salt",)" });
    test::writeFileBytes(work / "ACTL.CSV", broken);
    FolderFileSystem disk(work.path());
    NewsData data;
    EXPECT_THROW(openWithFiles(data, disk), TableLoadError);

    FaultyFileSystem recording(disk);
    // A table that never loaded is skipped, not reported as a failure.
    EXPECT_TRUE(saveAllTables(data, recording, state.path()).empty());
    // MessTable loaded before the failure and is saved; ActTable failed; the rest never opened.
    EXPECT_EQ(recording.renamedTo, std::vector<std::string> { "MESS.CSV" });
    // The damaged file keeps its bytes, so nothing the user had in it is lost.
    EXPECT_EQ(test::fileBytes(work / "ACTL.CSV"), broken);
    for (const char* name : { "MESS.CSV", "ACTS.CSV", "PARAML.CSV" })
        EXPECT_EQ(test::fileBytes(work / name), test::fileBytes(fixtureFolder() / name)) << name;
}

TEST(TableSaving, RecoveryCopiesGoToTheUsersStateFolder)
{
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const std::string keptState = savedState ? savedState : "";
    setenv("XDG_STATE_HOME", "/var/state-here", 1);
    EXPECT_EQ(defaultRecoveryFolder(), std::filesystem::path("/var/state-here/quillbox"));
    // Without the variable the folder is found from HOME, which is checked only if the environment
    // has one that is not empty.
    unsetenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (home && *home) {
        EXPECT_EQ(defaultRecoveryFolder(), std::filesystem::path(home) / ".local/state/quillbox");
    }
    if (savedState)
        setenv("XDG_STATE_HOME", keptState.c_str(), 1);
}

} // namespace
