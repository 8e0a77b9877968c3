// What the grids and the other controls of the tables are told while a long journal is replayed.
#include "data/ChangeJournal.h"
#include "data/NewsData.h"
#include "data/Recovery.h"
#include "data/TableFile.h"
#include "support/Bookkeeping.h"
#include "support/MemoryFileSystem.h"
#include "support/ScheduleBuilder.h"

#include <gtest/gtest.h>

#include <string>

using namespace qb;

namespace {

struct CountingControl : TableObserver {
    int viewChanges = 0;
    int others = 0;
    void tableChanged(Table&, TableChange change) override
    {
        (change == TableChange::ViewChanged ? viewChanges : others) += 1;
    }
};

void open(NewsData& data, FileSystem& disk)
{
    data.openAll([&disk](Table& table) { LoadPersistent(table, disk); });
}

// A replay of a hundred copies is followed by each table's controls once, not once a change: a grid
// re-read per change made a long recovery take seconds in the window.
TEST(RecoveryControls, TheControlsAreToldAndTheViewsReadOnceWhenTheReplayIsOver)
{
    fakes::MemoryFileSystem disk;
    const std::filesystem::path journalFile = "state/journal.qbj";
    {
        NewsData run;
        open(run, disk);
        run.setPeriod(36770.0, 36774.0);
        JournalHeader header;
        header.workingFolder = "/news";
        header.files = journalledFiles(run.history);
        for (const std::string& file : header.files)
            header.base.push_back(fingerprintOf(disk, file));
        ChangeJournal journal(disk, journalFile, header);
        run.history.setJournal(&journal);
        for (int i = 0; i < 100; ++i) {
            const ScopeGuard step = editStep(run.history, "Copy Message");
            const auto key = test::addMessage(run.MessTable, 36770.0 + i % 5, i % 2, "m" + std::to_string(i));
            for (int a = 0; a < 3; ++a)
                test::addAction(run.ActionTable, Value { key }, { .pkAct = Value { a }, .shown = "a" });
        }
        run.history.setJournal(nullptr);
    } // killed: nothing saved

    NewsData next;
    open(next, disk);
    next.setPeriod(36770.0, 36774.0);
    CountingControl messages;
    CountingControl actions;
    next.MessTable.addObserver(&messages);
    next.ActionTable.addObserver(&actions);
    // Each view is re-read once too: a scroll handler runs once, not after each change.
    int scrolls = 0;
    next.MessTable.AfterScroll = [&scrolls](Table&) { ++scrolls; };
    next.ActionTable.AfterScroll = [&scrolls](Table&) { ++scrolls; };
    const JournalContents contents = readJournal(disk, journalFile);
    ASSERT_EQ(contents.changeCount(), 400u);
    const RecoveryResult result = recoverTables(next.history, contents, disk);
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(next.MessTable.rowCount(), 100u);
    EXPECT_EQ(next.ActionTable.rowCount(), 300u);
    EXPECT_EQ(test::bookkeepingFaults(next), "");
    EXPECT_EQ(messages.viewChanges, 1);
    EXPECT_EQ(actions.viewChanges, 1);
    EXPECT_EQ(messages.others + actions.others, 0);
    EXPECT_EQ(scrolls, 2);
    EXPECT_TRUE(next.MessTable.currentRowVisible());
    next.MessTable.removeObserver(&messages);
    next.ActionTable.removeObserver(&actions);
}

} // namespace
