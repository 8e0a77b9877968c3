/*
 * Checks how a folder can carry its own ODBC data source, so that the preview works without the
 * machine's ODBC files. The first test reads hand-written ini texts and compares the connection
 * attributes made from them. The others let makeFolderPreview create the declaration and an SQLite
 * database in an empty folder, then count rows through a connection of their own. Together they
 * hold it to three rules: an existing declaration or database is kept, a failed creation leaves
 * nothing behind, and the user's ini file and the password are left out of it.
 */
#include "publish/FolderDataSources.h"

#include "PreviewTestDatabase.h"
#include "PublishTesting.h"
#include "data/Error.h"
#include "publish/LocalPreview.h"
#include "publish/OdbcStatement.h"
#include "publish/PublishSummary.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

using namespace qb;

namespace {

namespace fs = std::filesystem;

// Gives the statements that makeFolderPreview runs to build the database. A file that cannot be
// opened gives an empty string here, not an error.
std::string sqliteSchema()
{
    std::ifstream file(fs::path(QB_SOURCE_DIR) / "sql" / "sqlite.sql");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Binary mode keeps carriage returns and NUL bytes as given, which some cases depend on. The
// stream is a temporary, so the file is closed before the caller's next line.
void writeFile(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// The attributes keep the order and spelling of the keys in the section, while "Driver" and
// "Description" are recognised in any case. The description is left out, a value holding a
// semicolon is put in braces, and a key or value that a connection string cannot carry is dropped
// alone, leaving the rest usable. Without a driver there is no data source at all.
TEST(FolderDataSourcesTest, ASectionIsReadAsTheValuesOfAConnection)
{
    struct Case {
        const char* name;
        // A view with a length, because one case holds a NUL: its 39 bytes would end after 36 if
        // the literal were measured as a C string.
        std::string_view file;
        std::optional<FolderDataSource> expected;
    };
    const Case cases[] = {
        { "plain", "[Preview]\nDescription=mine\nDriver=SQLite3\nDatabase=/tmp/p.db\n",
            FolderDataSource { "SQLite3", "Driver=SQLite3;Database=/tmp/p.db;" } },
        { "spaces and comments",
            "; made by hand\n  [ Preview ]  \r\n# a note\n Driver = SQLite3 \r\n"
            "Database = /tmp/a b.db\r\n",
            FolderDataSource { "SQLite3", "Driver=SQLite3;Database=/tmp/a b.db;" } },
        { "among others",
            "[Other]\nDriver=MariaDB Unicode\n[Preview]\nDriver=PostgreSQL Unicode\nPort=5433\n"
            "[Later]\nDriver=SQLite3\n",
            FolderDataSource { "PostgreSQL Unicode", "Driver=PostgreSQL Unicode;Port=5433;" } },
        { "a value ODBC must brace", "[Preview]\nDriver=SQLite3\nDatabase=/tmp/a;b.db\n",
            FolderDataSource { "SQLite3", "Driver=SQLite3;Database={/tmp/a;b.db};" } },
        { "a key ODBC cannot carry", "[Preview]\nDriver=SQLite3\nDa;ta=x\n{Port}=1\ndescription=y\n",
            FolderDataSource { "SQLite3", "Driver=SQLite3;" } },
        { "a control character in a value",
            std::string_view("[Preview]\nDriver=SQLite3\nDatabase=a\r\0b\n", 39),
            FolderDataSource { "SQLite3", "Driver=SQLite3;" } },
        { "keys of any case", "[Preview]\nDRIVER=SQLite3\n",
            FolderDataSource { "SQLite3", "DRIVER=SQLite3;" } },
        { "no driver", "[Preview]\nDatabase=/tmp/p.db\n", std::nullopt },
        { "another name", "[Preview2]\nDriver=SQLite3\n", std::nullopt },
        { "empty", "", std::nullopt },
        { "no section", "Driver=SQLite3\n", std::nullopt },
    };
    const test::TempFolder folder;
    for (const Case& c : cases) {
        writeFile(folder.path() / "odbc.ini", std::string(c.file));
        const std::optional<FolderDataSource> found = folderDataSource(folder.path() / "odbc.ini", "Preview");
        // Fatal, since the lines below read both values; once the two agree on being present, a
        // found source guarantees an expected one.
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.name;
        if (found) {
            EXPECT_EQ(found->driver, c.expected->driver) << c.name;
            EXPECT_EQ(found->attributes, c.expected->attributes) << c.name;
        }
    }
    // A file that does not exist counts as a file without the section, not as an error.
    EXPECT_FALSE(folderDataSource(folder.path() / "missing.ini", "Preview"));
}

// The editor's own folder as a first start leaves it, with the machine's ODBC files knowing no
// data source of the preview's name: the user's file is an empty one of the test's.
class FreshFolderPreviewTest : public ::testing::Test {
protected:
    // ODBCINI tells the driver manager which user file to read, and it belongs to the whole
    // process. The old value is copied into a string because the pointer from getenv may not
    // outlive the setenv call.
    void SetUp() override
    {
        if (const char* previous = std::getenv("ODBCINI"))
            previousIni_ = previous;
        userIni_ = home_.path() / "odbc.ini";
        writeFile(userIni_, "");
        ::setenv("ODBCINI", userIni_.c_str(), 1);
        settings_.dataSource = name_;
        settings_.password = "Quill7boxSecret";
    }

    // An unset variable and an empty one are different things to restore, hence the optional.
    void TearDown() override
    {
        if (previousIni_)
            ::setenv("ODBCINI", previousIni_->c_str(), 1);
        else
            ::unsetenv("ODBCINI");
    }

    // Connects by driver and path instead of by data source name, so the count does not depend on
    // the declaration being tested. Returns -1 when no row comes back, which cannot be mistaken
    // for an empty table. The table name goes into the statement as it is.
    long long count(const std::string& table)
    {
        OdbcEnvironment environment;
        OdbcConnection connection(environment,
            "DRIVER={SQLite3};Database=" + odbcValue((folder_.path() / "preview.db").string()) + ";");
        OdbcStatement statement(connection, "select count(*) from " + table);
        statement.execute();
        return statement.fetch() ? statement.getInt(1) : -1;
    }

    test::TempFolder home_;
    test::TempFolder folder_;
    fs::path userIni_;
    std::optional<std::string> previousIni_;
    // A name of its own: the driver manager remembers data sources it has read.
    const std::string name_ = "QbFolder_" + test::uniqueTestSuffix();
    PreviewSettings settings_;
};

TEST_F(FreshFolderPreviewTest, TheFolderPreviewsIntoItsOwnDatabaseWithoutTheOdbcFiles)
{
    makeFolderPreview(folder_.path(), name_, sqliteSchema());
    ASSERT_TRUE(fs::is_regular_file(folder_.path() / FolderDataSourcesFile));
    ASSERT_TRUE(fs::is_regular_file(folder_.path() / FolderPreviewDatabase));
    // The database is built under this other name first, so a half-built one is never found under
    // the final name.
    EXPECT_FALSE(fs::exists(folder_.path() / "preview.db.partial"));

    NewsData data;
    data.openAll();
    const double day = test::calendarDay(2001, 9, 1);
    data.setPeriod(day, day);
    test::ScheduleBuilder schedule(data);
    schedule.message(day, 1, "First news");
    schedule.message(day, 1, "Second news");
    data.MessTable.refresh();

    // Without the folder's file, the name is declared nowhere.
    const ExistingRows undeclared = countExistingRows(settings_, day, day);
    EXPECT_TRUE(undeclared.undeclared) << undeclared.failure;

    // From here on the folder's file is named in the settings, and that alone turns the undeclared
    // name into a reachable database with no rows yet.
    settings_.dataSourceFile = (folder_.path() / FolderDataSourcesFile).string();
    const ExistingRows before = countExistingRows(settings_, day, day);
    EXPECT_FALSE(before.unreachable) << before.failure;
    EXPECT_EQ(before.strings, 0);

    test::ScriptedUi ui;
    // The run needs somewhere to report progress; this test checks only the database and the box.
    class : public ProgressView {
        void showGauge(bool) override { }
        void setGauge(int) override { }
        void processEvents() override { }
    } progress;
    // Two messages on one day and no actions, so two string rows are expected both by the direct
    // count and by the count through the data source.
    LocalPreview(data, ui, progress).UpdateSite1Click(settings_);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, "information") << ui.shown[0].text;
    EXPECT_EQ(count("OrvaniaNewsStrings"), 2);
    EXPECT_EQ(countExistingRows(settings_, day, day).strings, 2);

    // A second start keeps the database and its rows; the ODBC files were never written.
    makeFolderPreview(folder_.path(), name_, sqliteSchema());
    EXPECT_EQ(count("OrvaniaNewsStrings"), 2);
    EXPECT_EQ(test::fileBytes(userIni_), "");
    EXPECT_EQ(
        test::fileBytes(folder_.path() / FolderDataSourcesFile).find("Quill7boxSecret"), std::string::npos);
}

TEST_F(FreshFolderPreviewTest, ADeclarationOfTheEditorsOwnIsKept)
{
    // Declares the same name with a database elsewhere. The file must come back byte for byte, so
    // the editor's own choice wins over the generated one.
    const std::string own
        = "[" + name_ + "]\nDriver=SQLite3\nDatabase=" + (home_.path() / "mine.db").string() + "\n";
    writeFile(folder_.path() / FolderDataSourcesFile, own);
    makeFolderPreview(folder_.path(), name_, sqliteSchema());
    EXPECT_EQ(test::fileBytes(folder_.path() / FolderDataSourcesFile), own);
}

TEST_F(FreshFolderPreviewTest, StatementsThatFailLeaveNoDatabaseAndSayWhich)
{
    try {
        // The first statement is valid and the second is misspelled, so the failure comes when a
        // table already exists. Neither the final file nor the partial one may survive that.
        makeFolderPreview(
            folder_.path(), name_, "create table A (x integer);\ncreate tabel B (y integer);\n");
        ADD_FAILURE() << "no error";
    } catch (const Error& failure) {
        EXPECT_NE(
            std::string(failure.what()).find((folder_.path() / "preview.db").string()), std::string::npos)
            << failure.what();
    }
    EXPECT_FALSE(fs::exists(folder_.path() / FolderPreviewDatabase));
    EXPECT_FALSE(fs::exists(folder_.path() / "preview.db.partial"));
    // The next start tries again.
    makeFolderPreview(folder_.path(), name_, sqliteSchema());
    // Zero, not -1 or an error: the table is there and empty, so the earlier failure did not block
    // the second attempt.
    EXPECT_EQ(count("OrvaniaNews"), 0);
}

} // namespace
