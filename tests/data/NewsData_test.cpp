/*
 * Exercises the schedule data, mainly the message and action tables: derived fields, sort order,
 * the period filter, key assignment and the renumbering of StartPK. The fixture sets a fixed
 * insert date, opens the tables and chooses a period; the tests then post rows and read them back
 * in table order. The last test runs two data sets side by side, one renumbered by posting each
 * message and one by RenumberStartPK, and compares the stored rows and what a journal is told of
 * them. The sink and the helpers for that comparison stand just before it.
 */
#include "data/NewsData.h"
#include "data/TableError.h"
#include "support/FixedInsertDate.h"
#include "support/PostedRenumbering.h"
#include "support/ScheduleBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace qb;

namespace {

using test::FixedInsertDate;

// The day from which messages are numbered: CalcOvDay is "0" here and "-1" the day before.
constexpr double Aug31 = 36769.0; // 31.08.2000
constexpr double Sep01 = 36770.0;

class NewsDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data.setInsertDateSource(&picker);
        data.openAll();
        // Thirty days, 36770 to 36799, with both ends included.
        data.setPeriod(Sep01, Sep01 + 29);
    }

    // Returns the key of the new message, which the action tests store as the owner.
    std::int32_t addMessage(double day, int type, const std::string& text)
    {
        return test::addMessage(data.MessTable, day, type, text);
    }

    // Walks with the table's own cursor and leaves it at the end, so a test that needs a certain
    // row afterwards has to move there itself.
    std::vector<std::string> visibleTexts()
    {
        std::vector<std::string> texts;
        Table& t = data.MessTable;
        for (t.first(); !t.eof(); t.next())
            texts.push_back(t.asString("Message"));
        return texts;
    }

    // Declared before the data, which is given its address, so that it is destroyed after it.
    FixedInsertDate picker;
    NewsData data;
};

TEST_F(NewsDataTest, SortKeysAndDayNumbersOfTheEpochDay)
{
    // Moves the start back to 30.08.2000, so that the rows of the cases lie inside the period and
    // can be read back as the current row.
    data.setPeriod(Aug31 - 1, data.PeriodTo());
    struct Case {
        double day;
        int type;
        // A day counts 64 and a rank within it 16. For Aug31, 36769 * 64 = 2353216 is the hint;
        // the economic message has rank 1 and gets 2353232, Zimbits has rank 2 and gets 2353248.
        // Code 3 ranks as 4, which adds 64.
        std::int32_t sortX;
        const char* ovDay;
    };
    const Case cases[] = {
        { Aug31, HintOfTheDay, 2353216, "0" }, { Aug31, EconomicMessage, 2353232, "0" },
        { Aug31, ZimbitsMessage, 2353248, "0" }, { Aug31 - 1, EconomicMessage, 2353168, "-1" },
        { Aug31, 3, 2353216 + 64, "0" }, // an unknown code ranks as code + 1
    };
    for (const Case& c : cases) {
        addMessage(c.day, c.type, "x");
        EXPECT_EQ(data.MessTable.asInteger("SortX"), c.sortX) << c.type;
        EXPECT_EQ(data.MessTable.asString("CalcOvDay"), c.ovDay) << c.type;
    }
}

TEST_F(NewsDataTest, DayFlagFollowsTheInsertDateNotTheMessage)
{
    picker.day = Sep01; // 36770, even
    // The message's own day, 36771, is odd, so a flag of 0 can only come from the even insert day.
    addMessage(Sep01 + 1, EconomicMessage, "a");
    EXPECT_EQ(data.MessTable.asInteger("DayFlag"), 0);
    picker.day = Sep01 + 1.5; // odd day, time of day ignored
    // The flag is worked out again at the post, so editing another field is enough to bring it up
    // to date: 36771.5 counts as day 36771, which is odd.
    data.MessTable.edit();
    data.MessTable.setString("Message", "b");
    data.MessTable.post();
    EXPECT_EQ(data.MessTable.asInteger("DayFlag"), 1);
}

TEST_F(NewsDataTest, PeriodFilterIncludesBothEnds)
{
    addMessage(Sep01 - 1, EconomicMessage, "before");
    addMessage(Sep01, EconomicMessage, "first day");
    addMessage(Sep01 + 29, EconomicMessage, "last day");
    addMessage(Sep01 + 30, EconomicMessage, "after");
    EXPECT_EQ(visibleTexts(), (std::vector<std::string> { "first day", "last day" }));
    // Counts the rows that pass the filter, not the four that are stored.
    EXPECT_EQ(data.MessTable.GetRecordCount(), 2);
}

TEST_F(NewsDataTest, SettingThePeriodReFiltersTheMessagesAtOnce)
{
    addMessage(Sep01, EconomicMessage, "first day");
    addMessage(Sep01 + 4, EconomicMessage, "fifth day");
    Table& t = data.MessTable;
    int scrolls = 0;
    // Attached after the two posts, so that only the scrolls caused by setPeriod are counted.
    t.AfterScroll = [&scrolls](Table&) { ++scrolls; };

    data.setPeriod(Sep01 + 4, Sep01 + 4);

    EXPECT_EQ(data.PeriodFrom(), Sep01 + 4);
    EXPECT_EQ(data.PeriodTo(), Sep01 + 4);
    EXPECT_EQ(t.GetRecordCount(), 1);
    EXPECT_EQ(t.asString(MessFields::Message), "fifth day") << "the cursor is on a row of the new period";
    EXPECT_EQ(scrolls, 1) << "the hub hears of the new period once";
}

// Stands outside the fixture because the fixture opens the tables before it sets the period, and
// here the order is the reverse.
TEST(NewsDataPeriod, APeriodSetBeforeOpeningFiltersFromTheOpeningOn)
{
    NewsData data;
    data.setPeriod(Sep01, Sep01);
    data.openAll();
    test::addMessage(data.MessTable, Sep01, EconomicMessage, "inside");
    test::addMessage(data.MessTable, Sep01 + 1, EconomicMessage, "outside");
    data.MessTable.refresh();
    EXPECT_EQ(data.MessTable.GetRecordCount(), 1);
}

TEST_F(NewsDataTest, NewMessageGoesBeforeItsGroupAndEditKeepsItsPlace)
{
    addMessage(Sep01, EconomicMessage, "A");
    addMessage(Sep01, EconomicMessage, "B");
    addMessage(Sep01, HintOfTheDay, "hint");
    addMessage(Sep01, ZimbitsMessage, "Z");
    // Types rank hint, economic, Zimbits within a day, and B stands before A because it was added
    // later.
    EXPECT_EQ(visibleTexts(), (std::vector<std::string> { "hint", "B", "A", "Z" }));
    EXPECT_EQ(data.MessTable.asString("Message"), "Z") << "inserted row is current (auto-reposition)";

    // Lands on B, the second row. An edit that was treated like a new message could not be told
    // from the right result on A's place, but B already leads its group and must stay there with
    // its new text.
    data.MessTable.first();
    data.MessTable.next();
    data.MessTable.edit();
    data.MessTable.setString("Message", "B edited");
    data.MessTable.post();
    EXPECT_EQ(visibleTexts(), (std::vector<std::string> { "hint", "B edited", "A", "Z" }));
}

TEST_F(NewsDataTest, MessageKeysStartAtMinusOneAndCancelConsumesNone)
{
    Table& t = data.MessTable;
    // The insertion shows the key it would get, but the key is used up only by a post. After the
    // cancel the next stored message therefore gets -1 again, and the one after it 0.
    t.insert();
    EXPECT_EQ(t.asInteger("PK"), -1);
    t.cancel();
    EXPECT_EQ(addMessage(Sep01, EconomicMessage, "a"), -1);
    EXPECT_EQ(addMessage(Sep01, EconomicMessage, "b"), 0);
}

TEST_F(NewsDataTest, MessageWithoutDateCannotBeStored)
{
    Table& t = data.MessTable;
    t.insert();
    t.setString("Message", "no date");
    try {
        t.post();
        FAIL() << "post without a date succeeded";
    } catch (const TableError& error) {
        EXPECT_STREQ(error.what(), "Field 'Date' must have a value");
    }
    // The failed post leaves the insertion open, with the row still being entered.
    EXPECT_EQ(t.state(), TableState::Insert);
}

TEST_F(NewsDataTest, ActionsFollowTheCurrentMessage)
{
    const auto first = addMessage(Sep01, EconomicMessage, "first");
    const auto second = addMessage(Sep01 + 1, EconomicMessage, "second");
    Table& actions = data.ActionTable;
    // One action for the first message and two for the second, so the two counts below tell the
    // owners apart.
    for (auto owner : { first, second, second }) {
        actions.insert();
        actions.setInteger("PKMess", owner);
        actions.post();
    }
    data.MessTable.first();
    // The action table shows the actions of the current message; the refresh makes it take up the
    // message just moved to.
    actions.refresh();
    EXPECT_EQ(actions.GetRecordCount(), 1);
    data.MessTable.next();
    actions.refresh();
    EXPECT_EQ(actions.GetRecordCount(), 2);
    actions.first();
    EXPECT_EQ(actions.asInteger("PK"), 2) << "highest key first";
}

TEST_F(NewsDataTest, NoActionIsVisibleWhenThePeriodHasNoMessage)
{
    const auto owner = addMessage(Sep01, EconomicMessage, "only");
    data.ActionTable.insert();
    data.ActionTable.setInteger("PKMess", owner);
    data.ActionTable.post();
    // The action is still stored, but with no message in the period there is no current one for it
    // to belong to.
    data.setPeriod(Sep01 + 5, Sep01 + 5);
    data.ActionTable.refresh();
    EXPECT_TRUE(data.MessTable.isEmpty());
    EXPECT_EQ(data.ActionTable.GetRecordCount(), 0);
}

TEST_F(NewsDataTest, HugeTypeCodeFromADamagedFileDoesNotOverflow)
{
    // The largest 32-bit code: the rank of an unknown type is code + 1, which no longer fits in 32
    // bits, and the sort key multiplies it further. The post must go through and keep the code as
    // given.
    addMessage(Sep01, 2147483647, "odd");
    EXPECT_EQ(data.MessTable.asInteger("Type"), 2147483647);
}

TEST_F(NewsDataTest, RenumberStartPKCountsWithinEachRun)
{
    addMessage(Sep01, EconomicMessage, "A");
    addMessage(Sep01, EconomicMessage, "B");
    addMessage(Sep01, EconomicMessage, "C");
    addMessage(Sep01 + 40, HintOfTheDay, "alone, outside the period");
    data.RenumberStartPK();
    Table& t = data.MessTable;
    std::vector<std::pair<std::string, int>> rows;
    // The row of day 36810 lies outside the period and is still met here, so the renumbering
    // leaves the tables without the period filter. A run is the messages of one day and type,
    // counted from 0 in table order.
    for (t.first(); !t.eof(); t.next())
        rows.emplace_back(t.asString("Message"), t.asInteger("StartPK"));
    const std::vector<std::pair<std::string, int>> expected { { "C", 0 }, { "B", 1 }, { "A", 2 },
        { "alone, outside the period", 0 } };
    EXPECT_EQ(rows, expected);
}

// What the journal is told, command names and changes in order.
class RecordingSink : public ChangeSink {
public:
    void beginCommand(const std::string& name) override { told.push_back("begin " + name); }
    void changeStored(std::uint8_t table, const RowChange& change) override
    {
        told.push_back("change of table " + std::to_string(table));
        // The log line names only the table; the change itself is kept here, so that values and
        // places can be compared too.
        changes.push_back(change);
    }
    void commit() override { told.push_back("commit"); }
    std::vector<std::string> told;
    std::vector<RowChange> changes;
};

// Every row's values in the current order, calculated and looked-up fields left out.
std::vector<std::vector<Value>> storedRows(const Table& t)
{
    std::vector<std::vector<Value>> rows;
    // Reads by position rather than with the cursor, so rows hidden by the filter are included and
    // the current row stays where it is.
    for (std::size_t position = 0; position < t.rowCount(); ++position) {
        std::vector<Value> row;
        for (std::size_t field = 0; field < t.fields().size(); ++field)
            if (t.fields()[field].role == FieldRole::Data)
                row.push_back(t.storedValueAt(position, static_cast<int>(field)));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The renumbering by its rule, as one step of the history like the close box's.
void renumberByPostingEveryRow(NewsData& data)
{
    // The guard ends the step when the function returns, so all the posts within it reach the
    // journal as one command.
    const ScopeGuard step = editStep(data.history, "Renumber", false);
    test::renumberByPostingEveryMessage(data);
}

// A message's SortX left stale, as no post would leave it: the rule's walk moves it.
void makeSortKeyStale(Table& t, std::size_t position)
{
    // Builds the change by hand and applies it directly, because a post would work out SortX
    // afresh.
    RowChange change;
    change.placeBefore.current = static_cast<std::uint32_t>(position);
    // One entry for each field, empty where nothing is stored, so that an index from fieldIndex
    // fits the list.
    for (std::size_t field = 0; field < t.fields().size(); ++field)
        change.before.push_back(t.fields()[field].role == FieldRole::Data
                ? t.storedValueAt(position, static_cast<int>(field))
                : Value {});
    change.after = change.before;
    change.after[static_cast<std::size_t>(t.fieldIndex("SortX"))] = Value { std::int32_t { 0 } };
    // A SortX of 0 lies below the keys of the schedule's days, so the row belongs at the very
    // front.
    change.placeAfter.current = 0;
    t.applyChange(change);
}

TEST(RenumberStartPK, StoresAndJournalsWhatPostingEveryRowWould)
{
    struct Case {
        const char* name;
        std::function<void(NewsData&, FixedInsertDate&)> before;
    };
    // Each of three days gets a hint, two economic messages and one Zimbits, and a last message
    // lies 60 days on: 13 rows. With four rows a day, position 5 is the first economic message of
    // the second day.
    const auto schedule = [](NewsData& data) {
        for (int day = 0; day < 3; ++day) {
            test::addMessage(data.MessTable, Sep01 + day, HintOfTheDay, "hint");
            for (int i = 0; i < 3; ++i)
                test::addMessage(data.MessTable, Sep01 + day, i % 2 ? ZimbitsMessage : EconomicMessage, "m");
        }
        test::addMessage(data.MessTable, Sep01 + 60, EconomicMessage, "outside the period");
    };
    const Case cases[] = {
        { "messages as they were inserted", [](NewsData&, FixedInsertDate&) {} },
        { "already renumbered", [](NewsData& data, FixedInsertDate&) { data.RenumberStartPK(); } },
        { "renumbered, then the insert day moved by one",
            [](NewsData& data, FixedInsertDate& picker) {
                data.RenumberStartPK();
                // One day on turns the parity of the insert day, so each row needs a new DayFlag
                // although its StartPK is already right.
                picker.day += 1;
            } },
        { "renumbered, then a message moved to the end of its group",
            [](NewsData& data, FixedInsertDate&) {
                data.RenumberStartPK();
                // Sets the period again, since the renumbering leaves the filter off. The second
                // row is then the first economic message, behind the hint of its day.
                data.setPeriod(Sep01, Sep01 + 29);
                Table& t = data.MessTable;
                t.first();
                t.next();
                t.edit();
                t.setString("Message", "edited");
                t.post();
            } },
        { "a stale SortX", [](NewsData& data, FixedInsertDate&) { makeSortKeyStale(data.MessTable, 5); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedInsertDate rulePicker(Sep01);
        FixedInsertDate picker(Sep01);
        NewsData byRule;
        NewsData renumbered;
        for (auto [data, chosen] :
            { std::pair { &byRule, &rulePicker }, std::pair { &renumbered, &picker } }) {
            data->setInsertDateSource(chosen);
            data->openAll();
            data->setPeriod(Sep01, Sep01 + 29);
            schedule(*data);
            c.before(*data, *chosen);
        }
        // Both sides have to start from the same rows, or a later difference would say nothing
        // about the renumbering.
        ASSERT_EQ(storedRows(byRule.MessTable), storedRows(renumbered.MessTable));
        RecordingSink ruleSink;
        RecordingSink sink;
        // Attached only now, so that the sinks hear the renumbering and not the setup.
        byRule.history.setJournal(&ruleSink);
        renumbered.history.setJournal(&sink);
        renumberByPostingEveryRow(byRule);
        renumbered.RenumberStartPK();
        EXPECT_EQ(sink.told, ruleSink.told);
        EXPECT_EQ(sink.changes, ruleSink.changes);
        EXPECT_EQ(storedRows(renumbered.MessTable), storedRows(byRule.MessTable));
        // Like a walk over all the rows, the renumbering leaves the cursor past the last one.
        EXPECT_TRUE(renumbered.MessTable.eof());
        // The sinks are declared after the data sets and are destroyed first, so the histories
        // must let go of them here.
        byRule.history.setJournal(nullptr);
        renumbered.history.setJournal(nullptr);
    }
}

} // namespace
