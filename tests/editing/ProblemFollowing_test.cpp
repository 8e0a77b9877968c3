// The problems kept day by day follow the stored changes: after every command, undo and redo, the
// days the changes touched, checked again and put in place, give exactly what a whole check gives.
#include "CommandDesk.h"
#include "editing/SelectedMessages.h"
#include "publish/ProblemCheck.h"
#include "publish/ProblemFollowing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace qb;
using namespace qb::test;

namespace {

// Writes one line per problem, so comparing two lists compares their order as well as their
// fields, and a failed comparison prints readable text. A missing message or action key becomes
// -1.
std::string listed(const std::vector<Problem>& problems)
{
    std::ostringstream out;
    for (const Problem& p : problems)
        out << static_cast<int>(p.kind) << " " << p.day << " " << p.messagePK.value_or(-1) << " "
            << p.actionPK.value_or(-1) << " " << p.excerpt << " | " << p.description << "\n";
    return out.str();
}

// A week of news with room around it, the commands, and the list kept by following the changes.
class FollowingTest : public ::testing::Test, public CommandDesk {
public:
    // The order matters: the rows and the period come first, then the history is emptied so that
    // undo cannot take the set-up back, then the subscription starts so that the set-up rows are
    // not noted as touched. The whole check at the end gives the list from which the following
    // begins.
    FollowingTest()
    {
        for (int day = 0; day < 8; ++day)
            for (int type : { HintOfTheDay, EconomicMessage, ZimbitsMessage }) {
                // Days 1, 4 and 7 get no hint and day 5 gets no message of any type, so the check
                // meets both days lacking a hint and a wholly empty day.
                if ((type == HintOfTheDay && day % 3 == 1) || day == 5)
                    continue;
                addMessage(data.MessTable, Sep01 + day, type, "m" + std::to_string(day));
                // The number of actions is the day modulo 3: none on days 0, 3 and 6, one on days
                // 1, 4 and 7, two on day 2.
                if (type != HintOfTheDay)
                    for (int a = 0; a < day % 3; ++a)
                        addActionOfCurrentMessage(data, type == ZimbitsMessage ? 4 : a, 1, a * 200, "a");
            }
        // The period leaves a day before it and one after it outside, and holds an empty day.
        data.setPeriod(Sep01 + 1, Sep01 + 6);
        data.MessTable.first();
        data.history.clear();
        storedChanges = data.history.subscribeStored(
            [this](const Table& table, const RowChange& change) { touched.note(table, change); });
        list = findPeriodProblems(data);
        // The same list is kept in two ways, day by day in one and in a single pass in the other,
        // so both must start equal.
        inOnePass = list;
    }

    // The callback uses this object and its touched days, so it is disconnected before any member
    // is destroyed.
    ~FollowingTest() override { storedChanges.reset(); }

    // Takes about one row in four, in table order. It walks the whole table without asking the
    // filter, so messages outside the period can be chosen too, and the result may be empty.
    std::vector<std::int32_t> someKeys(std::mt19937& random)
    {
        std::vector<std::int32_t> keys;
        const Table& t = data.MessTable;
        const int key = t.fieldIndex(MessFields::PK);
        for (std::size_t p = 0; p < t.rowCount(); ++p)
            if (random() % 4 == 0)
                keys.push_back(asInteger(t.valueAt(p, key)));
        return keys;
    }

    // The days touched since the last time, checked again and put in place.
    void follow()
    {
        // Taking the touched days also empties the collection, so the next call sees later changes
        // only. An absent result means the days could not be checked separately, which must not
        // happen after these commands. A failed assertion here leaves this function, not the test
        // that called it.
        const auto fresh = checkDays(data, touched.take());
        ASSERT_TRUE(fresh.has_value());
        for (const DayProblems& day : *fresh)
            replaceProblemsOfDay(list, day);
        // The same days put in place in one pass give the same list, and every entry not replaced
        // is found where rowAfter says.
        const std::vector<Problem> before = inOnePass;
        // The ranges returned describe rows of the list as it was before the call, which is why a
        // copy was made first.
        const std::vector<ReplacedRange> ranges = replaceDays(inOnePass, *fresh, DayPart::Problems);
        ASSERT_EQ(listed(inOnePass), listed(list));
        for (std::size_t row = 0; row < before.size(); ++row) {
            // The old range is half open: first 3 with count 2 covers rows 3 and 4. A range with
            // count 0, where problems were added and none replaced, covers no row.
            const auto replaced = std::find_if(ranges.begin(), ranges.end(), [row](const ReplacedRange& r) {
                return row >= r.old.first && row < r.old.first + r.old.count;
            });
            if (replaced != ranges.end())
                continue;
            // A row outside the replaced ranges must hold the same problem at its shifted place.
            // The access through at() throws if the computed row lies past the end.
            ASSERT_EQ(listed({ inOnePass.at(rowAfter(ranges, row)) }), listed({ before[row] }))
                << "row " << row;
        }
    }

    SelectedMessages selected { data, ui };
    TouchedDays touched { data };
    Subscription storedChanges;
    std::vector<Problem> list;
    std::vector<Problem> inOnePass;
};

// Compares the followed list with a fresh whole check after each random command, undo and redo.
// The seeds run one after another on the same data, so a later seed starts from the schedule the
// earlier ones left.
TEST_F(FollowingTest, TheListFollowingTheChangesEqualsAWholeCheckAfterEveryStep)
{
    for (const unsigned seed : { 20001u, 7u, 42u, 1234u, 99u, 31337u }) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // With a fixed seed the same build repeats the same commands, so a failure can be found
        // again from the seed and the command number in its message.
        std::mt19937 random(seed);
        const auto pick = [&random](unsigned below) { return random() % below; };
        // Stands in for the user when a command opens the action dialog: types a number from 0 to
        // 599 and presses OK.
        dialog.user = [&](FakeActionDialog& shown, ActionDialogEvents& events) {
            shown.typed = std::to_string(pick(600));
            return FakeActionDialog::pressOk(events);
        };
        for (int i = 0; i < 120; ++i) {
            goToRow(pick(40));
            // Offsets 0 and 7 lie just outside the period, which runs from 1 to 6, so messages
            // also land on days the list does not cover.
            picker.day = Sep01 + static_cast<double>(pick(8));
            const auto text = [&pick] {
                // Besides ordinary words there are an empty text, a very wide one and one with a
                // control character, to make problems come and go.
                static const char* const texts[]
                    = { "fine", "", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "a\x01 b", "x" };
                return std::string(texts[pick(5)]);
            };
            // The commands on one message, then those on several, then the action moves.
            switch (const unsigned which = pick(CommandCount + 3)) {
            // The draw runs from 0 to CommandCount + 2. The three values from CommandCount - 1 go
            // to the commands on several messages, and the rest go to the default branch.
            case CommandCount - 1:
                selected.MoveToDay(someKeys(random), Sep01 + static_cast<double>(pick(8)));
                break;
            case CommandCount:
                selected.CopyToDay(someKeys(random), Sep01 + static_cast<double>(pick(8)));
                break;
            case CommandCount + 1:
                // Removing asks for confirmation, so the answer must be waiting before the call.
                ui.answers = { true };
                selected.Remove(someKeys(random));
                break;
            default:
                // The draw CommandCount + 2 is brought down to CommandCount - 1, the number whose
                // own case above was taken for MoveToDay. Without this the last one-message
                // command would not be run.
                runCommand(std::min(which, CommandCount - 1), pick, text);
            }
            follow();
            ASSERT_EQ(listed(list), listed(findPeriodProblems(data))) << "command " << i;
            // About one command in six is undone, and about half of those are redone. Both have to
            // report their row changes as a command does, or the followed list would fall behind.
            if (pick(6) == 0) {
                data.history.undo();
                follow();
                ASSERT_EQ(listed(list), listed(findPeriodProblems(data))) << "undo after command " << i;
                if (pick(2) == 0) {
                    data.history.redo();
                    follow();
                    ASSERT_EQ(listed(list), listed(findPeriodProblems(data))) << "redo after command " << i;
                }
            }
        }
    }
}

// The misspelling is put in by hand right after the day's other problems. Checking the day again
// must replace the range before it and leave it standing.
TEST_F(FollowingTest, AMisspellingStaysAfterItsDaysOtherProblemsWhenTheDayIsCheckedAgain)
{
    Problem misspelt;
    misspelt.kind = ProblemKind::Misspelling;
    misspelt.day = Sep01 + 2;
    misspelt.description = "teh";
    const ListRange before = problemsOfDay(list, wholeDays(Sep01 + 2));
    // The day must have a problem already, or the test would not show a filled range being
    // replaced in front of the misspelling.
    ASSERT_GT(before.count, 0u);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(before.first + before.count), misspelt);
    // follow() compares the two lists, so the misspelling has to be in both.
    inOnePass = list;
    picker.day = Sep01 + 2;
    goToRow(0);
    messages.InsE(); // an empty economic message: one more problem that day
    follow();
    const ListRange after = problemsOfDay(list, wholeDays(Sep01 + 2));
    EXPECT_EQ(after.count, before.count + 1);
    // Guards the next access: the entry after the range must exist before its kind is read.
    ASSERT_LT(after.first + after.count, list.size());
    EXPECT_EQ(list[after.first + after.count].kind, ProblemKind::Misspelling);
}

// Leaves the excerpt and action key unset, so entries made here differ by day, message and word
// alone.
Problem misspellingOf(double day, std::int32_t message, const std::string& word)
{
    Problem problem;
    problem.kind = ProblemKind::Misspelling;
    problem.day = day;
    problem.messagePK = message;
    problem.description = word;
    return problem;
}

TEST(MisspellingDays, OnlyTheDaysWhoseMisspellingsChangedAreFound)
{
    // Sorted by day, with two entries on day 1 and none on day 2. The merge further down relies on
    // this order.
    const std::vector<Problem> base { misspellingOf(1, 1, "teh"), misspellingOf(1, 2, "wrod"),
        misspellingOf(3, 5, "zimbt"), misspellingOf(4, 6, "grian") };
    struct Case {
        const char* name;
        std::vector<Problem> after;
        std::vector<long long> days;
    };
    // Expected days are ascending and named once. When "zimbt" moves from day 3 to day 4, both the
    // day it left and the day it reached must be found.
    const std::vector<Case> cases {
        { "the same", base, {} },
        { "one word changed", { base[0], misspellingOf(1, 2, "wird"), base[2], base[3] }, { 1 } },
        { "one gone", { base[0], base[1], base[3] }, { 3 } },
        { "a day's first added", { misspellingOf(0, 9, "nwe"), base[0], base[1], base[2], base[3] }, { 0 } },
        { "a day's last added", { base[0], base[1], base[2], base[3], misspellingOf(4, 7, "owt") }, { 4 } },
        { "moved to another message", { base[0], misspellingOf(1, 3, "wrod"), base[2], base[3] }, { 1 } },
        { "moved to another day", { base[0], base[1], misspellingOf(4, 5, "zimbt"), base[3] }, { 3, 4 } },
        { "all gone", {}, { 1, 3, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(daysThatDiffer(base, c.after), c.days);
        // Put in place day by day after the day's other problems, the list holds the new misspellings.
        std::vector<Problem> list = base;
        // A problem of another kind goes in front of day 3's misspelling. It must survive when
        // that day's misspellings are replaced, even by nothing.
        Problem other;
        other.kind = ProblemKind::EmptyText;
        other.day = 3;
        list.insert(list.begin() + 2, other);
        for (const long long day : daysThatDiffer(base, c.after)) {
            // When the day has no misspellings left, this range is empty and the replacement
            // merely removes the old ones.
            const ListRange now = entriesOfDay(c.after, day);
            replaceRange(list, misspellingsOfDay(list, day),
                { c.after.begin() + static_cast<std::ptrdiff_t>(now.first),
                    c.after.begin() + static_cast<std::ptrdiff_t>(now.first + now.count) });
        }
        // std::merge takes from the first list when days are equal, so the other problem comes
        // before that day's misspellings, as in the followed list.
        const std::vector<Problem> others { other };
        std::vector<Problem> merged;
        std::merge(others.begin(), others.end(), c.after.begin(), c.after.end(), std::back_inserter(merged),
            [](const Problem& a, const Problem& b) { return a.day < b.day; });
        EXPECT_EQ(listed(list), listed(merged));
    }
}

TEST_F(FollowingTest, NoDayIsCheckedWhileTheGridIsNotInDateOrderOrThePeriodIsInverted)
{
    // Shows that the day can be checked while the order and period are good, so the refusals below
    // come from what is changed next.
    EXPECT_TRUE(checkDays(data, { wholeDays(Sep01 + 2) }).has_value());
    // A message at a time of day stands outside its day's run of the grid's order.
    addMessage(data.MessTable, Sep01 + 2.5, EconomicMessage, "at noon");
    EXPECT_FALSE(checkDays(data, { wholeDays(Sep01 + 2) }).has_value());
    // Removing the message at noon restores the date order, and checking works again. The inverted
    // period below is then the one remaining cause of a refusal.
    ui.answers = { true };
    messages.MessRem();
    ASSERT_TRUE(checkDays(data, { wholeDays(Sep01 + 2) }).has_value());
    data.setPeriod(Sep01 + 3, Sep01 + 2);
    EXPECT_FALSE(checkDays(data, { wholeDays(Sep01 + 2) }).has_value());
}

} // namespace
