/*
 * Checks the rules of the message and action tables in NewsData: sort keys, the period filter, key
 * numbering, required fields and the link from a message to its actions. The fixture opens the
 * tables with a fixed insert date and a period of thirty days, and tests add rows and read back
 * what is visible. Much of the state is shared through cursors: the actions shown depend on the
 * current message, which depends on the period. Tests therefore move the message cursor first and
 * refresh the actions afterwards.
 */
#include "data/NewsData.h"
#include "data/TableError.h"
#include "support/FixedInsertDate.h"
#include "support/ScheduleBuilder.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

using test::FixedInsertDate;

// Dates are day counts in which day 0 is 30 December 1899, and a fraction is the time of day. The
// calculated day number in these tests counts from this date.
constexpr double Aug31 = 36769.0; // 31.08.2000
constexpr double Sep01 = 36770.0;

class NewsDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the tables are opened and before any row is posted, so DayFlag does not
        // depend on the day the tests run.
        data.setInsertDateSource(&picker);
        data.openAll();
        data.setPeriod(Sep01, Sep01 + 29);
    }

    // Returns the new message's key, which actions store in PKMess to name their owner.
    std::int32_t addMessage(double day, int type, const std::string& text)
    {
        return test::addMessage(data.MessTable, day, type, text);
    }

    // Lists the texts in table order, leaving out rows outside the period. It moves the cursor to
    // the end, so a test that needs a certain current row must position the table again.
    std::vector<std::string> visibleTexts()
    {
        std::vector<std::string> texts;
        Table& t = data.MessTable;
        for (t.first(); !t.eof(); t.next())
            texts.push_back(t.asString("Message"));
        return texts;
    }

    FixedInsertDate picker;
    NewsData data;
};

TEST_F(NewsDataTest, SortKeysAndDayNumbersOfTheEpochDay)
{
    // The fixture's period starts on 1 September. Starting it two days earlier keeps the rows of
    // 30 and 31 August inside the filter.
    data.setPeriod(Aug31 - 1, data.PeriodTo());
    struct Case {
        double day;
        int type;
        std::int32_t sortX;
        const char* ovDay;
    };
    // The key is the day times 64 plus the type's rank times 16. For 31 August that is 36769 * 64
    // = 2353216, and the economic message with rank 1 gets 2353232. Code 3 has rank 4 and adds 64,
    // which equals the first key of the next day.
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
    // The message's own day, 36771, is odd while the insert day is even, so a flag of 0 shows
    // which of the two is used. The edit below stamps the row again: 36771.5 counts as day 36771
    // and gives 1.
    addMessage(Sep01 + 1, EconomicMessage, "a");
    EXPECT_EQ(data.MessTable.asInteger("DayFlag"), 0);
    picker.day = Sep01 + 1.5; // odd day, time of day ignored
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
    EXPECT_EQ(data.MessTable.GetRecordCount(), 2);
}

TEST_F(NewsDataTest, SettingThePeriodReFiltersTheMessagesAtOnce)
{
    addMessage(Sep01, EconomicMessage, "first day");
    addMessage(Sep01 + 4, EconomicMessage, "fifth day");
    Table& t = data.MessTable;
    int scrolls = 0;
    // Attached only after the rows are in, so the scrolls caused by adding them are not counted.
    t.AfterScroll = [&scrolls](Table&) { ++scrolls; };

    data.setPeriod(Sep01 + 4, Sep01 + 4);

    EXPECT_EQ(data.PeriodFrom(), Sep01 + 4);
    EXPECT_EQ(data.PeriodTo(), Sep01 + 4);
    EXPECT_EQ(t.GetRecordCount(), 1);
    EXPECT_EQ(t.asString(MessFields::Message), "fifth day") << "the cursor is on a row of the new period";
    EXPECT_EQ(scrolls, 1) << "the hub hears of the new period once";
}

TEST(NewsDataPeriod, APeriodSetBeforeOpeningFiltersFromTheOpeningOn)
{
    NewsData data;
    // The tables are still closed at this point, so the period has to be remembered and applied
    // when they open.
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
    // Rows are ordered by day and type, and a new row goes in front of those with an equal key. B
    // was added after A and therefore stands before it, while the hint moves to the top by its
    // type.
    EXPECT_EQ(visibleTexts(), (std::vector<std::string> { "hint", "B", "A", "Z" }));
    EXPECT_EQ(data.MessTable.asString("Message"), "Z") << "inserted row is current (auto-reposition)";

    // first() stands on the hint and next() on B. Posting an edit must not treat the row as new.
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
    t.insert();
    EXPECT_EQ(t.asInteger("PK"), -1);
    t.cancel();
    // The cancelled insert had already shown -1, and the next insert gets that same key again.
    // Keys then go up by one, so the second message has key 0.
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
    // A refused post leaves the row in insert state, so the caller can still fill in the date or
    // cancel.
    EXPECT_EQ(t.state(), TableState::Insert);
}

TEST_F(NewsDataTest, ActionsFollowTheCurrentMessage)
{
    const auto first = addMessage(Sep01, EconomicMessage, "first");
    const auto second = addMessage(Sep01 + 1, EconomicMessage, "second");
    Table& actions = data.ActionTable;
    // The first message gets one action and the second gets two. The last of them has key 2, since
    // action keys start at 0 here.
    for (auto owner : { first, second, second }) {
        actions.insert();
        actions.setInteger("PKMess", owner);
        actions.post();
    }
    data.MessTable.first();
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
    data.setPeriod(Sep01 + 5, Sep01 + 5);
    // With no message in the period there is no current owner. The action list must then be empty,
    // not fall back to showing every action.
    data.ActionTable.refresh();
    EXPECT_TRUE(data.MessTable.isEmpty());
    EXPECT_EQ(data.ActionTable.GetRecordCount(), 0);
}

TEST_F(NewsDataTest, HugeTypeCodeFromADamagedFileDoesNotOverflow)
{
    // This is the largest 32-bit value. An unknown code ranks as code + 1, which no longer fits in
    // 32 bits, so the key calculation has to cope with it and the type must be stored unchanged.
    addMessage(Sep01, 2147483647, "odd");
    EXPECT_EQ(data.MessTable.asInteger("Type"), 2147483647);
}

TEST_F(NewsDataTest, RenumberStartPKCountsWithinEachRun)
{
    addMessage(Sep01, EconomicMessage, "A");
    addMessage(Sep01, EconomicMessage, "B");
    addMessage(Sep01, EconomicMessage, "C");
    addMessage(Sep01 + 40, HintOfTheDay, "alone, outside the period");
    // Rows of the same day and type form a run, and StartPK counts from 0 in each, in table order:
    // C, B, A become 0, 1, 2. The loop below also meets the row forty days later, so the period
    // filter no longer hides it after this call.
    data.RenumberStartPK();
    Table& t = data.MessTable;
    std::vector<std::pair<std::string, int>> rows;
    for (t.first(); !t.eof(); t.next())
        rows.emplace_back(t.asString("Message"), t.asInteger("StartPK"));
    const std::vector<std::pair<std::string, int>> expected { { "C", 0 }, { "B", 1 }, { "A", 2 },
        { "alone, outside the period", 0 } };
    EXPECT_EQ(rows, expected);
}

} // namespace
