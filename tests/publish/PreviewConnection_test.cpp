/*
 * Checks how preview settings become an ODBC connection string, how drivers and servers are
 * recognised and given their time limits, and how passwords are kept out of text. The first tests
 * are pure string and value comparisons that need no driver. The fixture tests then open real
 * connections: SetUp writes a temporary odbc.ini and points ODBCINI at it, the test connects
 * through a data source named there, and TearDown restores the variable. The PostgreSQL test runs
 * only when its environment variables are set.
 */
#include "publish/PreviewConnection.h"

#include "publish/OdbcConnection.h"
#include "publish/OdbcConnectionString.h"
#include "publish/OdbcEnvironment.h"
#include "publish/OdbcStatement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

using namespace qb;

namespace {

namespace fs = std::filesystem;

TEST(PreviewConnectionTest, ConnectionStringCarriesTheSettingsInOdbcKeys)
{
    struct Case {
        PreviewSettings settings;
        const char* expected;
    };
    // An empty catalog drops DATABASE, while an empty password still writes PWD=. A value is
    // braced when it holds a semicolon or a brace, or starts or ends with a space, and a closing
    // brace inside is doubled: x}y{ becomes {x}}y{}. An inner space or an equals sign needs no
    // braces.
    const Case cases[] = {
        { { "Preview", "Varnix2001", "orvan", "secret", {} },
            "DSN=Preview;UID=orvan;PWD=secret;DATABASE=Varnix2001;" },
        { { "Preview", "", "orvan", "secret", {} }, "DSN=Preview;UID=orvan;PWD=secret;" },
        { { "Preview", "Varnix2001", "orvan", "", {} }, "DSN=Preview;UID=orvan;PWD=;DATABASE=Varnix2001;" },
        { { "Preview", "Varnix2001", "orvan", "a;b", {} },
            "DSN=Preview;UID=orvan;PWD={a;b};DATABASE=Varnix2001;" },
        { { "Preview", "Varnix2001", "orvan", "x}y{", {} },
            "DSN=Preview;UID=orvan;PWD={x}}y{};DATABASE=Varnix2001;" },
        { { "My Preview", "Varnix2001", " orvan", "p w", {} },
            "DSN=My Preview;UID={ orvan};PWD=p w;DATABASE=Varnix2001;" },
        { { "Preview ", "Var=nix", "orvan", "secret", {} },
            "DSN={Preview };UID=orvan;PWD=secret;DATABASE=Var=nix;" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(previewConnectionString(c.settings), c.expected);
}

TEST(PreviewConnectionTest, ASQLiteDriverGetsNoCatalogButItsBusyTimeout)
{
    // With the SQLite flag set, the catalog is left out although the settings name one, and the
    // limit in seconds is written in milliseconds: 30 becomes 30000. Without the flag the limit
    // leaves no trace in the string.
    const PreviewSettings settings { "Preview", "Varnix2001", "orvan", "secret", {} };
    EXPECT_EQ(previewConnectionString(settings, true, 30), "DSN=Preview;UID=orvan;PWD=secret;Timeout=30000;");
    EXPECT_EQ(previewConnectionString(settings, true, 2), "DSN=Preview;UID=orvan;PWD=secret;Timeout=2000;");
    EXPECT_EQ(
        previewConnectionString(settings, false, 2), "DSN=Preview;UID=orvan;PWD=secret;DATABASE=Varnix2001;");
}

TEST(PreviewConnectionTest, TheDriverAndTheServerAreToldApartByWhatTheyAreNotHowTheSourceIsNamed)
{
    struct DriverCase {
        const char* driver;
        bool sqlite;
    };
    // The driver may be given by name or by library path, so the path of libsqlite3odbc.so has to
    // match as well. An empty name counts as not SQLite.
    const DriverCase drivers[] = {
        { "SQLite3", true },
        { "SQLite", true },
        { "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", true },
        { "PostgreSQL Unicode", false },
        { "psqlodbcw.so", false },
        { "MariaDB Unicode", false },
        { "", false },
    };
    for (const DriverCase& c : drivers)
        EXPECT_EQ(isSQLiteDriver(c.driver), c.sqlite) << c.driver;

    struct ServerCase {
        const char* dbmsName;
        PreviewServer server;
    };
    // A server name outside the four known ones falls back to Other.
    const ServerCase servers[] = {
        { "SQLite", PreviewServer::SQLite },
        { "PostgreSQL", PreviewServer::PostgreSQL },
        { "MariaDB", PreviewServer::MariaDB },
        { "MySQL", PreviewServer::MySQL },
        { "Microsoft SQL Server", PreviewServer::Other },
    };
    for (const ServerCase& c : servers)
        EXPECT_EQ(previewServerNamed(c.dbmsName), c.server) << c.dbmsName;
}

TEST(PreviewConnectionTest, EveryServerGetsItsLockAndStatementLimitsInItsOwnTerms)
{
    using std::chrono::milliseconds;
    EXPECT_EQ(timeoutStatements(PreviewServer::PostgreSQL, milliseconds(30000)),
        (std::vector<std::string> {
            "set local lock_timeout = 30000", "set local statement_timeout = 30000" }));
    // Whole seconds rounded up where the server takes no fraction.
    EXPECT_EQ(timeoutStatements(PreviewServer::MariaDB, milliseconds(12345)),
        (std::vector<std::string> { "set session innodb_lock_wait_timeout = 13",
            "set session lock_wait_timeout = 13", "set session max_statement_time = 12.345" }));
    // 5000 ms is exactly 5 seconds, so rounding up adds nothing. MySQL gets the two lock limits
    // but no max_statement_time, unlike MariaDB above, where that setting keeps the fraction.
    EXPECT_EQ(timeoutStatements(PreviewServer::MySQL, milliseconds(5000)),
        (std::vector<std::string> {
            "set session innodb_lock_wait_timeout = 5", "set session lock_wait_timeout = 5" }));
    // Half: the SQLite driver waits twice in a statement another writer blocks.
    EXPECT_EQ(timeoutStatements(PreviewServer::SQLite, milliseconds(250)),
        (std::vector<std::string> { "pragma busy_timeout = 125" }));
    // No limit is never asked for: 0 means none to every server.
    EXPECT_EQ(timeoutStatements(PreviewServer::PostgreSQL, milliseconds(0))[0], "set local lock_timeout = 1");
}

TEST(PreviewConnectionTest, DefaultsAreTheVarnixCatalogAndTheOrvanUserWithoutPassword)
{
    const PreviewSettings settings;
    EXPECT_EQ(settings.catalog, "Varnix2001");
    EXPECT_EQ(settings.user, "orvan");
    EXPECT_EQ(settings.password, "");
    EXPECT_EQ(settings.dataSource, "");
}

TEST(OdbcConnectionStringTest, ValuesWrittenWithOdbcValueParseBackUnchanged)
{
    const std::string values[] = { "plain", "", "a;b", "{x}", "}}", " lead", "trail ", "a=b", "é€" };
    for (const std::string& value : values) {
        // The value sits between two other attributes, so a semicolon or brace that escaped its
        // quoting would change the number of attributes or spoil UID.
        const std::string text = "DSN=x;PWD=" + odbcValue(value) + ";UID=u;";
        const std::vector<OdbcAttribute> attributes = parseConnectionString(text);
        // Fatal on purpose: the lines below index up to the third attribute.
        ASSERT_EQ(attributes.size(), 3u) << text;
        EXPECT_EQ(attributes[1].key, "PWD");
        EXPECT_EQ(attributes[1].value, value) << text;
        EXPECT_EQ(attributes[2].value, "u") << text;
    }
}

TEST(OdbcConnectionStringTest, SecretsAreTheRawAndTheBracedPasswords)
{
    // Inside the braces }} stands for one }, and the last } closes the value, so {a;b}}} yields
    // the raw a;b} and the braced form as written. Keys match in any case and as PWD or password.
    // A plain value is listed twice, since both forms are equal, and an empty password yields no
    // secret.
    EXPECT_EQ(connectionSecrets("DSN=x;Pwd={a;b}}};UID=u"), (std::vector<std::string> { "a;b}", "{a;b}}}" }));
    EXPECT_EQ(connectionSecrets("Driver=y;password=plain"), (std::vector<std::string> { "plain", "plain" }));
    EXPECT_TRUE(connectionSecrets("DSN=x;UID=u;PWD=;").empty());
}

TEST(OdbcConnectionStringTest, WithoutSecretsKeepsEverythingButThePasswords)
{
    // The string is parsed and written anew: a value keeps braces only if it needs them, so the
    // driver name loses its own, and each attribute ends with a semicolon.
    EXPECT_EQ(withoutSecrets("DSN=My Preview;UID=orvan;PWD={a;b}}};DATABASE=Varnix2001;"),
        "DSN=My Preview;UID=orvan;DATABASE=Varnix2001;");
    EXPECT_EQ(withoutSecrets("Driver={PostgreSQL Unicode};Password=x;Port=5432"),
        "Driver=PostgreSQL Unicode;Port=5432;");
}

TEST(OdbcConnectionStringTest, RedactionMasksPasswordSegmentsAndSecretsAnywhere)
{
    struct Case {
        const char* text;
        std::vector<std::string> secrets;
        const char* expected;
    };
    // Password segments are masked even with no secrets listed, up to the next semicolon outside
    // braces or the end of the line. The key must match whole, so UPWD stays. The raw secret a;b}
    // is part of the braced one; replacing it first would leave {***}} instead of a single ***. An
    // empty secret masks nothing.
    const Case cases[] = {
        { "DSN=x;UID=u;PWD=hunter2;DATABASE=d", {}, "DSN=x;UID=u;PWD=***;DATABASE=d" },
        { "dsn=x;pwd={a;b}}c};uid=u", {}, "dsn=x;pwd=***;uid=u" },
        { "Password = open sesame\nnext line", {}, "Password =***\nnext line" },
        { "login failed for hunter2 (hunter2)", { "hunter2" }, "login failed for *** (***)" },
        { "echo {a;b}}}", { "a;b}", "{a;b}}}" }, "echo ***" },
        { "UPWD=kept;SPWD=kept", {}, "UPWD=kept;SPWD=kept" },
        { "no secret here", { "" }, "no secret here" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(redactSecrets(c.text, c.secrets), c.expected) << c.text;
}

// A user data source file of its own, so that the machine's ODBC files are never read or changed.
class PreviewDataSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        folder = fs::temp_directory_path() / ("qb-preview-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // The value is copied into a string before setenv runs, because the pointer from getenv
        // may not survive a change of the environment.
        const char* previous = std::getenv("ODBCINI");
        if (previous)
            previousIni = previous;
        iniFile = folder / "odbc.ini";
        std::ofstream ini(iniFile);
        ini << "[QuillboxPreviewSQLite]\nDriver=SQLite3\nDatabase=" << (folder / "p.db").string() << "\n";
        if (const char* port = std::getenv("QB_TEST_PG_PORT"))
            ini << "[QuillboxPreviewPostgres]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" << port
                << "\n";
        // Closing flushes the file, so it is complete before ODBCINI leads anyone to it.
        ini.close();
        ::setenv("ODBCINI", iniFile.c_str(), 1);
    }

    void TearDown() override
    {
        // A variable that was unset before is removed again, not left behind as an empty one.
        if (previousIni)
            ::setenv("ODBCINI", previousIni->c_str(), 1);
        else
            ::unsetenv("ODBCINI");
        fs::remove_all(folder);
    }

    // The password in the settings must not be empty: find returns 0 for an empty string, and the
    // checks below would fail. Both the raw and the quoted form are looked for, as the error text
    // could echo either.
    static void expectRefusedWithoutPassword(
        OdbcEnvironment& environment, const PreviewSettings& settings, const std::string& expectedState)
    {
        try {
            OdbcConnection connection(environment, previewConnectionString(settings));
            ADD_FAILURE() << "connected to " << settings.dataSource;
        } catch (const OdbcError& error) {
            const std::string text = error.what();
            EXPECT_EQ(error.sqlState(), expectedState) << text;
            EXPECT_EQ(text.find(settings.password), std::string::npos) << text;
            EXPECT_EQ(text.find(odbcValue(settings.password)), std::string::npos) << text;
        }
    }

    fs::path folder;
    fs::path iniFile;
    std::optional<std::string> previousIni;
};

TEST_F(PreviewDataSourceTest, SQLiteDataSourceOpensWithoutCatalog)
{
    // Declared before the connection, so it is destroyed after it.
    OdbcEnvironment environment;
    OdbcConnection connection(
        environment, previewConnectionString({ "QuillboxPreviewSQLite", "", "orvan", "pw", {} }));
    connection.execute("create table t (x integer)");
    connection.execute("insert into t values (7)");
    connection.close();
    EXPECT_TRUE(fs::exists(folder / "p.db")) << "the data source's own database file was used";
}

TEST_F(PreviewDataSourceTest, AMissingDataSourceIsRefusedWithoutThePassword)
{
    OdbcEnvironment environment;
    // The semicolon and braces make the quoted password differ from the raw one, so the two
    // searches are distinct. IM002 is the ODBC state for a data source name that is not found.
    expectRefusedWithoutPassword(
        environment, { "QuillboxNoSuchSource", "Varnix2001", "orvan", "Se;cr{et}", {} }, "IM002");
}

TEST_F(PreviewDataSourceTest, PostgresDataSourceTakesCatalogUserAndPassword)
{
    // The port matters here too: without it SetUp wrote no PostgreSQL data source.
    const char* password = std::getenv("QB_TEST_PG_PASSWORD");
    if (!password || !std::getenv("QB_TEST_PG_PORT"))
        GTEST_SKIP() << "QB_TEST_PG_CONNECT is not set: start a server with scripts/pg-test-server";
    OdbcEnvironment environment;
    PreviewSettings settings { "QuillboxPreviewPostgres", "quillbox_test", "orvan", password, {} };
    {
        // The block ends the statement first and then the connection, before the refused attempts
        // begin.
        OdbcConnection connection(environment, previewConnectionString(settings));
        OdbcStatement select(connection, "select current_database(), current_user");
        select.execute();
        ASSERT_TRUE(select.fetch());
        EXPECT_EQ(select.getText(1), "quillbox_test");
        EXPECT_EQ(select.getText(2), "orvan");
    }
    // One setting is wrong at a time: the right password is put back before the catalog is
    // changed, so the second refusal can only come from the catalog. The server reports both as
    // 08001.
    settings.password = "Wr;ong}";
    expectRefusedWithoutPassword(environment, settings, "08001");
    settings.password = password;
    settings.catalog = "NoSuchCatalog";
    expectRefusedWithoutPassword(environment, settings, "08001");
}

} // namespace
