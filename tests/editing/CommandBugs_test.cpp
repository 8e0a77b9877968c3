#include "NewsFixture.h"
#include "editing/SelectedMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qb::test {
namespace {

// A failure of the family ends a command as the product's did, quietly or with its text; anything
// else is a bug in the program and leaves the command, after it has put the tables back, so that
// the window's command end reports it instead of nobody ever hearing of it.
class CommandBugsTest : public NewsFixture {
protected:
    CommandBugsTest()
    {
        key["Hint 5"] = addMessage(september(5), HintOfTheDay, "Hint 5");
        for (const char* text : { "C", "B", "A" })
            key[text] = addMessage(september(5), EconomicMessage, text);
        addAction(key["A"], { 10, 1, 0, "a1" });
        addAction(key["B"], { 20, 2, 0, "b1" });
        ui.shown.clear();
    }

    // Every store of the messages table from now on fails with a bug, not with a TableError.
    void storesHitABug()
    {
        data.MessTable.BeforePost = [](Table&) { throw std::logic_error("a row without its place"); };
    }

    std::map<std::string, std::int32_t> key;
    SelectedMessages many { data, ui };
};

struct BugCase {
    const char* name;
    std::function<void()> run;
};

TEST_F(CommandBugsTest, ABugInACommandIsNotSwallowedAndTheTablesStayAsTheyWere)
{
    const std::vector<BugCase> cases {
        { "InsE", [this] { commands.InsE(); } },
        { "InsH on a day without a hint",
            [this] {
                picker.day = september(7);
                commands.InsH();
            } },
        { "MessUp",
            [this] {
                goTo("B");
                commands.MessUp();
            } },
        { "CopyMessClick",
            [this] {
                goTo("A");
                picker.day = september(8);
                commands.CopyMessClick();
            } },
        { "MoveToDay",
            [this] {
                many.MoveToDay({ key["A"], key["B"] }, september(9));
            } },
        { "CopyToDay", [this] { many.CopyToDay({ key["A"] }, september(9)); } },
        { "MoveUp",
            [this] {
                many.MoveUp({ key["B"], key["C"] });
            } },
    };
    const std::vector<std::string> start = listedTexts();
    for (const BugCase& bug : cases) {
        SCOPED_TRACE(bug.name);
        const auto messagesBefore = listed();
        storesHitABug();
        picker.day = september(5);
        EXPECT_THROW(bug.run(), std::logic_error);
        data.MessTable.BeforePost = [this](Table& table) { data.MessTableBeforePost(table); };
        EXPECT_EQ(data.MessTable.state(), TableState::Browse);
        EXPECT_EQ(data.ActionTable.state(), TableState::Browse);
        EXPECT_FALSE(data.MessTable.ControlsDisabled());
        EXPECT_EQ(listedTexts(), start);
        EXPECT_EQ(actionKeysOf(key["A"]).size(), 1u);
        EXPECT_TRUE(ui.shown.empty()) << "a bug is not told as a failure of the command";
        ui.shown.clear();
    }
}

TEST_F(CommandBugsTest, AFailureOfTheFamilyStillEndsTheCommandAsBefore)
{
    picker.day = september(5);
    failOnCall(data.MessTable.BeforePost, 1, "no room");
    EXPECT_NO_THROW(commands.InsE());
    EXPECT_TRUE(ui.shown.empty());
    failOnCall(data.MessTable.BeforePost, 1, "no room");
    EXPECT_NO_THROW(many.MoveToDay({ key["A"] }, september(9)));
    EXPECT_EQ(ui.shown, (std::vector<ScriptedUi::Shown> { { "error", "no room" } }));
}

} // namespace
} // namespace qb::test
