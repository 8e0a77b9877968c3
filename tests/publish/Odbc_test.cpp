/*
 * Runs the ODBC wrapper against real databases: SQLite in a temporary file, PostgreSQL and MariaDB
 * on servers named by environment variables, whose tests are skipped when the variable is unset.
 * The fixture makes a database or schema for one test, loads the table script and drops it all
 * afterwards; the body opens connections through connect(), binds values to prepared statements,
 * executes them and reads the rows back. The tests at the end stand outside that fixture and cover
 * failed connections and the conversion between day numbers and timestamps.
 */
#include "PreviewTestDatabase.h"
#include "data/Cp1252Text.h"
#include "publish/OdbcConnection.h"
#include "publish/OdbcConnectionString.h"
#include "publish/OdbcEnvironment.h"
#include "publish/OdbcRowBatch.h"
#include "publish/OdbcStatement.h"
#include "publish/PreviewConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

using namespace qb;

namespace {

namespace fs = std::filesystem;

// A date is a count of days from 30.12.1899, and its fraction is the time of day: 36770.5 is noon
// on 01.09.2000.
constexpr double Aug31 = 36769.0; // 31.08.2000
constexpr double Sep01 = 36770.0;

using test::Backend;

std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return test::backendName(info.param);
}

// A row read back, with the date already as text. Comparing vectors of these checks the order of
// the rows too, and the output operator makes a failure readable.
struct StringRow {
    std::string date;
    std::string text;
    int veght;
    int type;

    friend bool operator==(const StringRow&, const StringRow&) = default;
    friend std::ostream& operator<<(std::ostream& out, const StringRow& row)
    {
        return out << "{" << row.date << ", \"" << row.text << "\", " << row.veght << ", " << row.type << "}";
    }
};

// Each test gets its own database: a fresh SQLite file, or a fresh schema of the test
// PostgreSQL server, so that tests running side by side never see each other's rows.
class OdbcBackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::SQLite) {
            folder = fs::temp_directory_path() / ("qb-odbc-" + test::uniqueTestSuffix());
            fs::create_directories(folder);
            connectionString = "Driver=SQLite3;Database=" + (folder / "p.db").string() + ";";
            schemaFile = "sqlite.sql";
        } else if (GetParam() == Backend::MariaDB) {
            // The skip leaves before a name is set. GoogleTest runs TearDown after a skipped SetUp
            // too, and it then finds nothing to drop.
            const char* server = std::getenv("QB_TEST_MARIADB_CONNECT");
            if (!server || !*server)
                GTEST_SKIP()
                    << "QB_TEST_MARIADB_CONNECT is not set: start a server with scripts/mariadb-test-server";
            database = "qb_odbc_" + test::uniqueTestSuffix();
            schemaFile = "mariadb.sql";
            OdbcConnection admin(environment, server);
            admin.execute("create database " + database);
            // Kept for TearDown, which has to drop the database over a connection that is not
            // using it.
            adminConnectionString = server;
            // Copies the server's string attribute by attribute and puts the new name in place of
            // the Database value, so the string given in the variable has to carry a Database
            // attribute.
            connectionString.clear();
            for (const OdbcAttribute& attribute : parseConnectionString(server))
                connectionString += attribute.key + "="
                    + odbcValue(attribute.key == "Database" ? database : attribute.value) + ";";
        } else {
            const char* pg = std::getenv("QB_TEST_PG_CONNECT");
            if (!pg || !*pg)
                GTEST_SKIP() << "QB_TEST_PG_CONNECT is not set: start a server with scripts/pg-test-server";
            connectionString = pg;
            // The PostgreSQL tests share one database and are kept apart by schema, so the
            // connection string stays as given and connect() selects the schema.
            schema = "qb_odbc_" + test::uniqueTestSuffix();
            schemaFile = "postgresql.sql";
            OdbcConnection admin(environment, connectionString);
            admin.execute("create schema " + schema);
        }
        // An ODBC connection commits each statement by default, so the tables are there for the
        // connections a test opens later.
        auto connection = connect();
        runSchema(*connection);
    }

    void TearDown() override
    {
        // An empty name means that this backend has no such thing or that the test was skipped.
        // The test's own connections were locals of its body and are gone by now; a transaction
        // still open on one could make the drop wait for its locks.
        if (!schema.empty()) {
            OdbcConnection admin(environment, connectionString);
            // Without cascade PostgreSQL refuses to drop a schema that still holds tables.
            admin.execute("drop schema " + schema + " cascade");
        }
        if (!database.empty()) {
            OdbcConnection admin(environment, adminConnectionString);
            admin.execute("drop database " + database);
        }
        if (!folder.empty())
            fs::remove_all(folder);
    }

    bool isPostgres() const { return GetParam() == Backend::PostgreSQL; }

    std::unique_ptr<OdbcConnection> connect()
    {
        auto connection = std::make_unique<OdbcConnection>(environment, connectionString);
        // The search path belongs to a session, so a new connection has to set it again; otherwise
        // the bare table names would be looked up outside the test's schema.
        if (!schema.empty())
            connection->execute("set search_path to " + schema);
        return connection;
    }

    void runSchema(OdbcConnection& connection)
    {
        const fs::path script = fs::path(QB_SOURCE_DIR) / "sql" / schemaFile;
        for (const std::string& statement : test::schemaStatements(script))
            connection.execute(statement);
    }

    static void insertString(
        OdbcStatement& insert, double date, const std::u16string& text, int veght, int type)
    {
        // Markers are numbered from 1, in the order date, string, veght, type. The key is not
        // bound, because the database fills it.
        insert.bindDate(1, date);
        insert.bindText(2, text);
        insert.bindInt(3, veght);
        insert.bindInt(4, type);
        insert.execute();
    }

    static void insertNews(OdbcStatement& insert, double date, int name, int value)
    {
        insert.bindDate(1, date);
        insert.bindInt(2, name);
        insert.bindInt(3, value);
        insert.execute();
    }

    std::vector<StringRow> stringRows(OdbcConnection& connection)
    {
        // Sorting by pk gives back the order of insertion, on which the comparisons with the
        // expected lists rest.
        OdbcStatement select(
            connection, "select date, string, veght, type from OrvaniaNewsStrings order by pk");
        select.execute();
        std::vector<StringRow> rows;
        while (select.fetch())
            rows.push_back(
                { toString(select.getTimestamp(1)), select.getText(2), select.getInt(3), select.getInt(4) });
        return rows;
    }

    std::vector<std::string> newsDates(OdbcConnection& connection)
    {
        // Without order by a server may return the rows in any order.
        OdbcStatement select(connection, "select date from orvanianews order by date");
        select.execute();
        std::vector<std::string> dates;
        while (select.fetch())
            dates.push_back(toString(select.getTimestamp(1)));
        return dates;
    }

    int count(OdbcConnection& connection, const std::string& table)
    {
        // A table name cannot be a bound marker, so it is pasted into the statement; pass names
        // written in the tests, not outside input.
        OdbcStatement select(connection, "select count(*) from " + table);
        select.execute();
        // EXPECT and not ASSERT, which returns without a value and so does not compile in a
        // function that returns int.
        EXPECT_TRUE(select.fetch());
        return select.getInt(1);
    }

    // The environment has to outlive the connections made on it; it is a member of the fixture
    // while they are locals of its methods and of the tests.
    OdbcEnvironment environment;
    std::string connectionString;
    std::string schemaFile;
    std::string schema;
    std::string database; // MariaDB's, a test's own
    std::string adminConnectionString;
    fs::path folder;
};

TEST_P(OdbcBackendTest, SchemaScriptRunsAgainOnExistingTables)
{
    auto connection = connect();
    // SetUp ran the script once already, so this second run meets tables that exist and must
    // accept them.
    runSchema(*connection);
    EXPECT_EQ(count(*connection, "OrvaniaNewsStrings"), 0);
    EXPECT_EQ(count(*connection, "orvanianews"), 0);
}

TEST_P(OdbcBackendTest, PreparedInsertReExecutesWithNewValuesAndTheDatabaseFillsTheKey)
{
    auto connection = connect();
    OdbcStatement insert(*connection, PreviewSql::InsertString);
    // The third text is empty and must come back as an empty string, not as a missing value.
    const std::vector<StringRow> expected {
        { "2000-08-31 00:00:00", "First news", 0, 1 },
        { "2000-09-01 00:00:00", "Second news", 0, 0 },
        { "2000-09-01 00:00:00", "", 1, 0 },
    };
    insertString(insert, Aug31, u"First news", 0, 1);
    insertString(insert, Sep01, u"Second news", 0, 0);
    insertString(insert, Sep01, u"", 1, 0);

    EXPECT_EQ(stringRows(*connection), expected);
    // Three distinct keys with the smallest at least 1 show that the database numbers the rows;
    // the exact numbers are left open.
    OdbcStatement keys(*connection, "select count(distinct pk), min(pk) from OrvaniaNewsStrings");
    keys.execute();
    ASSERT_TRUE(keys.fetch());
    EXPECT_EQ(keys.getInt(1), 3);
    EXPECT_GE(keys.getInt(2), 1);
}

TEST_P(OdbcBackendTest, AReboundTextArrivesWholeWhateverTheLengthOfTheOneBeforeIt)
{
    auto connection = connect();
    OdbcStatement insert(*connection, PreviewSql::InsertString);
    // Short after long and long after short: a text outgrowing the room of the last one moves.
    const std::string longText(200, 'L');
    // The lengths run 1, 200, 1, 0, 12, 12, 201. The two texts of 12 differ in their last
    // character, so a value left over from the run before would show even where the length stays
    // the same.
    const std::vector<std::string> texts { "A", longText, "B", "", "Twelve chars", "Twelve char!",
        longText + "x" };
    std::vector<StringRow> expected;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        insertString(insert, Sep01, utf8ToUtf16(texts[i]), static_cast<int>(i), 0);
        expected.push_back({ "2000-09-01 00:00:00", texts[i], static_cast<int>(i), 0 });
    }

    EXPECT_EQ(stringRows(*connection), expected);
}

TEST_P(OdbcBackendTest, ARowBatchSendsEveryRowInOrderAcrossItsStatements)
{
    auto connection = connect();
    connection->setAutoCommit(false);
    // Three rows a statement: two full statements and a shorter last one.
    OdbcRowBatch batch(*connection, PreviewSql::InsertString, 3);
    EXPECT_EQ(batch.columns(), 4u);
    std::vector<StringRow> expected;
    // Eight rows at three a statement: the third and sixth endRow() send a full statement and
    // flush() sends the last two. Values go in by marker order. i / 3 is a whole-number division,
    // so the date moves on a day after three rows.
    for (int i = 0; i < 8; ++i) {
        const std::string text = i == 5 ? "" : "Caf\xC3\xA9 " + std::to_string(i);
        batch.addDate(Sep01 + i / 3);
        batch.addText(utf8ToUtf16(text));
        batch.addInt(i % 3);
        batch.addInt(i == 0 ? 1 : 0);
        batch.endRow();
        expected.push_back({ toString(timestampFromDateValue(Sep01 + i / 3)), text, i % 3, i == 0 ? 1 : 0 });
        // Five rows have ended here: 0 to 2 are in the table, 3 and 4 still wait. The count runs
        // on the same connection, so it sees rows that are not committed yet.
        if (i == 4) {
            EXPECT_EQ(count(*connection, "OrvaniaNewsStrings"), 3) << "one full statement sent so far";
        }
    }
    batch.flush();
    batch.flush(); // nothing left: no statement
    connection->commit();

    EXPECT_EQ(stringRows(*connection), expected);
}

TEST(OdbcRowBatchText, TheListOfMarkersIsRepeatedForEachRow)
{
    EXPECT_EQ(multiRowInsert("insert into t (a, b) values(?, ?)", 3),
        "insert into t (a, b) values(?, ?), (?, ?), (?, ?)");
    // One row leaves the statement as it is, and a text without a list of markers is refused.
    EXPECT_EQ(multiRowInsert(PreviewSql::InsertNews, 1), PreviewSql::InsertNews);
    EXPECT_THROW(multiRowInsert("delete from t", 2), OdbcError);
}

TEST_P(OdbcBackendTest, DateValuesArriveAsTimestampsAndReadBack)
{
    struct Case {
        double date;
        const char* stored;
    };
    // 13:14:15 is 47655 seconds, given as a fraction of 86400. The list is not in date order, so a
    // sorted copy is made below to line up with the select.
    const Case cases[] = {
        { Sep01, "2000-09-01 00:00:00" },
        { Aug31, "2000-08-31 00:00:00" },
        { 2.0, "1900-01-01 00:00:00" },
        { 36770.5, "2000-09-01 12:00:00" },
        { 36770.0 + (13 * 3600 + 14 * 60 + 15) / 86400.0, "2000-09-01 13:14:15" },
        { 73050.0, "2099-12-31 00:00:00" },
    };
    auto connection = connect();
    OdbcStatement insert(*connection, PreviewSql::InsertNews);
    for (const Case& c : cases)
        insertNews(insert, c.date, 1, 2);

    std::vector<Case> byDate(std::begin(cases), std::end(cases));
    std::sort(byDate.begin(), byDate.end(), [](const Case& a, const Case& b) { return a.date < b.date; });
    OdbcStatement select(*connection, "select date from orvanianews order by date");
    select.execute();
    std::vector<std::string> stored;
    std::vector<double> dates;
    while (select.fetch()) {
        const OdbcTimestamp stamp = select.getTimestamp(1);
        stored.push_back(toString(stamp));
        dates.push_back(dateValueFromTimestamp(stamp));
    }
    ASSERT_EQ(stored.size(), byDate.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i], byDate[i].stored);
        // Half a second, in days: a fraction such as 47655 / 86400 has no exact binary form, so
        // equality would ask too much.
        EXPECT_NEAR(dates[i], byDate[i].date, 0.5 / 86400.0) << byDate[i].stored;
    }
}

TEST_P(OdbcBackendTest, Cp1252TextArrivesAsTheSameCharacters)
{
    auto connection = connect();
    OdbcStatement insert(*connection, PreviewSql::InsertString);
    // In code page 1252 E9 is é, 80 is € and 93 and 94 are the curly quotes. Of these only é has
    // the same number in Unicode, so bytes merely widened to 16 bits would fail here.
    insertString(insert, Sep01, cp1252ToUtf16("Caf\xE9 \x80 5 \x93ok\x94"), 0, 0);

    EXPECT_EQ(stringRows(*connection).at(0).text, "Café € 5 “ok”");
    // Stored as characters, not as bytes: the server's own functions agree.
    // MariaDB's length() counts bytes; its char_length() what the others' length() counts.
    const std::string length = GetParam() == Backend::MariaDB ? "char_length" : "length";
    OdbcStatement select(
        *connection, "select " + length + "(string) from OrvaniaNewsStrings where string = ?");
    select.bindText(1, u"Café € 5 “ok”");
    select.execute();
    ASSERT_TRUE(select.fetch());
    // The text has 13 characters but takes 20 bytes in UTF-8, so text kept as separate bytes would
    // give another length.
    EXPECT_EQ(select.getInt(1), 13);
}

TEST_P(OdbcBackendTest, TextLongerThanOneReadPieceComesBackWhole)
{
    std::u16string longText;
    // Letters of one and two bytes take turns, 256 characters and 384 bytes in UTF-8, so a
    // character cut or lost at the edge of a piece would spoil the result.
    for (int i = 0; i < 256; ++i)
        longText.push_back(i % 2 ? u'é' : static_cast<char16_t>(u'a' + i % 26));
    auto connection = connect();
    OdbcStatement insert(*connection, PreviewSql::InsertString);
    insertString(insert, Sep01, longText, 0, 0);

    EXPECT_EQ(stringRows(*connection).at(0).text, utf16ToUtf8(longText));
}

TEST_P(OdbcBackendTest, RollbackDiscardsAndCommitKeeps)
{
    auto connection = connect();
    connection->setAutoCommit(false);
    OdbcStatement insert(*connection, PreviewSql::InsertNews);
    insertNews(insert, Aug31, 41, 1);
    connection->commit();
    insertNews(insert, Sep01, 42, 2);
    insertNews(insert, Sep01 + 1, 43, 3);
    connection->rollback();
    insertNews(insert, Sep01 + 2, 44, 4);
    // The last row is still uncommitted here, and closing must discard it, not commit it.
    connection->close();
    EXPECT_FALSE(connection->isOpen());

    auto check = connect();
    EXPECT_EQ(newsDates(*check), std::vector<std::string> { "2000-08-31 00:00:00" })
        << "the rolled-back rows and the uncommitted row left at closing are gone";
}

TEST_P(OdbcBackendTest, TheTwoDeletesRemoveExactlyThePeriodFromBothTables)
{
    auto connection = connect();
    connection->setAutoCommit(false);
    OdbcStatement strings(*connection, PreviewSql::InsertString);
    OdbcStatement news(*connection, PreviewSql::InsertNews);
    // The first and last of the four days lie just outside the period, so a limit off by one day
    // would change the count of 2 or the days kept.
    for (double day : { Aug31, Sep01, Sep01 + 1, Sep01 + 2 }) {
        insertString(strings, day, u"text", 0, 0);
        insertNews(news, day, 1, 1);
    }
    // The text of the deletes depends on the server, so it is chosen by the name the connected
    // database reports.
    const PreviewServer server = previewServerNamed(connection->dbmsName());
    OdbcStatement deleteNews(*connection, PreviewSql::deleteNews(server));
    OdbcStatement deleteStrings(*connection, PreviewSql::deleteStrings(server));
    for (OdbcStatement* remove : { &deleteNews, &deleteStrings }) {
        remove->bindDate(1, Sep01);
        remove->bindDate(2, Sep01 + 1); // the period's last day
        remove->execute();
        EXPECT_EQ(remove->affectedRows(), 2) << remove->sql();
    }
    connection->commit();

    const std::vector<std::string> kept { "2000-08-31 00:00:00", "2000-09-03 00:00:00" };
    EXPECT_EQ(newsDates(*connection), kept);
    std::vector<std::string> keptStrings;
    for (const StringRow& row : stringRows(*connection))
        keptStrings.push_back(row.date);
    EXPECT_EQ(keptStrings, kept);

    // A period without rows deletes nothing and is no error.
    deleteNews.bindDate(1, Sep01);
    // Only the first marker was bound anew; this run relies on the second still holding the last
    // day from the loop.
    deleteNews.execute();
    EXPECT_EQ(deleteNews.affectedRows(), 0);
}

TEST_P(OdbcBackendTest, FailuresCarryTheirSqlStateAndTheStatement)
{
    struct Case {
        const char* name;
        std::string sql;
        const char* postgresState;
    };
    const Case cases[] = {
        { "missing table", "insert into NoSuchTable (date) values(?)", "42P01" },
        { "missing value", "insert into orvanianews (date) values(?)", "23502" },
        { "syntax", "insert orvanianews (date) values(?)", "42601" },
    };
    auto connection = connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statement is made inside the try because a driver may report bad SQL when preparing
        // it or not until it is executed.
        try {
            OdbcStatement statement(*connection, c.sql);
            statement.bindDate(1, Sep01);
            statement.execute();
            ADD_FAILURE() << "no error";
        } catch (const OdbcError& error) {
            const std::string text = error.what();
            ASSERT_EQ(error.sqlState().size(), 5u);
            EXPECT_EQ(text.rfind("[" + error.sqlState() + "] ", 0), 0u) << text;
            EXPECT_NE(text.find(c.sql), std::string::npos) << text;
            // The exact states are compared for PostgreSQL alone; the other backends are held to
            // the five-character form and the layout of the text.
            if (isPostgres()) {
                EXPECT_EQ(error.sqlState(), c.postgresState) << text;
            }
        }
    }
    // The connection is still usable after the failures.
    EXPECT_EQ(count(*connection, "orvanianews"), 0);
}

TEST_P(OdbcBackendTest, AColumnWithoutAValueIsAnError)
{
    auto connection = connect();
    // max() over an empty table yields one row holding null, so the fetch succeeds and it is the
    // reading that must fail instead of giving 0.
    OdbcStatement select(*connection, "select max(veght) from OrvaniaNewsStrings");
    select.execute();
    ASSERT_TRUE(select.fetch());
    try {
        select.getInt(1);
        FAIL() << "no error";
    } catch (const OdbcError& error) {
        EXPECT_EQ(error.sqlState(), "22002");
    }
}

TEST_P(OdbcBackendTest, ClosingReleasesLiveStatements)
{
    auto connection = connect();
    OdbcStatement insert(*connection, PreviewSql::InsertNews);
    // The statement object outlives the close, which has released what it held. Using it must then
    // report 08003, the state for a connection that is not open.
    connection->close();
    try {
        insertNews(insert, Sep01, 1, 1);
        FAIL() << "a released statement ran";
    } catch (const OdbcError& error) {
        EXPECT_EQ(error.sqlState(), "08003");
    }
    EXPECT_THROW(connection->commit(), OdbcError);
    EXPECT_THROW(OdbcStatement(*connection, PreviewSql::InsertNews), OdbcError);

    // The same object can be opened again. This way no schema is selected, so the test asks no
    // more than whether it is open.
    connection->open(connectionString);
    EXPECT_TRUE(connection->isOpen());
}

TEST_P(OdbcBackendTest, DriverMessagesNeverCarryThePassword)
{
    // SQLite takes no password; one in its connection string is still a secret to keep.
    std::string password = "Quill7boxSecret";
    if (isPostgres())
        password = std::getenv("QB_TEST_PG_PASSWORD");
    else if (GetParam() == Backend::MariaDB)
        password = std::getenv("QB_TEST_MARIADB_PASSWORD");
    else
        connectionString += "PWD=" + password + ";";
    auto connection = connect();
    try {
        // The server names the missing table, the password, in its message.
        connection->execute("select * from \"" + password + "\"");
        FAIL() << "no error";
    } catch (const OdbcError& error) {
        const std::string text = error.what();
        // The password stands in the statement that the error quotes and may also stand in the
        // server's answer; *** has to take its place in both.
        EXPECT_EQ(text.find(password), std::string::npos) << text;
        EXPECT_NE(text.find("***"), std::string::npos) << text;
    }
}

// Cases that only a server has.
class OdbcServerTest : public OdbcBackendTest { };

TEST_P(OdbcServerTest, ALostServerSessionFailsClearlyAndStillCloses)
{
    auto connection = connect();
    connection->setAutoCommit(false);
    OdbcStatement insert(*connection, PreviewSql::InsertNews);
    // Left uncommitted, so the last check can show that the row is lost with its session.
    insertNews(insert, Sep01, 1, 1);
    OdbcStatement backend(*connection, "select pg_backend_pid()");
    backend.execute();
    ASSERT_TRUE(backend.fetch());
    const int pid = backend.getInt(1);

    auto admin = connect();
    // The session is ended from a second connection, and the first one meets the loss at its next
    // statement.
    admin->execute("select pg_terminate_backend(" + std::to_string(pid) + ")");
    try {
        insertNews(insert, Sep01 + 1, 2, 2);
        FAIL() << "the insert went through a terminated session";
    } catch (const OdbcError& error) {
        EXPECT_EQ(error.sqlState().size(), 5u) << error.what();
    }
    // psqlODBC may or may not report the rollback of a lost session; closing must work either way.
    try {
        connection->rollback();
    } catch (const OdbcError&) {
    }
    EXPECT_NO_THROW(connection->close());
    EXPECT_FALSE(connection->isOpen());
    // Asked through the second connection, because the first is closed by now.
    EXPECT_EQ(count(*admin, "orvanianews"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, OdbcBackendTest,
    ::testing::Values(Backend::SQLite, Backend::PostgreSQL, Backend::MariaDB), backendName);
// PostgreSQL alone, since the test calls pg_backend_pid and pg_terminate_backend.
INSTANTIATE_TEST_SUITE_P(Servers, OdbcServerTest, ::testing::Values(Backend::PostgreSQL), backendName);

TEST(OdbcConnectionTest, AMissingDataSourceIsAClearErrorWithoutThePassword)
{
    OdbcEnvironment environment;
    OdbcConnection connection(environment);
    try {
        // The password has a semicolon and a doubled closing brace inside its braces, where the
        // doubled one stands for a single brace. Cutting it off at the next semicolon would leave
        // its tail in the message; the expected text has the whole PWD attribute gone.
        connection.open("DSN=QuillboxNoSuchSource;UID=orvan;PWD={Hunter;2}}};");
        FAIL() << "connected";
    } catch (const OdbcError& error) {
        const std::string text = error.what();
        EXPECT_EQ(error.sqlState(), "IM002");
        EXPECT_NE(text.find("Data source name not found"), std::string::npos) << text;
        EXPECT_NE(text.find("connecting to the database with \"DSN=QuillboxNoSuchSource;UID=orvan;\""),
            std::string::npos)
            << text;
        EXPECT_EQ(text.find("Hunter"), std::string::npos) << text;
    }
    EXPECT_FALSE(connection.isOpen());
}

TEST(OdbcConnectionTest, AWrongPostgresPasswordIsRefusedWithoutEchoingEitherPassword)
{
    const char* pg = std::getenv("QB_TEST_PG_CONNECT");
    const char* password = std::getenv("QB_TEST_PG_PASSWORD");
    if (!pg || !*pg || !password || !*password)
        GTEST_SKIP() << "QB_TEST_PG_CONNECT is not set: start a server with scripts/pg-test-server";
    std::string wrong = pg;
    const std::string wrongPassword = "Wr0ngPa55word";
    // Swaps the right password for the wrong one inside the given string, which must contain it as
    // it stands: with nothing found, replace throws std::out_of_range.
    wrong.replace(wrong.find(password), std::strlen(password), wrongPassword);

    OdbcEnvironment environment;
    try {
        OdbcConnection connection(environment, wrong);
        FAIL() << "connected with a wrong password";
    } catch (const OdbcError& error) {
        const std::string text = error.what();
        EXPECT_EQ(error.sqlState(), "08001") << text;
        EXPECT_NE(text.find("password authentication failed"), std::string::npos) << text;
        EXPECT_EQ(text.find(wrongPassword), std::string::npos) << text;
        EXPECT_EQ(text.find(password), std::string::npos) << text;
    }
}

TEST(OdbcTimestampTest, DateValuesConvertBothWays)
{
    struct Case {
        double date;
        OdbcTimestamp stamp;
    };
    // The last field is milliseconds. 86399.9996 seconds round up to a full day, which must carry
    // into 2 September and not give 24:00:00. In -1.25 the whole part counts back to 29.12.1899
    // while the fraction still counts forward, 0.25 being 06:00. Days 60 and 61 are 28 February
    // and 1 March, as 1900 had no leap day.
    const Case cases[] = {
        { 0.0, { 1899, 12, 30, 0, 0, 0, 0 } },
        { Sep01, { 2000, 9, 1, 0, 0, 0, 0 } },
        { 36770.25, { 2000, 9, 1, 6, 0, 0, 0 } },
        { 36770.0 + 0.5 / 86400.0, { 2000, 9, 1, 0, 0, 0, 500 } },
        { 36770.0 + 86399.9996 / 86400.0, { 2000, 9, 2, 0, 0, 0, 0 } },
        { -1.25, { 1899, 12, 29, 6, 0, 0, 0 } },
        { 60.0, { 1900, 2, 28, 0, 0, 0, 0 } },
        { 61.0, { 1900, 3, 1, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timestampFromDateValue(c.date), c.stamp) << c.date;
        // One millisecond, in days: the stamp holds whole milliseconds, so the way back can be off
        // by half of one, as with the 0.4 ms lost in the case that carries.
        EXPECT_NEAR(dateValueFromTimestamp(c.stamp), c.date, 0.001 / 86400.0) << toString(c.stamp);
    }
    // Milliseconds are left out when they are zero and padded to three digits otherwise.
    EXPECT_EQ(toString({ 2000, 9, 1, 13, 4, 5, 0 }), "2000-09-01 13:04:05");
    EXPECT_EQ(toString({ 2000, 9, 1, 13, 4, 5, 7 }), "2000-09-01 13:04:05.007");
}

} // namespace
