/*
 * Writes row changes through ChangeJournal to simulated disks, cuts, damages or crashes what was
 * written, and checks which commands readJournal gives back and what loss it reports. A change
 * counts once beginCommand, changeStored and commit have run in that order. Most damage tests
 * start from writtenJournal, which stores each of sixChanges() as a command of its own and notes
 * where each one ends. Those offsets say where to cut or flip a byte, and firstOf() gives the
 * changes expected to survive.
 */
#include "data/ChangeJournal.h"
#include "data/NewsData.h"
#include "data/Recovery.h"
#include "data/TableFile.h"
#include "data/TableSaving.h"
#include "support/CrashingFileSystem.h"
#include "support/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace qb;

namespace qb {
// GoogleTest finds this by the argument's namespace, so it has to stay in qb. It prints the number
// of values rather than the values themselves.
void PrintTo(const RowChange& c, std::ostream* out)
{
    *out << "{kind " << int(c.kind) << " " << c.placeBefore.rowOrder << "/" << c.placeBefore.current << " -> "
         << c.placeAfter.rowOrder << "/" << c.placeAfter.current << ", " << c.before.size() << "/"
         << c.after.size() << " values}";
}
} // namespace qb

namespace {

// A relative path. The crash tests put its folder "state" on their disk before they open a
// journal.
const std::filesystem::path journalFile = "state/journal.qbj";

JournalHeader header()
{
    JournalHeader h;
    h.workingFolder = "/work/news";
    h.started = 1000;
    h.files = { "MESS.CSV", "ACTS.CSV" };
    // One fingerprint for each name in files, in the same order. One is filled and one is left at
    // its defaults, so both forms are read back.
    h.base = { FileFingerprint { true, 10, 77 }, FileFingerprint {} };
    return h;
}

// The key serves as row order and as first value. The values mix an integer, an empty one, a text
// and a date, so that several kinds pass through the file. The before side stays empty, as an
// insert replaces no row.
RowChange insertOf(std::int32_t key, const std::string& text)
{
    RowChange change;
    change.kind = RowChangeKind::Insert;
    change.placeAfter = { static_cast<std::uint32_t>(key), 0 };
    change.after = { Value { key }, Value {}, Value { text }, Value { DateValue { 36770.0 } } };
    return change;
}

// Five inserts with the keys 0 to 4, then one edit. Each insert has its own text, so a lost,
// doubled or swapped change shows in a comparison.
std::vector<RowChange> sixChanges()
{
    std::vector<RowChange> changes;
    for (int i = 0; i < 5; ++i)
        changes.push_back(insertOf(i, "text " + std::to_string(i)));
    RowChange edit;
    // The edit turns the values of row 2 into those of row 3. The row order is marked unchanged on
    // both sides, and the current row goes from 2 to 4.
    edit.kind = RowChangeKind::Edit;
    edit.placeBefore = { RowPlace::unchanged, 2 };
    edit.before = changes[2].after;
    edit.placeAfter = { RowPlace::unchanged, 4 };
    edit.after = changes[3].after;
    changes.push_back(edit);
    return changes;
}

// The journal's bytes after six commands of one change each, and where each command ends.
std::string writtenJournal(fakes::MemoryFileSystem& disk, std::vector<std::size_t>& ends)
{
    ChangeJournal journal(disk, journalFile, header());
    int n = 0;
    for (const RowChange& change : sixChanges()) {
        journal.beginCommand("command " + std::to_string(++n));
        // The inserts go to table 0 and the edit to table 1, so the table number is seen to differ
        // between records.
        journal.changeStored(static_cast<std::uint8_t>(change.kind == RowChangeKind::Edit ? 1 : 0), change);
        journal.commit();
        // Taken after the commit, so ends[i] is also where command i + 2 begins: ends[1] is the
        // first byte of "command 3". The file's header lies before ends[0].
        ends.push_back(disk.files[journalFile.string()].size());
    }
    return disk.files[journalFile.string()];
}

// Flattens the commands into one list in file order. Names and table numbers are dropped, so a
// test that cares about them looks at the commands.
std::vector<RowChange> changesOf(const JournalContents& contents)
{
    std::vector<RowChange> changes;
    for (const JournalCommand& command : contents.commands)
        for (const JournalChange& record : command.changes)
            changes.push_back(record.change);
    return changes;
}

// Each command holds one change, so the first n changes are also what n surviving commands hold.
// The count may not exceed six.
std::vector<RowChange> firstOf(std::size_t count)
{
    const auto all = sixChanges();
    return std::vector<RowChange>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
}

TEST(ChangeJournal, RecordsReadBackAsWritten)
{
    fakes::MemoryFileSystem disk;
    std::vector<std::size_t> ends;
    writtenJournal(disk, ends);
    const JournalContents contents = readJournal(disk, journalFile);
    EXPECT_EQ(contents.header.workingFolder, "/work/news");
    EXPECT_EQ(contents.header.files, header().files);
    EXPECT_EQ(contents.header.base, header().base);
    EXPECT_EQ(changesOf(contents), sixChanges());
    ASSERT_EQ(contents.commands.size(), 6u);
    EXPECT_EQ(contents.commands[2].name, "command 3");
    // The last command is the edit, the one change written for table 1.
    EXPECT_EQ(contents.commands.back().changes.back().table, 1);
    EXPECT_FALSE(contents.loss.any());
}

// The file is not made until there is a change to write. The inner scope ends the journal before
// the check, so closing it must not create the file either.
TEST(ChangeJournal, NoChangeNoFile)
{
    fakes::MemoryFileSystem disk;
    {
        ChangeJournal journal(disk, journalFile, header());
        journal.beginCommand("nothing");
        journal.commit();
    }
    EXPECT_FALSE(disk.exists(journalFile));
}

TEST(ChangeJournal, ACutLastCommandIsLeftOutNamedAndTheRestRead)
{
    fakes::MemoryFileSystem disk;
    std::vector<std::size_t> ends;
    const std::string bytes = writtenJournal(disk, ends);
    // The end of the fifth command, which is where the sixth begins.
    const std::size_t lastStart = ends[ends.size() - 2];
    for (std::size_t cut :
        { lastStart + 1, lastStart + 11, lastStart + 12, lastStart + 30, bytes.size() - 1 }) {
        SCOPED_TRACE(cut);
        disk.files[journalFile.string()] = bytes.substr(0, cut);
        const JournalContents contents = readJournal(disk, journalFile);
        EXPECT_EQ(contents.loss.kind, JournalLoss::Kind::Cut);
        // The loss is placed at the start of the unfinished command, wherever inside it the cut
        // fell.
        EXPECT_EQ(contents.loss.at, lastStart);
        EXPECT_EQ(changesOf(contents), firstOf(5));
        EXPECT_FALSE(describeLoss(contents.loss).empty());
    }
    // Cut before its commit mark: the whole command is there but for the mark, and named.
    disk.files[journalFile.string()] = bytes.substr(0, bytes.size() - 13);
    const JournalContents unmarked = readJournal(disk, journalFile);
    EXPECT_EQ(unmarked.loss.command, "command 6");
    EXPECT_EQ(unmarked.loss.changes, 1u);
    EXPECT_EQ(describeLoss(unmarked.loss),
        "The last command, command 6, was cut off and is not replayed (1 change).");
    // Zeros where the last record should be, as a file grown but never written leaves them.
    disk.files[journalFile.string()] = bytes.substr(0, lastStart) + std::string(40, '\0');
    // A tail of zeros counts as a cut, not as damage, and the five commands before it are still
    // read.
    EXPECT_EQ(readJournal(disk, journalFile).loss.kind, JournalLoss::Kind::Cut);
    EXPECT_EQ(changesOf(readJournal(disk, journalFile)), firstOf(5));
}

// Reading stops at the damaged command, and later ones are not replayed even if intact. The
// changes lost are those still readable from the damage on. With a text byte of command 3 hit, its
// own change is unreadable and those of commands 4 to 6 are counted, which makes 3. With its name
// record hit, its own change is still readable, which makes 4, but the name is gone.
TEST(ChangeJournal, AFlippedByteAnywhereIsToldWithWhatItCosts)
{
    fakes::MemoryFileSystem disk;
    std::vector<std::size_t> ends;
    const std::string bytes = writtenJournal(disk, ends);
    struct Case {
        const char* what;
        std::size_t at;
        std::size_t commandsKept;
        std::size_t changesLost;
        const char* command; // the damaged command's name, unless the damage took it
    };
    // Counted back from the end, because ends holds no offset for the start of the first command.
    const std::size_t firstChange = ends[0] - 30; // inside the first command's change record
    for (const Case& c : { Case { "a text byte of the first command", firstChange, 0, 5, "command 1" },
             Case { "a text byte of the third command", ends[1] + 40, 2, 3, "command 3" },
             Case { "the checksum of the third command's name", ends[1] + 9, 2, 4, "" },
             Case { "its length", ends[1] + 5, 2, 4, "" }, Case { "its record mark", ends[1] + 1, 2, 4, "" },
             Case { "the last command's change", ends[4] + 40, 5, 0, "command 6" },
             Case { "the last commit mark", bytes.size() - 1, 5, 1, "command 6" } }) {
        SCOPED_TRACE(c.what);
        std::string damaged = bytes;
        // XOR with a value other than zero changes the byte whatever it was, which writing a fixed
        // value would not ensure.
        damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x5A);
        disk.files[journalFile.string()] = damaged;
        const JournalContents contents = readJournal(disk, journalFile);
        EXPECT_EQ(contents.commands.size(), c.commandsKept);
        EXPECT_EQ(changesOf(contents), firstOf(c.commandsKept));
        EXPECT_EQ(contents.loss.kind, JournalLoss::Kind::Damaged);
        EXPECT_EQ(contents.loss.changes, c.changesLost);
        EXPECT_EQ(contents.loss.command, c.command);
        const std::string told = describeLeftJournal({ journalFile, contents });
        EXPECT_NE(told.find("damaged at byte " + std::to_string(contents.loss.at)), std::string::npos)
            << told;
        EXPECT_NE(told.find("(" + std::to_string(c.changesLost)
                      + (c.changesLost == 1 ? " more change" : " more changes")),
            std::string::npos)
            << told;
    }
}

TEST(ChangeJournal, AJunkTailOf64MiBIsPassedInOneSweep)
{
    fakes::MemoryFileSystem disk;
    std::vector<std::size_t> ends;
    std::string bytes = writtenJournal(disk, ends);
    // A fixed seed gives the same junk on every run.
    std::mt19937_64 random(7);
    std::string junk(64u << 20, '\0');
    for (std::size_t i = 0; i + 8 <= junk.size(); i += 8) {
        const std::uint64_t word = random();
        std::memcpy(junk.data() + i, &word, 8);
    }
    // Record marks with huge lengths in the junk, which a search that checks every candidate in
    // full would spend the rest of the file on each time.
    for (std::size_t at = 1000; at + 12 < junk.size(); at += 4096)
        junk.replace(at, 8, std::string("\x1eQBr\xff\xff\xff\x00", 8));
    // The junk follows six complete commands, so all of them must still be read. The loss starts
    // where they end and covers the whole tail.
    disk.files[journalFile.string()] = bytes + junk;
    const JournalContents contents = readJournal(disk, journalFile);
    EXPECT_EQ(changesOf(contents), sixChanges());
    EXPECT_EQ(contents.loss.kind, JournalLoss::Kind::Damaged);
    EXPECT_EQ(contents.loss.at, bytes.size());
    EXPECT_EQ(contents.loss.unreadBytes, junk.size());
}

TEST(ChangeJournal, AFileThatIsNoJournalIsRefused)
{
    fakes::MemoryFileSystem disk;
    // An empty file, a line of CSV and plain filler. None is taken for a journal with a loss:
    // reading throws instead.
    for (const std::string& bytes :
        { std::string(), std::string("MESS.CSV,1,2,3\n"), std::string(64, 'x') }) {
        disk.files[journalFile.string()] = bytes;
        EXPECT_THROW(readJournal(disk, journalFile), JournalError);
        // One of the core's failures, so a command that catches those reports it.
        EXPECT_THROW(readJournal(disk, journalFile), Error);
    }
}

TEST(ChangeJournal, ACommittedCommandSurvivesAPowerCutAndAnUncommittedOneIsAllOrNothing)
{
    test::CrashingFileSystem disk;
    // The folder is on the disk beforehand, so only the journal's own writes are at stake in the
    // crash.
    disk.putDurableFolder("state");
    ChangeJournal journal(disk, journalFile, header());
    const auto changes = sixChanges();
    journal.beginCommand("two");
    journal.changeStored(0, changes[0]);
    journal.changeStored(0, changes[1]);
    journal.commit();
    journal.beginCommand("running");
    journal.changeStored(0, changes[2]); // the command is still running
    // Restarts with the journal still open and its second command not committed.
    disk.restart();
    const JournalContents contents = readJournal(disk, journalFile);
    EXPECT_EQ(changesOf(contents), std::vector<RowChange>(changes.begin(), changes.begin() + 2));
    EXPECT_FALSE(contents.loss.any()); // the running command's records never reached the disk
}

TEST(ChangeJournal, AFailedWriteStopsTheJournalAndSaysWhy)
{
    fakes::MemoryFileSystem memory;
    fakes::FaultyFileSystem disk(memory);
    // Every attempt to make a file is refused. The handler is set only after the constructor and
    // still gets the message, so the failure comes with the first change or its commit.
    disk.refuseCreate = [](const std::filesystem::path&) { return true; };
    ChangeJournal journal(disk, journalFile, header());
    std::string told;
    journal.onFailure = [&told](const std::string& text) { told = text; };
    journal.changeStored(0, sixChanges()[0]);
    journal.commit();
    EXPECT_NE(told.find(journalFile.string()), std::string::npos);
    EXPECT_EQ(told, journal.failure());
    EXPECT_EQ(journal.changesWritten(), 0u);
}

TEST(ChangeJournal, StartingWithRecoveredChangesReplacesTheOldJournal)
{
    fakes::MemoryFileSystem disk;
    std::vector<std::size_t> ends;
    writtenJournal(disk, ends);
    // Read before the new journal is opened, as startWith replaces the file these commands come
    // from.
    const JournalContents old = readJournal(disk, journalFile);
    {
        ChangeJournal journal(disk, journalFile, header());
        // Called before the first new command, so the recovered ones come first in the file. Only
        // three of the six are handed over, so the result holds changes 0, 1 and 2, then the new
        // edit, while 3 and 4 are gone.
        journal.startWith(std::vector<JournalCommand>(old.commands.begin(), old.commands.begin() + 3));
        journal.beginCommand("after");
        journal.changeStored(0, sixChanges()[5]);
        journal.commit();
    }
    const auto all = sixChanges();
    EXPECT_EQ(changesOf(readJournal(disk, journalFile)),
        (std::vector<RowChange> { all[0], all[1], all[2], all[5] }));
    EXPECT_EQ(disk.files.size(), 1u); // the old journal is gone once the new one is complete
}

// A kill at any moment of a start's rewrite of the journal (with or without keeping the old one)
// leaves, once the next start has taken back what the rewrite left, one journal under its own name
// that holds at least the replayed commands: no copy beside it that nothing mentions.
TEST(ChangeJournal, AKillDuringTheRewriteLeavesTheJournalToOfferAgain)
{
    fakes::MemoryFileSystem written;
    std::vector<std::size_t> ends;
    const std::string oldBytes = writtenJournal(written, ends);
    const JournalContents old = readJournal(written, journalFile);
    const std::vector<JournalCommand> replayed(old.commands.begin(), old.commands.begin() + 3);
    for (const bool keepOld : { false, true }) {
        // Crashes after one operation, then after two, and so on, each time on a fresh disk. The
        // loop has no upper limit: it ends with the first run that finishes before its crash is
        // due.
        for (std::size_t crash = 1;; ++crash) {
            SCOPED_TRACE(
                (keepOld ? "keeping the old one, crash after " : "crash after ") + std::to_string(crash));
            test::CrashingFileSystem disk;
            disk.putDurableFolder("state");
            disk.putDurable(journalFile, oldBytes);
            // Setting up the disk may count as operations too, so the rewrite's share is measured
            // from here.
            const std::size_t start = disk.operations();
            disk.crashAfterOperations(crash);
            {
                ChangeJournal journal(disk, journalFile, header());
                journal.startWith(replayed, keepOld);
            }
            // Worked out before the restart and the clean-up, so that only the rewrite's own
            // operations are counted.
            const bool finished = disk.operations() - start < crash; // the crash never came
            disk.restart();
            // Has to come before the reading, because a crash can leave the rewrite half done,
            // with the journal not yet under its own name.
            takeBackRewrite(disk, journalFile);
            const auto contents = readJournal(disk, journalFile);
            // Either journal will do: the old one with six commands if the crash came early, or
            // the new one with the three replayed.
            EXPECT_GE(contents.commands.size(), replayed.size());
            std::vector<std::string> journals;
            for (const std::string& name : disk.names())
                if (name.back() != '/')
                    journals.push_back(name);
            // Only a journal kept on purpose lies beside it, once its dated name has reached the disk.
            EXPECT_EQ(journals.size(), keepOld && finished ? 2u : std::size_t(keepOld ? journals.size() : 1u))
                << testing::PrintToString(journals);
            // A crash while the old journal is being kept may leave one file or two, so in that
            // case this limit is what decides.
            EXPECT_LE(journals.size(), 2u);
            if (finished)
                break;
        }
    }
}

TEST(ChangeJournal, JournalNamesFollowTheFolderAndSetAsideCopiesAreDated)
{
    const auto a = journalPathFor("/state/quillbox", "/home/ed/news");
    EXPECT_EQ(a, journalPathFor("/state/quillbox", "/home/ed/news"));
    EXPECT_NE(a, journalPathFor("/state/quillbox", "/home/ed/news2"));
    EXPECT_EQ(a.parent_path(), "/state/quillbox");
    fakes::MemoryFileSystem disk;
    const auto first = setAsidePathFor(disk, a);
    // Takes the first name, so the second call has to find another even if both fall in the same
    // moment.
    disk.files[first.string()] = "x";
    const auto second = setAsidePathFor(disk, a);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), a.parent_path());
    // rfind with position 0 tests for a prefix: the copy lies in the same folder and its name
    // begins with the journal's stem and a hyphen.
    EXPECT_EQ(first.string().rfind(a.parent_path().string() + "/" + a.stem().string() + "-", 0), 0u);
}

} // namespace
