/*
 * Runs the editing commands on a small fixed list of messages and checks the list, the actions,
 * the dialogs and the preview afterwards. The fixture stores six messages and notes the keys they
 * get, so that a test can name a message by its text. A test picks a row with goTo, a day with
 * picker.day and, where needed, a reply with ui.answers, then runs a command and compares the list
 * with an expected order. Shared checks catch what the texts alone cannot show: a message with
 * another's actions, a table still in edit mode, or a display left suspended.
 */
#include "NewsFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

using namespace qb;
using namespace qb::test;

namespace {

const char* const OutsidePeriod = "The message you want to insert must be in the range of current period.";
const char* const SecondHint = "One day may have only one hint!";

// Days are doubles whose fraction is the time of day, so whole values such as these stand for the
// day itself.
const double Fifth = september(5);
const double Sixth = september(6);

// On 05.09.2000 a hint and three economic messages A, B, C; on 06.09.2000 a hint and D.
// Every message but the hints has its own actions.
class MessageCommandsTest : public NewsFixture {
protected:
    MessageCommandsTest()
    {
        key["Hint 5"] = addMessage(Fifth, HintOfTheDay, "Hint 5");
        // Storing in the order C, B, A therefore lists them as A, B, C, the order that start
        // expects.
        for (const char* text : { "C", "B", "A" }) // a stored message goes first in its group
            key[text] = addMessage(Fifth, EconomicMessage, text);
        key["Hint 6"] = addMessage(Sixth, HintOfTheDay, "Hint 6");
        key["D"] = addMessage(Sixth, EconomicMessage, "D");
        addAction(key["A"], { 10, 1, 0, "a1" });
        addAction(key["A"], { 11, 0, 5, "5" });
        addAction(key["B"], { 20, 2, 0, "b1" });
        addAction(key["C"], { 30, 3, 0, "c1" });
        addAction(key["C"], { 31, 0, 9, "9" });
        addAction(key["C"], { 32, 4, 0, "c3" });
        addAction(key["D"], { 40, 5, 0, "d1" });
        // The snapshot is taken after the last addAction, and it covers the hints too: they get an
        // empty list, so an action that strays to a hint is noticed.
        for (const auto& [text, pk] : key)
            actionKeys[text] = actionKeysOf(pk);
        // Tests compare ui.shown as a whole, so nothing shown while the rows were being stored may
        // remain in it.
        ui.shown.clear();
    }

    // The argument is the complete list expected now; passing start claims that the command
    // changed nothing at all.
    void expectUntouchedExcept(const std::vector<std::string>& order)
    {
        EXPECT_EQ(listedTexts(), order);
        expectEveryMessageKeepsItsActions();
    }

    // Each message, wherever it stands now, still has its key and exactly its own actions.
    void expectEveryMessageKeepsItsActions()
    {
        for (const ListedMessage& m : listed()) {
            // Texts serve as names here, so the check suits only lists whose texts differ: a
            // second "C" would fail the key comparison below. The lookup comes first because
            // key[...] would silently add an unknown text with key 0. A failed ASSERT leaves this
            // helper only, and the calling test goes on.
            ASSERT_TRUE(key.count(m.text)) << m.text;
            EXPECT_EQ(m.pk, key[m.text]) << m.text;
            EXPECT_EQ(actionKeysOf(m.pk), actionKeys[m.text]) << m.text;
        }
    }

    // Commands suspend the controls while they work, so this is checked after success and failure
    // alike: both tables must be drawn again and have no row open for editing.
    void expectDisplayResumed() const
    {
        EXPECT_FALSE(data.MessTable.ControlsDisabled());
        EXPECT_FALSE(data.ActionTable.ControlsDisabled());
        EXPECT_EQ(data.MessTable.state(), TableState::Browse);
        EXPECT_EQ(data.ActionTable.state(), TableState::Browse);
    }

    // Members are initialised before the constructor body runs, whatever their place in the class,
    // so the maps below are ready when the body fills them.
    const std::vector<std::string> start = { "Hint 5", "A", "B", "C", "Hint 6", "D" };
    std::map<std::string, std::int32_t> key;
    std::map<std::string, std::vector<std::int32_t>> actionKeys;
};

// Guards the starting point: if this fails, failures in the other tests say little about the
// commands.
TEST_F(MessageCommandsTest, FixtureListsTheHintFirstThenItsEconomicMessages)
{
    EXPECT_EQ(listedTexts(), start);
    EXPECT_EQ(actionKeysOf(key["C"]).size(), 3u);
}

// ---- insert ----

TEST_F(MessageCommandsTest, InsertDateMustLieInThePeriod)
{
    struct Case {
        double insertDate;
        bool accepted;
    };
    // The first and last day of the period are both accepted. Sep30 + 0.75 is later than Sep30 as
    // a number but still the same day, while Oct01 + 0.25 stays outside once its fraction is
    // dropped.
    const Case cases[] = {
        { Aug31, false },
        { Oct01, false },
        { Sep01, true },
        { Sep30, true },
        { Sep30 + 0.75, true }, // the picker's time of day does not count
        { Oct01 + 0.25, false },
    };
    for (const Case& c : cases) {
        picker.day = c.insertDate;
        // Accepted rows stay in the list for the following cases, so the count is taken anew in
        // each round.
        const std::size_t before = listed().size();
        ui.shown.clear();
        commands.InsE();
        if (c.accepted) {
            EXPECT_TRUE(ui.shown.empty()) << c.insertDate;
            EXPECT_EQ(listed().size(), before + 1) << c.insertDate;
            // The stored date is a whole number: Sep30 + 0.75 is stored as Sep30.
            EXPECT_EQ(data.MessTable.asDate("Date"), static_cast<double>(wholeDays(c.insertDate)));
        } else {
            EXPECT_EQ(ui.shown, (std::vector<ScriptedUi::Shown> { { "information", OutsidePeriod } }))
                << c.insertDate;
            EXPECT_EQ(listed().size(), before) << c.insertDate;
        }
        expectDisplayResumed();
    }
}

TEST_F(MessageCommandsTest, InsertedMessageIsEmptyFirstInItsGroupCurrentAndFocused)
{
    struct Case {
        const char* name;
        // std::function can hold a pointer to a member function and takes the object as its first
        // argument, hence the call c.command(commands) below.
        std::function<void(MessageCommands&)> command;
        double day;
        int type;
        std::string before; // the message the new one stands just before
    };
    // The neighbours show the sort order, by day and then hint, economic, Zimbits. The fifth has
    // no Zimbits message yet, so the new one follows C and stands just before Hint 6; a hint on
    // the fourth comes before the whole list.
    const Case cases[] = {
        { "economic", &MessageCommands::InsE, Fifth, EconomicMessage, "A" },
        { "Zimbits", &MessageCommands::InsC, Fifth, ZimbitsMessage, "Hint 6" },
        { "hint", &MessageCommands::InsH, september(4), HintOfTheDay, "Hint 5" },
    };
    for (const Case& c : cases) {
        picker.day = c.day;
        const int focus = ui.focusRequests;
        c.command(commands);
        const auto rows = listed();
        const std::int32_t fresh = currentKey();
        EXPECT_EQ(ui.focusRequests, focus + 1) << c.name;
        EXPECT_TRUE(ui.shown.empty()) << c.name;
        EXPECT_EQ(currentText(), "") << c.name;
        EXPECT_EQ(data.MessTable.asInteger("Type"), c.type) << c.name;
        // The new rows all have an empty text, so the row is found by its key.
        std::size_t at = 0;
        while (at < rows.size() && rows[at].pk != fresh)
            ++at;
        // Covers two failures at once, a key that is not listed and a new row in last place, and
        // keeps rows[at + 1] within the vector.
        ASSERT_LT(at + 1, rows.size()) << c.name;
        EXPECT_EQ(rows[at + 1].text, c.before) << c.name;
        EXPECT_EQ(rows[at].day, wholeDays(c.day)) << c.name;
        EXPECT_TRUE(actionKeysOf(fresh).empty()) << c.name;
        expectDisplayResumed();
    }
}

TEST_F(MessageCommandsTest, InsertedMessageIsPreviewed)
{
    picker.day = Fifth;
    commands.InsE();
    EXPECT_TRUE(data.ActionSource.Enabled());
    // An empty text is still laid out as one empty line; a memo without lines would mean that it
    // had been cleared and not drawn.
    EXPECT_EQ(view.memo, (std::vector<std::string> { "" }));
    commands.InsH();
    // The list of dialogs has not been cleared since the start, so the one entry also shows that
    // InsE said nothing.
    EXPECT_EQ(ui.shown.size(), 1u) << "the fifth has a hint already";
    picker.day = september(7);
    commands.InsH();
    EXPECT_FALSE(data.ActionSource.Enabled());
    EXPECT_TRUE(view.panelVisible);
    ASSERT_TRUE(view.strip);
    EXPECT_EQ(view.strip->panelCaption, "Hint len = 0");
}

TEST_F(MessageCommandsTest, ASecondHintIsRefusedAndTheDaysHintMadeCurrent)
{
    picker.day = Fifth;
    // Starting on B makes the jump to the day's hint visible; starting on Hint 5 would pass even
    // if the command did not move.
    goTo("B");
    commands.InsH();
    EXPECT_EQ(ui.shown, (std::vector<ScriptedUi::Shown> { { "information", SecondHint } }));
    expectUntouchedExcept(start);
    EXPECT_EQ(currentKey(), key["Hint 5"]);
    EXPECT_EQ(currentText(), "Hint 5");
    // Making the existing hint current is not an insert, so the focus is not requested.
    EXPECT_EQ(ui.focusRequests, 0);
    ASSERT_TRUE(view.strip);
    EXPECT_EQ(view.strip->labelCaption, "Hint 5");
    EXPECT_TRUE(view.panelVisible);
    expectDisplayResumed();
}

TEST_F(MessageCommandsTest, AHintOnADayWithoutOneTouchesNoOtherHint)
{
    picker.day = september(7);
    commands.InsH();
    EXPECT_TRUE(ui.shown.empty());
    // Registers the new hint under its empty text so that the shared check knows it.
    // actionKeys[""] is then created empty on lookup, which is just what a new hint must have.
    key[""] = currentKey();
    auto expected = start;
    expected.push_back("");
    expectUntouchedExcept(expected);
}

TEST_F(MessageCommandsTest, InsertingAHintNeverDeletesOneOfADayWithTwo)
{
    goTo("Hint 5");
    picker.day = Fifth;
    commands.CopyMessClick(); // copies may give a day two hints
    // Two rows now have the text "Hint 5", so the whole rows are compared before and after, not
    // looked up by text.
    const auto twoHints = listed();
    ui.shown.clear();
    commands.InsH();
    EXPECT_EQ(ui.shown, (std::vector<ScriptedUi::Shown> { { "information", SecondHint } }));
    EXPECT_EQ(listed(), twoHints);
}

TEST_F(MessageCommandsTest, AFailingInsertAbandonsTheNewRowSilently)
{
    // Makes the first store of the message table fail, which is the store of the new row.
    failOnCall(data.MessTable.BeforePost, 1, "no room");
    picker.day = Fifth;
    commands.InsE();
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(ui.focusRequests, 0);
    expectUntouchedExcept(start);
    expectDisplayResumed();
}

TEST_F(MessageCommandsTest, ARowTheTableRefusesToStoreStaysOpenAndNothingRuns)
{
    const std::pair<const char*, std::function<void(MessageCommands&)>> commandsToRun[] = {
        { "InsE", &MessageCommands::InsE },
        { "InsH", &MessageCommands::InsH },
        { "MessRem", &MessageCommands::MessRem },
        { "MessUp", &MessageCommands::MessUp },
        { "MessDown", &MessageCommands::MessDown },
        { "CopyMessClick", &MessageCommands::CopyMessClick },
    };
    // The seventh lies in the period and has no hint, so neither of those refusals can be what
    // stops the commands; only the open row can.
    picker.day = september(7);
    for (const auto& [name, command] : commandsToRun) {
        goTo("C");
        data.MessTable.append(); // the grid's new row, typed into but without a date
        data.MessTable.setString("Message", "typed");
        // Only MessRem asks a question. It is answered yes, so that the removal is stopped by the
        // open row and not by the answer.
        ui.answers = { true };
        command(commands);
        EXPECT_EQ(data.MessTable.state(), TableState::Insert) << name;
        EXPECT_EQ(currentText(), "typed") << name;
        // The typed row must go before the list is compared with start, and the next command needs
        // a fresh one.
        data.MessTable.cancel();
        expectUntouchedExcept(start);
        EXPECT_FALSE(data.MessTable.ControlsDisabled()) << name;
        // Drops the question asked by MessRem, so that one check fits all six commands; for the
        // others there is nothing to erase.
        ui.shown.erase(
            std::remove(ui.shown.begin(), ui.shown.end(), ScriptedUi::Shown { "confirm", "Remove message?" }),
            ui.shown.end());
        EXPECT_TRUE(ui.shown.empty()) << name;
    }
}

// ---- remove ----

TEST_F(MessageCommandsTest, RemoveAnsweredNoChangesNothing)
{
    goTo("B");
    // No answer has been queued, and the question then counts as answered no.
    commands.MessRem();
    EXPECT_EQ(ui.shown, (std::vector<ScriptedUi::Shown> { { "confirm", "Remove message?" } }));
    expectUntouchedExcept(start);
    EXPECT_EQ(currentText(), "B");
}

TEST_F(MessageCommandsTest, RemoveAnsweredYesTakesTheMessageAndExactlyItsActions)
{
    struct Case {
        std::string removed;
        std::string nowCurrent;
    };
    // The row after the removed one becomes current, or the row before it when the last is
    // removed: B gives way to C, and D, at the end, to Hint 6.
    const Case cases[] = { { "B", "C" }, { "D", "Hint 6" }, { "Hint 5", "A" } };
    // Removals add up over the cases: the list goes from six rows to five without B, then to four
    // without D and to three without Hint 5.
    auto order = start;
    for (const Case& c : cases) {
        goTo(c.removed);
        ui.answers = { true };
        commands.MessRem();
        order.erase(std::find(order.begin(), order.end(), c.removed));
        expectUntouchedExcept(order);
        EXPECT_TRUE(actionKeysOf(key[c.removed]).empty()) << c.removed;
        EXPECT_EQ(currentText(), c.nowCurrent) << c.removed;
        // The visible action list must have followed to the new current message and not still show
        // the removed one's.
        EXPECT_EQ(shownActionKeys(), actionKeys[c.nowCurrent]) << c.removed;
        expectDisplayResumed();
    }
}

TEST_F(MessageCommandsTest, RemoveFromAnEmptyListIsRefusedByTheTable)
{
    // No message is dated Oct01, so this period gives an empty list while the six messages stay
    // stored.
    setPeriod(Oct01, Oct01);
    ui.answers = { true };
    commands.MessRem();
    EXPECT_EQ(ui.shown,
        (std::vector<ScriptedUi::Shown> { { "confirm", "Remove message?" },
            { "error", "Cannot perform this operation on an empty dataset" } }));
    // Going back to September shows that the failed removal did not touch a message outside the
    // period.
    setPeriod(Sep01, Sep30);
    expectUntouchedExcept(start);
}

// ---- move ----

TEST_F(MessageCommandsTest, MovesExchangeWithinTheGroupOnly)
{
    struct Step {
        const char* on;
        bool up;
        std::vector<std::string> order;
    };
    // Each step starts from the order the one before it left. Repeated orders are moves that must
    // do nothing, because the neighbour belongs to another group or there is none.
    const Step steps[] = {
        { "C", true, { "Hint 5", "A", "C", "B", "Hint 6", "D" } },
        { "A", true, { "Hint 5", "A", "C", "B", "Hint 6", "D" } }, // first economic, the hint above
        { "C", false, { "Hint 5", "A", "B", "C", "Hint 6", "D" } },
        { "C", false, { "Hint 5", "A", "B", "C", "Hint 6", "D" } }, // the next day's hint below
        { "Hint 5", true, { "Hint 5", "A", "B", "C", "Hint 6", "D" } }, // first of the list
        { "Hint 5", false, { "Hint 5", "A", "B", "C", "Hint 6", "D" } }, // alone in its group
        { "D", false, { "Hint 5", "A", "B", "C", "Hint 6", "D" } }, // last of the list
        { "A", false, { "Hint 5", "B", "A", "C", "Hint 6", "D" } },
        { "A", false, { "Hint 5", "B", "C", "A", "Hint 6", "D" } },
    };
    for (const Step& s : steps) {
        goTo(s.on);
        s.up ? commands.MessUp() : commands.MessDown();
        EXPECT_EQ(listedTexts(), s.order) << (s.up ? "up on " : "down on ") << s.on;
        EXPECT_EQ(currentText(), s.on) << "the moved message stays current";
        EXPECT_EQ(shownActionKeys(), actionKeys[s.on]) << s.on;
        expectEveryMessageKeepsItsActions();
        expectDisplayResumed();
    }
    // A move that cannot be made is ignored without a message.
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(MessageCommandsTest, TheMoveIsNotDrawnStepByStepButItsEndIs)
{
    goTo("C");
    view.memoHistory.clear();
    commands.MessUp();
    ASSERT_FALSE(view.memoHistory.empty());
    EXPECT_EQ(view.memoHistory.back(), (std::vector<std::string> { "C" }));
    // Takes off the final drawing, so that the loop sees only what was shown during the exchange.
    // Clearing the memo is allowed there; text is not.
    view.memoHistory.pop_back();
    for (const auto& shown : view.memoHistory)
        EXPECT_TRUE(shown.empty()) << "drawn while the rows were being exchanged: " << shown.front();
}

TEST_F(MessageCommandsTest, AFailingMovePutsBothRowsBack)
{
    // An exchange stores two rows. If the first store fails, nothing has been stored yet; if the
    // second fails, the first row is already changed and has to be put back.
    for (const int failingStore : { 1, 2 }) {
        failOnCall(data.MessTable.BeforePost, failingStore, "no room");
        goTo("C");
        commands.MessUp();
        // The failing handler took the place of the table's usual one, which is restored before
        // the results are checked.
        data.MessTable.BeforePost = [this](Table& table) { data.MessTableBeforePost(table); };
        EXPECT_TRUE(ui.shown.empty());
        expectUntouchedExcept(start);
        expectDisplayResumed();
    }
}

// ---- copy ----

TEST_F(MessageCommandsTest, CopyTakesTextTypeAndActionsInTheirOrder)
{
    goTo("C");
    picker.day = september(10);
    // Read before the copy, so that the source can be compared with its own earlier state as well
    // as with the copy.
    const auto sourceActions = actionsOf(key["C"]);
    commands.CopyMessClick();
    EXPECT_TRUE(ui.shown.empty());
    const std::int32_t copy = currentKey();
    EXPECT_NE(copy, key["C"]);
    EXPECT_EQ(currentText(), "C");
    EXPECT_EQ(data.MessTable.asInteger("Type"), EconomicMessage);
    EXPECT_EQ(wholeDays(data.MessTable.asDate("Date")), wholeDays(september(10)));
    EXPECT_EQ(actionsOf(copy), sourceActions);
    // actionsOf compares the contents of the actions; this loop adds that none of the copy's
    // action keys is shared with the source, so that removing one message cannot take the other's
    // actions.
    for (const std::int32_t action : actionKeysOf(copy))
        EXPECT_EQ(std::count(actionKeys["C"].begin(), actionKeys["C"].end(), action), 0) << "new keys";
    EXPECT_EQ(shownActionKeys(), actionKeysOf(copy));
    EXPECT_EQ(actionsOf(key["C"]), sourceActions);
    // "C" is now listed twice, so the lookup by text in the shared check would not do here. The
    // tenth is later than every other day in the list, which puts the copy last.
    auto order = start;
    order.push_back("C");
    EXPECT_EQ(listedTexts(), order);
    expectDisplayResumed();
}

TEST_F(MessageCommandsTest, CopyOntoTheSourcesDayGoesFirstInTheGroup)
{
    goTo("B");
    picker.day = Fifth;
    commands.CopyMessClick();
    EXPECT_EQ(listedTexts(), (std::vector<std::string> { "Hint 5", "B", "A", "B", "C", "Hint 6", "D" }));
    EXPECT_EQ(listed()[1].pk, currentKey());
    EXPECT_NE(currentKey(), key["B"]);
}

// Unlike an insert, which is refused outside the period, a copy is stored there, and the dialog
// tells the user why no new row appears.
TEST_F(MessageCommandsTest, CopyOutsideThePeriodIsStoredAndAppearsWithThePeriod)
{
    goTo("A");
    picker.day = Oct01;
    commands.CopyMessClick();
    EXPECT_EQ(ui.shown,
        (std::vector<ScriptedUi::Shown> {
            { "information", "Message copied to 01.10.2000, outside the period: it is not in the list." } }));
    EXPECT_EQ(listedTexts(), start);
    EXPECT_EQ(currentKey(), key["A"]) << "the source stays current";
    // Widening the period by one day brings the copy into view as the last row, with the actions
    // of its source.
    setPeriod(Sep01, Oct01);
    ASSERT_EQ(listedTexts().back(), "A");
    EXPECT_EQ(actionsOf(listed().back().pk), actionsOf(key["A"]));
}

// With no source row the copy command still makes a message, with the defaults of an economic one.
TEST_F(MessageCommandsTest, CopyWithAnEmptyListMakesAnEmptyEconomicMessage)
{
    setPeriod(september(20), september(25));
    picker.day = september(21);
    commands.CopyMessClick();
    const auto rows = listed();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "");
    EXPECT_EQ(rows[0].type, EconomicMessage);
    EXPECT_EQ(rows[0].day, wholeDays(september(21)));
    EXPECT_TRUE(actionKeysOf(rows[0].pk).empty());
}

TEST_F(MessageCommandsTest, CopyFillsTheScratchTableInListOrder)
{
    goTo("C");
    picker.day = Fifth;
    commands.CopyMessClick();
    Table& scratch = data.TmpActionTable;
    std::vector<std::int32_t> scratchActs;
    for (scratch.first(); !scratch.eof(); scratch.next()) {
        scratchActs.push_back(scratch.asInteger("PKAct"));
        EXPECT_TRUE(scratch.isNull("PKMess"));
    }
    // C's actions were added as 30, 31, 32 and are listed newest first, so the scratch table holds
    // them in reverse. Its PKMess stays null because these rows do not belong to a message yet.
    EXPECT_EQ(scratchActs, (std::vector<std::int32_t> { 32, 31, 30 }));
}

TEST_F(MessageCommandsTest, AFailingCopyRemovesWhatItAddedAndSaysWhy)
{
    struct Case {
        const char* name;
        std::function<void()> breakIt;
    };
    // The first case fails when the message and one of its three actions are already stored, so
    // there is something to undo; the second fails before anything is stored.
    const Case cases[] = {
        { "the second action", [this] { failOnCall(data.ActionTable.BeforePost, 2, "Disk full"); } },
        { "the message", [this] { failOnCall(data.MessTable.BeforePost, 1, "Disk full"); } },
    };
    for (const Case& c : cases) {
        goTo("C");
        picker.day = Fifth;
        c.breakIt();
        commands.CopyMessClick();
        // The action table had no BeforePost handler here, while the message table gets its usual
        // one back.
        data.ActionTable.BeforePost = nullptr;
        data.MessTable.BeforePost = [this](Table& table) { data.MessTableBeforePost(table); };
        EXPECT_EQ(ui.shown, (std::vector<ScriptedUi::Shown> { { "error", "Disk full" } })) << c.name;
        expectUntouchedExcept(start);
        // The table is filtered on the current message, so three records mean that C's actions are
        // shown again.
        EXPECT_EQ(data.ActionTable.GetRecordCount(), 3) << c.name << ": C's actions are shown";
        EXPECT_EQ(currentKey(), key["C"]) << c.name;
        expectDisplayResumed();
        ui.shown.clear();
    }
    // Without the filter, orphans of the failed copies would be counted too. The fixture's own are
    // A 2, B 1, C 3 and D 1, seven in all.
    data.ActionTable.setFiltered(false);
    EXPECT_EQ(data.ActionTable.GetRecordCount(), 7) << "no action left over";
}

} // namespace

// A table whose highest key is the largest a key can hold refuses a new row, and tells why, instead
// of handing out a key that wrapped round and would be handed out again.
TEST_F(MessageCommandsTest, AnInsertWhoseKeyWouldWrapIsRefusedAndTold)
{
    Table& messages = data.MessTable;
    // The first row is Hint 5. It has no actions, so changing its key leaves none without a
    // message.
    messages.moveTo(0);
    messages.edit();
    messages.setInteger(MessFields::PK, std::numeric_limits<std::int32_t>::max());
    messages.post();
    // The shared check looks keys up by text and has to learn the new one.
    key["Hint 5"] = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* command;
        void (MessageCommands::*run)();
        const char* told;
    };
    // The same refusal reaches the user in two ways: as information from the inserts, as an error
    // from the copy.
    for (const Case& c : { Case { "Economic", &MessageCommands::InsE, "information" },
             Case { "Zimbits", &MessageCommands::InsC, "information" },
             Case { "Hint on a day without one", &MessageCommands::InsH, "information" },
             Case { "Copy", &MessageCommands::CopyMessClick, "error" } }) {
        SCOPED_TRACE(c.command);
        ui.shown.clear();
        picker.day = september(7);
        // Row 1 is A, which has actions, so the copy has a real source. The seventh has no hint,
        // so InsH is not refused for that reason.
        messages.moveTo(1);
        (commands.*c.run)();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].kind, c.told);
        EXPECT_EQ(ui.shown[0].text,
            "No new row can be added to MESS.CSV: its highest key, PK 2147483647, is the largest a key can "
            "be.");
        // Still six rows: the refused row must not be left behind, even half made.
        EXPECT_EQ(static_cast<std::size_t>(messages.GetRecordCount()), start.size());
        expectEveryMessageKeepsItsActions();
        expectDisplayResumed();
    }
}
