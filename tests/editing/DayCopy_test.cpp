// Copying a week onto the next: every message with its actions in its order, no day given a second
// hint, and what it will make told before.
#include "SavedTables.h"
#include "editing/DayCopy.h"
#include "editing/MessageCommands.h"
#include "support/ActionCatalogue.h"
#include "support/FixedInsertDate.h"
#include "support/ScheduleBuilder.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace qb;
using namespace qb::test;

namespace {

// The same without each message's DayFlag, which takes the parity of the insert date at its store.
std::string savedWithoutDayFlags(NewsData& data)
{
    return std::regex_replace(savedBytes(data), std::regex(",\"[01]\",\r\n"), ",\r\n");
}

// The first week of September 2000 with hints on the 1st and 3rd, two economic messages and a Zimbits
// message a day, each with actions; the second week with a hint on the 10th and one message on the 9th.
struct Weeks {
    Weeks()
    {
        data.setInsertDateSource(&picker);
        openWithCatalogue(data);
        data.setPeriod(Sep01, Sep01 + 29);
        ScheduleBuilder add(data);
        int n = 0;
        for (int day = 6; day >= 0; --day) {
            for (int type : { ZimbitsMessage, EconomicMessage, EconomicMessage }) {
                const std::int32_t key = add.message(
                    Sep01 + day, type, "d" + std::to_string(day + 1) + "-" + std::to_string(++n));
                for (int a = 0; a < n % 3; ++a)
                    add.action(
                        key, { .pkAct = Value { a }, .param = Value { n }, .shown = std::to_string(n) });
            }
        }
        add.message(Sep01, HintOfTheDay, "hint 1");
        add.message(Sep01 + 2, HintOfTheDay, "hint 3");
        add.message(Sep01 + 8, EconomicMessage, "already on the 9th");
        add.message(Sep01 + 9, HintOfTheDay, "hint 10");
        data.MessTable.first();
        data.history.clear();
    }

    FixedInsertDate picker { Sep01 };
    NewsData data;
    ScriptedUi ui;
    MessageCommands one { data, ui };
};

TEST(DayCopy, AWeekOntoTheNextKeepsTheDaysOwnHintAndCopiesTheRestInOrder)
{
    Weeks days;
    const DayCopyPlan plan = planDayCopy(days.data, Sep01, Sep01 + 6, Sep01 + 7);
    EXPECT_EQ(plan.messages.size(), 22u); // 21 messages and the hint of the 1st; the 3rd's is kept out
    EXPECT_EQ(plan.actions, 21u);
    ASSERT_EQ(plan.keptHints.size(), 1u);
    EXPECT_EQ(plan.keptHints[0].targetDay, Sep01 + 9);
    EXPECT_EQ(plan.keptHints[0].sourceDay, Sep01 + 2);
    EXPECT_EQ(plan.description(),
        (std::vector<std::string> { "The 7 days 01.09.2000 to 07.09.2000 go to 08.09.2000 to 14.09.2000.",
            "New: 22 messages with 21 actions.",
            "10.09.2000 has a hint already: it keeps it, and the hint of 03.09.2000 is not copied." }));

    // The same copies made one by one with Copy, the last message first, the insert date on each one's day.
    Weeks byHand;
    Table& t = byHand.data.MessTable;
    for (auto key = plan.messages.rbegin(); key != plan.messages.rend(); ++key) {
        t.moveTo(*t.findVisible(MessFields::PK, Value { *key }));
        byHand.picker.day = t.asDate(MessFields::Date) + 7;
        byHand.one.CopyMessClick();
    }
    const std::string before = savedBytes(days.data);
    CopyDays(days.data, days.ui, plan);
    const std::string after = savedBytes(days.data);
    EXPECT_EQ(savedWithoutDayFlags(days.data), savedWithoutDayFlags(byHand.data));
    EXPECT_TRUE(days.ui.shown.empty());
    EXPECT_EQ(days.data.history.undoCount(), 1u);
    EXPECT_EQ(days.data.history.undoName(), "Copy Days");
    days.data.history.undo();
    EXPECT_EQ(savedBytes(days.data), before);
    days.data.history.redo();
    EXPECT_EQ(savedBytes(days.data), after);
}

TEST(DayCopy, ThePlanTellsOfCopiesOutsideThePeriodAndOfNothingToCopy)
{
    Weeks days;
    days.data.setPeriod(Sep01, Sep01 + 9);
    const DayCopyPlan late = planDayCopy(days.data, Sep01 + 6, Sep01 + 5, Sep01 + 9); // given backwards
    EXPECT_EQ(late.fromDay, Sep01 + 5);
    EXPECT_EQ(late.messages.size(), 6u);
    EXPECT_EQ(late.outsidePeriod, 3u); // the 7th's go to the 11th
    EXPECT_EQ(late.description().back(), "3 copies fall outside the period and will not be in the list.");
    const DayCopyPlan empty = planDayCopy(days.data, Sep01 + 20, Sep01 + 21, Sep01);
    EXPECT_EQ(empty.description().at(1), "There is no message to copy.");
    CopyDays(days.data, days.ui, empty);
    EXPECT_FALSE(days.data.history.canUndo());
}

} // namespace
