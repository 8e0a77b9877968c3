/*
 * Runs the commands that insert, edit, remove and move a message's actions, with a scripted dialog
 * and scripted message boxes in place of a screen. A test adds rows through the fixture, sets
 * dialog.user to play the person at the dialog, calls a command and checks the action table, the
 * recorded panels and the texts shown. dialog.user has to be set before the command, because it
 * runs while the dialog is showing; it returns true for OK and false for Cancel. The selected
 * message decides which actions a command sees, so several tests keep a row under another message.
 */
#include "ActionFixture.h"
#include "data/TableError.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qb;
using namespace qb::test;

namespace {

using ActionCommandsTest = ActionFixture;
using Events = ActionDialogEvents;

// The panels expected for each group of parameters, compared as a whole with what the dialog
// recorded. An entry that takes no parameters is expected to have the layout of group 3.
const Panels group0Layout { true, true, false };
const Panels group8Layout { true, false, false };
const Panels group3Layout { false, false, false };
const Panels groupMinus1Layout { false, false, true };

TEST_F(ActionCommandsTest, HintTakesNoActions)
{
    selectMessage(economic);
    addAction(TaxRate, 0, 1, "1");
    selectMessage(hint);
    // Would confirm at once, so a dialog opened by mistake would show up both in the count of
    // showings and in the rows.
    dialog.user = [](FakeActionDialog&, Events&) { return true; };

    commands.ActIns();
    EXPECT_EQ(ui.shown, (std::vector<ScriptedUi::Shown> { { "information", "Hint don`t have actions." } }));
    commands.ActEdit();
    commands.ActRem();
    commands.ActUp();
    commands.ActDown();
    EXPECT_EQ(dialog.showings, 0);
    EXPECT_EQ(ui.shown.size(), 1u) << "edit, remove and the moves say nothing";
    EXPECT_EQ(data.ActionTable.rowCount(), 1u);
}

TEST_F(ActionCommandsTest, InsertThenCancelAddsNothing)
{
    addAction(Weather, Sunny, 1, "Sunny");
    // Chooses, types and then cancels, so the row being inserted already has contents when it must
    // be dropped.
    dialog.user = [](FakeActionDialog& d, Events& e) {
        e.chooseAction(GrainSale);
        e.chooseParam(Wheat);
        d.typed = "30";
        return false;
    };
    commands.ActIns();
    EXPECT_EQ(dialog.showings, 1);
    EXPECT_EQ(data.ActionTable.state(), TableState::Browse);
    EXPECT_EQ(data.ActionTable.rowCount(), 1u);
    // The first key in an empty table is 0, which is why the one action listed has key 0.
    EXPECT_EQ(actionList(), (std::vector<Listed> { { 0, "Sunny" } }));
}

TEST_F(ActionCommandsTest, InsertThenOkAddsOneActionFirstAndCurrent)
{
    const std::int32_t older = addAction(Weather, Sunny, 1, "Sunny");
    selectMessage(zimbits);
    // This row takes the key after `older` although it belongs to another message. New keys follow
    // the highest in the whole table, so the insert below gets older + 2: with 0 and 1 taken, 2.
    addAction(ZimbitWeather, Rainy, 2, "other message");
    selectMessage(economic);
    dialog.typed = "15";
    dialog.user = [](FakeActionDialog&, Events& e) { return FakeActionDialog::pressOk(e); };

    commands.ActIns();
    Table& t = data.ActionTable;
    EXPECT_EQ(t.state(), TableState::Browse);
    // rowCount includes the rows of other messages, while actionList shows those of the selected
    // one, newest first. Hence three rows here and two in the list.
    EXPECT_EQ(t.rowCount(), 3u);
    EXPECT_EQ(actionList(), (std::vector<Listed> { { older + 2, "15" }, { older, "Sunny" } }));
    EXPECT_EQ(t.asInteger("PK"), older + 2) << "the new action is current";
    EXPECT_EQ(t.cursorPosition(), std::optional<std::size_t>(0));
    EXPECT_EQ(t.asInteger("PKMess"), economic);
    EXPECT_EQ(t.asInteger("PKAct"), TaxRate) << "the type's first entry";
    EXPECT_EQ(t.asString("LookAct"), "Tax rate");
    EXPECT_EQ(dialog.panelsAtShow, group0Layout);
    EXPECT_TRUE(isNull(dialog.pkParamAtShow)) << "no parameter is set before the dialog is on screen";
}

TEST_F(ActionCommandsTest, TypeWithoutCatalogueEntryStartsWithPKAct0)
{
    Table& catalogue = data.ActTable;
    selectMessage(zimbits);
    // The loop has no step: removing the current row brings up the next one, until nothing is left
    // to list.
    for (catalogue.first(); !catalogue.isEmpty();)
        catalogue.remove();
    dialog.user = [](FakeActionDialog&, Events& e) { return FakeActionDialog::pressOk(e); };

    commands.ActIns();
    EXPECT_EQ(data.ActionTable.rowCount(), 1u);
    EXPECT_EQ(data.ActionTable.value("PKAct"), Value { 0 });
    EXPECT_EQ(data.ActionTable.asString("LookAct"), "") << "the action box shows nothing";
}

// One press of OK and the row it must leave. An empty chosenParam means the parameter box is not
// touched, so the first parameter of the group applies.
struct OkCase {
    const char* name;
    std::int32_t entry;
    std::optional<std::int32_t> chosenParam;
    std::string typed;
    std::int32_t pkParam, param;
    std::string shown;
};

// GoogleTest finds this by the type of its argument and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const OkCase& c, std::ostream* out)
{
    *out << c.name;
}

class ActionOkTest : public ActionFixture, public ::testing::WithParamInterface<OkCase> { };

TEST_P(ActionOkTest, OkSetsTheParameterByGroup)
{
    const OkCase& c = GetParam();
    dialog.typed = c.typed;
    dialog.user = [&c](FakeActionDialog&, Events& e) {
        // The choice must succeed, or the row would keep the first entry and the checks below
        // would test another group.
        EXPECT_TRUE(e.chooseAction(c.entry));
        if (c.chosenParam) {
            EXPECT_TRUE(e.chooseParam(*c.chosenParam));
        }
        return FakeActionDialog::pressOk(e);
    };
    commands.ActIns();
    const Table& t = data.ActionTable;
    ASSERT_EQ(t.rowCount(), 1u);
    EXPECT_EQ(t.asInteger("PKAct"), c.entry);
    EXPECT_EQ(t.value("PKParam"), Value { c.pkParam });
    EXPECT_EQ(t.value("Param"), Value { c.param });
    EXPECT_EQ(t.asString("DysplayParam"), c.shown);
    EXPECT_TRUE(ui.shown.empty());
}

// Group 0 stores the typed number and shows the text as typed, so "+007" gives 7 and "+007". Group
// 8 stores the typed number too but builds the text: Wheat with 250 shows "Wheat Price = 250".
// Groups 3 and -1 ignore the typed text and take number and text from the parameter, so "99" with
// Rainy gives 2. An entry without parameters stores zeros and an empty text.
INSTANTIATE_TEST_SUITE_P(Groups, ActionOkTest,
    ::testing::Values(OkCase { "group0Number", TaxRate, std::nullopt, "15", 0, 15, "15" },
        OkCase { "group0Negative", TaxRate, std::nullopt, "-4", 0, -4, "-4" },
        OkCase { "group0KeepsTheTypedText", TaxRate, std::nullopt, "+007", 0, 7, "+007" },
        OkCase { "group8Price", GrainSale, Wheat, "250", Wheat, 250, "Wheat Price = 250" },
        OkCase { "group8FirstParameter", GrainSale, std::nullopt, "5", Iron, 5, "Iron Price = 5" },
        OkCase { "group3", Weather, Rainy, "99", Rainy, 2, "Rainy" },
        OkCase { "group3FirstParameter", Weather, std::nullopt, "99", Stormy, 3, "Stormy" },
        OkCase { "groupMinus1", Festival, Spring, "", Spring, 7, "Spring" },
        OkCase { "groupWithoutParameters", Rumour, std::nullopt, "", 0, 0, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionCommandsTest, OkWithoutAnyChoiceStoresTheListedParameter)
{
    selectMessage(zimbits); // its first entry takes a parameter of group 3
    // Presses OK with nothing chosen. What the dialog lists first must still reach the row, with
    // its number and its text.
    dialog.user = [](FakeActionDialog&, Events& e) { return FakeActionDialog::pressOk(e); };
    commands.ActIns();
    const Table& t = data.ActionTable;
    EXPECT_EQ(t.asInteger("PKAct"), ZimbitWeather);
    EXPECT_EQ(t.value("PKParam"), Value { Stormy });
    EXPECT_EQ(t.asInteger("Param"), 3);
    EXPECT_EQ(t.asString("DysplayParam"), "Stormy");
    EXPECT_EQ(t.asString("LookMasterParam"), "Stormy");
}

TEST_F(ActionCommandsTest, ValueThatIsNoWholeNumberCannotBeConfirmed)
{
    // Empty, trailing letters, a leading space, a fraction, two signs, a sign alone, one more than
    // the largest 32-bit number, and one far beyond it.
    for (const std::string bad : { "", "12a", " 5", "1.5", "+-3", "-", "2147483648", "99999999999" }) {
        // Each pass shows one error, so the texts of the pass before have to go for the count
        // below to hold.
        ui.shown.clear();
        bool refused = false;
        dialog.user = [&](FakeActionDialog& d, Events& e) {
            e.chooseAction(GrainSale);
            d.typed = bad;
            // The first press must be refused and leave the dialog open with the row unchanged.
            // The corrected "12" is then accepted in the same showing.
            refused = !FakeActionDialog::pressOk(e);
            EXPECT_EQ(data.ActionTable.asInteger("Param"), 0) << "the row is untouched";
            EXPECT_TRUE(data.ActionTable.isNull("DysplayParam"));
            d.typed = "12";
            return FakeActionDialog::pressOk(e);
        };
        commands.ActIns();
        EXPECT_TRUE(refused) << '"' << bad << '"';
        ASSERT_EQ(ui.shown.size(), 1u) << bad;
        EXPECT_EQ(ui.shown[0].kind, "error");
        EXPECT_NE(ui.shown[0].text.find("\"" + bad + "\""), std::string::npos) << ui.shown[0].text;
        EXPECT_EQ(data.ActionTable.asString("DysplayParam"), "Iron Price = 12");
    }
    // The lowest 32-bit number is still accepted. It is written as a subtraction because
    // 2147483648 by itself does not fit in 32 bits.
    EXPECT_EQ(ActionCommands::wholeNumber("-2147483648"), std::optional<std::int32_t>(-2147483647 - 1));
}

TEST_F(ActionCommandsTest, ChoosingAnActionResetsTheParameterToItsGroupsFirst)
{
    addAction(Weather, Sunny, 1, "Sunny");
    std::vector<Value> pkParams;
    std::vector<Panels> layouts;
    dialog.user = [&](FakeActionDialog& d, Events& e) {
        // Notes the parameter and the panels right after each choice, while the row is still being
        // edited. The cancel at the end would undo them.
        const auto choose = [&](std::int32_t entry) {
            e.chooseAction(entry);
            pkParams.push_back(data.ActionTable.value("PKParam"));
            layouts.push_back(d.panels);
        };
        choose(Festival);
        e.chooseParam(Spring);
        // Spring was picked in between, yet choosing the same entry again goes back to Autumn, the
        // first of its group.
        choose(Festival); // the same entry again
        choose(GrainSale);
        choose(Rumour);
        choose(TaxRate);
        EXPECT_FALSE(e.chooseAction(ZimbitWeather)) << "an entry of another type is not listed";
        EXPECT_FALSE(e.chooseParam(Sunny)) << "a parameter of another group is not listed";
        return false;
    };
    commands.ActEdit();
    // One value for each call of choose: Festival twice, GrainSale, Rumour, TaxRate. The last two
    // take no listed parameter and reset the key to 0, so nothing of Iron stays behind.
    EXPECT_EQ(pkParams,
        (std::vector<Value> {
            Value { Autumn }, Value { Autumn }, Value { Iron }, Value { 0 }, Value { 0 } }));
    EXPECT_EQ(layouts,
        (std::vector<Panels> {
            groupMinus1Layout, groupMinus1Layout, group8Layout, group3Layout, group0Layout }));
}

TEST_F(ActionCommandsTest, OpeningLaysOutForTheActionsOwnEntryAndKeepsItsParameter)
{
    const std::int32_t festival = addAction(Festival, Spring, 7, "Spring");
    addAction(TaxRate, 0, 4, "4");
    // If the layout followed the catalogue's position instead of the action's entry, the dialog
    // would open with the panels of group 0.
    data.ActTable.first(); // the catalogue last stood on a group-0 entry
    moveToAction(festival);
    dialog.user = [](FakeActionDialog&, Events& e) { return FakeActionDialog::pressOk(e); };

    commands.ActEdit();
    EXPECT_EQ(dialog.panelsAtShow, groupMinus1Layout);
    // Opening for an edit must not count as choosing the entry, which would reset the parameter to
    // Autumn.
    EXPECT_EQ(dialog.pkParamAtShow, Value { Spring });
    EXPECT_EQ(data.ActionTable.asInteger("PK"), festival);
    EXPECT_EQ(data.ActionTable.value("PKParam"), Value { Spring }) << "OK keeps the action's own parameter";
    EXPECT_EQ(data.ActionTable.asString("DysplayParam"), "Spring");
}

TEST_F(ActionCommandsTest, EditOkStoresAtOnce)
{
    const std::int32_t key = addAction(TaxRate, 0, 4, "4");
    dialog.user = [](FakeActionDialog& d, Events& e) {
        e.chooseAction(Weather);
        e.chooseParam(Rainy);
        // The entry is of group 3, where the typed text is not read, so a text that is no number
        // does not stop OK.
        d.typed = "ignored";
        return FakeActionDialog::pressOk(e);
    };
    commands.ActEdit();
    Table& t = data.ActionTable;
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(t.rowCount(), 1u);
    EXPECT_EQ(t.asInteger("PK"), key);
    // The fields in the order currentContents gives them: message, entry, parameter key, number,
    // shown text. The key is checked apart, as an edit must not change it.
    EXPECT_EQ(currentContents(),
        (std::vector<Value> {
            Value { economic }, Value { Weather }, Value { Rainy }, Value { 2 }, Value { "Rainy" } }));
}

TEST_F(ActionCommandsTest, CancelAfterEditingRestoresTheRow)
{
    addAction(GrainSale, Wheat, 120, "Wheat Price = 120");
    const std::vector<Value> before = currentContents();
    dialog.user = [](FakeActionDialog& d, Events& e) {
        e.chooseAction(Weather);
        e.chooseParam(Sunny);
        e.chooseAction(TaxRate);
        d.typed = "x";
        // A refused OK leaves the dialog open. The cancel after it must still bring back the row
        // as it was before the first choice, not a state in between.
        EXPECT_FALSE(FakeActionDialog::pressOk(e));
        d.typed = "3";
        return false;
    };
    commands.ActEdit();
    EXPECT_EQ(data.ActionTable.state(), TableState::Browse);
    EXPECT_EQ(currentContents(), before);
    // A refresh would bring out a change that was still waiting to be stored.
    data.ActionTable.refresh();
    EXPECT_EQ(currentContents(), before) << "nothing pending is stored later";
}

TEST_F(ActionCommandsTest, EditOnAnEmptyListDoesNothing)
{
    // Would answer OK, so opening the dialog on an empty list could not pass unnoticed.
    dialog.user = [](FakeActionDialog&, Events&) { return true; };
    commands.ActEdit();
    commands.ActRem();
    EXPECT_EQ(dialog.showings, 0);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(data.ActionTable.rowCount(), 0u);
}

TEST_F(ActionCommandsTest, RemoveAsksAndDeletesOnlyOnYes)
{
    const std::int32_t z = addAction(Weather, Sunny, 1, "Z");
    const std::int32_t y = addAction(Weather, Rainy, 2, "Y");
    const std::int32_t x = addAction(Weather, Stormy, 3, "X");
    // The middle one of the three, so that there is an action after it to become current once it
    // is removed.
    moveToAction(y);
    ui.answers = { false };
    commands.ActRem();
    EXPECT_EQ(ui.shown, (std::vector<ScriptedUi::Shown> { { "confirm", "Remove action?" } }));
    EXPECT_EQ(actionList(), (std::vector<Listed> { { x, "X" }, { y, "Y" }, { z, "Z" } }));

    ui.answers = { true };
    commands.ActRem();
    EXPECT_EQ(actionList(), (std::vector<Listed> { { x, "X" }, { z, "Z" } }));
    EXPECT_EQ(data.ActionTable.asInteger("PK"), z) << "the next action becomes current";
}

class ActionMoveTest : public ActionFixture {
protected:
    // Added from the last to the first, since a new action goes to the top: the list reads X, Y,
    // Z. The row under zimbits shows whether a move reaches into another message. The constructor
    // ends on economic, where the tests start.
    ActionMoveTest()
    {
        z = addAction(Weather, Sunny, 1, "Z");
        y = addAction(GrainSale, Iron, 50, "Y");
        x = addAction(TaxRate, 0, 8, "X");
        selectMessage(zimbits);
        other = addAction(ZimbitWeather, Rainy, 2, "other");
        selectMessage(economic);
    }

    std::int32_t x = 0, y = 0, z = 0, other = 0;
};

TEST_F(ActionMoveTest, UpAndDownExchangeContentsAndKeepKeys)
{
    moveToAction(z);
    const std::vector<Value> zContents = currentContents();
    commands.ActUp();
    // The rows keep their keys and places while their contents change over: key y now holds Z and
    // key z holds Y. The current row moves to key y, so the person stays on the action that was
    // moved.
    EXPECT_EQ(actionList(), (std::vector<Listed> { { x, "X" }, { y, "Z" }, { z, "Y" } }));
    EXPECT_EQ(data.ActionTable.asInteger("PK"), y);
    EXPECT_EQ(currentContents(), zContents) << "all five fields moved";
    // A move that switches the controls off has to switch them on again, or the screen would stop
    // following the table.
    EXPECT_FALSE(data.ActionTable.ControlsDisabled());

    commands.ActDown();
    EXPECT_EQ(actionList(), (std::vector<Listed> { { x, "X" }, { y, "Y" }, { z, "Z" } }));
    EXPECT_EQ(data.ActionTable.asInteger("PK"), z);
    EXPECT_EQ(currentContents(), zContents);
    EXPECT_FALSE(data.ActionTable.ControlsDisabled());

    selectMessage(zimbits);
    EXPECT_EQ(actionList(), (std::vector<Listed> { { other, "other" } }));
}

TEST_F(ActionMoveTest, MovesPastEitherEndChangeNothing)
{
    const std::vector<Listed> unchanged { { x, "X" }, { y, "Y" }, { z, "Z" } };
    struct Case {
        const char* name;
        std::function<void()> position;
        // A pointer to the command, so that one loop can run both ActUp and ActDown on the
        // fixture's `commands`.
        void (ActionCommands::*command)();
        std::int32_t current;
    };
    const Case cases[] = {
        { "up on the first", [this] { data.ActionTable.first(); }, &ActionCommands::ActUp, x },
        { "down on the last", [this] { moveToAction(z); }, &ActionCommands::ActDown, z },
        { "down past the end", [this] { data.ActionTable.last(); }, &ActionCommands::ActDown, z },
    };
    // Each case sets its own position first. As no move may change the list, the cases can share
    // one table.
    for (const Case& c : cases) {
        c.position();
        (commands.*c.command)();
        EXPECT_EQ(actionList(), unchanged) << c.name;
        EXPECT_EQ(data.ActionTable.asInteger("PK"), c.current) << c.name;
        EXPECT_FALSE(data.ActionTable.ControlsDisabled()) << c.name;
    }
}

TEST_F(ActionMoveTest, ScratchRowsCopyEverythingButTheKey)
{
    moveToAction(y);
    // Emptied first so that the row ActToTmp adds is the one the checks read.
    data.TmpActionTable.EmptyTable();
    commands.ActToTmp();
    const Table& tmp = data.TmpActionTable;
    EXPECT_NE(tmp.asInteger("PK"), y);
    // Field 0 is the key, which the scratch row has for itself. Fields 1 to 5 must be the same on
    // both sides.
    for (int field = 1; field <= 5; ++field)
        EXPECT_EQ(tmp.value(field), data.ActionTable.value(field)) << field;

    // Moves to another action before copying back, so that the result shows contents of y under
    // the key of x.
    moveToAction(x);
    commands.TmpToAct();
    EXPECT_EQ(data.ActionTable.state(), TableState::Browse);
    EXPECT_EQ(data.ActionTable.asInteger("PK"), x);
    EXPECT_EQ(data.ActionTable.asString("DysplayParam"), "Y");
}

} // namespace

TEST_F(ActionCommandsTest, AnInsertWhoseKeyWouldWrapIsRefusedBeforeTheDialog)
{
    Table& t = data.ActionTable;
    addAction(Weather, Sunny, 1, "Sunny");
    t.first();
    t.edit();
    // With the highest key at 2147483647, the next would be one more than 32 bits can hold.
    t.setInteger("PK", std::numeric_limits<std::int32_t>::max());
    t.post();
    ui.shown.clear();
    dialog.user = [](FakeActionDialog&, Events& e) { return FakeActionDialog::pressOk(e); };
    commands.ActIns();
    // The refusal has to come before the dialog, or the person would fill it in for a row that
    // cannot be added.
    EXPECT_EQ(dialog.showings, 0);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
        "No new row can be added to ACTS.CSV: its highest key, PK 2147483647, is the largest a key can be.");
    EXPECT_EQ(t.rowCount(), 1u);
    // The refused insert must not leave the table in the middle of an insert.
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_THROW(t.insert(), TableError); // nor through the table itself
}
