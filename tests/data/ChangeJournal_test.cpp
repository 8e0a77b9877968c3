/*
 * Checks the journal that records table changes on disk so that they can be recovered. The helpers
 * write six known changes and note where each record ends; the tests then cut, damage or replace
 * those bytes and compare what readJournal() gives back. A change counts as kept only after
 * commit(), and reading stops at the first record that is not whole. File systems held in memory
 * take the place of the disk, so failed writes and power cuts can be produced at will.
 */
#include "data/ChangeJournal.h"
#include "data/NewsData.h"
#include "data/Recovery.h"
#include "data/TableFile.h"
#include "data/TableSaving.h"
#include "support/CrashingFileSystem.h"
#include "support/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace qb;

namespace qb {
// GoogleTest finds this printer through the namespace of RowChange, so it has to stand in qb and
// not in the unnamed namespace.
void PrintTo(const RowChange& c, std::ostream* out)
{
    *out << "{kind " << int(c.kind) << " " << c.placeBefore.rowOrder << "/" << c.placeBefore.current << " -> "
         << c.placeAfter.rowOrder << "/" << c.placeAfter.current << ", " << c.before.size() << "/"
         << c.after.size() << " values}";
}
} // namespace qb

namespace {

const std::filesystem::path journalFile = "state/journal.qbj";

JournalHeader header()
{
    JournalHeader h;
    h.workingFolder = "/work/news";
    h.started = 1000;
    h.files = { "MESS.CSV", "ACTS.CSV" };
    // One fingerprint for each name in files, in the same order; the second is left at its
    // defaults so that this form is read back too.
    h.base = { FileFingerprint { true, 10, 77 }, FileFingerprint {} };
    return h;
}

// The key also serves as the row's place, so inserts with the keys 0, 1, 2 follow each other. The
// values include an empty one, a text and a date, so that different kinds of value pass through
// the file.
RowChange insertOf(std::int32_t key, const std::string& text)
{
    RowChange change;
    change.kind = RowChangeKind::Insert;
    change.placeAfter = { static_cast<std::uint32_t>(key), 0 };
    change.after = { Value { key }, Value {}, Value { text }, Value { DateValue { 36770.0 } } };
    return change;
}

std::vector<RowChange> sixChanges()
{
    std::vector<RowChange> changes;
    for (int i = 0; i < 5; ++i)
        changes.push_back(insertOf(i, "text " + std::to_string(i)));
    // The sixth change turns the values of row 2 into those of row 3. It is the only one with both
    // a before and an after, and its row order stays unchanged.
    RowChange edit;
    edit.kind = RowChangeKind::Edit;
    edit.placeBefore = { RowPlace::unchanged, 2 };
    edit.before = changes[2].after;
    edit.placeAfter = { RowPlace::unchanged, 4 };
    edit.after = changes[3].after;
    changes.push_back(edit);
    return changes;
}

// The journal's bytes after six committed changes, and where each record ends.
std::string writtenJournal(fakes::MemoryFileSystem& disk, std::vector<std::size_t>& ends)
{
    ChangeJournal journal(disk, journalFile, header());
    for (const RowChange& change : sixChanges()) {
        journal.changeStored(static_cast<std::uint8_t>(change.kind == RowChangeKind::Edit ? 1 : 0), change);
        journal.commit();
        // The size is taken after each commit, so ends[i] is the end of record i and the start of
        // record i + 1; ends[0] includes the header.
        ends.push_back(disk.files[journalFile.string()].size());
    }
    return disk.files[journalFile.string()];
}

// Leaves out the table numbers so that the result can be compared with sixChanges().
std::vector<RowChange> changesOf(const JournalContents& contents)
{
    std::vector<RowChange> changes;
    for (const JournalChange& record : contents.changes)
        changes.push_back(record.change);
    return changes;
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
    // Only the edit was written for table 1, so this checks the number that changesOf() drops.
    EXPECT_EQ(contents.changes.back().table, 1);
    EXPECT_FALSE(contents.tornTail);
    EXPECT_FALSE(contents.damagedAt);
}

TEST(ChangeJournal, NoChangeNoFile)
{
    fakes::MemoryFileSystem disk;
    {
        ChangeJournal journal(disk, journalFile, header());
        journal.commit();
    }
    // The file is created by the first change and not by the constructor or an empty commit.
    EXPECT_FALSE(disk.exists(journalFile));
}

TEST(ChangeJournal, ATornLastRecordIsLeftOutAndTheRestRead)
{
    fakes::MemoryFileSystem disk;
    std::vector<std::size_t> ends;
    const std::string bytes = writtenJournal(disk, ends);
    // The end of the fifth record is where the sixth begins.
    const std::size_t lastStart = ends[ends.size() - 2];
    // The cuts leave 1, 7 or 8 bytes of the last record, or all but its final byte. Each must
    // count as a torn end and not as damage, and the five records before it stay.
    for (std::size_t cut : { lastStart + 1, lastStart + 7, lastStart + 8, bytes.size() - 1 }) {
        SCOPED_TRACE(cut);
        disk.files[journalFile.string()] = bytes.substr(0, cut);
        const JournalContents contents = readJournal(disk, journalFile);
        EXPECT_TRUE(contents.tornTail);
        EXPECT_FALSE(contents.damagedAt);
        auto expected = sixChanges();
        expected.pop_back();
        EXPECT_EQ(changesOf(contents), expected);
    }
    // Zeros where the last record should be, as a file grown but never written leaves them.
    disk.files[journalFile.string()] = bytes.substr(0, lastStart) + std::string(40, '\0');
    EXPECT_TRUE(readJournal(disk, journalFile).tornTail);
    EXPECT_EQ(readJournal(disk, journalFile).changes.size(), 5u);
}

TEST(ChangeJournal, DamageInTheMiddleKeepsWhatPrecedesItAndSaysWhere)
{
    fakes::MemoryFileSystem disk;
    std::vector<std::size_t> ends;
    const std::string bytes = writtenJournal(disk, ends);
    struct Case {
        const char* what;
        std::size_t at;
    };
    // The third record begins at ends[1], and the offsets hit its length, its checksum and its
    // text.
    for (const Case& c : { Case { "a text byte of the third record", ends[1] + 30 },
             Case { "the third record's checksum", ends[1] + 5 }, Case { "its length", ends[1] + 1 } }) {
        SCOPED_TRACE(c.what);
        std::string damaged = bytes;
        // XOR with a value other than zero always changes the byte, whatever it was.
        damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x5A);
        disk.files[journalFile.string()] = damaged;
        const JournalContents contents = readJournal(disk, journalFile);
        ASSERT_TRUE(contents.damagedAt);
        // The place reported is the start of the damaged record, not the byte that was hit. The
        // whole records after it are given up as well, so two changes remain.
        EXPECT_EQ(*contents.damagedAt, ends[1]);
        const auto all = sixChanges();
        EXPECT_EQ(changesOf(contents), std::vector<RowChange>(all.begin(), all.begin() + 2));
        EXPECT_NE(describeLeftJournal({ journalFile, contents }).find("damaged at byte"), std::string::npos);
    }
}

TEST(ChangeJournal, AFileThatIsNoJournalIsRefused)
{
    fakes::MemoryFileSystem disk;
    // An empty file, a line of CSV and 64 equal bytes: without a valid header, reading throws
    // instead of returning an empty journal.
    for (const std::string& bytes :
        { std::string(), std::string("MESS.CSV,1,2,3\n"), std::string(64, 'x') }) {
        disk.files[journalFile.string()] = bytes;
        EXPECT_THROW(readJournal(disk, journalFile), JournalError);
    }
}

TEST(ChangeJournal, ACommittedCommandSurvivesAPowerCutAndAnUncommittedOneIsAllOrNothing)
{
    test::CrashingFileSystem disk;
    disk.putDurableFolder("state");
    ChangeJournal journal(disk, journalFile, header());
    const auto changes = sixChanges();
    journal.changeStored(0, changes[0]);
    journal.changeStored(0, changes[1]);
    journal.commit();
    journal.changeStored(0, changes[2]); // the command is still running
    // Plays the power cut while the third change is stored but not committed; only the two changes
    // of the finished command may be read back.
    disk.restart();
    const JournalContents contents = readJournal(disk, journalFile);
    EXPECT_EQ(changesOf(contents), std::vector<RowChange>(changes.begin(), changes.begin() + 2));
}

TEST(ChangeJournal, AFailedWriteStopsTheJournalAndSaysWhy)
{
    fakes::MemoryFileSystem memory;
    fakes::FaultyFileSystem disk(memory);
    // Every attempt to create a file fails, so the journal cannot even begin.
    disk.refuseCreate = [](const std::filesystem::path&) { return true; };
    ChangeJournal journal(disk, journalFile, header());
    std::string told;
    journal.onFailure = [&told](const std::string& text) { told = text; };
    journal.changeStored(0, sixChanges()[0]);
    journal.commit();
    EXPECT_NE(told.find(journalFile.string()), std::string::npos);
    // The reason goes to the callback and stays available from failure(), and no change is counted
    // as written.
    EXPECT_EQ(told, journal.failure());
    EXPECT_EQ(journal.changesWritten(), 0u);
}

TEST(ChangeJournal, StartingWithRecoveredChangesReplacesTheOldJournal)
{
    fakes::MemoryFileSystem disk;
    std::vector<std::size_t> ends;
    writtenJournal(disk, ends);
    // Read before the new journal is begun, because startWith() replaces this very file.
    const JournalContents old = readJournal(disk, journalFile);
    {
        ChangeJournal journal(disk, journalFile, header());
        journal.startWith(std::vector<JournalChange>(old.changes.begin(), old.changes.begin() + 3));
        journal.changeStored(0, sixChanges()[5]);
        journal.commit();
    }
    const auto all = sixChanges();
    EXPECT_EQ(changesOf(readJournal(disk, journalFile)),
        (std::vector<RowChange> { all[0], all[1], all[2], all[5] }));
    EXPECT_EQ(disk.files.size(), 1u); // the old journal is gone once the new one is complete
}

TEST(ChangeJournal, JournalNamesFollowTheFolderAndSetAsideCopiesAreDated)
{
    const auto a = journalPathFor("/state/quillbox", "/home/ed/news");
    // The same working folder must give the same name each time, or a journal left behind would
    // not be found at the next start.
    EXPECT_EQ(a, journalPathFor("/state/quillbox", "/home/ed/news"));
    EXPECT_NE(a, journalPathFor("/state/quillbox", "/home/ed/news2"));
    EXPECT_EQ(a.parent_path(), "/state/quillbox");
    fakes::MemoryFileSystem disk;
    const auto first = setAsidePathFor(disk, a);
    // Takes the first name, so the next call has to find another one and cannot overwrite the
    // copy.
    disk.files[first.string()] = "x";
    const auto second = setAsidePathFor(disk, a);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), a.parent_path());
    // rfind() with position 0 tests for a beginning: the copy keeps the journal's own name,
    // followed by a hyphen.
    EXPECT_EQ(first.string().rfind(a.parent_path().string() + "/" + a.stem().string() + "-", 0), 0u);
}

} // namespace
