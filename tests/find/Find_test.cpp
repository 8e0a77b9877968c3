// The search over the schedule: matching, replacing with what it does to the device, the filter.
#include "data/TableFile.h"
#include "editing/Preview.h"
#include "find/MessageFilter.h"
#include "find/Pcre2Matcher.h"
#include "find/Replacement.h"
#include "support/ActionCatalogue.h"
#include "support/MemoryFileSystem.h"
#include "support/ScheduleBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qb;
using namespace qb::test;

namespace {

// A day number counted in whole days, so adding 1 gives the next day.
constexpr double Sep01 = 36770.0;

// The three flags are match case, whole word and regular expression, in that order. With none set,
// the text is sought as typed and case is ignored.
FindOptions plain(std::string pattern)
{
    return FindOptions { std::move(pattern), false, false, false };
}

// Matches case as well, unlike the plain helper. A case that needs a regular expression ignoring
// case spells out its options.
FindOptions regex(std::string pattern)
{
    return FindOptions { std::move(pattern), true, false, true };
}

struct MatchCase {
    FindOptions options;
    std::string text;
    bool matches;
};

TEST(Pcre2MatcherTest, EachOptionNarrowsTheMatchAsTheEditorExpects)
{
    // Patterns and texts here are UTF-8. Whole word refuses "gate" inside "Harrowgate" but accepts
    // it between spaces, and an accented letter counts as part of a word in the same way as a
    // plain one.
    const MatchCase cases[] = {
        { plain("harrowgate"), "News of Harrowgate", true },
        { { "harrowgate", true, false, false }, "News of Harrowgate", false },
        { { "gate", false, true, false }, "News of Harrowgate", false },
        { { "gate", false, true, false }, "The gate opens", true },
        { plain("a.c"), "abc", false }, // plain text: the dot is a dot
        { plain("a.c"), "a.c", true },
        { plain("x\\Ey"), "x\\Ey", true }, // the quote's own end inside the text
        { regex("a.c"), "abc", true },
        { regex("^Grain"), "Sale of Grain", false },
        { plain("caf\xC3\xA9"), "CAF\xC3\x89 open", true }, // case folds beyond ASCII
        { { "caf\xC3\xA9", false, true, false }, "the caf\xC3\xA9s",
            false }, // \xC3\xA9 is a letter of the word
        { { "\\d+ gold", false, false, true }, "Pay 15 gold", true },
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(Pcre2Matcher(c.options).matches(c.text), c.matches)
            << c.options.pattern << " in " << c.text;
}

// The reason has to carry both the pattern as typed and the library's own explanation, so the user
// can see what to correct.
TEST(Pcre2MatcherTest, ARegularExpressionThatIsNoneIsRefusedWithItsReason)
{
    try {
        Pcre2Matcher matcher(regex("(unclosed"));
        // Reached only if the constructor did not throw.
        FAIL() << "compiled";
    } catch (const PatternError& error) {
        EXPECT_NE(std::string(error.what()).find("(unclosed"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("missing closing parenthesis"), std::string::npos)
            << error.what();
    }
}

// The count is the number of replacements made in the text, not the number of texts changed.
struct ReplaceCase {
    FindOptions options;
    std::string text;
    std::string replacement;
    std::string result;
    std::size_t count;
};

TEST(Pcre2MatcherTest, ReplacementsUseGroupsOnlyForARegularExpression)
{
    // In a regular expression \0 stands for the whole match and \1 for the first group, so 22
    // becomes <2222>. The pattern x* matches "ab" emptily before a, before b and at the end, which
    // makes three replacements.
    const ReplaceCase cases[] = {
        { regex("(\\w+) of (\\w+)"), "Duke of York", "\\2's \\1", "York's Duke", 1 },
        { regex("(\\d+)"), "1 and 22", "<\\1\\0>", "<11> and <2222>", 2 },
        { regex("x"), "axbx", "\\\\", "a\\b\\", 2 },
        { regex("(a)|(b)"), "ab", "[\\2]", "[][b]", 2 }, // an unset group gives nothing
        { plain("1"), "a1b1", "\\1", "a\\1b\\1", 2 }, // plain: taken as typed
        { regex("x*"), "ab", "-", "-a-b-", 3 }, // empty matches step over one character
        { regex("\xC3\xA9"), "caf\xC3\xA9 \xC3\xA9t\xC3\xA9", "e", "cafe ete", 3 },
        { plain("gate"), "Harrowgate", "field", "Harrowfield", 1 },
        { plain("none"), "Harrowgate", "field", "Harrowgate", 0 },
    };
    for (const ReplaceCase& c : cases) {
        std::size_t count = 0;
        EXPECT_EQ(Pcre2Matcher(c.options).replaced(c.text, c.replacement, count), c.result) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}

// A schedule over two weeks, the period its first week.
class ScheduleTest : public ::testing::Test {
public:
    // The period covers days 0 to 6, so the message on day 10 is stored but hidden. The accented
    // message is added last though its day comes earlier, so the order of adding differs from the
    // order by date.
    ScheduleTest()
    {
        openWithCatalogue(data);
        data.setPeriod(Sep01, Sep01 + 6);
        ScheduleBuilder add(data);
        hint = add.message(Sep01, HintOfTheDay, "Rain over Harrowgate");
        grain = add.message(Sep01 + 1, EconomicMessage, "Grain is cheap in harrowgate");
        zimbit = add.message(Sep01 + 2, ZimbitsMessage, "Zimbits dance");
        later = add.message(Sep01 + 10, EconomicMessage, "Harrowgate market opens");
        // One Windows-1252 byte for the accented letter, as texts are stored, whereas search
        // patterns are given in UTF-8.
        accented = add.message(Sep01 + 3, EconomicMessage, std::string("Caf\xE9 prices rise"));
        data.MessTable.first();
        data.history.clear();
    }

    // Keeps the order of the search, so comparing keys also checks the order of the results.
    std::vector<std::int32_t> keysOf(const std::vector<FoundMessage>& found)
    {
        std::vector<std::int32_t> keys;
        for (const FoundMessage& message : found)
            keys.push_back(message.pk);
        return keys;
    }

    // Saves the message table to a file system in memory, so a test can compare the exact bytes
    // before and after a command.
    std::string savedMessages()
    {
        fakes::MemoryFileSystem disk;
        SaveToFile(data.MessTable, "MESS.CSV", data.MessTable.persistence.PersistentSaveOptions, disk);
        return disk.files["MESS.CSV"];
    }

    NewsData data;
    std::int32_t hint = 0, grain = 0, zimbit = 0, later = 0, accented = 0;
};

TEST_F(ScheduleTest, TheSearchGoesOverThePeriodOrTheWholeScheduleInGridOrder)
{
    const Pcre2Matcher matcher(plain("harrowgate"));
    // The message on day 10 also has the word but lies outside the period, so the narrower scope
    // leaves it out.
    EXPECT_EQ(keysOf(findMessages(data, matcher, SearchScope::Period)), (std::vector { hint, grain }));
    const std::vector<FoundMessage> all = findMessages(data, matcher, SearchScope::WholeSchedule);
    ASSERT_EQ(keysOf(all), (std::vector { hint, grain, later }));
    EXPECT_TRUE(all[1].inPeriod);
    EXPECT_FALSE(all[2].inPeriod);
    EXPECT_EQ(all[2].date, Sep01 + 10);
    // Windows-1252 texts are matched as the characters they are.
    EXPECT_EQ(keysOf(findMessages(data, Pcre2Matcher(plain("caf\xC3\xA9")), SearchScope::Period)),
        (std::vector { accented }));
}

// Counts what reaches the journal: each command ends with one commit.
struct CountingJournal : ChangeSink {
    std::size_t changes = 0;
    std::size_t commits = 0;
    void beginCommand(const std::string&) override { }
    // Counts the row changes and ignores their contents, since the test asks just how many were
    // reported.
    void changeStored(std::uint8_t, const RowChange&) override { ++changes; }
    void commit() override { ++commits; }
};

TEST_F(ScheduleTest, ReplaceAllIsOneStepAndOneJournalCommandWhoseUndoGivesTheOriginalBytes)
{
    CountingJournal journal;
    // Attached after the set-up, so the rows added by the fixture are not counted.
    data.history.setJournal(&journal);
    const std::string before = savedMessages();
    // The group keeps whatever stands before "gate", so Harrowgate gives Harrowfield and
    // harrowgate gives harrowfield.
    const Pcre2Matcher matcher(regex("(\\w+)gate"));
    const std::vector<PlannedReplacement> plan
        = planReplaceAll(data, matcher, "\\1field", SearchScope::WholeSchedule);
    // Planning covers the two matches in the period and the one after it. The size is asserted
    // first because the entries are then read by index.
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].newText, "Rain over Harrowfield");
    EXPECT_EQ(plan[1].newText, "Grain is cheap in harrowfield");
    const std::size_t undoSteps = data.history.undoCount();
    EXPECT_EQ(storeReplacements(data, plan), 3u);
    EXPECT_EQ(data.history.undoCount(), undoSteps + 1);
    EXPECT_EQ(data.history.undoName(), "Replace All (3 messages)");
    // Three rows changed but one commit: the journal receives the replacement as a single command.
    // The counts are read before the undo.
    EXPECT_EQ(journal.changes, 3u);
    EXPECT_EQ(journal.commits, 1u);
    EXPECT_NE(savedMessages(), before);
    data.history.undo();
    EXPECT_EQ(savedMessages(), before);
    // The journal is a local object and the data outlives it, so the pointer is taken back before
    // the test ends.
    data.history.setJournal(nullptr);
}

TEST_F(ScheduleTest, AReplacementListsWhatChangesForTheDevice)
{
    const FoundMessage rain = messageAt(data, *data.MessTable.findByKey(MessFields::PK, Value { hint }));
    // A hint that fitted grows past a device line.
    const PlannedReplacement wide
        = planReplacement(rain, Pcre2Matcher(plain("Rain")), "Heavy thunderstorms and rain");
    // The old text must fit the line, so that the warning comes from the replacement and not from
    // a hint that was too wide before.
    ASSERT_LT(TextWidth(rain.text), DeviceLineWidth);
    EXPECT_TRUE(wide.hintTooWide);
    // Being too wide is a warning and does not stop the replacement, unlike a character the code
    // page lacks, which leaves the message unchanged.
    EXPECT_TRUE(wide.changes());
    EXPECT_NE(wide.deviceEffects().find("the hint becomes too wide"), std::string::npos)
        << wide.deviceEffects();
    // A character the code page has not: the message is listed and kept as it is.
    const PlannedReplacement snow = planReplacement(rain, Pcre2Matcher(plain("Rain")), "Snow \xE2\x98\x83");
    EXPECT_TRUE(snow.characterNotHeld);
    EXPECT_FALSE(snow.changes());
    EXPECT_EQ(snow.newText, rain.text);
    // The euro sign is one of its bytes.
    EXPECT_EQ(planReplacement(rain, Pcre2Matcher(plain("Rain")), "\xE2\x82\xAC").newText,
        std::string("\x80 over Harrowgate"));
    // Longer than a message may be: cut.
    const PlannedReplacement cut = planReplacement(rain, Pcre2Matcher(plain("Rain")), std::string(200, 'r'));
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.newText.size(), static_cast<std::size_t>(MaxMessageLength));
    // Planned is not stored.
    EXPECT_EQ(
        data.MessTable.Lookup(MessFields::PK, Value { hint }, MessFields::Message), Value { rain.text });
}

TEST_F(ScheduleTest, TheFilterNarrowsByTypeProblemAndTextAndSaysSo)
{
    MessageFilter filter;
    EXPECT_FALSE(filter.narrows());
    // With hints and economic messages off, Zimbits alone remain. The status text names what is
    // left rather than what was taken out.
    filter.hints = filter.economic = false;
    filter.withProblems = true;
    EXPECT_EQ(
        filterStatusText(filter, 12, 340), "Filter: Zimbits with problems \xE2\x80\x94 12 of 340 messages");
    const Table& messages = data.MessTable;
    // The narrowing is asked about table positions, not keys, so each key is looked up first. The
    // key must exist, as the result is used without a test.
    const auto position
        = [&](std::int32_t key) { return *messages.findByKey(MessFields::PK, Value { key }); };
    {
        // The caller supplies the test for problems, by message key. The grain message is refused
        // whatever that test says, since its type is switched off.
        const MessageNarrowing narrowing(
            messages, filter, [this](std::int32_t key) { return key == zimbit; });
        EXPECT_TRUE(narrowing.accepts(position(zimbit)));
        EXPECT_FALSE(narrowing.accepts(position(grain)));
    }
    {
        // The same message under the same filter is refused once the test reports no problem for
        // it.
        const MessageNarrowing narrowing(messages, filter, [](std::int32_t) { return false; });
        EXPECT_FALSE(narrowing.accepts(position(zimbit)));
    }
    MessageFilter byText;
    byText.hints = false;
    byText.text = plain("harrowgate");
    EXPECT_EQ(byText.description(), "Economic messages and Zimbits containing \"harrowgate\"");
    // No test for problems is passed, because this filter does not ask for them.
    const MessageNarrowing narrowing(messages, byText, {});
    EXPECT_TRUE(narrowing.accepts(position(grain)));
    EXPECT_FALSE(narrowing.accepts(position(hint))); // a hint
    EXPECT_FALSE(narrowing.accepts(position(zimbit))); // another text
    // The period filter of the table is untouched.
    EXPECT_EQ(data.MessTable.GetRecordCount(), 4);
}

} // namespace
