/*
 * Builds small schedules in the news tables and checks what findPeriodProblems reports about them.
 * One table of cases drives three parameterised tests: the problems found, their agreement with
 * the refusal that Create would give, and the equality of reading in place with walking the
 * period. The remaining tests cover excerpts, reading during an edit, cut values, day overviews
 * and totals. Each test makes its own Schedule, whose constructor sets the period and adds the
 * catalogue before any message refers to it.
 */
#include "PublishTesting.h"
#include "publish/NewsFile.h"
#include "publish/PeriodReader.h"
#include "publish/ProblemCheck.h"

#include <functional>
#include <tuple>

namespace qb::test {
namespace {

// A three-day period, 01.11.2001 to 03.11.2001, each day with a hint and an economic message
// with one sound action, unless a case builds it otherwise.
class Schedule : public NewsTables {
public:
    // The order of the catalogue entries matters: zimbitsEntry is the fourth one added, and two
    // cases expect its key to appear as 2 in a description. listEntry and listRow share group 3,
    // priceEntry and priceRow share group 8, and ownParamEntry has group 0, so its value comes
    // from the action's own param.
    Schedule()
    {
        setPeriod(day(1), day(3));
        ownParamEntry = addCatalogueEntry(EconomicMessage, 43, 0);
        listEntry = addCatalogueEntry(EconomicMessage, 20, 3);
        priceEntry = addCatalogueEntry(EconomicMessage, 7, 8);
        zimbitsEntry = addCatalogueEntry(ZimbitsMessage, 30, 0);
        listRow = addParameter(3, 5);
        priceRow = addParameter(8, 2);
    }

    static double day(unsigned d) { return calendarDay(2001, 11, d); }

    // The economic message is added even without a hint, so such a day lacks its hint but not all
    // messages.
    void buildDay(unsigned d, bool withHint = true)
    {
        if (withHint)
            addMessage(day(d), HintOfTheDay, "Hint " + std::to_string(d));
        const std::int32_t message = addMessage(day(d), EconomicMessage, "News " + std::to_string(d));
        addAction(message, listEntry, listRow);
    }

    void buildAllDays()
    {
        for (unsigned d = 1; d <= 3; ++d)
            buildDay(d);
    }

    // Schedule is created as a plain object inside the tests, and Google Test's pure virtual
    // TestBody must be overridden for that. The framework does not call SetUp on such an object,
    // which is why the preparation stands in the constructor.
    void TestBody() override { }

    using NewsTables::addAction;
    using NewsTables::addMessage;
    using NewsTables::addParameter;
    using NewsTables::data;

    // These hold row keys, not catalogue IDs. Descriptions of cut values quote the ID, such as 43,
    // while those of unresolved entries and rows quote the key.
    std::int32_t ownParamEntry = 0;
    std::int32_t listEntry = 0;
    std::int32_t priceEntry = 0;
    std::int32_t zimbitsEntry = 0;
    std::int32_t listRow = 0;
    std::int32_t priceRow = 0;
};

// One problem a case must produce. The list is compared by position, so its order is part of the
// expectation.
struct Expected {
    ProblemKind kind;
    unsigned day; // of November 2001
    std::string description; // a part of it
    // Tells whether the problem must carry the key of an action.
    bool ofAction = false;
};

struct ProblemCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::function<void(Schedule&)> build;
    std::vector<Expected> expected;
};

// Of 21 characters 20 are counted, which makes 160 units, the first width that is too much; 20
// characters make 152.
std::string wide(std::size_t count)
{
    return std::string(count, 'W'); // 8 units each; the last character is not counted
}

// Expected problems are listed by day. Within a day, the problem of the day itself comes before
// those of its messages.
const std::vector<ProblemCase> problemCases = {
    { "Clean", [](Schedule& s) { s.buildAllDays(); }, {} },
    { "HintOfWidth160",
        [](Schedule& s) {
            // Each day already has a hint, so the ones added here are second hints. Having two is
            // not reported, only the width.
            s.buildAllDays();
            s.addMessage(Schedule::day(2), HintOfTheDay, wide(21));
            s.addMessage(Schedule::day(3), HintOfTheDay, wide(20)); // 152 units: fits
        },
        { { ProblemKind::HintTooWide, 2,
            "the hint is 160 units wide; a device line holds less than 160" } } },
    { "DayWithoutHint",
        [](Schedule& s) {
            s.buildDay(1);
            // Day 2 keeps its economic message, so only the hint is missed.
            s.buildDay(2, false);
            s.buildDay(3);
        },
        { { ProblemKind::DayWithoutHint, 2, "no hint of the day" } } },
    { "DayWithoutAnyMessage",
        [](Schedule& s) {
            // Day 3 stays empty and is reported once, as a day without a message, and not a second
            // time for its missing hint.
            s.buildDay(1);
            s.buildDay(2);
        },
        { { ProblemKind::DayWithoutMessage, 3, "no message on this day" } } },
    { "EmptyText",
        [](Schedule& s) {
            s.buildAllDays();
            s.addMessage(Schedule::day(1), ZimbitsMessage, "");
        },
        { { ProblemKind::EmptyText, 1, "the text is empty" } } },
    { "TooManyWords",
        [](Schedule& s) {
            s.buildAllDays();
            const std::int32_t message = s.addMessage(Schedule::day(2), EconomicMessage, "Prices");
            // Each of these actions counts as two words, the action and its price, so 128 of them
            // reach the 256 that is refused.
            for (int i = 0; i < 128; ++i)
                s.addAction(message, s.priceEntry, s.priceRow, 10);
        },
        { { ProblemKind::TooManyWords, 2, "Create refuses it: 256 words of actions and prices" } } },
    { "CatalogueEntryOfAnotherType",
        [](Schedule& s) {
            s.buildAllDays();
            const std::int32_t message = s.addMessage(Schedule::day(3), EconomicMessage, "Wrong entry");
            // The entry exists in the catalogue, but for Zimbits messages, and this message is an
            // economic one.
            s.addAction(message, s.zimbitsEntry, std::nullopt, 1);
        },
        { { ProblemKind::EntryNotOfType, 3,
            "Create refuses it: action 1 names catalogue entry 2, which is not among the catalogue "
            "entries of the message's type",
            true } } },
    { "MissingParameterRow",
        [](Schedule& s) {
            s.buildAllDays();
            const std::int32_t message = s.addMessage(Schedule::day(1), EconomicMessage, "No row");
            s.addAction(message, s.listEntry, 999);
        },
        { { ProblemKind::MissingParameterRow, 1,
            "Create refuses it: action 1 names parameter row 999, which does not exist", true } } },
    { "ValuesTheNewsFileCannotHold",
        [](Schedule& s) {
            s.buildAllDays();
            const std::int32_t message = s.addMessage(Schedule::day(2), EconomicMessage, "Census");
            // An action's own value gets 8 bits and a price 16, and only the low bits are kept:
            // 1500 - 5 * 256 = 220, 70000 - 65536 = 4464, and -1 becomes 255. The value 255 is the
            // largest that fits and is not reported.
            s.addAction(message, s.ownParamEntry, std::nullopt, 1500);
            s.addAction(message, s.ownParamEntry, std::nullopt, 255); // fits
            s.addAction(message, s.priceEntry, s.priceRow, 70000);
            s.addAction(message, s.ownParamEntry, std::nullopt, -1);
        },
        // The action grid lists them newest first.
        { { ProblemKind::ValueCut, 2, "entry 43: -1 will be written as 255", true },
            { ProblemKind::ValueCut, 2, "entry 7: the price 70000 will be written as 4464", true },
            { ProblemKind::ValueCut, 2, "entry 43: 1500 will be written as 220", true } } },
    { "ParameterValueTheNewsFileCannotHold",
        [](Schedule& s) {
            s.buildAllDays();
            // Here the value comes from the parameter row and not from the action: 300 - 256 = 44.
            const std::int32_t row = s.addParameter(3, 300);
            const std::int32_t message = s.addMessage(Schedule::day(1), EconomicMessage, "Big value");
            s.addAction(message, s.listEntry, row);
        },
        { { ProblemKind::ValueCut, 1, "entry 20: the parameter's 300 will be written as 44", true } } },
    { "ByteWithoutWindows1252Character",
        [](Schedule& s) {
            s.buildAllDays();
            // Characters are counted from 1, so 0x81 after "Old " is character 5. The second byte,
            // 0x9D, adds no problem of its own but is counted in "and 1 more".
            s.addMessage(Schedule::day(3), EconomicMessage, "Old \x81 file \x9D");
        },
        { { ProblemKind::CharacterNotShown, 3,
            "the byte 0x81 at character 5 is no Windows-1252 character and cannot be shown (and 1 "
            "more)" } } },
    { "ControlCharacter",
        [](Schedule& s) {
            s.buildAllDays();
            s.addMessage(Schedule::day(3), EconomicMessage, "Tab\there");
        },
        { { ProblemKind::CharacterNotShown, 3,
            "the control character 0x09 at character 4 cannot be shown" } } },
    { "Nul",
        [](Schedule& s) {
            s.buildAllDays();
            // The length has to be given, since a string built from the literal alone would end at
            // the NUL and hold just "Cut". The count of 8 is three letters, the NUL and four
            // letters.
            s.addMessage(Schedule::day(1), EconomicMessage, std::string("Cut\0here", 8));
        },
        { { ProblemKind::NulInText, 1,
            "a NUL byte at character 4; the preview database would cut the text there" } } },
    { "EveryProblemNotOnlyTheFirst",
        [](Schedule& s) {
            // Day 1 gets a hint after all, but an empty one, so its text is reported and not a
            // missing hint. Day 2 gets nothing. On day 3 the action with the Zimbits entry was
            // added last, so the grid lists it first and it is action 1.
            s.buildDay(1, false);
            s.addMessage(Schedule::day(1), HintOfTheDay, "");
            s.addMessage(Schedule::day(3), EconomicMessage, "");
            const std::int32_t message = s.addMessage(Schedule::day(3), EconomicMessage, "Two bad");
            s.addAction(message, s.listEntry, 998);
            s.addAction(message, s.zimbitsEntry, std::nullopt);
        },
        { { ProblemKind::EmptyText, 1, "the text is empty" },
            { ProblemKind::DayWithoutMessage, 2, "no message on this day" },
            { ProblemKind::DayWithoutHint, 3, "no hint of the day" },
            // A message inserted on the same day goes before the current one, as in the grid.
            { ProblemKind::EntryNotOfType, 3, "action 1 names catalogue entry 2", true },
            { ProblemKind::MissingParameterRow, 3, "action 2 names parameter row 998", true },
            { ProblemKind::EmptyText, 3, "the text is empty" } } },
};

class ProblemCheckTable : public ::testing::TestWithParam<ProblemCase> { };

TEST_P(ProblemCheckTable, FindsEveryProblemOfItsKindAndNoOther)
{
    Schedule schedule;
    GetParam().build(schedule);
    const std::vector<Problem> problems = findPeriodProblems(schedule.data);
    const std::vector<Expected>& expected = GetParam().expected;
    // Stops here when the counts differ, because the loop indexes both lists.
    ASSERT_EQ(problems.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("problem " + std::to_string(i + 1) + ": " + problems[i].description);
        EXPECT_EQ(problems[i].kind, expected[i].kind);
        EXPECT_EQ(problems[i].day, Schedule::day(expected[i].day));
        EXPECT_NE(problems[i].description.find(expected[i].description), std::string::npos);
        // Problems of a day have no message to point at, so their message key must be missing;
        // every other kind must have one.
        const bool ofDay = expected[i].kind == ProblemKind::DayWithoutHint
            || expected[i].kind == ProblemKind::DayWithoutMessage;
        EXPECT_EQ(problems[i].messagePK.has_value(), !ofDay);
        EXPECT_EQ(problems[i].actionPK.has_value(), expected[i].ofAction);
    }
}

// The refusing kinds are exactly what makes Create refuse the period.
TEST_P(ProblemCheckTable, RefusesExactlyWhenCreateRefuses)
{
    Schedule schedule;
    GetParam().build(schedule);
    const std::vector<Problem> problems = findPeriodProblems(schedule.data);
    const bool refused
        = std::any_of(problems.begin(), problems.end(), [](const Problem& p) { return stopsCreate(p.kind); });
    const std::string refusal = periodRefusal(readPeriod(schedule.data));
    // Compares both ways: a stopping kind without a refusal fails the test, and so does a refusal
    // without a stopping kind.
    EXPECT_EQ(refused, !refusal.empty()) << refusal;
}

// Read in place, the period is what the walk that Create makes reads, keys included.
TEST_P(ProblemCheckTable, ReadingInPlaceGivesWhatTheWalkGives)
{
    Schedule schedule;
    GetParam().build(schedule);
    // Read before the walk, because readPeriod moves the message cursor and the reading in place
    // should see the tables as they were built.
    const auto inPlace
        = readMessagesInPlace(schedule.data, schedule.data.PeriodFrom(), schedule.data.PeriodTo());
    const auto walked = readPeriod(schedule.data);
    ASSERT_EQ(inPlace.size(), walked.size());
    for (std::size_t m = 0; m < walked.size(); ++m) {
        EXPECT_EQ(inPlace[m].pk, walked[m].pk);
        EXPECT_EQ(inPlace[m].date, walked[m].date);
        EXPECT_EQ(inPlace[m].type, walked[m].type);
        EXPECT_EQ(inPlace[m].text, walked[m].text);
        ASSERT_EQ(inPlace[m].actions.size(), walked[m].actions.size());
        for (std::size_t a = 0; a < walked[m].actions.size(); ++a) {
            const ActionRead& x = inPlace[m].actions[a];
            const ActionRead& y = walked[m].actions[a];
            EXPECT_EQ(x.pk, y.pk);
            EXPECT_EQ(x.param, y.param);
            // Both sides must agree on having an entry before either is dereferenced. The same
            // holds for the parameter row below.
            ASSERT_EQ(x.entry.has_value(), y.entry.has_value());
            if (x.entry) {
                EXPECT_EQ(std::tie(x.entry->id, x.entry->group), std::tie(y.entry->id, y.entry->group));
            }
            ASSERT_EQ(x.parameterRow.has_value(), y.parameterRow.has_value());
            if (x.parameterRow) {
                EXPECT_EQ(std::tie(x.parameterRow->val, x.parameterRow->group),
                    std::tie(y.parameterRow->val, y.parameterRow->group));
            }
        }
    }
}

// Names each instance after its case, so a failure shows the case's name instead of an index.
INSTANTIATE_TEST_SUITE_P(Schedules, ProblemCheckTable, ::testing::ValuesIn(problemCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProblemCheckOneMessage, NamesTheMessageAndActionAndQuotesTheStartOfTheText)
{
    Schedule schedule;
    schedule.buildAllDays();
    // The excerpt keeps the first 40 characters and adds an ellipsis in UTF-8. The byte 0xE9 is a
    // valid Windows-1252 letter, so it causes no problem, and the only one left is the cut value:
    // 1400 - 5 * 256 = 120.
    const std::int32_t message = schedule.addMessage(Schedule::day(2), EconomicMessage,
        "A census of every zimbit in the land, counted by \xE9lite clerks");
    const std::int32_t action = schedule.addAction(message, schedule.ownParamEntry, std::nullopt, 1400);
    const std::vector<Problem> problems = findPeriodProblems(schedule.data);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].messagePK, message);
    EXPECT_EQ(problems[0].actionPK, action);
    EXPECT_EQ(problems[0].excerpt, "A census of every zimbit in the land, co\xE2\x80\xA6");
    EXPECT_EQ(problems[0].description, "entry 43: 1400 will be written as 120");
}

TEST(ProblemCheckOneMessage, ReadsTheTextBeingEditedWithoutMovingTheCursor)
{
    Schedule schedule;
    schedule.buildAllDays();
    Table& messages = schedule.data.MessTable;
    messages.first();
    messages.next();
    const auto before = messages.cursorPosition();
    messages.edit();
    // The empty text is set but not posted, so it can be found only if the check reads the row
    // being edited rather than the stored one. The edit must still be open afterwards, with the
    // cursor in place.
    messages.setString(MessFields::Message, "");
    const std::vector<Problem> problems = findPeriodProblems(schedule.data);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, ProblemKind::EmptyText);
    EXPECT_EQ(messages.state(), TableState::Edit);
    EXPECT_EQ(messages.cursorPosition(), before);
}

TEST(CutValueNote, SaysWhatTheFieldGets)
{
    // The second argument is the field's width in bits. The largest value that fits is 255 for 8
    // bits and 65535 for 16; beyond that the value wraps, so 256 gives 0 and -2 gives 256 - 2 =
    // 254.
    EXPECT_EQ(cutValueNote(0, 8), std::nullopt);
    EXPECT_EQ(cutValueNote(255, 8), std::nullopt);
    EXPECT_EQ(cutValueNote(256, 8), "256 will be written as 0");
    EXPECT_EQ(cutValueNote(1500, 8), "1500 will be written as 220");
    EXPECT_EQ(cutValueNote(-2, 8), "-2 will be written as 254");
    EXPECT_EQ(cutValueNote(65535, 16), std::nullopt);
    EXPECT_EQ(cutValueNote(65536, 16), "65536 will be written as 0");
}

TEST(DayOverviewOfAMonth, CountsMessagesAndMarksHintsAndProblemsInsideAndOutsideThePeriod)
{
    Schedule schedule;
    schedule.buildDay(1);
    schedule.buildDay(2, false);
    schedule.addMessage(Schedule::day(3), HintOfTheDay, wide(30));
    schedule.addMessage(Schedule::day(3), ZimbitsMessage, "Z1");
    schedule.addMessage(Schedule::day(3), ZimbitsMessage, "Z2");
    schedule.addMessage(Schedule::day(9), EconomicMessage, ""); // outside the period
    // The range runs over ten days, while the period covers only the first three. Index 0 is the
    // first day, so days[4] is the 5th and days[8] the 9th.
    const std::vector<DayOverview> days = overviewOfDays(schedule.data, Schedule::day(1), Schedule::day(10));
    ASSERT_EQ(days.size(), 10u);
    EXPECT_EQ(days[0].hint, HintState::Present);
    EXPECT_EQ(days[0].economic, 1);
    EXPECT_EQ(days[0].problems, 0);
    EXPECT_EQ(days[1].hint, HintState::Missing);
    EXPECT_EQ(days[1].problems, 1);
    EXPECT_EQ(days[2].hint, HintState::TooWide);
    EXPECT_EQ(days[2].zimbits, 2);
    EXPECT_EQ(days[2].economic, 0);
    // The hint of 30 characters measures 29 * 8 = 232 units and is this day's one problem.
    EXPECT_EQ(days[2].problems, 1);
    EXPECT_EQ(days[4].problems, 0); // an empty day outside the period
    EXPECT_FALSE(days[4].firstMessagePK.has_value());
    EXPECT_EQ(days[8].economic, 1);
    // Only the empty text counts. The day has no hint either, but a missing hint or message is a
    // problem only inside the period.
    EXPECT_EQ(days[8].problems, 1);
    EXPECT_TRUE(days[8].firstMessagePK.has_value());
}

TEST(PeriodTotalsOfASchedule, CountDaysMessagesAndActions)
{
    Schedule schedule;
    schedule.buildAllDays();
    const auto messages = readMessagesInPlace(schedule.data, Schedule::day(1), Schedule::day(3));
    const PeriodTotals totals = totalsOf(messages, Schedule::day(1), Schedule::day(3));
    // Both end days count, so 1 to 3 gives three days. Each has a hint and an economic message, 3
    // * 2 = 6, and one action.
    EXPECT_EQ(totals.days, 3);
    EXPECT_EQ(totals.messages, 6u);
    EXPECT_EQ(totals.actions, 3u);
}

} // namespace
} // namespace qb::test
