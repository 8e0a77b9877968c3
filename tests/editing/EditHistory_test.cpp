// Undo and redo of every command: taking all steps back gives the bytes the tables started from,
// repeating them gives the bytes of the end.
#include "CommandDesk.h"
#include "SavedTables.h"
#include "support/Bookkeeping.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace qb;
using namespace qb::test;

namespace {

// The tables with a catalogue, a schedule of a week, the preview hub and both command sets.
class HistoryTest : public ::testing::Test, public CommandDesk {
public:
    // Builds 25 messages: a hint on each of the four even days, and two economic and one Zimbits
    // message on all seven, with 18 actions among them.
    HistoryTest()
    {
        for (int day = 0; day < 7; ++day) {
            for (int type : { HintOfTheDay, EconomicMessage, EconomicMessage, ZimbitsMessage }) {
                // Days 1, 3 and 5 stay without a hint, so tests that insert one on Sep01 + 1 find
                // the day free.
                if (type == HintOfTheDay && day % 2 == 1)
                    continue;
                addMessage(data.MessTable, Sep01 + day, type,
                    "m" + std::to_string(day) + "-" + std::to_string(type));
                // The action goes to the current message, so this must directly follow the
                // addMessage it belongs to. Days 0, 3 and 6 get no actions, days 1 and 4 one, days
                // 2 and 5 two, which gives goToEconomic something to find for 0, 1 or 2.
                if (type != HintOfTheDay)
                    for (int a = 0; a < day % 3; ++a)
                        addActionOfCurrentMessage(
                            data, type == ZimbitsMessage ? 4 : a, 1, a, "a" + std::to_string(a));
            }
        }
        data.MessTable.first();
        // Drops the steps the setup itself made; otherwise a test that expects nothing to undo
        // would find these.
        data.history.clear();
        // The dialog's user keeps the entry it opens with and types a new number each time.
        dialog.user = [this](FakeActionDialog& shown, ActionDialogEvents& events) {
            // The counter lives in the desk and runs 1, 2, 3 over the whole test, so a later edit
            // never types the number already stored.
            shown.typed = std::to_string(++typed);
            return FakeActionDialog::pressOk(events);
        };
    }

    // Makes the first listed economic message with at least `least` actions current.
    void goToEconomic(std::size_t least)
    {
        Table& t = data.MessTable;
        // Counts the actions through ActionTable, which lists those of the current message, so the
        // cursor has to move to a row before its count can be read.
        for (t.first(); !t.eof(); t.next())
            if (t.asInteger("Type") == EconomicMessage && static_cast<std::size_t>(t.GetRecordCount()) > 0
                && static_cast<std::size_t>(data.ActionTable.GetRecordCount()) >= least)
                return;
        // FAIL leaves this helper but not the test that called it; the test goes on with the
        // cursor past the last row.
        FAIL() << "no economic message with " << least << " actions";
    }

    // Makes current the first listed message followed by one of its own group.
    void goToFirstOfTwo()
    {
        Table& t = data.MessTable;
        const int sortX = t.fieldIndex("SortX");
        // Optional because position 0 is a valid row and cannot stand for "none seen yet".
        std::optional<std::size_t> previous;
        for (std::size_t p = 0; p < t.rowCount(); ++p) {
            if (!t.passesFilterAt(p))
                continue;
            // Equal SortX on neighbouring visible rows marks one group. With visible positions 0,
            // 3 and 4 holding x, y and y, the cursor goes to 3. Values are read by position, so
            // the cursor stays put until a pair is found.
            if (previous && t.valueAt(*previous, sortX) == t.valueAt(p, sortX)) {
                t.moveTo(*previous);
                return;
            }
            previous = p;
        }
        FAIL() << "no group of two";
    }
};

// Runs `work`, undoes every step it made, then redoes every step.
void checkUndoRedo(NewsData& data, const std::function<void()>& work, std::size_t leastSteps)
{
    const std::string start = savedBytes(data);
    // Steps already in the history before the work are left alone: the undo loop stops at this
    // count, not at zero.
    const std::size_t first = data.history.undoCount();
    work();
    ASSERT_GE(data.history.undoCount() - first, leastSteps);
    ASSERT_EQ(bookkeepingFaults(data), "") << "after the work";
    // The work must not finish with steps still undone, because the redo loop below runs until
    // nothing is left to redo and would then go past this state.
    const std::string end = savedBytes(data);
    while (data.history.undoCount() > first) {
        data.history.undo();
        ASSERT_EQ(bookkeepingFaults(data), "") << "undo leaving " << data.history.undoCount() << " steps";
    }
    EXPECT_EQ(savedBytes(data), start);
    while (data.history.canRedo()) {
        data.history.redo();
        ASSERT_EQ(bookkeepingFaults(data), "") << "redo to " << data.history.undoCount() << " steps";
    }
    EXPECT_EQ(savedBytes(data), end);
}

// One case of the undo test; `steps` is the least number of steps its work must leave. The work
// gets the fixture as an argument, which compiles because the fixture's members are public: a test
// body may not reach protected ones through a plain HistoryTest reference.
struct Sequence {
    const char* name;
    std::size_t steps;
    std::function<void(HistoryTest&)> work;
};

TEST_F(HistoryTest, EachCommandIsOneStepNamedAfterIt)
{
    // One answer for ActRem and one for MessRem, the two commands below that ask.
    ui.answers = { true, true };
    // The order matters, as several entries build on the one before: MessUp takes back MessDown,
    // ActEdit works on the action ActIns left, and ActDown returns what ActUp moved.
    const std::vector<std::pair<std::function<void()>, std::string>> commands {
        { [&] { messages.InsE(); }, "Ins. Economic Message" },
        { [&] { messages.InsC(); }, "Ins. Zimbits Message" },
        { [&] {
             picker.day = Sep01 + 1;
             messages.InsH();
         },
            "Ins. Hint Of The Day" },
        { [&] { editText("typed"); }, "Edit Message" },
        { [&] {
             goToRow(2);
             messages.CopyMessClick();
         },
            "Copy Message" },
        { [&] {
             goToRow(2);
             messages.MessDown();
         },
            "Move Message Down" },
        { [&] { messages.MessUp(); }, "Move Message Up" },
        { [&] {
             goToEconomic(0);
             actions.ActIns();
         },
            "Insert Action" },
        { [&] { actions.ActEdit(); }, "Edit Action" },
        { [&] {
             // An action can move up only if another stands above it, hence a message with two
             // actions and the second of them.
             goToEconomic(2);
             goToAction(1);
             actions.ActUp();
         },
            "Move Action Up" },
        { [&] { actions.ActDown(); }, "Move Action Down" },
        { [&] { actions.ActRem(); }, "Remove Action" },
        { [&] { messages.MessRem(); }, "Remove Message" },
    };
    for (const auto& [command, name] : commands) {
        command();
        EXPECT_EQ(data.history.undoName(), name);
    }
}

TEST_F(HistoryTest, UndoPutsBackTheRowsOfEachCommandAndRedoRepeatsThem)
{
    const std::vector<Sequence> cases {
        { "insert, type, remove", 3,
            [](HistoryTest& t) {
                t.messages.InsE();
                t.editText("new text");
                t.ui.answers = { true };
                t.goToRow(5);
                t.messages.MessRem();
            } },
        { "moves within a group", 3,
            [](HistoryTest& t) {
                // Starting on the first of a pair gives MessDown a neighbour to pass. Down, up,
                // down leaves the two swapped, so the end differs from the start and the redo
                // check has something to prove.
                t.goToFirstOfTwo();
                t.messages.MessDown();
                t.messages.MessUp();
                t.messages.MessDown();
            } },
        { "copy with actions to another day", 2,
            [](HistoryTest& t) {
                t.goToRow(7);
                t.picker.day = Sep01 + 4;
                t.messages.CopyMessClick();
                t.goToRow(12);
                t.messages.CopyMessClick();
            } },
        { "actions inserted, edited, moved, removed", 5,
            [](HistoryTest& t) {
                // One action at least, plus two inserted, makes three or more, so the second one
                // has a neighbour above for ActUp. Two inserts, an edit, a move and a removal are
                // the five steps.
                t.goToEconomic(1);
                t.actions.ActIns();
                t.actions.ActIns();
                t.actions.ActEdit();
                t.goToAction(1);
                t.actions.ActUp();
                t.ui.answers = { true };
                t.actions.ActRem();
            } },
        { "a second hint of a day", 1,
            [](HistoryTest& t) {
                // The setup gave Sep01 a hint and the day after none; a single step from the two
                // inserts is enough for this case.
                t.picker.day = Sep01;
                t.messages.InsH();
                t.picker.day = Sep01 + 1;
                t.messages.InsH();
            } },
    };
    // The cases share one set of tables: each ends redone, so the next starts from its result and
    // undoes no further than its own steps.
    for (const Sequence& sequence : cases) {
        SCOPED_TRACE(sequence.name);
        checkUndoRedo(
            data, [&] { sequence.work(*this); }, sequence.steps);
    }
}

TEST_F(HistoryTest, ARandomRunOfCommandsIsTakenBackAndRepeatedExactly)
{
    // A fixed seed with a plain remainder repeats the same run everywhere; the standard's
    // distributions may differ between libraries.
    std::mt19937 random(20001);
    int commands = 0;
    const auto pick = [&random](unsigned below) { return random() % below; };
    checkUndoRedo(
        data,
        [&] {
            for (int i = 0; i < 300; ++i) {
                // Numbers beyond the list wrap round: with 25 rows listed, 30 lands on row 5.
                goToRow(pick(40));
                picker.day = Sep01 + static_cast<double>(pick(7));
                runCommand(pick(CommandCount), pick, [i] { return "r" + std::to_string(i); });
                ++commands;
                ASSERT_EQ(bookkeepingFaults(data), "") << "command " << i;
                // Now and then a few steps back and forth in the middle of the work.
                if (pick(10) == 0) {
                    data.history.undo();
                    ASSERT_EQ(bookkeepingFaults(data), "") << "undo after command " << i;
                    // When the redo is left out, the next command that makes a step starts from
                    // the undone state and clears what could be redone.
                    if (pick(2) == 0)
                        data.history.redo();
                    ASSERT_EQ(bookkeepingFaults(data), "") << "redo after command " << i;
                }
            }
        },
        150);
    // An ASSERT inside the lambda leaves only the lambda, so the count shows that the run was not
    // cut short. The 150 steps asked for are fewer than the commands, since some change nothing
    // and some are undone on the way.
    EXPECT_EQ(commands, 300);
}

TEST_F(HistoryTest, UndoShowsTheRowTheStepConcernedAndANewStepClearsRedo)
{
    goToRow(5);
    const std::string removed = data.MessTable.asString("Message");
    const auto place = data.MessTable.cursorPosition();
    ui.answers = { true };
    messages.MessRem();
    // Moves the cursor away, so that finding it at the old place afterwards is the work of undo.
    goToRow(0);
    const StepOutcome outcome = data.history.undo();
    EXPECT_EQ(outcome.name, "Remove Message");
    EXPECT_FALSE(outcome.outOfSight);
    EXPECT_EQ(data.MessTable.cursorPosition(), place);
    EXPECT_EQ(data.MessTable.asString("Message"), removed);
    EXPECT_TRUE(data.history.canRedo());
    editText("other");
    EXPECT_FALSE(data.history.canRedo());
}

TEST_F(HistoryTest, EachSubscriberHearsTheStoredChangesUntilItLeaves)
{
    using Heard = std::vector<std::pair<const Table*, RowChangeKind>>;
    // The callback keeps a reference to the list, so the list must outlive the subscription; both
    // lists are declared before the subscriptions for that reason.
    const auto noting = [](Heard& into) {
        return
            [&into](const Table& table, const RowChange& change) { into.emplace_back(&table, change.kind); };
    };
    Heard first;
    Heard second;
    Subscription one = data.history.subscribeStored(noting(first));
    {
        const Subscription two = data.history.subscribeStored(noting(second));
        editText("heard by both");
        data.history.undo();
    }
    // The second subscription ended with its scope, so this redo reaches the first alone, and
    // after the reset the last undo reaches neither. That makes three changes for the first (edit,
    // undo, redo) and two for the second.
    data.history.redo();
    one.reset();
    data.history.undo();
    const Table* messages = &data.MessTable;
    EXPECT_EQ(first,
        (Heard { { messages, RowChangeKind::Edit }, { messages, RowChangeKind::Edit },
            { messages, RowChangeKind::Edit } }));
    EXPECT_EQ(second, (Heard { { messages, RowChangeKind::Edit }, { messages, RowChangeKind::Edit } }));
}

TEST_F(HistoryTest, AStepOutsideThePeriodIsUndoneAndSaidToBeOutOfSight)
{
    picker.day = Sep01 + 3;
    goToRow(6);
    messages.CopyMessClick();
    // Narrowed after the copy went to Sep01 + 3, so the row that undo takes away exists but is no
    // longer listed.
    data.setPeriod(Sep01, Sep01);
    const StepOutcome outcome = data.history.undo();
    EXPECT_EQ(outcome.name, "Copy Message");
    EXPECT_TRUE(outcome.outOfSight);
    EXPECT_TRUE(data.MessTable.currentRowVisible());
}

TEST_F(HistoryTest, APendingEditStopsUndoBeforeAnythingChanges)
{
    editText("stored");
    const std::string bytes = savedBytes(data);
    data.MessTable.edit();
    data.MessTable.setString("Message", "pending");
    EXPECT_THROW(data.history.undo(), TableError);
    // The pending edit is dropped before the bytes are compared, so a difference could come only
    // from the refused undo. The step's name shows it was not used up either.
    data.MessTable.cancel();
    EXPECT_EQ(savedBytes(data), bytes);
    EXPECT_EQ(data.history.undoName(), "Edit Message");
}

TEST_F(HistoryTest, ACommandThatChangesNothingLeavesNoStep)
{
    goToRow(0);
    messages.MessUp(); // first of the list
    picker.day = Sep01 + 30; // outside the period
    messages.InsE();
    dialog.user = [](FakeActionDialog&, ActionDialogEvents&) { return false; };
    goToRow(2);
    actions.ActIns(); // cancelled
    // The history began empty, so this one check covers all three commands.
    EXPECT_FALSE(data.history.canUndo());
}

} // namespace
