// The commands on several messages at once: what they leave is what the one-message commands, run
// on each in turn, would leave (rows, order, news bytes), and each is one step undone byte for byte.
#include "SavedTables.h"
#include "editing/MessageCommands.h"
#include "editing/SelectedMessages.h"
#include "publish/NewsFile.h"
#include "publish/PeriodReader.h"
#include "support/ActionCatalogue.h"
#include "support/FixedInsertDate.h"
#include "support/ScheduleBuilder.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace qb;
using namespace qb::test;

namespace {

// The offset is one less than the day of the month, since Sep01 is itself the first.
const double Fifth = Sep01 + 4;
const double Sixth = Sep01 + 5;
const double Eighth = Sep01 + 7;

// A schedule of September 2000 with a catalogue: on the 5th a hint, economic messages A, B, C and
// the Zimbits message Z; on the 6th a hint and D; on the 8th E. Every message but the hints has
// actions. Each test may build two of them, to run the one-message commands beside the new ones.
struct Schedule {
    // Builds the same schedule each time, so two of them can be compared after different commands.
    // Clearing the history last makes undo counts start at zero.
    Schedule()
    {
        data.setInsertDateSource(&picker);
        openWithCatalogue(data);
        data.setPeriod(Sep01, Sep01 + 29);
        ScheduleBuilder add(data);
        key["H5"] = add.message(Fifth, HintOfTheDay, "H5");
        key["Z"] = add.message(Fifth, ZimbitsMessage, "Z");
        for (const char* text : { "C", "B", "A" }) // a stored message goes first in its group
            key[text] = add.message(Fifth, EconomicMessage, text);
        key["H6"] = add.message(Sixth, HintOfTheDay, "H6");
        key["D"] = add.message(Sixth, EconomicMessage, "D");
        key["E"] = add.message(Eighth, EconomicMessage, "E");
        int param = 0;
        // The loop bound is read again after param grows. From 0 the bounds are 1, 2, 3 and then
        // 1, so A gets three actions with parameters 1 to 3. B starts at 3 and gets 4 to 6 in the
        // same way, and so on up to 18 for E. The braces are evaluated from left to right, so the
        // shown text has the increased number.
        for (const char* text : { "A", "B", "C", "Z", "D", "E" })
            for (int a = 0; a < 1 + param % 3; ++a)
                add.action(key[text],
                    { .pkAct = Value { a }, .param = Value { ++param }, .shown = std::to_string(param) });
        data.MessTable.first();
        data.history.clear();
    }

    // Keeps the order given, which some tests use to pass the selection out of grid order. An
    // unknown text throws.
    std::vector<std::int32_t> keys(std::initializer_list<const char*> texts)
    {
        std::vector<std::int32_t> chosen;
        for (const char* text : texts)
            chosen.push_back(key.at(text));
        return chosen;
    }

    // The message must be visible under the period filter, since the position found is used
    // without a test.
    void goTo(const std::string& text)
    {
        data.MessTable.moveTo(*data.MessTable.findVisible(MessFields::PK, Value { key.at(text) }));
    }

    // The list as the grid shows it: text and day of each message.
    std::vector<std::string> listed() const
    {
        // Rows the filter hides are skipped, so a message outside the period is absent. Taking
        // 36769 from the day number gives the day of September: 36774 becomes 5. The time of day
        // is dropped first.
        const Table& t = data.MessTable;
        std::vector<std::string> rows;
        for (std::size_t p = 0; p < t.rowCount(); ++p)
            if (t.passesFilterAt(p))
                rows.push_back(asString(t.valueAt(p, t.fieldIndex(MessFields::Message))) + "@"
                    + std::to_string(
                        wholeDays(asDate(t.valueAt(p, t.fieldIndex(MessFields::Date)))) - 36769));
        return rows;
    }

    // Goes through the whole action table in stored order, so equal results mean the same actions,
    // with the same keys, in the same order.
    std::vector<std::int32_t> actionKeysOf(const std::string& text) const
    {
        const Table& t = data.ActionTable;
        std::vector<std::int32_t> keys;
        for (std::size_t p = 0; p < t.rowCount(); ++p)
            if (t.valueAt(p, t.fieldIndex(ActionFields::PKMess)) == Value { key.at(text) })
                keys.push_back(asInteger(t.valueAt(p, t.fieldIndex(ActionFields::PK))));
        return keys;
    }

    // Reads the period afresh on each call, so it reflects the tables as they stand after the
    // command.
    std::string news() { return newsBytes(readPeriod(data)); }

    // Declared before the data, which is given its address, so that it is destroyed after the
    // data.
    FixedInsertDate picker { Sep01 };
    NewsData data;
    ScriptedUi ui;
    // Both sets of commands work on the same data and the same scripted answers. A test comparing
    // them uses two schedules.
    MessageCommands one { data, ui };
    SelectedMessages many { data, ui };
    std::map<std::string, std::int32_t> key;
};

TEST(SelectedMessages, MoveToDayPutsTheMessageFirstInItsGroupThereWithItsKeyAndActions)
{
    Schedule s;
    const auto actions = s.actionKeysOf("B");
    // The filter is off while the row is found and edited, and back on before the command runs.
    // The history is then cleared, so this preparation does not count as a step.
    s.data.MessTable.setFiltered(false);
    s.data.MessTable.moveTo(*s.data.MessTable.findByKey(MessFields::PK, Value { s.key["B"] }));
    s.data.MessTable.edit();
    s.data.MessTable.setInteger(MessFields::StartPK, 1); // as a closed run would have left it
    s.data.MessTable.post();
    s.data.MessTable.setFiltered(true);
    s.data.history.clear();
    // Half a day is added to show that the time of day is dropped: the sort value expected below
    // is built from the whole day 36775.
    s.many.MoveToDay(s.keys({ "B" }), Sixth + 0.5);
    EXPECT_EQ(
        s.listed(), (std::vector<std::string> { "H5@5", "A@5", "C@5", "Z@5", "H6@6", "B@6", "D@6", "E@8" }));
    EXPECT_EQ(s.data.MessTable.asInteger(MessFields::PK), s.key["B"]); // current, its key kept
    EXPECT_EQ(s.data.MessTable.asInteger(MessFields::Type), EconomicMessage);
    EXPECT_EQ(s.data.MessTable.asInteger(MessFields::SortX), 36775 * 64 + 16);
    EXPECT_TRUE(s.data.MessTable.isNull(MessFields::StartPK)); // numbered at the end, as a new row is
    EXPECT_EQ(s.actionKeysOf("B"), actions);
    EXPECT_EQ(s.data.history.undoName(), "Move Message to Day");
    EXPECT_EQ(s.data.history.undoCount(), 1u);
    EXPECT_TRUE(s.ui.shown.empty());
}

// Moving several leaves the rows, order and news that copying each (the last first) and removing the
// sources leaves, but for the keys, which the moved messages keep.
TEST(SelectedMessages, MovingSeveralLeavesWhatCopyAndRemoveOfEachLeave)
{
    // The last case includes C, which is already on the target day and has to keep its place while
    // D and E join it.
    const struct {
        const char* name;
        std::vector<const char*> moved;
        double day;
    } cases[] = {
        { "a group to a day with one", { "A", "B", "C" }, Sixth },
        { "across groups and days", { "B", "Z", "D" }, Eighth },
        { "a hint to a day without one", { "H6", "D" }, Sep01 + 1 },
        { "onto the first's own day", { "C", "D", "E" }, Fifth },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Schedule moved;
        Schedule copied;
        std::vector<std::int32_t> keys;
        // Action keys are noted before the move, because the moved messages must still own these
        // same actions afterwards.
        std::map<std::string, std::vector<std::int32_t>> actions;
        for (const char* text : c.moved) {
            keys.push_back(moved.key[text]);
            actions[text] = moved.actionKeysOf(text);
        }
        moved.many.MoveToDay(keys, c.day);
        EXPECT_EQ(moved.data.history.undoCount(), 1u);
        // The one-message copy takes its day from the insert date, while the move is given the day
        // directly.
        copied.picker.day = c.day;
        // A stored message goes first in its group, so copying C, then B, then A leaves A, B, C,
        // the order in which they were selected.
        for (auto text = c.moved.rbegin(); text != c.moved.rend(); ++text) {
            if (wholeDays(asDate(copied.data.MessTable.Lookup(
                    MessFields::PK, Value { copied.key[*text] }, MessFields::Date)))
                == wholeDays(c.day))
                continue; // already there: a move leaves it be
            copied.goTo(*text);
            copied.one.CopyMessClick();
            // Goes back to the source by its key, because the row to remove is the original and
            // not the copy.
            copied.goTo(*text);
            copied.ui.answers = { true };
            copied.one.MessRem();
        }
        // Text and day are compared rather than keys, as the copies have keys of their own.
        EXPECT_EQ(moved.listed(), copied.listed());
        EXPECT_EQ(moved.news(), copied.news());
        for (const char* text : c.moved)
            EXPECT_EQ(moved.actionKeysOf(text), actions[text]) << text;
    }
}

TEST(SelectedMessages, AHintMovedOntoADayWithAHintIsRefusedAndNothingChanges)
{
    // The second selection adds A, which could move by itself. One refused hint must hold back the
    // whole selection.
    for (const auto& moved : { std::vector<const char*> { "H5" }, std::vector<const char*> { "H5", "A" } }) {
        Schedule s;
        const std::string before = savedBytes(s.data);
        std::vector<std::int32_t> keys;
        for (const char* text : moved)
            keys.push_back(s.key[text]);
        s.many.MoveToDay(keys, Sixth);
        EXPECT_EQ(s.ui.shown,
            (std::vector<ScriptedUi::Shown> { { "information", "One day may have only one hint!" } }));
        EXPECT_EQ(savedBytes(s.data), before);
        // A refused command must leave no step behind, not even an empty one.
        EXPECT_FALSE(s.data.history.canUndo());
    }
}

TEST(SelectedMessages, AMoveOrCopyOutsideThePeriodIsStoredAndSaid)
{
    const struct {
        bool copy;
        std::vector<const char*> texts;
        const char* said;
    } cases[] = {
        { false, { "A" }, "Message moved to 01.10.2000, outside the period: it is not in the list." },
        { false, { "A", "D" },
            "2 messages moved to 01.10.2000, outside the period: they are not in the list." },
        { true, { "A", "D" },
            "2 messages copied to 01.10.2000, outside the period: they are not in the list." },
    };
    for (const auto& c : cases) {
        Schedule s;
        std::vector<std::int32_t> keys;
        for (const char* text : c.texts)
            keys.push_back(s.key[text]);
        const std::size_t listed = s.listed().size();
        // The period ends at Sep01 + 29, so Sep01 + 30 is the first day after it, 1 October.
        if (c.copy)
            s.many.CopyToDay(keys, Sep01 + 30);
        else
            s.many.MoveToDay(keys, Sep01 + 30);
        EXPECT_EQ(s.ui.shown, (std::vector<ScriptedUi::Shown> { { "information", c.said } }));
        // Of the 8 messages listed, moving two leaves 6 and copying two leaves 8. Widening the
        // period by one day then gives 8 and 10, which shows that the rows were stored and merely
        // hidden.
        EXPECT_EQ(s.listed().size(), c.copy ? listed : listed - c.texts.size());
        s.data.setPeriod(Sep01, Sep01 + 30);
        EXPECT_EQ(s.listed().size(), c.copy ? listed + c.texts.size() : listed);
    }
}

TEST(SelectedMessages, CopyingSeveralLeavesTheBytesOfCopyingEachInTurnTheLastFirst)
{
    const std::vector<std::vector<const char*>> cases {
        { "A", "B", "C" },
        { "H5", "B", "Z", "H6", "D", "E" },
        { "E" },
    };
    for (const auto& texts : cases) {
        // Two of the days already hold messages, and the third lies outside the period.
        for (const double day : { Fifth, Eighth, Sep01 + 40 }) {
            Schedule many;
            Schedule one;
            std::vector<std::int32_t> keys;
            for (const char* text : texts)
                keys.push_back(many.key[text]);
            // The window copies onto the insert date, whose parity every stored row's DayFlag takes.
            many.picker.day = day;
            one.picker.day = day;
            many.many.CopyToDay(keys, day);
            // Runs backwards for the same reason as in the move test: the message stored last
            // stands first.
            for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
                one.goTo(*text);
                one.one.CopyMessClick();
            }
            // Whole saved tables are compared here, which is stricter than the text and day that
            // listed() gives.
            EXPECT_EQ(savedBytes(many.data), savedBytes(one.data)) << texts.size() << " on " << day;
            EXPECT_EQ(many.news(), one.news());
            EXPECT_EQ(many.data.history.undoCount(), 1u);
            EXPECT_EQ(many.data.history.undoName(),
                texts.size() == 1 ? "Copy Message" : "Copy " + std::to_string(texts.size()) + " Messages");
        }
    }
}

TEST(SelectedMessages, RemovingSeveralAsksOnceAndTakesExactlyTheirActions)
{
    Schedule many;
    Schedule one;
    const std::string before = savedBytes(many.data);
    // No answer is waiting, so the question counts as refused and the tables must stay as they
    // were.
    many.many.Remove(many.keys({ "A", "Z", "D" }));
    EXPECT_EQ(savedBytes(many.data), before); // answered No
    many.ui.answers = { true };
    // The same three in another order than the removals below, so the result may not depend on the
    // order of selection.
    many.many.Remove(many.keys({ "D", "A", "Z" }));
    // Two questions in total, one for each call, however many messages are selected.
    EXPECT_EQ(many.ui.shown,
        (std::vector<ScriptedUi::Shown> {
            { "confirm", "Remove 3 messages?" }, { "confirm", "Remove 3 messages?" } }));
    for (const char* text : { "A", "Z", "D" }) {
        one.goTo(text);
        one.ui.answers = { true };
        one.one.MessRem();
    }
    EXPECT_EQ(savedBytes(many.data), savedBytes(one.data));
    EXPECT_EQ(many.data.history.undoName(), "Remove 3 Messages");
    EXPECT_EQ(many.data.history.undoCount(), 1u);
}

TEST(SelectedMessages, UpAndDownMoveEachWithinItsGroupPastUnselectedNeighboursOnly)
{
    // With B and C moved up past A, the group A B C becomes B C A. With A and C chosen, A is
    // already at the top and C passes B, giving A C B. Going down, Z and D stand alone in their
    // groups and stay.
    const struct {
        const char* name;
        bool up;
        std::vector<const char*> moved;
        std::vector<std::string> after;
    } cases[] = {
        { "two below one", true, { "B", "C" }, { "H5@5", "B@5", "C@5", "A@5", "Z@5", "H6@6", "D@6", "E@8" } },
        { "the first blocks the rest", true, { "A", "B" },
            { "H5@5", "A@5", "B@5", "C@5", "Z@5", "H6@6", "D@6", "E@8" } },
        { "apart", true, { "A", "C" }, { "H5@5", "A@5", "C@5", "B@5", "Z@5", "H6@6", "D@6", "E@8" } },
        { "down, groups of their own", false, { "A", "Z", "D" },
            { "H5@5", "B@5", "A@5", "C@5", "Z@5", "H6@6", "D@6", "E@8" } },
        { "two above one", false, { "A", "B" },
            { "H5@5", "C@5", "A@5", "B@5", "Z@5", "H6@6", "D@6", "E@8" } },
        { "the last blocks the rest", false, { "B", "C" },
            { "H5@5", "A@5", "B@5", "C@5", "Z@5", "H6@6", "D@6", "E@8" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Schedule s;
        std::vector<std::int32_t> keys;
        for (const char* text : c.moved)
            keys.push_back(s.key[text]);
        const auto actions = s.actionKeysOf("A");
        if (c.up)
            s.many.MoveUp(keys);
        else
            s.many.MoveDown(keys);
        EXPECT_EQ(s.listed(), c.after);
        EXPECT_EQ(s.actionKeysOf("A"), actions); // the key moved with the text
        // The first key of the selection is the current row afterwards, even if that message could
        // not move.
        EXPECT_EQ(s.data.MessTable.asInteger(MessFields::PK), keys.front());
    }
}

// Each command is one step; taking it back gives the bytes it started from, repeating it those of its end.
TEST(SelectedMessages, EachCommandIsOneStepUndoneAndRedoneByteForByte)
{
    // The name is also the undo name expected. Each command receives its schedule as an argument,
    // so it runs on a fresh one.
    const struct {
        const char* name;
        std::function<void(Schedule&)> run;
    } cases[] = {
        { "Move 3 Messages to Day",
            [](Schedule& s) {
                s.many.MoveToDay(s.keys({ "A", "Z", "D" }), Eighth);
            } },
        { "Copy 4 Messages",
            [](Schedule& s) {
                s.many.CopyToDay(s.keys({ "H5", "A", "Z", "D" }), Sixth);
            } },
        { "Remove 2 Messages",
            [](Schedule& s) {
                s.ui.answers = { true };
                s.many.Remove(s.keys({ "B", "E" }));
            } },
        { "Move 2 Messages Up",
            [](Schedule& s) {
                s.many.MoveUp(s.keys({ "B", "C" }));
            } },
        { "Move 2 Messages Down",
            [](Schedule& s) {
                s.many.MoveDown(s.keys({ "A", "B" }));
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Schedule s;
        const std::string start = savedBytes(s.data);
        c.run(s);
        const std::string end = savedBytes(s.data);
        // Without a real change the undo and redo comparisons below would pass for a command that
        // did nothing.
        ASSERT_NE(end, start);
        EXPECT_EQ(s.data.history.undoCount(), 1u);
        EXPECT_EQ(s.data.history.undoName(), c.name);
        s.data.history.undo();
        EXPECT_EQ(savedBytes(s.data), start);
        s.data.history.redo();
        EXPECT_EQ(savedBytes(s.data), end);
    }
}

} // namespace
