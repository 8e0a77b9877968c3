/*
 * Checks how news bytes are made at three depths: one record from hand-built message data, the
 * refusal texts judged on such data, and the walk from the tables to a file. The table tests share
 * a fixture that holds the tables and an in-memory file system: a test fills the tables, calls
 * write(), then compares the stored bytes, the result and the state the tables are left in.
 * Refused and failed writes are brought in by a wrapper round that same file system, so what
 * survives them can be read back from it.
 */
#include "PublishTesting.h"
#include "publish/NewsFile.h"
#include "support/CrashingFileSystem.h"
#include "support/MemoryFileSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace qb::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// "02 13 07", so that a wrong byte shows where it is.
std::string hex(const std::string& bytes)
{
    std::string text;
    for (unsigned char byte : bytes) {
        // Two digits, a space and the closing zero fill the four chars exactly. The byte is read
        // as unsigned char because a plain char of 0xE9 may be negative and would print as
        // FFFFFFE9.
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X ", byte);
        text += pair;
    }
    // Takes off the space after the last pair; an empty input has none, and pop_back on an empty
    // string is undefined.
    if (!text.empty())
        text.pop_back();
    return text;
}

// Builds an expected record: one byte for each listed number, then the text as it stands. The cast
// keeps the low 8 bits, so a 16-bit price has to be listed as its two bytes, low one first.
std::string bytesOf(std::initializer_list<unsigned> values, const std::string& text = {})
{
    std::string bytes;
    for (unsigned value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes + text;
}

// ---- the record, from what the walk read ----

ActionRead action(
    std::int32_t id, std::int32_t catalogueGroup, std::optional<ParameterMatch> row, std::int32_t param)
{
    // Makes an action as the walk would have read it, with its catalogue entry found. Without a
    // row the action names no parameter row at all; a test that wants a row named but not found
    // sets pkParam afterwards.
    ActionRead read;
    read.pkAct = 1;
    read.pkParam = row ? std::optional<std::int32_t>(2) : std::nullopt;
    read.param = param;
    read.entry = CatalogueMatch { id, catalogueGroup };
    read.parameterRow = row;
    return read;
}

// One message and the exact record it must give. The name becomes part of the test's name, so it
// has to be unique in the list and made of letters and digits.
struct RecordCase {
    const char* name;
    MessageRead message;
    std::string expected;
};

class RecordBytes : public ::testing::TestWithParam<RecordCase> { };

// The parameter byte comes from the row's value for entries of groups 3 and 8, and from the
// action's own param for groups 0 and 5. Values too wide for their field are cut, not refused: 300
// is 0x12C and leaves 2C, and a price of 70000 is 0x11170 and leaves 0x1170, written 70 11.
TEST_P(RecordBytes, AreExact)
{
    std::string bytes;
    appendNewsRecord(bytes, GetParam().message);
    EXPECT_EQ(hex(bytes), hex(GetParam().expected));
}

// Dates are day counts, so adding 1 gives the next day.
const double mar7_2002 = calendarDay(2002, 3, 7);

// A record is the year less 2000, a byte with the type in the high and the month in the low
// nibble, the day, the number of words, the text's length, then the words and the text. An action
// takes one word, its id and a parameter byte; a parameter row of group 8 adds a word with the
// price. In the worked example type 1 and March give 13, two actions and one price give 3 words,
// and 1500, which is 0x05DC, is stored as DC 05.
INSTANTIATE_TEST_SUITE_P(NewsFile, RecordBytes,
    ::testing::Values(
        RecordCase { "WorkedExample",
            { mar7_2002, 1, "Sale today",
                { action(12, 3, ParameterMatch { 5, 3 }, 0), action(20, 8, ParameterMatch { 2, 8 }, 1500) } },
            bytesOf({ 0x02, 0x13, 0x07, 0x03, 0x0A, 0x0C, 0x05, 0x14, 0x02, 0xDC, 0x05 }, "Sale today") },
        RecordCase { "HintIsHeaderAndText", { calendarDay(2001, 11, 5), 2, "Look up", {} },
            bytesOf({ 0x01, 0x2B, 0x05, 0x00, 0x07 }, "Look up") },
        RecordCase { "EmptyTextEndsAfterTheActionWords",
            { calendarDay(2001, 12, 31), 0, "", { action(7, 3, ParameterMatch { 9, 3 }, 0) } },
            bytesOf({ 0x01, 0x0C, 0x1F, 0x01, 0x00, 0x07, 0x09 }) },
        RecordCase { "ValueAbove255KeepsItsLow8Bits",
            { calendarDay(2001, 1, 2), 0, "x", { action(300, 3, ParameterMatch { 300, 3 }, 0) } },
            bytesOf({ 0x01, 0x01, 0x02, 0x01, 0x01, 0x2C, 0x2C }, "x") },
        RecordCase { "OwnParamAbove255KeepsItsLow8Bits",
            { calendarDay(2001, 1, 2), 0, "x", { action(1, 0, std::nullopt, 300) } },
            bytesOf({ 0x01, 0x01, 0x02, 0x01, 0x01, 0x01, 0x2C }, "x") },
        RecordCase { "PriceAbove65535KeepsItsLow16Bits",
            { calendarDay(2001, 1, 2), 0, "", { action(4, 8, ParameterMatch { 3, 8 }, 70000) } },
            bytesOf({ 0x01, 0x01, 0x02, 0x02, 0x00, 0x04, 0x03, 0x70, 0x11 }) },
        RecordCase { "Year2000GivesZero", { calendarDay(2000, 9, 1), 2, "", {} },
            bytesOf({ 0x00, 0x29, 0x01, 0x00, 0x00 }) },
        RecordCase { "Year2099Gives99", { calendarDay(2099, 10, 15), 1, "", {} },
            bytesOf({ 0x63, 0x1A, 0x0F, 0x00, 0x00 }) },
        RecordCase { "TypeIsMaskedToItsNibble", { calendarDay(2001, 2, 3), 0x35, "", {} },
            bytesOf({ 0x01, 0x52, 0x03, 0x00, 0x00 }) },
        RecordCase { "Group0WithoutParameterRowTakesItsOwnParamAndNoPrice",
            { calendarDay(2001, 2, 3), 0, "", { action(33, 0, std::nullopt, 17) } },
            bytesOf({ 0x01, 0x02, 0x03, 0x01, 0x00, 0x21, 0x11 }) },
        RecordCase { "Group5TakesItsOwnParamOverTheRowsVal",
            { calendarDay(2001, 2, 3), 0, "", { action(33, 5, ParameterMatch { 99, 5 }, 17) } },
            bytesOf({ 0x01, 0x02, 0x03, 0x01, 0x00, 0x21, 0x11 }) },
        RecordCase { "PriceWordFollowsTheRowsGroupEvenForOwnParam",
            { calendarDay(2001, 2, 3), 0, "", { action(33, 0, ParameterMatch { 99, 8 }, 0x1234) } },
            bytesOf({ 0x01, 0x02, 0x03, 0x02, 0x00, 0x21, 0x34, 0x34, 0x12 }) }),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// ---- refusals, judged on what the walk read ----

TEST(NewsFileProblems, WordCountCountsActionsAndPriceWords)
{
    // 127 priced actions take two words apiece, 254 together, and one plain action makes 255, the
    // most the count byte can hold. The next one makes 256, which the byte would store as 0, so it
    // has to be refused.
    MessageRead message { mar7_2002, 0, "", {} };
    for (int i = 0; i < 127; ++i)
        message.actions.push_back(action(1, 8, ParameterMatch { 1, 8 }, 1));
    message.actions.push_back(action(1, 0, std::nullopt, 1));
    EXPECT_EQ(wordCount(message), 255u);
    EXPECT_EQ(messageProblem(message), std::nullopt);
    message.actions.push_back(action(1, 0, std::nullopt, 1));
    EXPECT_EQ(wordCount(message), 256u);
    ASSERT_TRUE(messageProblem(message));
    EXPECT_THAT(*messageProblem(message), HasSubstr("256 words"));
    EXPECT_THAT(*messageProblem(message), HasSubstr("at most 255"));
}

TEST(NewsFileProblems, RefusalNamesTheFirstMessageByDateAndTextStartAndCountsTheRest)
{
    ActionRead orphan = action(1, 3, std::nullopt, 0);
    // Names row 41 while no row was found for it. In group 3 the parameter byte comes from the
    // row, so the message cannot be written.
    orphan.pkParam = 41;
    MessageRead fine { mar7_2002, 0, "Fine", { action(1, 3, ParameterMatch { 1, 3 }, 0) } };
    // The orphan stands second, hence "action 2" in the refusal, and the text is cut after 20
    // characters.
    MessageRead first { mar7_2002, 0, "A rather long text for the device screen",
        { fine.actions[0], orphan } };
    MessageRead second { mar7_2002 + 1, 1, "Other", { orphan } };
    EXPECT_EQ(periodRefusal({ fine }), "");
    EXPECT_EQ(periodRefusal({ fine, first, second }),
        "The news was not created: in the message of 07.03.2002 \"A rather long text f...\" action 2 names "
        "parameter row 41, which does not exist. 1 more message of the period also cannot be written.");
}

TEST(NewsFileProblems, MessageTextIsShownAsUtf8)
{
    ActionRead unknown = action(1, 3, std::nullopt, 0);
    // With neither a key nor an entry the refusal has no number to show and prints (none). The
    // text byte E9 is é in code page 1252 and must come out as the UTF-8 bytes C3 A9.
    unknown.entry.reset();
    unknown.pkAct.reset();
    const std::string refusal = periodRefusal({ { mar7_2002, 0, "Caf\xE9", { unknown } } });
    EXPECT_THAT(refusal, HasSubstr("\"Caf\xC3\xA9\""));
    EXPECT_THAT(refusal,
        HasSubstr("action 1 names catalogue entry (none), which is not among the catalogue entries"));
}

// ---- the walk through the tables ----

class NewsFileWalk : public NewsTables {
protected:
    NewsWriteResult write() { return NewsFile(data, files).write("news"); }
    // operator[] adds an empty entry when the file is missing, so a test that cares whether it
    // exists has to ask contains() first.
    std::string news() { return files.files["news"]; }

    // The record of a message with no actions.
    static std::string bare(double day, int type, const std::string& text)
    {
        // Made with appendNewsRecord itself, whose bytes the record cases pin down; the walk tests
        // that use it are about which messages are written and in what order.
        std::string bytes;
        appendNewsRecord(bytes, { day, type, text, {} });
        return bytes;
    }

    fakes::MemoryFileSystem files;
};

TEST_F(NewsFileWalk, WorkedExampleFromTheTables)
{
    setPeriod(calendarDay(2002, 3, 1), calendarDay(2002, 3, 31));
    const auto plain = addCatalogueEntry(ZimbitsMessage, 12, 3);
    const auto priced = addCatalogueEntry(ZimbitsMessage, 20, 8);
    // An entry of another message type, whose number must not turn up in the bytes.
    addCatalogueEntry(EconomicMessage, 99, 3);
    const auto five = addParameter(3, 5);
    const auto two = addParameter(8, 2);
    const auto message = addMessage(mar7_2002, ZimbitsMessage, "Sale today");
    // Newest first in the grid: the priced action is added first to come second.
    addAction(message, priced, two, 1500);
    addAction(message, plain, five, 0);

    const NewsWriteResult result = write();

    EXPECT_EQ(result.status, NewsWriteStatus::Written);
    // 5 header bytes, 3 words of 2 bytes and 10 characters of text.
    EXPECT_EQ(result.bytesWritten, 21u);
    EXPECT_EQ(hex(news()), "02 13 07 03 0A 0C 05 14 02 DC 05 53 61 6C 65 20 74 6F 64 61 79");
}

TEST_F(NewsFileWalk, EmptyPeriodTruncatesToAnEmptyFile)
{
    // A period without messages is no fault: the status is Written and the old content goes. The
    // two messages lie one day outside either end, so a limit off by a day would show.
    files.files["news"] = "old news";
    addMessage(calendarDay(2001, 10, 31), EconomicMessage, "Before the period");
    addMessage(calendarDay(2001, 12, 1), EconomicMessage, "After the period");

    const NewsWriteResult result = write();

    EXPECT_EQ(result.status, NewsWriteStatus::Written);
    // Asked before news(), which would create a missing entry and hide the difference between an
    // empty file and none.
    ASSERT_TRUE(files.files.contains("news"));
    EXPECT_EQ(news(), "");
}

TEST_F(NewsFileWalk, MessagesComeInGridOrderWithinThePeriod)
{
    const double day = calendarDay(2001, 11, 5);
    addMessage(calendarDay(2001, 11, 6), HintOfTheDay, "Next day");
    addMessage(day, ZimbitsMessage, "Zimbits");
    addMessage(day, EconomicMessage, "Economy one");
    addMessage(day, EconomicMessage, "Economy two");
    addMessage(day, HintOfTheDay, "Hint");
    addMessage(calendarDay(2001, 12, 5), HintOfTheDay, "Outside");
    // Two messages of one day and type keep whatever order the grid gives them.
    std::string expected;
    // The first expectation is read off the table by position, over the rows its filter lets
    // through, so it ties the file to the grid's order whatever that is. The second one below
    // spells the order out.
    const Table& t = data.MessTable;
    for (std::size_t p = 0; p < t.rowCount(); ++p)
        if (t.passesFilterAt(p))
            expected += bare(asDate(t.valueAt(p, t.fieldIndex("Date"))),
                asInteger(t.valueAt(p, t.fieldIndex("Type"))),
                asString(t.valueAt(p, t.fieldIndex("Message"))));

    write();

    EXPECT_EQ(hex(news()), hex(expected));
    // The two economy messages tie on day and type, so the test finds out which came first and
    // expects that. The rest is fixed: within the day type 2 comes before type 0 and that before
    // type 1, then the next day follows.
    const std::string economy = news().find("Economy one") < news().find("Economy two")
        ? bare(day, 0, "Economy one") + bare(day, 0, "Economy two")
        : bare(day, 0, "Economy two") + bare(day, 0, "Economy one");
    EXPECT_EQ(hex(news()),
        hex(bare(day, 2, "Hint") + economy + bare(day, 1, "Zimbits") + bare(day + 1, 2, "Next day")));
}

TEST_F(NewsFileWalk, EachMessageGetsItsOwnActions)
{
    const auto entry = addCatalogueEntry(EconomicMessage, 7, 0);
    const auto first = addMessage(calendarDay(2001, 11, 5), EconomicMessage, "A");
    const auto second = addMessage(calendarDay(2001, 11, 6), EconomicMessage, "B");
    // The actions are added mixed up and with different params, 1 for A, 2 and 3 for B, so one
    // under the wrong message would show. B lists 3 before 2 because the latest added comes first.
    addAction(second, entry, std::nullopt, 2);
    addAction(first, entry, std::nullopt, 1);
    addAction(second, entry, std::nullopt, 3);

    write();

    EXPECT_EQ(hex(news()),
        hex(bytesOf({ 0x01, 0x0B, 0x05, 0x01, 0x01, 0x07, 0x01 }, "A")
            + bytesOf({ 0x01, 0x0B, 0x06, 0x02, 0x01, 0x07, 0x03, 0x07, 0x02 }, "B")));
}

TEST_F(NewsFileWalk, Group0ActionWithoutParameterRowGetsOneWord)
{
    const auto entry = addCatalogueEntry(EconomicMessage, 40, 0);
    const auto message = addMessage(calendarDay(2001, 11, 5), EconomicMessage, "Go");
    // 12345 is the key of no parameter row. In group 0 the byte is the action's own param, here 9,
    // so the missing row is no reason to refuse.
    addAction(message, entry, 12345, 9);

    EXPECT_EQ(write().status, NewsWriteStatus::Written);
    EXPECT_EQ(hex(news()), hex(bytesOf({ 0x01, 0x0B, 0x05, 0x01, 0x02, 0x28, 0x09 }, "Go")));
}

TEST_F(NewsFileWalk, LeavesTheCursorAtTheEndAndEveryTableAttached)
{
    const auto entry = addCatalogueEntry(EconomicMessage, 7, 0);
    addAction(addMessage(calendarDay(2001, 11, 5), EconomicMessage, "First"), entry, std::nullopt);
    const auto last
        = addAction(addMessage(calendarDay(2001, 11, 6), EconomicMessage, "Last"), entry, std::nullopt);
    addAction(addMessage(calendarDay(2001, 12, 6), EconomicMessage, "Outside"), entry, std::nullopt);
    // Starts at the first message, so that the end state checked below comes from the walk and not
    // from adding the rows.
    data.MessTable.first();
    data.ActionTable.refresh();

    write();

    // Past the end the table still shows its last row inside the period, and the action table
    // stays narrowed to that message's single action.
    EXPECT_TRUE(data.MessTable.eof());
    EXPECT_EQ(data.MessTable.asString("Message"), "Last");
    EXPECT_EQ(data.ActionTable.GetRecordCount(), 1);
    EXPECT_EQ(data.ActionTable.asInteger("PK"), last);
    for (Table* table : { &data.ActionTable, &data.ActTable, &data.AllParamTable, &data.MessTable })
        EXPECT_FALSE(table->ControlsDisabled()) << table->name();
}

// Records which tables tell their controls about a change, in order.
class ChangeLog : public TableObserver {
public:
    std::vector<std::string> seen;
    void tableChanged(Table& table, TableChange) override { seen.push_back(table.name()); }
};

TEST_F(NewsFileWalk, ControlsHearNothingDuringTheWalkAndAreReattachedInOrder)
{
    const auto entry = addCatalogueEntry(EconomicMessage, 7, 3);
    const auto parameter = addParameter(3, 1);
    addAction(addMessage(calendarDay(2001, 11, 5), EconomicMessage, "A"), entry, parameter);
    addMessage(calendarDay(2001, 11, 6), HintOfTheDay, "B");
    ChangeLog log;
    std::vector<Table*> tables { &data.MessTable, &data.AllParamTable, &data.ActTable, &data.ActionTable };
    // Hooked up after the rows are in, so that adding them is not logged.
    for (Table* table : tables)
        table->addObserver(&log);
    int movesSeenDetached = 0;
    // Runs inside the walk at each move of the message table; a check after write() could not tell
    // whether the tables were detached meanwhile.
    data.MessTable.AfterScroll = [&](Table&) {
        for (Table* table : tables)
            EXPECT_TRUE(table->ControlsDisabled()) << table->name();
        ++movesSeenDetached;
    };

    write();

    EXPECT_EQ(movesSeenDetached, 3); // first, next, next past the end
    // One notice per table, from its reattaching: the action table comes back first and the
    // message table last.
    EXPECT_EQ(
        log.seen, (std::vector<std::string> { "ActionTable", "ActTable", "AllParamTable", "MessTable" }));
    // The log is a local of this test while the tables belong to the fixture and live longer, so
    // they must drop their pointer to it.
    for (Table* table : tables)
        table->removeObserver(&log);
}

class ActionSourceState : public NewsFileWalk, public ::testing::WithParamInterface<bool> { };

TEST_P(ActionSourceState, IsGivenBackAndTheBytesDoNotDependOnIt)
{
    const auto entry = addCatalogueEntry(EconomicMessage, 7, 3);
    const auto parameter = addParameter(3, 4);
    addAction(addMessage(calendarDay(2001, 11, 5), EconomicMessage, "Econ"), entry, parameter);
    addMessage(calendarDay(2001, 11, 6), HintOfTheDay, "Hint");
    // As the preview hub does: the action list is off on a hint and on on any other message.
    data.MessTable.AfterScroll
        = [this](Table& table) { data.ActionSource.setEnabled(table.asInteger("Type") != HintOfTheDay); };
    // Set after the rows and the handler, so that the walk starts from the parameter's value.
    // Starting with true is the telling case: the handler switches the source off on the hint, the
    // last message, and the walk has to switch it on again.
    data.ActionSource.setEnabled(GetParam());

    write();

    EXPECT_EQ(data.ActionSource.Enabled(), GetParam());
    EXPECT_EQ(hex(news()),
        hex(bytesOf({ 0x01, 0x0B, 0x05, 0x01, 0x04, 0x07, 0x04 }, "Econ")
            + bare(calendarDay(2001, 11, 6), 2, "Hint")));
}

INSTANTIATE_TEST_SUITE_P(NewsFile, ActionSourceState, ::testing::Bool());

// ---- refusals from the tables: "news" stays as it was ----

class NewsFileRefusal;

// Its callback takes the fixture, which is why that class is declared ahead; the fixture in turn
// has this struct as its parameter type and must come after it.
struct RefusalCase {
    const char* name;
    // Adds the faulty action(s) to the message, making rows through the fixture.
    std::function<void(NewsFileRefusal&, std::int32_t message)> fault;
    const char* problem;
};

// The using lines give the row makers public access, since the lambdas in the case list are not
// members of the fixture.
class NewsFileRefusal : public NewsFileWalk, public ::testing::WithParamInterface<RefusalCase> {
public:
    using NewsFileWalk::addAction;
    using NewsFileWalk::addCatalogueEntry;
    using NewsFileWalk::addParameter;
};

TEST_P(NewsFileRefusal, LeavesNewsAsItWasAndNamesTheMessage)
{
    files.files["news"] = "old news";
    // A message without fault comes before the faulty one: a walk that wrote as it went would
    // already have touched the old news.
    addMessage(calendarDay(2001, 11, 4), EconomicMessage, "A good one");
    const auto message
        = addMessage(calendarDay(2001, 11, 5), EconomicMessage, "Market falls in Orvania city");
    GetParam().fault(*this, message);

    const NewsWriteResult result = write();

    EXPECT_EQ(result.status, NewsWriteStatus::Refused);
    EXPECT_THAT(result.message, HasSubstr("the message of 05.11.2001 \"Market falls in Orva...\""));
    EXPECT_THAT(result.message, HasSubstr(GetParam().problem));
    EXPECT_EQ(news(), "old news");
    // The refusal path has to reattach the message table just as the normal one does.
    EXPECT_FALSE(data.MessTable.ControlsDisabled());
}

INSTANTIATE_TEST_SUITE_P(NewsFile, NewsFileRefusal,
    ::testing::Values(RefusalCase { "MoreThan255Words",
                          [](NewsFileRefusal& t, std::int32_t message) {
                              const auto entry = t.addCatalogueEntry(EconomicMessage, 1, 8);
                              const auto price = t.addParameter(8, 1);
                              // 128 priced actions at two words apiece give 256, one more than the
                              // count byte holds.
                              for (int i = 0; i < 128; ++i)
                                  t.addAction(message, entry, price, i);
                          },
                          "256 words" },
        RefusalCase { "CatalogueEntryOfAnotherType",
            [](NewsFileRefusal& t, std::int32_t message) {
                // The entry exists, but for Zimbits messages, while this message is economic. Its
                // group 0 needs no parameter row, so the type is the single fault.
                const auto entry = t.addCatalogueEntry(ZimbitsMessage, 1, 0);
                t.addAction(message, entry, std::nullopt, 1);
            },
            "which is not among the catalogue entries of the message's type" },
        RefusalCase { "CatalogueEntryMissing",
            [](NewsFileRefusal& t, std::int32_t message) { t.addAction(message, 4242, std::nullopt, 1); },
            "action 1 names catalogue entry 4242" },
        RefusalCase { "ParameterRowMissing",
            [](NewsFileRefusal& t, std::int32_t message) {
                const auto entry = t.addCatalogueEntry(EconomicMessage, 1, 3);
                t.addAction(message, entry, 777, 1);
                // Added last, so it comes first in the grid, and the action with row 777 is
                // counted as action 2.
                t.addAction(message, entry, t.addParameter(3, 2), 1);
            },
            "action 2 names parameter row 777, which does not exist" }),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(NewsFileWalk, AnInvertedPeriodWritesNoEmptyNews)
{
    files.files["news"] = "old news";
    addMessage(calendarDay(2001, 11, 5), HintOfTheDay, "Hint");
    // No message can fall into a period that ends before it begins. Treated as merely empty it
    // would cut the old news to nothing, as the empty-period test shows for a valid one, so it has
    // to be refused.
    setPeriod(calendarDay(2001, 11, 6), calendarDay(2001, 11, 5));

    const NewsWriteResult result = write();

    EXPECT_EQ(result.status, NewsWriteStatus::Refused);
    EXPECT_EQ(result.message,
        "The news was not created: the period ends on 05.11.2001, before it begins on 06.11.2001; set it "
        "again with Period... in the Options menu.");
    EXPECT_EQ(news(), "old news");
}

// ---- the file seam ----

TEST_F(NewsFileWalk, FileThatCannotBeOpenedIsReportedAsSuch)
{
    fakes::FaultyFileSystem faulty(files);
    // Refuses whatever path is created, so the test does not depend on the name the writer opens.
    faulty.refuseCreate = [](const std::filesystem::path&) { return true; };
    addMessage(calendarDay(2001, 11, 5), HintOfTheDay, "Hint");

    const NewsWriteResult result = NewsFile(data, faulty).write("news");

    EXPECT_EQ(result.status, NewsWriteStatus::CannotOpen);
    // The fixed text, then the system's reason on a line of its own.
    EXPECT_THAT(result.message, StartsWith("Could not write file: news\nCannot create file "));
    EXPECT_THAT(result.message, EndsWith(": Permission denied"));
}

TEST_F(NewsFileWalk, ACrashWhileWritingLeavesTheLastNewsWhole)
{
    addMessage(calendarDay(2001, 11, 5), HintOfTheDay, "Hint");
    // The helper gets the file's name, its earlier content and the writer to run on the crashing
    // disk, and answers with the problem it found. The write itself must still report Written.
    const std::string problem = crashSafetyProblem("news", "old news", [this](CrashingFileSystem& disk) {
        EXPECT_EQ(NewsFile(data, disk).write("news").status, NewsWriteStatus::Written);
    });
    EXPECT_EQ(problem, "");
}

TEST_F(NewsFileWalk, AFailedWriteLeavesTheLastNewsAndNoTemporary)
{
    files.files["news"] = "old news";
    fakes::FaultyFileSystem faulty(files);
    faulty.failWriteAfter = 3;
    addMessage(calendarDay(2001, 11, 5), HintOfTheDay, "Hint");

    EXPECT_EQ(NewsFile(data, faulty).write("news").status, NewsWriteStatus::WriteFailed);

    // Counted before news() is called, since that could add an entry. A single file means that no
    // half-written one was left beside it.
    EXPECT_EQ(files.files.size(), 1u);
    EXPECT_EQ(news(), "old news");
}

TEST_F(NewsFileWalk, WriteErrorAfterOpeningIsReportedWithItsReason)
{
    fakes::FaultyFileSystem faulty(files);
    faulty.failWriteAfter = 3;
    addMessage(calendarDay(2001, 11, 5), HintOfTheDay, "Hint");

    const NewsWriteResult result = NewsFile(data, faulty).write("news");

    // Opening went well and the failure came later, so the status differs from CannotOpen, though
    // the text starts from the same fixed words and also gives the system's reason.
    EXPECT_EQ(result.status, NewsWriteStatus::WriteFailed);
    EXPECT_THAT(result.message, HasSubstr("Could not write file: news"));
    EXPECT_THAT(result.message, HasSubstr("No space left on device"));
}

} // namespace
} // namespace qb::test
