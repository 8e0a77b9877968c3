// A run that ends abnormally, and the next start bringing the tables back from the journal.
#include "data/ChangeJournal.h"
#include "data/NewsData.h"
#include "data/Recovery.h"
#include "data/TableFile.h"
#include "data/TableSaving.h"
#include "support/Bookkeeping.h"
#include "support/MemoryFileSystem.h"
#include "support/ScheduleBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>

using namespace qb;

namespace {

// Also the key of the journal among the memory disk's files, through which the tests read its size
// and cut its bytes.
const std::filesystem::path journalFile = "state/journal.qbj";

// What the end of the run would write for every persistent table, read without saving anything.
std::string savedBytes(NewsData& data)
{
    // Saving goes to a file system of its own, so the disk under test stays as a killed run would
    // leave it.
    fakes::MemoryFileSystem scratch;
    std::string bytes;
    for (Table* table : data.openingOrder()) {
        if (!table->persistence.Persistent)
            continue;
        // Each table is written under the same name, so its bytes have to be collected before the
        // next table replaces them.
        SaveToFile(*table, "T", table->persistence.PersistentSaveOptions, scratch);
        bytes += table->name() + ":\n" + scratch.files["T"];
    }
    return bytes;
}

// Reads the tables from the given disk, so that a second NewsData on the same disk plays the next
// start of the program.
void open(NewsData& data, FileSystem& disk)
{
    data.openAll([&disk](Table& table) { LoadPersistent(table, disk); });
}

// Needs opened data and files still as they were loaded: the fingerprints are what recovery
// compares the files with later, to see whether something else has changed them.
JournalHeader headerFor(NewsData& data, FileSystem& disk)
{
    JournalHeader header;
    header.workingFolder = "/news";
    header.files = journalledFiles(data.history);
    // One fingerprint for each file, in the same order, so that the two lists match by index.
    for (const std::string& file : header.files)
        header.base.push_back(fingerprintOf(disk, file));
    return header;
}

// Stands for a process killed at that moment: nothing after it runs, no handler either.
struct Killed { };

// Kills the run at the n-th rename of the end-of-run save, before or after it is done.
class KillingFileSystem : public fakes::FaultyFileSystem {
public:
    KillingFileSystem(FileSystem& inner, int killAt, bool afterRename)
        : FaultyFileSystem(inner)
        , killAt_(killAt)
        , after_(afterRename)
    {
    }
    // Renames count from 0. With killAt 1 and the kill after the rename, the first call goes
    // through and raises the count to 1; the second is carried out too and then throws.
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        // Throws before the rename is passed on, so the file systems beneath never hear of it.
        if (renames_ == killAt_ && !after_)
            throw Killed {};
        FaultyFileSystem::rename(from, to);
        // The count goes up whether or not this rename is the one to kill at.
        if (renames_++ == killAt_ && after_)
            throw Killed {};
    }

private:
    int killAt_;
    bool after_;
    int renames_ = 0;
};

// A folder of table files with a small schedule, as a previous run left it.
class RecoveryTest : public ::testing::Test {
protected:
    // Leaves three entries, 30 messages spread over five days and 43 actions on disk: message i
    // gets i % 4 actions, so every fourth has none.
    RecoveryTest()
    {
        NewsData first;
        open(first, disk);
        for (int i = 0; i < 3; ++i) {
            Table& act = first.ActTable;
            act.append();
            act.setInteger("Type", 0);
            act.setInteger("ID", 10 + i);
            act.setString("Name", "entry " + std::to_string(i));
            act.post();
        }
        for (int i = 0; i < 30; ++i) {
            const auto key
                = test::addMessage(first.MessTable, 36770.0 + i % 5, i % 3, "m" + std::to_string(i));
            for (int a = 0; a < i % 4; ++a)
                test::addAction(first.ActionTable, Value { key }, { .pkAct = Value { a }, .shown = "a" });
        }
        // The save returns its problems, and an empty list means that the table files are written.
        EXPECT_TRUE(saveAllTables(first, disk, std::filesystem::path("recovery")).empty());
        first.history.stop();
    }

    // Edits, inserts and removals of messages and actions at random places, each its own step,
    // with a few undos and redos; the journal records them all.
    void work(NewsData& data, unsigned seed, int steps)
    {
        std::mt19937 random(seed);
        // The argument must not be 0, because it is the divisor.
        const auto pick = [&random](std::size_t below) { return random() % below; };
        // Covers the five days of the fixture's messages, so the filter hides none of them.
        data.setPeriod(36770.0, 36774.0);
        for (int i = 0; i < steps; ++i) {
            Table& messages = data.MessTable;
            // Counts on there being a row at all; the removal in step keeps a handful of messages
            // for this.
            messages.moveTo(pick(messages.rowCount()));
            step(data, i, pick(5), pick(5), pick(3));
            // A failed ASSERT leaves only this function, not the test that called it.
            ASSERT_EQ(test::bookkeepingFaults(data), "") << "step " << i;
            // About one step in eight is undone, and about half of those are redone, so the
            // journal also holds changes that come from the history and not from an edit.
            if (pick(8) == 0) {
                data.history.undo();
                ASSERT_EQ(test::bookkeepingFaults(data), "") << "undo after step " << i;
                if (pick(2) == 0)
                    data.history.redo();
                ASSERT_EQ(test::bookkeepingFaults(data), "") << "redo after step " << i;
            }
        }
    }

    static void step(NewsData& data, int i, std::size_t what, std::size_t day, std::size_t type)
    {
        Table& messages = data.MessTable;
        // Makes whatever the chosen case does one step of the history, ended when the function
        // returns.
        const ScopeGuard step = editStep(data.history, "work");
        {
            switch (what) {
            case 0:
                test::addMessage(messages, 36770.0 + static_cast<double>(day), static_cast<int>(type), "new");
                break;
            case 1:
                messages.edit();
                messages.setString("Message", "edited " + std::to_string(i));
                messages.post();
                break;
            case 2:
                // Removes nothing once five or fewer messages are visible, so that later steps
                // still have rows to work on.
                if (messages.GetRecordCount() > 5)
                    messages.remove();
                break;
            case 3:
                test::addAction(
                    data.ActionTable, messages.value("PK"), { .pkAct = Value { 1 }, .shown = "b" });
                break;
            default:
                // The current message has just been changed by moveTo, and the refresh brings its
                // actions into view before one is removed.
                data.ActionTable.refresh();
                if (!data.ActionTable.isEmpty())
                    data.ActionTable.remove();
                break;
            }
        }
    }

    // Leaves both tables in place for the caller: the message is current and its actions are in
    // view. Messages without actions are passed over.
    static void moveToAMessageWithActions(NewsData& data)
    {
        for (std::size_t row = 0; row < data.MessTable.rowCount(); ++row) {
            data.MessTable.moveTo(row);
            data.ActionTable.refresh();
            if (!data.ActionTable.isEmpty())
                return;
        }
        FAIL() << "no message with actions";
    }

    // What survives a kill: the run writes its journal here and the next start reads from here.
    fakes::MemoryFileSystem disk;
};

TEST_F(RecoveryTest, AfterAKillTheNextStartHasTheTablesOfTheLastStoredChange)
{
    std::string expected;
    {
        NewsData run;
        open(run, disk);
        // Declared after the run and so destroyed before it, which is why the history is told to
        // let go of the journal at the end of the block.
        ChangeJournal journal(disk, journalFile, headerFor(run, disk));
        run.history.setJournal(&journal);
        work(run, 5, 120);
        // Taken from the tables in memory at the last moment of the run, since nothing of it is
        // saved to the disk.
        expected = savedBytes(run);
        run.history.setJournal(nullptr);
    } // killed: nothing saved

    NewsData next;
    open(next, disk);
    // Without a difference between the files and the run's last state, the recovery below would
    // prove nothing.
    ASSERT_NE(savedBytes(next), expected);
    const JournalContents contents = readJournal(disk, journalFile);
    EXPECT_GE(contents.changeCount(), 100u);
    const RecoveryResult result = recoverTables(next.history, contents, disk);
    EXPECT_TRUE(result.problems.empty());
    // Every command of the journal was applied, none skipped.
    EXPECT_EQ(result.applied.size(), contents.commands.size());
    EXPECT_EQ(test::bookkeepingFaults(next), "");
    EXPECT_EQ(savedBytes(next), expected);
    EXPECT_FALSE(next.history.canUndo()); // the history starts afresh
}

// A power cut can leave any prefix of a command's records: the tables come back as before the
// command or after it, never in between, and a cut command is named.
TEST_F(RecoveryTest, ATwoCommandJournalCutAtEveryByteRecoversWholeCommandsOnly)
{
    std::vector<std::string> states;
    std::vector<std::size_t> ends;
    {
        NewsData run;
        open(run, disk);
        ChangeJournal journal(disk, journalFile, headerFor(run, disk));
        run.history.setJournal(&journal);
        run.setPeriod(36770.0, 36774.0);
        // The state before the first command, which a cut within that command must bring back.
        states.push_back(savedBytes(run));
        {
            // The guard sits in a block of its own, so the step is over and in the journal before
            // the state and the journal's size are taken.
            const ScopeGuard step = editStep(run.history, "Remove Message");
            Table& messages = run.MessTable;
            moveToAMessageWithActions(run);
            // Takes the actions out one by one before their message, so the command is made of
            // several changes and a cut can fall between them.
            while (!run.ActionTable.isEmpty())
                run.ActionTable.remove();
            messages.remove();
        }
        states.push_back(savedBytes(run));
        // The journal's size once the command is complete: a cut at this byte or later keeps the
        // command whole.
        ends.push_back(disk.files[journalFile.string()].size());
        {
            const ScopeGuard step = editStep(run.history, "Insert Economic");
            const auto key = test::addMessage(run.MessTable, 36771.0, 1, "inserted");
            test::addAction(run.ActionTable, Value { key }, { .pkAct = Value { 2 }, .shown = "c" });
        }
        states.push_back(savedBytes(run));
        ends.push_back(disk.files[journalFile.string()].size());
        run.history.setJournal(nullptr);
    }
    const std::string bytes = disk.files[journalFile.string()];
    // The search starts at 1 to pass over a marker at the very beginning; the next one found is
    // where the header stops and the first command starts.
    const std::size_t headerEnd = bytes.find("\x1eQBr", 1);
    std::set<std::string> reached;
    // Runs up to and including the full size, so the uncut journal is tried as well.
    for (std::size_t cut = headerEnd; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        // Each cut gets a copy of the disk, and the journal in the original stays complete.
        fakes::MemoryFileSystem folder = disk;
        folder.files[journalFile.string()] = bytes.substr(0, cut);
        NewsData next;
        open(next, folder);
        const JournalContents contents = readJournal(folder, journalFile);
        const RecoveryResult result = recoverTables(next.history, contents, folder);
        EXPECT_TRUE(result.problems.empty());
        // The number of commands that lie wholly before the cut. With ends at 500 and 800, a cut
        // at 499 gives 0, one at 500 gives 1 and one at 800 gives 2.
        const std::size_t whole = cut < ends[0] ? 0 : cut < ends[1] ? 1 : 2;
        EXPECT_EQ(savedBytes(next), states[whole]);
        reached.insert(savedBytes(next));
        const bool atABoundary = cut == headerEnd || cut == ends[0] || cut == ends[1];
        // A loss is reported if the cut falls inside a command, and only then: a journal that
        // stops between two commands looks like one that simply ended there.
        EXPECT_EQ(contents.loss.any(), !atABoundary);
        if (!atABoundary) {
            EXPECT_NE(describeLeftJournal({ journalFile, contents }).find("cut off"), std::string::npos);
        }
    }
    // The three states must really differ and each be reached, or the comparisons above could pass
    // without telling anything apart.
    EXPECT_EQ(reached.size(), 3u);
}

TEST_F(RecoveryTest, ACommandThatDoesNotFitIsTakenBackWholeAndNamed)
{
    {
        NewsData run;
        open(run, disk);
        ChangeJournal journal(disk, journalFile, headerFor(run, disk));
        run.history.setJournal(&journal);
        run.setPeriod(36770.0, 36774.0);
        {
            const ScopeGuard step = editStep(run.history, "Remove Message");
            moveToAMessageWithActions(run);
            while (!run.ActionTable.isEmpty())
                run.ActionTable.remove();
            run.MessTable.remove();
        }
        run.history.setJournal(nullptr);
    }
    // A copy in memory, which can be changed without touching the journal on the disk.
    JournalContents contents = readJournal(disk, journalFile);
    ASSERT_EQ(contents.commands.size(), 1u);
    // At least one action deletion has to come before the message deletion, so that there is
    // something to take back when the last change fails.
    ASSERT_GE(contents.commands[0].changes.size(), 2u);
    // The message deletion, last, names a place the table does not have.
    contents.commands[0].changes.back().change.placeBefore.current = 100000;
    NewsData next;
    open(next, disk);
    // Taken before the recovery, because the tables must come back to just this state.
    const std::string asLoaded = savedBytes(next);
    const RecoveryResult result = recoverTables(next.history, contents, disk);
    EXPECT_EQ(savedBytes(next), asLoaded); // its action deletions were taken back too
    ASSERT_EQ(result.problems.size(), 1u);
    // The step's name from the history is what the problem calls the command by.
    EXPECT_NE(result.problems[0].find("Remove Message"), std::string::npos);
    EXPECT_TRUE(result.applied.empty());
}

// A journal change that does not fit the tables, wherever it stands: the command it is in is taken back
// whole, the commands before it stay, none after it is replayed, and the problem names the command.
TEST_F(RecoveryTest, AChangeThatDoesNotFitStopsTheReplayAtItsCommandWhateverItsFault)
{
    std::string afterFirst;
    {
        NewsData run;
        open(run, disk);
        ChangeJournal journal(disk, journalFile, headerFor(run, disk));
        run.history.setJournal(&journal);
        run.setPeriod(36770.0, 36774.0);
        // Three commands alike: the actions removed, the message edited, the message removed. The
        // middle one is spoilt later, so there is a command before it to keep and one after it to
        // leave out.
        for (int i = 0; i < 3; ++i) {
            {
                const ScopeGuard step = editStep(run.history, "Remove Message");
                moveToAMessageWithActions(run);
                while (!run.ActionTable.isEmpty())
                    run.ActionTable.remove();
                run.MessTable.edit();
                run.MessTable.setString("Message", "about to go " + std::to_string(i));
                run.MessTable.post();
                run.MessTable.remove();
            }
            if (i == 0)
                afterFirst = savedBytes(run);
        }
        run.history.setJournal(nullptr);
    }
    const JournalContents journalled = readJournal(disk, journalFile);
    ASSERT_EQ(journalled.commands.size(), 3u);
    // The message's removal is the last change, at changes - 1, and its edit stands just before
    // it, at changes - 2. A command of 4 changes has two action removals at 0 and 1, the edit at 2
    // and the removal at 3.
    const std::size_t changes = journalled.commands[1].changes.size();
    ASSERT_GE(changes, 3u);

    using Spoil = std::function<void(RowChange&)>;
    struct Case {
        const char* name;
        std::size_t change; // which change of the second command is spoilt
        Spoil spoil;
        bool last = false; // the changes after it are left out, so that nothing later shows the fault
    };
    const Spoil pastTheEnd = [](RowChange& c) { c.placeBefore.current = 100000; };
    // The row at that place no longer matches what the change says it found there.
    const Spoil otherValues = [](RowChange& c) { c.before[0] = Value { 77777 }; };
    // Leaves the new values one short of the table's fields.
    const Spoil fieldMissing = [](RowChange& c) { c.after.pop_back(); };
    // The new values are addressed by field position: 3 is a date field and 2 a text field, as the
    // faults here rely on.
    const Spoil textForADate = [](RowChange& c) { c.after[3] = Value { std::string("tomorrow") }; };
    const Spoil numberForAText = [](RowChange& c) { c.after[2] = Value { 12 }; };
    const Spoil textTooLong = [](RowChange& c) { c.after[2] = Value { std::string(126, 'x') }; };
    const Case cases[] = {
        { "its first change names a place past the end", 0, pastTheEnd },
        { "its first change expects other values", 0, otherValues },
        { "its edit lacks a field", changes - 2, fieldMissing, true },
        { "its edit gives a date field a text", changes - 2, textForADate, true },
        { "its edit gives a text field a number", changes - 2, numberForAText, true },
        { "its edit gives a text longer than its field", changes - 2, textTooLong, true },
        { "its last change names a place past the end", changes - 1, pastTheEnd },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case, so that one fault does not carry over into the next.
        JournalContents contents = journalled;
        RowChange& spoilt = contents.commands[1].changes[c.change].change;
        c.spoil(spoilt);
        // Cuts the command right behind the spoilt change: with the edit at 2, three changes are
        // kept. The removal that would follow expects the edited row, and could fail by itself and
        // hide that the edit was let through.
        if (c.last)
            contents.commands[1].changes.resize(c.change + 1);
        NewsData next;
        open(next, disk);
        const RecoveryResult result = recoverTables(next.history, contents, disk);
        ASSERT_EQ(result.problems.size(), 1u);
        // A search that may only match at position 0, so the problem has to begin with these
        // words.
        EXPECT_EQ(result.problems[0].rfind(
                      "Command 2 of the journal, Remove Message, does not fit the tables (", 0),
            0u)
            << result.problems[0];
        // Counts the second command whole, its changes before the fault included, because they are
        // taken back, and the third, which is not replayed. It is worked out after the cut above
        // and so fits the shortened command.
        const std::size_t left = contents.commands[1].changes.size() + contents.commands[2].changes.size();
        EXPECT_NE(result.problems[0].find("(" + std::to_string(left) + " changes) were not recovered"),
            std::string::npos)
            << result.problems[0];
        EXPECT_EQ(result.applied.size(), 1u);
        // Compared as a plain truth value, so that a failure prints this sentence and not the
        // bytes of all the tables.
        EXPECT_TRUE(savedBytes(next) == afterFirst) << "the tables are not those after the first command";
        EXPECT_EQ(test::bookkeepingFaults(next), "");
    }
}

TEST_F(RecoveryTest, AKillDuringTheEndOfRunSaveBringsAllTablesToOneMoment)
{
    for (int killAt = 0; killAt < 4; ++killAt) { // one rename per table file
        // Together with the four renames this makes eight kills, each on a folder of its own.
        for (bool afterRename : { false, true }) {
            SCOPED_TRACE("kill at rename " + std::to_string(killAt) + (afterRename ? " after" : " before"));
            fakes::MemoryFileSystem folder = disk;
            std::string expected;
            {
                NewsData run;
                open(run, folder);
                ChangeJournal journal(folder, journalFile, headerFor(run, folder));
                run.history.setJournal(&journal);
                work(run, 9, 60);
                run.RenumberStartPK();
                // Taken after the renumbering and before the save, so this is the one moment that
                // all the tables have to come to, whichever files were already replaced.
                expected = savedBytes(run);
                SaveRecordingFileSystem recording(folder, journal);
                // The killing file system is the outermost: a kill before the rename keeps it from
                // the recording one as well, while a kill after it comes once the recording one
                // has returned.
                KillingFileSystem killing(recording, killAt, afterRename);
                // Killed is not derived from std::exception, so a handler for ordinary failures
                // does not catch it, and it comes through the save to this point.
                EXPECT_THROW(saveAllTables(run, killing, std::filesystem::path("recovery")), Killed);
                run.history.setJournal(nullptr);
            }
            NewsData next;
            open(next, folder);
            const RecoveryResult result
                = recoverTables(next.history, readJournal(folder, journalFile), folder);
            EXPECT_TRUE(result.problems.empty()) << result.problems.front();
            // Some files are already the new ones and some still the old; replaying the journal
            // must neither repeat changes in the first nor miss any in the second.
            EXPECT_EQ(savedBytes(next), expected);
        }
    }
}

// What the end of the run would write for one table.
std::string savedBytesOf(Table& table)
{
    // One table at a time, because in the test below one table is to be recovered and the other
    // left alone.
    fakes::MemoryFileSystem scratch;
    SaveToFile(table, "T", table.persistence.PersistentSaveOptions, scratch);
    return scratch.files["T"];
}

// A kill in the end-of-run save, then another program changing a table file before the next start:
// that table is left as its file holds it, and said; the other comes to the run's last moment.
TEST_F(RecoveryTest, AFileChangedByAnotherProgramAfterAnInterruptedSaveIsLeftAsItIsAndNamed)
{
    for (const char* changed : { "MESS.CSV", "ACTS.CSV" }) {
        for (int killAt = 0; killAt < 4; ++killAt) {
            for (bool afterRename : { false, true }) {
                SCOPED_TRACE(std::string(changed) + ", kill at rename " + std::to_string(killAt)
                    + (afterRename ? " after" : " before"));
                fakes::MemoryFileSystem folder = disk;
                std::string expectedMessages;
                std::string expectedActions;
                {
                    NewsData run;
                    open(run, folder);
                    ChangeJournal journal(folder, journalFile, headerFor(run, folder));
                    run.history.setJournal(&journal);
                    work(run, 9, 60);
                    run.RenumberStartPK();
                    expectedMessages = savedBytesOf(run.MessTable);
                    expectedActions = savedBytesOf(run.ActionTable);
                    SaveRecordingFileSystem recording(folder, journal);
                    KillingFileSystem killing(recording, killAt, afterRename);
                    EXPECT_THROW(saveAllTables(run, killing, std::filesystem::path("recovery")), Killed);
                    run.history.setJournal(nullptr);
                }
                // Another program takes the file's last row out.
                std::string& bytes = folder.files[changed];
                // Two lines at least, so that one is left after the last row is taken out.
                ASSERT_GE(std::count(bytes.begin(), bytes.end(), '\n'), 2);
                // The search starts before the closing line break and finds the one that ends the
                // line above. For "a\nb\n" it starts at 2 and finds 1, and erasing from 2 leaves
                // "a\n".
                bytes.erase(bytes.rfind('\n', bytes.size() - 2) + 1);

                NewsData next;
                open(next, folder);
                const bool messagesChanged = std::string(changed) == "MESS.CSV";
                Table& left = messagesChanged ? next.MessTable : next.ActionTable;
                // The table as read from the shortened file, before the recovery gets to see it.
                const std::string asLoaded = savedBytesOf(left);
                const RecoveryResult result
                    = recoverTables(next.history, readJournal(folder, journalFile), folder);
                // The whole list is compared, so the changed file has to be the only problem
                // named.
                EXPECT_EQ(result.problems,
                    std::vector<std::string> { std::string(changed)
                        + " was changed after the journal began; its changes were not recovered." });
                EXPECT_EQ(savedBytesOf(left), asLoaded);
                // The table whose file was not touched must still reach the run's last moment,
                // even if its own file was or was not replaced before the kill.
                EXPECT_EQ(savedBytesOf(messagesChanged ? next.ActionTable : next.MessTable),
                    messagesChanged ? expectedActions : expectedMessages);
                EXPECT_EQ(test::bookkeepingFaults(next), "");
            }
        }
    }
}

TEST_F(RecoveryTest, AFileChangedSinceTheJournalBeganIsLeftAsItIsAndNamed)
{
    {
        NewsData run;
        open(run, disk);
        ChangeJournal journal(disk, journalFile, headerFor(run, disk));
        run.history.setJournal(&journal);
        work(run, 3, 20);
        run.history.setJournal(nullptr);
    }
    // Puts a row right after the file's first line once the journal has its fingerprint, so that
    // the file no longer matches the one the journal began with.
    disk.files["ACTS.CSV"].insert(
        disk.files["ACTS.CSV"].find('\n') + 1, "\"900\",\"1\",\"0\",,\"0\",\"x\"\n");
    NewsData next;
    open(next, disk);
    const std::string asLoaded = savedBytes(next);
    const RecoveryResult result = recoverTables(next.history, readJournal(disk, journalFile), disk);
    // Just the one file is named; the other journalled files still match.
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems.front().find("ACTS.CSV"), std::string::npos);
    EXPECT_NE(savedBytes(next), asLoaded); // the messages were recovered
}

} // namespace

// The text being typed in a cell editor comes back as the cell's text, told in the question; a draft
// withdrawn when its editor closed, or replaced by a later one, does not.
TEST_F(RecoveryTest, TheTextBeingTypedComesBackAsItsCellsText)
{
    struct Case {
        const char* name;
        std::vector<std::string> drafts; // in order; "" withdraws the one before
        std::optional<std::string> recovered;
    };
    // The cases differ only in the order of typing and withdrawing: what counts is the last entry,
    // and a withdrawal at the end leaves nothing to recover.
    const std::vector<Case> cases = {
        { "one draft", { "half typed when the power went" }, "half typed when the power went" },
        { "the later draft wins", { "half", "half typed" }, "half typed" },
        { "withdrawn when the editor closed", { "half", "" }, std::nullopt },
        { "typed again after a withdrawal", { "half", "", "again" }, "again" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::MemoryFileSystem folder = disk;
        Value key;
        std::string before;
        {
            NewsData run;
            open(run, folder);
            ChangeJournal journal(folder, journalFile, headerFor(run, folder));
            run.history.setJournal(&journal);
            {
                // The message is stored with an empty text and its step is closed before the
                // typing begins, so the typed words exist only in the journal's draft.
                const ScopeGuard step = editStep(run.history, "Ins. Economic Message");
                key = Value { test::addMessage(run.MessTable, 36771.0, 0, "") };
            }
            for (const std::string& text : c.drafts) {
                // An empty entry stands for the editor closing, not for an empty text being typed.
                if (text.empty()) {
                    journal.draftEnded();
                    continue;
                }
                JournalDraft draft;
                draft.table = 0;
                draft.key = key;
                draft.field = "Message";
                draft.text = text;
                // Shown to the user as it stands; the question is searched for these words below.
                draft.where = "the message of 03.09.2000";
                journal.draftTyped(draft);
            }
            run.history.setJournal(nullptr);
        } // killed with the editor open
        NewsData next;
        open(next, folder);
        const JournalContents contents = readJournal(folder, journalFile);
        // A draft that was still open at the kill does not count as a cut-off journal.
        EXPECT_FALSE(contents.loss.any());
        const std::string question = describeLeftJournal({ journalFile, contents });
        // Checked both ways: the question mentions the typing if there is a draft to recover and
        // keeps silent if there is none.
        EXPECT_EQ(question.find("the text being typed in the message of 03.09.2000") != std::string::npos,
            c.recovered.has_value())
            << question;
        // The tables come first, because the message being typed in was inserted during the killed
        // run and exists only after the replay.
        recoverTables(next.history, contents, folder);
        if (contents.draft) {
            // An empty answer means that the text was put into its cell.
            EXPECT_EQ(recoverDraft(next.history, *contents.draft), "");
        }
        // Found by its key, since the replay promises nothing here about which row is current.
        const auto row = next.MessTable.findByKey("PK", key);
        ASSERT_TRUE(row);
        next.MessTable.moveTo(*row);
        // With no draft left, the cell has the empty text with which the message was stored.
        EXPECT_EQ(next.MessTable.asString("Message"), c.recovered.value_or(""));
        // Recovered typing is a step of its own: undo takes it back to the stored text.
        EXPECT_EQ(next.history.canUndo(), c.recovered.has_value());
        if (c.recovered) {
            EXPECT_EQ(next.history.undoName(), "Recover Typing");
        }
    }
}

TEST_F(RecoveryTest, TypingWhoseRowIsGoneIsToldWithItsText)
{
    NewsData next;
    open(next, disk);
    JournalDraft draft;
    // A key that none of the fixture's 30 messages has.
    draft.key = Value { 999999 };
    draft.field = "Message";
    draft.text = "words worth keeping";
    draft.where = "the message of 03.09.2000";
    // The answer is not empty when the draft finds no place; it has to carry the typed words,
    // because this is where the user can still get them from.
    const std::string told = recoverDraft(next.history, draft);
    EXPECT_NE(told.find("its row is not among the stored rows"), std::string::npos) << told;
    EXPECT_NE(told.find("words worth keeping"), std::string::npos) << told;
}
