/*
 * Checks the local preview, which replaces a period's rows in a news database by the rows of the
 * editor's tables in one transaction. Rules for single rows and for statement sizes are tested
 * without a database; the remaining tests run once for each backend. Those fill the tables, call
 * run() and compare the boxes, the recorded progress steps and the database read back over new
 * connections. The count of processed events serves as the run's clock: tests use it to cancel or
 * to cut the connection at an exact point. Whatever ends a run early, the database must equal its
 * earlier contents.
 */
#include "publish/LocalPreview.h"

#include "LockDeadline.h"
#include "PreviewTestDatabase.h"
#include "data/Cp1252Text.h"
#include "publish/OdbcError.h"
#include "publish/OdbcRowBatch.h"
#include "support/FileBytes.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <tuple>

using namespace qb;
using qb::test::Backend;
using qb::test::PreviewTestDatabase;

namespace {

namespace fs = std::filesystem;

// Dates are day numbers with the time of day as the fraction, so 36769.5 would be noon of 31
// August 2000. The fixture's period runs from Sep01 to Sep03, which leaves this day just before it
// and Sep04 just after it.
constexpr double Aug31 = 36769.0; // 31.08.2000
constexpr double Sep01 = 36770.0;
constexpr double Sep02 = 36771.0;
constexpr double Sep03 = 36772.0;
constexpr double Sep04 = 36773.0;

const std::string Completed = "Site Updated complete.";

// ---- the rules of an action's row, without a database ----

TEST(LocalPreviewRulesTest, BasePriceScalesByValMultiplyingFirstAndTruncatingTowardZero)
{
    struct Case {
        std::int32_t basePrice;
        std::int32_t val;
        std::optional<std::int32_t> expected;
    };
    const Case cases[] = {
        { 100, 6, 33 },
        { 101, 7, 50 },
        { 100, 8, 66 },
        { 100, 9, 75 },
        { 100, 10, 100 },
        { 100, 11, 150 },
        { 100, 12, 200 },
        { 100, 13, 300 },
        { 100, 14, 400 },
        { -7, 7, -3 },
        { -100, 8, -66 },
        { -5, 6, -1 },
        { 0, 9, 0 },
        { 100, 15, std::nullopt },
        { 100, 5, std::nullopt },
        { 100, 0, std::nullopt },
        { 100, -10, std::nullopt },
        // The product wraps around in 32 bits before the division, as 32-bit arithmetic does.
        { 1'500'000'000, 12, static_cast<std::int32_t>(3'000'000'000LL - (1LL << 32)) },
        { 1'000'000'000, 14, static_cast<std::int32_t>(4'000'000'000LL - (1LL << 32)) },
        { 2'000'000'000, 11, static_cast<std::int32_t>(6'000'000'000LL - (1LL << 32)) / 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaledBasePrice(c.basePrice, c.val), c.expected) << c.basePrice << " with Val " << c.val;
}

// An action whose catalogue entry and parameter row were found as given; nullopt for not found.
ActionRead actionNaming(
    std::optional<CatalogueMatch> entry, std::optional<std::int32_t> parameterVal, std::int32_t param)
{
    ActionRead action;
    action.param = param;
    action.entry = entry;
    if (parameterVal)
        action.parameterRow = ParameterMatch { *parameterVal, 0 };
    return action;
}

// Codes 41 to 43 are tested first and take the action's number, whatever the group and even
// without a parameter row. Otherwise group 8 gives the row the name Val and the action's number,
// and group 1 keeps the code and scales the price: code 9, price 101 and Val 7 give the row 9, 50.
// Other groups give no row, and neither does a missing catalogue entry or a parameter row that the
// rule needs.
TEST(LocalPreviewRulesTest, ActionRowsFollowCodeGroupAndParameter)
{
    using Entry = CatalogueMatch;
    struct Case {
        const char* name;
        ActionRead action;
        std::optional<NewsRow> expected;
    };
    const Case cases[] = {
        { "code 41, group 0", actionNaming(Entry { 41, 0, 500 }, 9, 17), NewsRow { 41, 17 } },
        { "code 42, group 8", actionNaming(Entry { 42, 8, 500 }, 9, -4), NewsRow { 42, -4 } },
        { "code 43, group 1", actionNaming(Entry { 43, 1, 500 }, 10, 3), NewsRow { 43, 3 } },
        { "code 43 without parameter row", actionNaming(Entry { 43, 5, 0 }, std::nullopt, 8),
            NewsRow { 43, 8 } },
        { "group 8 names the row by Val", actionNaming(Entry { 7, 8, 500 }, 55, 12), NewsRow { 55, 12 } },
        { "group 1 scales the base price", actionNaming(Entry { 9, 1, 101 }, 7, 99), NewsRow { 9, 50 } },
        { "group 1, negative price", actionNaming(Entry { 9, 1, -7 }, 7, 0), NewsRow { 9, -3 } },
        { "group 1, Val off the scale", actionNaming(Entry { 9, 1, 101 }, 15, 0), std::nullopt },
        { "group 0", actionNaming(Entry { 5, 0, 100 }, 10, 1), std::nullopt },
        { "group 5", actionNaming(Entry { 5, 5, 100 }, 10, 1), std::nullopt },
        { "group -1", actionNaming(Entry { 5, -1, 100 }, 10, 1), std::nullopt },
        { "code 40 is no plain code", actionNaming(Entry { 40, 0, 100 }, 10, 1), std::nullopt },
        { "code 44 is no plain code", actionNaming(Entry { 44, 0, 100 }, 10, 1), std::nullopt },
        { "group 8 without parameter row", actionNaming(Entry { 7, 8, 100 }, std::nullopt, 1), std::nullopt },
        { "group 1 without parameter row", actionNaming(Entry { 7, 1, 100 }, std::nullopt, 1), std::nullopt },
        { "no catalogue entry", actionNaming(std::nullopt, 10, 1), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(newsRowOf(c.action), c.expected) << c.name;
}

// The SQL state decides where it is specific. State 08001 also covers servers that cannot be
// reached, so there the message text has to tell a refused password from a refused connection;
// asking for a password again would not help the latter.
TEST(LocalPreviewRulesTest, OnlyRefusedCredentialsCountAsAuthenticationRefusals)
{
    EXPECT_TRUE(isAuthenticationRefusal(OdbcError("28000", "[28000] login failed")));
    EXPECT_TRUE(isAuthenticationRefusal(OdbcError("28P01", "[28P01] invalid password")));
    EXPECT_TRUE(isAuthenticationRefusal(
        OdbcError("08001", "[08001] FATAL:  password authentication failed for user \"orvan\"")));
    EXPECT_TRUE(isAuthenticationRefusal(OdbcError("08001", "[08001] fe_sendauth: no password supplied")));
    EXPECT_FALSE(isAuthenticationRefusal(OdbcError("08001", "[08001] could not connect to server")));
    EXPECT_FALSE(isAuthenticationRefusal(OdbcError("IM002", "[IM002] Data source name not found")));
}

// ---- runs against the databases ----

struct StringRow {
    std::string date;
    std::string text;
    int veght;
    int type;

    // Compares the members in the order they are declared, so sorting goes by date first.
    // Reordering the members would change the order that sorted expectations rely on.
    friend auto operator<=>(const StringRow&, const StringRow&) = default;
    // Lets a failed comparison print the row's values instead of its raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const StringRow& row)
    {
        return out << "{" << row.date << ", \"" << row.text << "\", " << row.veght << ", " << row.type << "}";
    }
};

struct NewsDbRow {
    std::string date;
    int name;
    int value;

    friend auto operator<=>(const NewsDbRow&, const NewsDbRow&) = default;
    friend std::ostream& operator<<(std::ostream& out, const NewsDbRow& row)
    {
        return out << "{" << row.date << ", " << row.name << ", " << row.value << "}";
    }
};

// Everything both tables hold. Tests take one before the run and compare it afterwards to show
// that a run changed nothing.
struct Contents {
    std::vector<StringRow> strings; // in key order
    std::vector<NewsDbRow> news; // sorted
    friend bool operator==(const Contents&, const Contents&) = default;
};

// Spells a date the way rows read from the database are spelled, so that expected and found rows
// can be compared as text.
std::string day(double date)
{
    return toString(timestampFromDateValue(date));
}

// Records the gauge and the event processing in their order; `onEvents` runs at each processing.
class RecordingProgress : public ProgressView {
public:
    std::vector<std::string> steps;
    std::function<void(int)> onEvents;
    // Counts from 1 and grows whether or not a callback is set. In a full run the first event
    // follows the delete, then comes one for each message, and the last comes just before the
    // commit.
    int eventCount = 0;

    void showGauge(bool visible) override { steps.push_back(visible ? "show" : "hide"); }
    void setGauge(int progress) override { steps.push_back("gauge " + std::to_string(progress)); }
    void processEvents() override
    {
        steps.push_back("events");
        if (onEvents)
            onEvents(++eventCount);
        else
            ++eventCount;
    }
    // 0 for never.
    int cancelAtEvent = 0;
    // Stays true once the count is reached, so a run that asks late still learns of the
    // cancellation.
    bool cancelRequested() const override { return cancelAtEvent != 0 && eventCount >= cancelAtEvent; }
};

// Answers password questions from a queue and keeps a copy of the settings that were refused each
// time. An empty queue answers like an editor who gives up, so a run that keeps asking comes to an
// end.
class ScriptedPasswords : public PasswordSource {
public:
    std::deque<std::optional<std::string>> answers;
    std::vector<PreviewSettings> asked;

    std::optional<std::string> askPassword(const PreviewSettings& refused) override
    {
        asked.push_back(refused);
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class LocalPreviewTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        database = std::make_unique<PreviewTestDatabase>(GetParam());
        // A backend that is not available skips the test here, before the tables are opened;
        // TearDown then has to allow for a half-prepared fixture.
        if (!database->skipReason().empty())
            GTEST_SKIP() << database->skipReason();
        settings = database->settings();
        // Remembers whether a file with the catalog's name was there already, so that TearDown
        // blames the run only for a file that is new.
        catalogFileBefore = fs::exists(settings.catalog);
        data.openAll();
        data.setPeriod(Sep01, Sep03);
    }

    void TearDown() override
    {
        // A test that skips itself in its body passes by these checks as well, not only one
        // skipped in SetUp.
        if (!IsSkipped()) {
            expectNoPasswordShownOrWritten();
            if (!catalogFileBefore) {
                EXPECT_FALSE(fs::exists(settings.catalog)) << "a stray database file named after the catalog";
            }
        }
        // Released last, because the checks above still read the database's settings and folder.
        database.reset();
    }

    // The password is in no box and in no file of the test's folder.
    void expectNoPasswordShownOrWritten()
    {
        // Taken from the database and not from the fixture's settings, which some tests overwrite
        // with another password.
        const std::string password = database->settings().password;
        // An empty string is found in every text, so without this check the searches below would
        // fail for the wrong reason.
        ASSERT_FALSE(password.empty());
        for (const auto& shown : ui.shown)
            EXPECT_EQ(shown.text.find(password), std::string::npos) << shown.text;
        for (const auto& entry : fs::recursive_directory_iterator(database->folder())) {
            const std::string bytes = test::fileBytes(entry.path());
            EXPECT_EQ(bytes.find(password), std::string::npos) << entry.path();
        }
    }

    // Uses the fixture's settings, limit and clock as they stand at the call, so a test changes
    // those members first. Afterwards, whether the run succeeded or failed, both tables must have
    // their controls back and the gauge must be hidden.
    void run()
    {
        LocalPreview preview(data, ui, progress, &passwords);
        preview.setLockTimeout(lockTimeoutSeconds);
        preview.setClock(clock);
        preview.UpdateSite1Click(settings);
        EXPECT_FALSE(data.MessTable.ControlsDisabled());
        EXPECT_FALSE(data.ActionTable.ControlsDisabled());
        EXPECT_EQ(progress.steps.back(), "hide");
    }

    // The success text as it always was, then the rows the run wrote.
    void expectCompleted(std::size_t stringRowsWritten, std::size_t newsRowsWritten)
    {
        EXPECT_EQ(ui.shown,
            (std::vector<test::ScriptedUi::Shown> {
                { "information", Completed + "\n" + rowsWrittenLine(stringRowsWritten, newsRowsWritten) } }));
    }

    // The text of the one error box shown, after which nothing else was said.
    std::string shownError()
    {
        EXPECT_EQ(ui.shown.size(), 1u);
        if (ui.shown.empty() || ui.shown[0].kind != "error") {
            ADD_FAILURE() << "no error box";
            return {};
        }
        return ui.shown[0].text;
    }

    // Returns the new message's key for addAction. Tests refresh the table once all messages are
    // in, before they start the run.
    std::int32_t addMessage(double date, MessageType type, const std::string& text)
    {
        Table& messages = data.MessTable;
        messages.append();
        messages.setDate("Date", date);
        messages.setInteger("Type", type);
        messages.setString("Message", text);
        // Read before the post, while the new row is certain to be the current one.
        const std::int32_t pk = messages.asInteger("PK");
        messages.post();
        return pk;
    }

    // The key is what an action refers to, while the ID is the code that lands in the news row.
    // Type must match the type of the message whose action uses the entry.
    void addCatalogueEntry(
        std::int32_t pk, MessageType type, std::int32_t id, std::int32_t group, std::int32_t price)
    {
        Table& catalogue = data.ActTable;
        catalogue.append();
        catalogue.setInteger("PK", pk);
        catalogue.setInteger("Type", type);
        catalogue.setInteger("ID", id);
        catalogue.setInteger("NParamGroup", group);
        catalogue.setInteger("BasePrice", price);
        catalogue.setString("Name", "entry " + std::to_string(pk));
        catalogue.post();
    }

    // The key may be negative or zero, and tests use both, so neither value can stand for "no
    // parameter".
    void addParameter(std::int32_t pk, std::int32_t group, std::int32_t val)
    {
        Table& parameters = data.AllParamTable;
        parameters.append();
        parameters.setInteger("PK", pk);
        parameters.setInteger("NGroup", group);
        parameters.setInteger("Val", val);
        parameters.setString("Name", "parameter " + std::to_string(pk));
        parameters.post();
    }

    // "entry" and "parameter" are keys into the other two tables and need not exist there; "param"
    // is the number the action itself carries.
    void addAction(std::int32_t message, std::int32_t entry, std::int32_t parameter, std::int32_t param)
    {
        Table& actions = data.ActionTable;
        actions.append();
        actions.setInteger("PKMess", message);
        actions.setInteger("PKAct", entry);
        actions.setInteger("PKParam", parameter);
        actions.setInteger("Param", param);
        actions.post();
    }

    // A row of each table on a day before, in and after the period, put in outside the run.
    void seedAroundThePeriod()
    {
        auto connection = database->connect();
        OdbcStatement strings(*connection, PreviewSql::InsertString);
        const std::tuple<double, const char16_t*, int> stringRows[]
            = { { Aug31, u"before", 0 }, { Sep02, u"old", 0 }, { Sep04, u"after", 1 } };
        for (const auto& [date, text, type] : stringRows) {
            strings.bindDate(1, date);
            strings.bindText(2, text);
            strings.bindInt(3, 0);
            strings.bindInt(4, type);
            strings.execute();
        }
        OdbcStatement news(*connection, PreviewSql::InsertNews);
        const std::tuple<double, int> newsRows[] = { { Aug31, 1 }, { Sep03, 2 }, { Sep04, 3 } };
        for (const auto& [date, number] : newsRows) {
            news.bindDate(1, date);
            news.bindInt(2, number);
            news.bindInt(3, number);
            news.execute();
        }
    }

    // Each table is read over a new connection, so the result shows what was committed and not
    // what a run still had open.
    Contents contents() { return { stringRows(), newsRows() }; }

    // In key order.
    std::vector<StringRow> stringRows()
    {
        auto connection = database->connect();
        OdbcStatement select(
            *connection, "select date, string, veght, type from OrvaniaNewsStrings order by pk");
        select.execute();
        std::vector<StringRow> rows;
        while (select.fetch())
            rows.push_back(
                { toString(select.getTimestamp(1)), select.getText(2), select.getInt(3), select.getInt(4) });
        return rows;
    }

    // Sorted: the table has no key to order by.
    std::vector<NewsDbRow> newsRows()
    {
        auto connection = database->connect();
        OdbcStatement select(*connection, "select date, param_name, param_value from orvanianews");
        select.execute();
        std::vector<NewsDbRow> rows;
        while (select.fetch())
            rows.push_back({ toString(select.getTimestamp(1)), select.getInt(2), select.getInt(3) });
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // What seedAroundThePeriod leaves in the strings table once the period itself has been
    // emptied.
    std::vector<StringRow> stringsOutsideThePeriod()
    {
        return { { day(Aug31), "before", 0, 0 }, { day(Sep04), "after", 0, 1 } };
    }

    // Ends the run's session from the server's side, as a stopped server would.
    void endTheRunsSession(OdbcConnection& admin)
    {
        if (database->isMariaDB()) {
            OdbcStatement find(admin,
                "select id from information_schema.processlist where db = ? and id <> connection_id()");
            find.bindText(1, utf8ToUtf16(database->schema()));
            find.execute();
            ASSERT_TRUE(find.fetch()) << "the run has no session";
            const std::int32_t session = find.getInt(1);
            admin.execute("kill " + std::to_string(session));
            return;
        }
        OdbcStatement terminate(admin,
            "select pg_terminate_backend(l.pid) from pg_locks l join pg_class c on c.oid = l.relation "
            "join pg_namespace n on n.oid = c.relnamespace where n.nspname = ? and l.pid <> "
            "pg_backend_pid()");
        terminate.bindText(1, utf8ToUtf16(database->schema()));
        terminate.execute();
        // Fetching the row matters, not just executing: the session is ended as a side effect of
        // the select, and no row means that there was nothing to end.
        ASSERT_TRUE(terminate.fetch()) << "the run's session holds no lock";
    }

    std::unique_ptr<PreviewTestDatabase> database;
    PreviewSettings settings;
    unsigned lockTimeoutSeconds = PreviewLockTimeoutSeconds;
    RunTimeLimit::Clock clock; // the steady clock unless a test sets one
    bool catalogFileBefore = false;
    NewsData data;
    test::ScriptedUi ui;
    RecordingProgress progress;
    ScriptedPasswords passwords;
};

// Only a count of exactly one takes the singular, so zero is written as "0 rows", and each table's
// count gets its own form.
TEST(RowsWrittenLine, CountsBothTables)
{
    EXPECT_EQ(rowsWrittenLine(1, 0), "1 row written to OrvaniaNewsStrings and 0 rows to OrvaniaNews.");
    EXPECT_EQ(rowsWrittenLine(3007, 1), "3007 rows written to OrvaniaNewsStrings and 1 row to OrvaniaNews.");
}

// The fewest markers a statement may hold among the drivers the run serves: SQLite built before 3.32
// refuses a statement with more than 999. PostgreSQL and MariaDB take 65535.
constexpr std::size_t LeastDriverMarkerLimit = 999;

TEST(LocalPreviewStatements, EachMultiRowInsertStaysWithinWhatEveryDriverTakes)
{
    for (const std::string_view insert : { PreviewSql::InsertString, PreviewSql::InsertNews }) {
        // A string row has four markers and a news row three. The two checks below leave one
        // answer for each: 249 string rows make 996 markers and a 250th would make 1000, while 333
        // news rows make exactly 999.
        const std::size_t rows = rowsPerStatement(insert);
        const std::string full = multiRowInsert(insert, rows);
        const auto markers = static_cast<std::size_t>(std::count(full.begin(), full.end(), '?'));
        EXPECT_LE(markers, LeastDriverMarkerLimit) << insert;
        // Full statements, not a row at a time: one more row would pass the limit.
        const std::string oneMore = multiRowInsert(insert, rows + 1);
        EXPECT_GT(
            static_cast<std::size_t>(std::count(oneMore.begin(), oneMore.end(), '?')), LeastDriverMarkerLimit)
            << insert;
    }
}

TEST(LocalPreviewStatements, EachServerGetsAsManyRowsAStatementAsItsOwnMarkerLimitTakes)
{
    // The markers each server takes in one statement, as its documentation gives them.
    const struct {
        PreviewServer server;
        std::size_t markerLimit;
    } servers[] = {
        { PreviewServer::SQLite, LeastDriverMarkerLimit },
        { PreviewServer::Other, LeastDriverMarkerLimit },
        { PreviewServer::PostgreSQL, 65535 },
        { PreviewServer::MariaDB, 65535 },
        { PreviewServer::MySQL, 65535 },
    };
    // The lower bound matters as much as the upper one: a size that fell back to one row a
    // statement would be valid on every server, but would cost a round trip for each row.
    for (const auto& [server, markerLimit] : servers)
        for (const std::string_view insert : { PreviewSql::InsertString, PreviewSql::InsertNews }) {
            SCOPED_TRACE(std::string(insert) + " on server " + std::to_string(static_cast<int>(server)));
            const std::size_t rows = rowsPerStatement(insert, server);
            const std::string full = multiRowInsert(insert, rows);
            EXPECT_LE(static_cast<std::size_t>(std::count(full.begin(), full.end(), '?')), markerLimit);
            // Within half of the limit: a statement's size is what the run saves on.
            EXPECT_GE(rows * static_cast<std::size_t>(std::count(insert.begin(), insert.end(), '?')) * 2,
                std::min<std::size_t>(markerLimit, ServerStatementMarkers));
        }
}

TEST_P(LocalPreviewTest, AnEmptyPeriodDeletesItsRowsCommitsAndSaysSo)
{
    seedAroundThePeriod();
    run();

    // No rows were written, yet the run counts as completed and has deleted the period's old rows.
    expectCompleted(0, 0);
    const Contents after = contents();
    EXPECT_EQ(after.strings, stringsOutsideThePeriod());
    EXPECT_EQ(after.news, (std::vector<NewsDbRow> { { day(Aug31), 1, 1 }, { day(Sep04), 3, 3 } }));
    // Pins the whole course of a run. The first "events" follows the delete and the second stands
    // between the last insert and the commit; messages would add their own in between. Tests that
    // cancel or cut the connection count on exactly this order.
    const std::vector<std::string> steps { "gauge 0", "show", "gauge 2", "events", "gauge 6", "gauge 9",
        "events", "gauge 10", "hide" };
    EXPECT_EQ(progress.steps, steps);
    EXPECT_TRUE(passwords.asked.empty());
}

TEST_P(LocalPreviewTest, MessagesCountWithinTheirDayAndHintsGetType1)
{
    // Added out of grid order: the grid sorts by day, then hint, economic, Zimbits.
    addMessage(Sep01, ZimbitsMessage, "Zimbits news");
    addMessage(Sep02, EconomicMessage, "Next day");
    // Bytes of code page 1252: E9 is the accented e and 80 the euro sign. The database must return
    // both as UTF-8, as the expected rows below spell them.
    addMessage(Sep01, EconomicMessage, "Caf\xE9 \x80 5");
    addMessage(Sep01, HintOfTheDay, "A hint");
    addMessage(Sep04, EconomicMessage, "Outside the period");
    data.MessTable.refresh();

    int detachedWhileWriting = 0;
    // Adds one for each event at which the message table is detached, so the sum tells which part
    // of the run works without the grid.
    progress.onEvents = [&](int) { detachedWhileWriting += data.MessTable.ControlsDisabled() ? 1 : 0; };
    run();

    expectCompleted(4, 0);
    // The third value is the message's place within its day, starting at 0 and starting again on
    // the next day. The last value is 1 for a hint and 0 for both other types.
    const std::vector<StringRow> expected {
        { day(Sep01), "A hint", 0, 1 },
        { day(Sep01), "Café € 5", 1, 0 },
        { day(Sep01), "Zimbits news", 2, 0 },
        { day(Sep02), "Next day", 0, 0 },
    };
    EXPECT_EQ(stringRows(), expected);
    EXPECT_EQ(detachedWhileWriting, 5)
        << "after each of the four messages and at the end, not after the delete";
    // One after the delete, four for the messages and one before the commit. The first finds the
    // table still attached, which is why the other count is 5.
    EXPECT_EQ(std::count(progress.steps.begin(), progress.steps.end(), "events"), 6);
    EXPECT_EQ(data.MessTable.asString("Message"), "Next day")
        << "the cursor ends on the period's last message";
}

TEST_P(LocalPreviewTest, ActionRowsFollowTheRulesInTheirMessagesDays)
{
    // Entries 1 to 3 have the codes 41 to 43, 4 to 6 follow the group rules, and 7 and 8 sit in
    // groups that give no row. The last two belong to the other message type.
    addCatalogueEntry(1, EconomicMessage, 41, 0, 0);
    addCatalogueEntry(2, EconomicMessage, 42, 5, 0);
    addCatalogueEntry(3, EconomicMessage, 43, 1, 0);
    addCatalogueEntry(4, EconomicMessage, 7, 8, 0);
    addCatalogueEntry(5, EconomicMessage, 9, 1, 101);
    addCatalogueEntry(6, EconomicMessage, 10, 1, -7);
    addCatalogueEntry(7, EconomicMessage, 11, 0, 100);
    addCatalogueEntry(8, EconomicMessage, 12, 5, 100);
    addCatalogueEntry(9, ZimbitsMessage, 13, 1, 100); // of the other type
    addCatalogueEntry(10, ZimbitsMessage, 14, 8, 0);
    // Keys -1 and 0 are ordinary keys here, and rows for them are expected below.
    addParameter(-1, 1, 7);
    addParameter(0, 8, 55);
    addParameter(1, 1, 15);
    addParameter(2, 1, 10);

    const std::int32_t economic = addMessage(Sep01, EconomicMessage, "Economic");
    addAction(economic, 1, 999, 17); // 41 with no parameter row
    addAction(economic, 2, 2, -4); // 42 in group 5
    addAction(economic, 3, 1, 3); // 43 in group 1, Val off the scale
    addAction(economic, 4, 0, 12); // group 8: named by Val
    addAction(economic, 5, -1, 99); // 101 with Val 7
    addAction(economic, 6, -1, 0); // -7 with Val 7
    addAction(economic, 5, 1, 0); // Val 15: no row
    addAction(economic, 7, 2, 5); // group 0: no row
    addAction(economic, 8, 2, 5); // group 5: no row
    addAction(economic, 9, 2, 5); // an entry of the Zimbits messages: no row
    addAction(economic, 4, 999, 5); // group 8 without its parameter row: no row
    addAction(economic, 777, 2, 5); // no catalogue entry: no row
    const std::int32_t zimbits = addMessage(Sep03, ZimbitsMessage, "Zimbits");
    // Entry 10 is in group 8, and parameter 0 has Val 55, so the row is named 55 and holds the
    // action's number 8.
    addAction(zimbits, 10, 0, 8);
    addAction(zimbits, 9, 2, 0);
    addAction(zimbits, 1, 2, 0); // an economic entry: no row
    addMessage(Sep02, HintOfTheDay, "Hint without actions");
    const std::int32_t outside = addMessage(Sep04, EconomicMessage, "Outside");
    addAction(outside, 1, 0, 1);
    data.MessTable.refresh();

    run();

    // Six of the twelve economic actions and two of the three Zimbits actions give a row. The
    // action of the Sep04 message gives none, because its message lies outside the period.
    expectCompleted(3, 8);
    std::vector<NewsDbRow> expected {
        { day(Sep01), 41, 17 },
        { day(Sep01), 42, -4 },
        { day(Sep01), 43, 3 },
        { day(Sep01), 55, 12 },
        { day(Sep01), 9, 50 },
        { day(Sep01), 10, -3 },
        { day(Sep03), 55, 8 },
        { day(Sep03), 13, 100 },
    };
    // newsRows() returns its rows sorted, since the table has no key, so the expected ones are
    // sorted as well.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(newsRows(), expected);
}

TEST_P(LocalPreviewTest, RowsOfOtherDatesStayAndASecondRunReplacesTheFirst)
{
    seedAroundThePeriod();
    addCatalogueEntry(1, EconomicMessage, 41, 0, 0);
    const std::int32_t first = addMessage(Sep01, EconomicMessage, "First");
    addAction(first, 1, 0, 1);
    const std::int32_t second = addMessage(Sep02, EconomicMessage, "Second");
    addAction(second, 1, 0, 2);
    data.MessTable.refresh();
    // The first run writes rows for Sep01 and Sep02. The second must remove both days' rows,
    // although the tables then hold nothing for Sep02.
    run();

    // The second message goes; the first changes its text and gains an action.
    data.MessTable.last();
    data.MessTable.remove();
    data.MessTable.first();
    data.MessTable.edit();
    data.MessTable.setString("Message", "First, edited");
    data.MessTable.post();
    addAction(first, 1, 0, 3);
    data.MessTable.refresh();
    // expectCompleted compares all boxes shown, so the first run's success box has to go.
    ui.shown.clear();
    run();

    expectCompleted(1, 2);
    const Contents after = contents();
    std::vector<StringRow> strings = after.strings;
    // In key order the seeded Sep04 row comes before the newly written Sep01 row, so the rows are
    // put in date order for the comparison.
    std::sort(strings.begin(), strings.end());
    EXPECT_EQ(strings,
        (std::vector<StringRow> { { day(Aug31), "before", 0, 0 }, { day(Sep01), "First, edited", 0, 0 },
            { day(Sep04), "after", 0, 1 } }));
    EXPECT_EQ(after.news,
        (std::vector<NewsDbRow> {
            { day(Aug31), 1, 1 }, { day(Sep01), 41, 1 }, { day(Sep01), 41, 3 }, { day(Sep04), 3, 3 } }));
}

TEST_P(LocalPreviewTest, ARejectedMessageAfterSomeInsertsLeavesTheDatabaseAsBefore)
{
    seedAroundThePeriod();
    auto connection = database->connect();
    // The database itself refuses one text. SQLite cannot add a check constraint to an existing
    // table, so a trigger does the same job there.
    if (database->isServer())
        connection->execute(
            "alter table OrvaniaNewsStrings add constraint no_rejects check (string <> 'REJECT ME')");
    else
        connection->execute("create trigger no_rejects before insert on OrvaniaNewsStrings when new.string = "
                            "'REJECT ME' begin select raise(abort, 'no_rejects: text refused'); end");
    // Gives up the preparing connection before the contents are read and the run starts, so that
    // it cannot stand in their way.
    connection.reset();
    const Contents before = contents();
    addCatalogueEntry(1, EconomicMessage, 41, 0, 0);
    for (int i = 0; i < 3; ++i)
        addAction(addMessage(Sep01, EconomicMessage, "fine " + std::to_string(i)), 1, 0, i);
    addMessage(Sep02, EconomicMessage, "REJECT ME");
    // The run does read this message: rows are collected and sent many to a statement, so the
    // refusal comes only when the statement goes out.
    addMessage(Sep03, EconomicMessage, "never reached");
    data.MessTable.refresh();

    run();

    const std::string text = shownError();
    EXPECT_NE(text.find("no_rejects"), std::string::npos) << text;
    EXPECT_NE(text.find("insert into OrvaniaNewsStrings"), std::string::npos) << text;
    EXPECT_EQ(contents(), before);
    // The refused row goes out with the other rows of its statement, after the last message.
    EXPECT_EQ(std::count(progress.steps.begin(), progress.steps.end(), "events"), 6)
        << "after the delete and the five messages read";
    // The gauge reaches 9 only after the inserts have gone through, so a refused statement has to
    // end the run before it.
    EXPECT_EQ(std::count(progress.steps.begin(), progress.steps.end(), "gauge 9"), 0);
}

TEST_P(LocalPreviewTest, AMissingTableIsReportedAndChangesNothing)
{
    seedAroundThePeriod();
    database->connect()->execute("drop table OrvaniaNewsStrings");
    addMessage(Sep01, EconomicMessage, "Some news");
    data.MessTable.refresh();

    run();

    const std::string text = shownError();
    EXPECT_NE(text.find("delete from OrvaniaNewsStrings"), std::string::npos) << text;
    const char* missing = database->isPostgres() ? "does not exist"
        : database->isMariaDB()                  ? "doesn't exist"
                                                 : "no such table";
    EXPECT_NE(text.find(missing), std::string::npos) << text;
    // Only the news rows can be compared, because the other table is gone. The Sep03 row proves
    // the rollback: the run had already deleted it when the second delete failed.
    EXPECT_EQ(newsRows(),
        (std::vector<NewsDbRow> { { day(Aug31), 1, 1 }, { day(Sep03), 2, 2 }, { day(Sep04), 3, 3 } }))
        << "the delete of orvanianews that ran first was rolled back";
}

TEST_P(LocalPreviewTest, AMissingDataSourceIsReportedAndChangesNothing)
{
    seedAroundThePeriod();
    const Contents before = contents();
    addMessage(Sep01, EconomicMessage, "Some news");
    data.MessTable.refresh();
    settings.dataSource = "QuillboxNoSuchSource";

    run();

    const std::string text = shownError();
    EXPECT_NE(text.find("Cannot connect to the preview database"), std::string::npos) << text;
    EXPECT_NE(text.find("\"QuillboxNoSuchSource\""), std::string::npos) << text;
    EXPECT_NE(text.find("Data source name not found"), std::string::npos) << text;
    EXPECT_TRUE(passwords.asked.empty()) << "no password helps a missing data source";
    // The gauge is shown and hidden with no event in between, so the run ended at the connection
    // and never came to the delete.
    EXPECT_EQ(progress.steps, (std::vector<std::string> { "gauge 0", "show", "hide" }));
    EXPECT_EQ(contents(), before);
}

TEST_P(LocalPreviewTest, AWrongPasswordIsAskedForAgainAndReportedWhenTheEditorGivesUp)
{
    if (!database->isServer())
        GTEST_SKIP() << "SQLite takes no password";
    seedAroundThePeriod();
    const Contents before = contents();
    addMessage(Sep01, EconomicMessage, "Some news");
    data.MessTable.refresh();
    // Holds a semicolon and a closing brace, the characters that end a value in an ODBC connection
    // string. Badly quoted, part of it could spill into the error text.
    const std::string wrong = "Wr0ng;Pa55}";
    settings.password = wrong;
    // The refused first password leads to one question, the refused answer to a second, and the
    // missing answer ends the run. That makes two questions for three passwords counted as given
    // or withheld.
    passwords.answers = { std::string("still wrong"), std::nullopt };

    run();

    const std::string text = shownError();
    EXPECT_NE(text.find(database->isPostgres() ? "password authentication failed" : "Access denied"),
        std::string::npos)
        << text;
    // Searches for the beginning alone, so a password cut off at its semicolon would be noticed
    // too.
    EXPECT_EQ(text.find("Wr0ng"), std::string::npos) << text;
    EXPECT_EQ(text.find("still wrong"), std::string::npos) << text;
    ASSERT_EQ(passwords.asked.size(), 2u);
    EXPECT_EQ(passwords.asked[0].user, "orvan");
    EXPECT_EQ(passwords.asked[0].dataSource, database->settings().dataSource);
    EXPECT_EQ(contents(), before);
}

TEST_P(LocalPreviewTest, AMissingPasswordIsAskedForAndTheRunGoesOn)
{
    if (!database->isServer())
        GTEST_SKIP() << "SQLite takes no password";
    addMessage(Sep01, EconomicMessage, "Some news");
    data.MessTable.refresh();
    settings.password.clear();
    // One answer is enough: the run connects with it and continues without being started again.
    passwords.answers = { database->settings().password };

    run();

    expectCompleted(1, 0);
    EXPECT_EQ(passwords.asked.size(), 1u);
    EXPECT_EQ(stringRows(), (std::vector<StringRow> { { day(Sep01), "Some news", 0, 0 } }));
}

TEST_P(LocalPreviewTest, ALostConnectionMidRunLeavesTheDatabaseAsBeforeAndSaysSo)
{
    if (!database->isServer())
        GTEST_SKIP() << "an embedded SQLite database has no server to lose";
    seedAroundThePeriod();
    const Contents before = contents();
    for (int i = 0; i < 5; ++i)
        addMessage(Sep01 + i % 3, EconomicMessage, "news " + std::to_string(i));
    data.MessTable.refresh();
    // After the second message the server ends the run's session, as a stopped server would.
    auto admin = database->connectAdmin();
    progress.onEvents = [&](int count) {
        // Event 1 follows the delete and events 2 and 3 the first two messages, so the session
        // ends with three messages still unread.
        if (count != 3)
            return;
        endTheRunsSession(*admin);
    };

    run();

    const std::string text = shownError();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with the message.
    EXPECT_EQ(text.rfind(LostConnectionMessage, 0), 0u) << "the cause comes first: " << text;
    EXPECT_EQ(contents(), before);
}

TEST_P(LocalPreviewTest, AConnectionLostAtTheCommitSaysTheOutcomeIsTheServers)
{
    if (!database->isServer())
        GTEST_SKIP() << "an embedded SQLite database has no server to lose";
    seedAroundThePeriod();
    const Contents before = contents();
    addMessage(Sep01, EconomicMessage, "news");
    data.MessTable.refresh();
    auto admin = database->connectAdmin();
    progress.onEvents = [&](int count) {
        if (count == 3) // after the delete, the message, and the gauge at 9: the commit is next
            endTheRunsSession(*admin);
    };

    run();

    const std::string text = shownError();
    // The client cannot tell whether a commit whose answer never arrived took effect, so this
    // failure has a message of its own instead of claiming that nothing changed.
    EXPECT_EQ(text.rfind(LostWhileCommittingMessage, 0), 0u) << text;
    EXPECT_EQ(contents(), before) << "the server rolled the unfinished run back";
}

TEST_P(LocalPreviewTest, AMessageWithoutAKeyGetsNoActionRows)
{
    addCatalogueEntry(1, EconomicMessage, 41, 0, 0);
    // The message whose key a missing one reads as (0) lies outside the period.
    std::int32_t outside = -1;
    // Adds messages until the key is no longer negative. The check after the loop makes sure that
    // it stopped at exactly 0, as the rest of the test needs that key.
    while (outside < 0)
        outside = addMessage(Sep04, EconomicMessage, "Outside");
    ASSERT_EQ(outside, 0);
    // The trap of the test: if the keyless message were looked up under key 0, it would pick up
    // this action and a news row would be written.
    addAction(outside, 1, 0, 7);
    addMessage(Sep01, EconomicMessage, "Without a key");
    // Moves to the period's first message, which is the keyless one to be, as the others are dated
    // Sep04.
    data.MessTable.first();
    data.MessTable.edit();
    data.MessTable.clear(MessFields::PK);
    data.MessTable.post();
    data.MessTable.refresh();

    run();

    expectCompleted(1, 0);
    EXPECT_EQ(stringRows(), (std::vector<StringRow> { { day(Sep01), "Without a key", 0, 0 } }));
    EXPECT_TRUE(newsRows().empty());
}

// Rows another tool wrote, in its own spelling of the time stamp: the run deletes exactly those with
// PeriodFrom <= date <= PeriodTo, on every server.
TEST_P(LocalPreviewTest, ThePeriodsBoundsHoldWhateverSpellingOfTheTimeStampAnotherToolUsed)
{
    struct Case {
        double from;
        double to;
        std::vector<const char*> deleted;
        std::vector<const char*> kept;
    };
    const Case cases[] = {
        { Sep01, Sep03,
            { "2000-09-01 00:00:00", "2000-09-01", "2000-09-01T00:00:00", "2000-09-01 00:00:00.000",
                "2000-09-02 15:00:00", "2000-09-03 00:00:00", "2000-09-03T00:00:00.000", "2000-09-03" },
            { "2000-08-31 23:59:59", "2000-09-03 15:00:00", "2000-09-03T00:00:01", "2000-09-04 00:00:00",
                "2000-09-04" } },
        // A "range" whose first day has a time of day: that day's earlier rows are not the period's.
        { Sep01 + 0.5, Sep02,
            { "2000-09-01 12:00:00", "2000-09-01T18:30:00", "2000-09-02", "2000-09-02 00:00:00.000" },
            { "2000-09-01", "2000-09-01 00:00:00", "2000-09-01T11:59:59", "2000-09-02 00:00:01" } },
    };
    for (const Case& c : cases) {
        auto connection = database->connect();
        connection->execute("delete from OrvaniaNewsStrings");
        connection->execute("delete from orvanianews");
        // Every stamp goes into both tables, marked as kept or deleted by its text in one and by
        // the number 1 or 2 in the other, so the survivors can be told apart afterwards.
        for (const auto* stamps : { &c.deleted, &c.kept })
            for (const char* stamp : *stamps) {
                const std::string row = std::string(stamps == &c.kept ? "kept " : "deleted ") + stamp;
                connection->execute(std::string("insert into OrvaniaNewsStrings (date, string, veght, type) "
                                                "values ('")
                    + stamp + "', '" + row + "', 0, 0)");
                connection->execute(std::string("insert into orvanianews (date, param_name, param_value) "
                                                "values ('")
                    + stamp + "', " + (stamps == &c.kept ? "1" : "2") + ", 0)");
            }
        connection.reset();
        data.setPeriod(c.from, c.to);
        data.MessTable.refresh();
        ui.shown.clear();

        run();

        expectCompleted(0, 0);
        std::vector<std::string> left;
        auto check = database->connect();
        OdbcStatement texts(*check, "select string from OrvaniaNewsStrings order by pk");
        texts.execute();
        while (texts.fetch())
            left.push_back(texts.getText(1));
        std::vector<std::string> expected;
        for (const char* stamp : c.kept)
            expected.push_back(std::string("kept ") + stamp);
        // The kept rows were inserted in this order, so reading by key gives them back in the same
        // order.
        EXPECT_EQ(left, expected) << "period from " << c.from << " to " << c.to;
        OdbcStatement names(*check, "select param_name, count(*) from orvanianews group by param_name");
        names.execute();
        std::vector<std::pair<int, int>> news;
        while (names.fetch())
            news.emplace_back(names.getInt(1), names.getInt(2));
        // A single group named 1 may remain, with 5 rows in the first case and 4 in the second. A
        // surviving row marked 2 would add a second group.
        EXPECT_EQ(news, (std::vector<std::pair<int, int>> { { 1, static_cast<int>(c.kept.size()) } }));
    }
}

TEST_P(LocalPreviewTest, AMessageHoldingANulIsRefusedByNameAndNothingChanges)
{
    seedAroundThePeriod();
    const Contents before = contents();
    addMessage(Sep01, EconomicMessage, "Fine");
    // The length is given because the NUL would otherwise end the text after "Cut". The error must
    // show it as an escape, since a raw NUL could cut the box's text short.
    addMessage(Sep02, ZimbitsMessage, std::string("Cut\0here", 8));
    data.MessTable.refresh();

    run();

    const std::string text = shownError();
    EXPECT_NE(text.find("the message of 02.09.2000 \"Cut\\x00here\""), std::string::npos) << text;
    EXPECT_NE(text.find("NUL"), std::string::npos) << text;
    EXPECT_EQ(contents(), before);
    // No event at all, although the first message is fine: the texts are checked before the
    // delete, not as each message is written.
    EXPECT_EQ(progress.steps, (std::vector<std::string> { "gauge 0", "show", "hide" }));
}

TEST_P(LocalPreviewTest, ALockHeldElsewhereEndsTheRunAfterTheTimeoutAndChangesNothing)
{
    seedAroundThePeriod();
    const Contents before = contents();
    addMessage(Sep01, EconomicMessage, "Some news");
    data.MessTable.refresh();
    // Another client is in the middle of changing the table the run deletes from first.
    auto other = database->connect();
    other->setAutoCommit(false);
    other->execute("insert into orvanianews (date, param_name, param_value) values ('2000-09-02', 9, 9)");
    // An uncommitted insert is enough in SQLite, where one writer locks the whole database. On the
    // servers the run's delete would not wait for a new row it cannot see, so the existing rows
    // are locked by deleting them.
    if (!database->isSQLite())
        other->execute("delete from orvanianews");
    lockTimeoutSeconds = 1;

    // A way out for a run that waits without limit: after a minute the lock is let go, so the test
    // fails with a message instead of hanging.
    test::LockDeadline deadline(std::chrono::seconds(60), [&other] { other->rollback(); });
    run();
    deadline.stop();

    ASSERT_FALSE(deadline.passed()) << "the run waited a minute for the lock: it has no limit";
    const std::string text = shownError();
    EXPECT_EQ(text.rfind(lockTimeoutMessage(1), 0), 0u) << text;
    // The other client's changes must be undone before the contents are compared, and its locks
    // released.
    other->rollback();
    other.reset();
    EXPECT_EQ(contents(), before);
}

// Each statement waits only for what is left of the run's limit: a run whose statements have
// together taken it stops, though none took it alone, and changes nothing.
TEST_P(LocalPreviewTest, TheLockLimitIsForTheWholeRunNotEachStatement)
{
    seedAroundThePeriod();
    const Contents before = contents();
    for (int i = 0; i < 3; ++i)
        addMessage(Sep01 + i, EconomicMessage, "Some news");
    data.MessTable.refresh();
    // Every statement seems to take 12 of the 30 seconds: the third finds none left.
    std::vector<std::chrono::steady_clock::time_point> asked;
    const auto start = std::chrono::steady_clock::now();
    // The n-th reading, counted from 0, returns the start plus 12n seconds. The limit begins at 0;
    // the statements find 18 and 6 seconds left, and the third reads 36, which is past 30. No real
    // waiting takes place.
    clock = [&] {
        asked.push_back(start + std::chrono::seconds(12) * asked.size());
        return asked.back();
    };

    run();

    const std::string text = shownError();
    EXPECT_EQ(text, lockTimeoutMessage(PreviewLockTimeoutSeconds));
    EXPECT_EQ(asked.size(), 4u) << "the limit starts, then is read before each of three statements";
    EXPECT_EQ(contents(), before);

    // With the time to spare the same run goes through on the same server.
    clock = {};
    ui.shown.clear();
    run();
    expectCompleted(3, 0);
}

TEST_P(LocalPreviewTest, CancellingFromTheWindowRollsBackAndSaysSo)
{
    seedAroundThePeriod();
    const Contents before = contents();
    for (int i = 0; i < 4; ++i)
        addMessage(Sep01 + i % 3, EconomicMessage, "news " + std::to_string(i));
    data.MessTable.refresh();
    progress.cancelAtEvent = 3; // after the delete and two messages

    run();

    // A cancelled run is told as information, not as an error, since the editor asked for it.
    EXPECT_EQ(ui.shown, (std::vector<test::ScriptedUi::Shown> { { "information", CancelledMessage } }));
    EXPECT_EQ(contents(), before);
    // Exactly three events: the run stops at the event where the cancellation is seen and reads no
    // further message.
    EXPECT_EQ(std::count(progress.steps.begin(), progress.steps.end(), "events"), 3);
}

TEST_P(LocalPreviewTest, TablesThatCannotRollBackAreRefusedBeforeAnythingIsDeleted)
{
    if (!database->isMariaDB())
        GTEST_SKIP() << "every table of this server rolls back";
    seedAroundThePeriod();
    const Contents before = contents();
    // MyISAM tables have no transactions, so a delete there could not be undone. The run therefore
    // has to ask about the engine before it deletes.
    database->connect()->execute("alter table orvanianews engine = MyISAM");
    addMessage(Sep01, EconomicMessage, "Some news");
    data.MessTable.refresh();

    run();

    const std::string text = shownError();
    EXPECT_NE(text.find("orvanianews (MyISAM)"), std::string::npos) << text;
    EXPECT_NE(text.find("cannot roll back"), std::string::npos) << text;
    EXPECT_EQ(text.find("OrvaniaNewsStrings"), std::string::npos) << "the InnoDB table is fine: " << text;
    EXPECT_EQ(contents(), before);
}

// The engine question answered as a MariaDB server with one MyISAM table would, on any server: the
// run refuses before it deletes anything, naming only the table that cannot roll back.
TEST_P(LocalPreviewTest, TablesTheServerSaysCannotRollBackAreRefusedBeforeAnythingIsDeleted)
{
    seedAroundThePeriod();
    const Contents before = contents();
    addMessage(Sep01, EconomicMessage, "Some news");
    data.MessTable.refresh();
    struct Case {
        std::vector<PreviewTableEngine> answer;
        std::string refused; // empty: the run goes through
    };
    const Case cases[] = {
        { { { "OrvaniaNewsStrings", "InnoDB", true }, { "orvanianews", "MyISAM", false } },
            "orvanianews (MyISAM)" },
        { { { "OrvaniaNewsStrings", "Aria", false }, { "orvanianews", "MyISAM", false } },
            "OrvaniaNewsStrings (Aria), orvanianews (MyISAM)" },
        { { { "OrvaniaNewsStrings", "InnoDB", true }, { "orvanianews", "InnoDB", true } }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        ui.shown.clear();
        int asked = 0;
        // Built here instead of through run(), because the answer about the engines has to be put
        // in before the run starts.
        LocalPreview preview(data, ui, progress, &passwords);
        preview.setEngineQuestion([&](OdbcConnection&, PreviewServer) {
            ++asked;
            return c.answer;
        });
        preview.UpdateSite1Click(settings);
        // Asked once a run, also when the answer lets the run continue.
        EXPECT_EQ(asked, 1);
        if (c.refused.empty()) {
            expectCompleted(1, 0);
            continue;
        }
        const std::string text = shownError();
        EXPECT_EQ(text,
            "Make Local Preview changed nothing: the preview table " + c.refused
                + " cannot roll back a failed run. Convert it with \"alter table ... engine = InnoDB\" and "
                  "run again.");
        EXPECT_EQ(contents(), before);
    }
}

// Runs each test of the fixture once for each backend; where one is not available, SetUp skips it.
// The name function puts the backend into the test's name, so a failure shows which database it
// concerns.
INSTANTIATE_TEST_SUITE_P(Backends, LocalPreviewTest,
    ::testing::Values(Backend::SQLite, Backend::PostgreSQL, Backend::MariaDB),
    [](const ::testing::TestParamInfo<Backend>& info) { return std::string(test::backendName(info.param)); });

} // namespace
