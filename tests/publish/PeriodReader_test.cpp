/*
 * Fills the news tables with messages, catalogue entries, parameter rows and actions, then reads
 * the period back and compares the result. The tests go either through readPeriod, which returns
 * the messages as a list, or through PeriodReader, which hands them to a callback one by one.
 * Reading moves the message table's cursor, so the tests also pin where cursors stand during or
 * after it. Two tests add the period's messages out of date order, so the order they expect has to
 * come from the reading.
 */
#include "PublishTesting.h"
#include "publish/PeriodReader.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

class PeriodReaderTest : public NewsTables {
protected:
    std::int32_t addPricedEntry(int type, std::int32_t id, std::int32_t group, std::int32_t basePrice)
    {
        return insertRow(data.ActTable,
            { { ActFields::Type, type }, { ActFields::ID, id }, { ActFields::NParamGroup, group },
                { ActFields::BasePrice, basePrice }, { ActFields::Name, "entry " + std::to_string(id) } });
    }

    // What the reader found for each action of each message, in order.
    static std::vector<std::vector<std::string>> found(const std::vector<MessageRead>& messages)
    {
        std::vector<std::vector<std::string>> result;
        for (const MessageRead& message : messages) {
            std::vector<std::string> actions { message.text };
            for (const ActionRead& action : message.actions) {
                // The line for an action reads, for example, "param 1, entry 12/1/101, row 2/8":
                // catalogue ID 12 in group 1 at base price 101, then a parameter row of value 2 in
                // group 8. A missing entry or row is spelt out, so the two lookups can fail
                // independently and still be told apart.
                std::string text = "param " + std::to_string(action.param);
                text += action.entry ? ", entry " + std::to_string(action.entry->id) + "/"
                        + std::to_string(action.entry->group) + "/" + std::to_string(action.entry->basePrice)
                                     : ", no entry";
                text += action.parameterRow ? ", row " + std::to_string(action.parameterRow->val) + "/"
                        + std::to_string(action.parameterRow->group)
                                            : ", no row";
                actions.push_back(text);
            }
            result.push_back(actions);
        }
        return result;
    }
};

TEST_F(PeriodReaderTest, ResolvesEachActionAgainstTheCatalogueOfItsMessagesTypeAndTheParameterRows)
{
    const auto economicEntry = addPricedEntry(EconomicMessage, 12, 1, 101);
    const auto zimbitsEntry = addPricedEntry(ZimbitsMessage, 20, 8, 0);
    const auto row = addParameter(8, 2);
    const auto economic = addMessage(calendarDay(2001, 11, 2), EconomicMessage, "Economic");
    const auto zimbits = addMessage(calendarDay(2001, 11, 1), ZimbitsMessage, "Zimbits");
    addMessage(calendarDay(2001, 12, 1), EconomicMessage, "After the period");
    // The grid lists a message's actions newest first.
    addAction(economic, zimbitsEntry, row, 3);
    // 999 is the key of no parameter row. The entry must still be found, giving "no row" beside a
    // resolved entry.
    addAction(economic, economicEntry, 999, 2);
    addAction(economic, economicEntry, row, 1);
    addAction(zimbits, zimbitsEntry, row, 1500);
    addAction(zimbits, std::nullopt, std::nullopt, 7);

    // Puts the catalogue's cursor on a known row and keeps its key, so that the check after the
    // read can tell whether the lookups moved it.
    data.ActTable.first();
    const Value catalogueKeyBefore = data.ActTable.value(ActFields::PK);
    const std::vector<MessageRead> messages = readPeriod(data);

    // Zimbits was added second but is dated a day earlier, so it comes first. Its action with
    // param 7 was added last and is therefore listed before 1500.
    const std::vector<std::vector<std::string>> expected {
        { "Zimbits", "param 7, no entry, no row", "param 1500, entry 20/8/0, row 2/8" },
        { "Economic", "param 1, entry 12/1/101, row 2/8", "param 2, entry 12/1/101, no row",
            "param 3, no entry, row 2/8" },
    };
    EXPECT_EQ(found(messages), expected);
    EXPECT_EQ(data.MessTable.asString(MessFields::Message), "Economic")
        << "the cursor ends on the last message";
    EXPECT_EQ(data.ActTable.value(ActFields::PK), catalogueKeyBefore) << "the catalogue's cursor stays";
    EXPECT_EQ(data.ActionTable.GetRecordCount(), 3) << "the action list follows the last message";
}

TEST_F(PeriodReaderTest, AMessageWithoutAKeyHasNoActions)
{
    const auto entry = addPricedEntry(EconomicMessage, 41, 0, 0);
    // The message whose key a missing one reads as (0) lies outside the period.
    std::int32_t outside = -1;
    // Adds messages until one gets the key 0, because new keys may start below it. The assertion
    // after the loop stops the test if the keys step over 0.
    while (outside < 0)
        outside = addMessage(calendarDay(2001, 12, 1), EconomicMessage, "After the period");
    ASSERT_EQ(outside, 0);
    const auto keyed = addMessage(calendarDay(2001, 11, 1), EconomicMessage, "Keyed");
    addAction(keyed, entry, std::nullopt, 5);
    addMessage(calendarDay(2001, 11, 2), EconomicMessage, "Without a key");
    data.MessTable.last();
    data.MessTable.edit();
    data.MessTable.clear(MessFields::PK);
    data.MessTable.post();
    // This action belongs to key 0. A reader that took the cleared key for 0 would hand it to the
    // message without a key, and the last check would fail.
    addAction(outside, entry, std::nullopt, 6);

    const std::vector<MessageRead> messages = readPeriod(data);

    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].actions.size(), 1u);
    EXPECT_EQ(messages[1].text, "Without a key");
    EXPECT_TRUE(messages[1].actions.empty());
}

TEST_F(PeriodReaderTest, WalksTheMessagesInGridOrderWithTheCursorOnEach)
{
    addMessage(calendarDay(2001, 11, 3), EconomicMessage, "third");
    addMessage(calendarDay(2001, 11, 1), ZimbitsMessage, "second");
    addMessage(calendarDay(2001, 11, 1), HintOfTheDay, "first");

    std::vector<std::string> seen;
    // The cursor is compared inside the callback, since only there can it be seen standing on the
    // message being handed over.
    PeriodReader(data).forEachMessage([&](const MessageRead& message) {
        EXPECT_EQ(data.MessTable.asString(MessFields::Message), message.text);
        seen.push_back(message.text);
    });

    EXPECT_EQ(seen, (std::vector<std::string> { "first", "second", "third" }));
}

} // namespace
} // namespace qb::test
