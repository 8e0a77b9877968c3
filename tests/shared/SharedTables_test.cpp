#include "shared/SharedTables.h"

#include "data/FileSystem.h"
#include "data/NewsData.h"
#include "data/TableFile.h"
#include "data/TableSaving.h"
#include "shared/PgConnection.h"
#include "shared/TestStore.h"
#include "support/FileBytes.h"
#include "support/GeneratedSchedule.h"
#include "support/ScheduleBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qb {
namespace {

using test::TestStore;

const char* const tableFiles[] = { "MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV" };

#define SKIP_WITHOUT_SERVER(store)                                                                           \
    if (!(store).skipReason().empty())                                                                       \
    GTEST_SKIP() << (store).skipReason()

// What the window writes for `data` on File, "Save": the reference an export is held to.
void saveInto(NewsData& data, const std::filesystem::path& folder)
{
    LocalFileSystem files(folder);
    ASSERT_TRUE(saveAllTables(data, files, std::vector<std::filesystem::path> {}).empty());
}

void expectSameTableFiles(const std::filesystem::path& expected, const std::filesystem::path& actual)
{
    for (const char* file : tableFiles)
        EXPECT_EQ(test::fileBytes(expected / file), test::fileBytes(actual / file)) << file;
}

void exportInto(const TestStore& store, const std::filesystem::path& folder)
{
    LocalFileSystem files(folder);
    exportToFolder(*store.connect(), files);
}

// Texts the table files escape or the code page barely has: quotes, "%", line breaks, the bytes
// Windows-1252 leaves undefined, letters beyond ASCII, backslashes and tabs that COPY escapes, a zero
// byte, and the UTF-8 bytes of the symbol the store keeps a zero byte as.
void addOddTexts(NewsData& data)
{
    test::ScheduleBuilder build(data);
    const double day = 36770.0;
    build.message(day, EconomicMessage, "\"Quoted\" 50% off\r\nnext line");
    build.message(day, ZimbitsMessage, std::string("undefined \x81\x8D\x8F\x90\x9D and \xE9\x80\xFF"));
    build.message(day + 1, HintOfTheDay, "back\\slash\ttab\\N");
    build.message(day + 1, EconomicMessage, "");
    build.message(day + 1, ZimbitsMessage, std::string("zero\0byte \xE2\x90\x80", 13));
    data.MessTable.insert();
    data.MessTable.setDate(MessFields::Date, day + 2.75);
    data.MessTable.post(); // no text at all, which differs from an empty one
}

TEST(SharedTables, ShareThenExportGivesBackTheFoldersBytes)
{
    TestStore store;
    SKIP_WITHOUT_SERVER(store);
    const struct {
        const char* name;
        std::filesystem::path folder;
    } folders[] = {
        { "demo", std::filesystem::path(QB_SOURCE_DIR) / "demo" },
        { "fixtures", std::filesystem::path(QB_SOURCE_DIR) / "tests/fixtures/tables" },
    };
    for (const auto& [name, folder] : folders) {
        SCOPED_TRACE(name);
        TestStore fresh;
        LocalFileSystem source(folder);
        shareFolder(source, *fresh.connect());
        test::TempFolder exported;
        exportInto(fresh, exported.path());
        expectSameTableFiles(folder, exported.path());
    }
}

TEST(SharedTables, AScheduleSharedAndExportedIsSavedAsTheWindowSavesIt)
{
    TestStore probe;
    SKIP_WITHOUT_SERVER(probe);
    const std::vector<std::function<void(NewsData&)>> makers {
        addOddTexts, [](NewsData& data) { (void)data; }, // empty tables
    };
    std::vector<std::function<std::unique_ptr<test::GeneratedSchedule>()>> schedules;
    for (unsigned seed = 1; seed <= 12; ++seed)
        schedules.push_back([seed] { return std::make_unique<test::GeneratedSchedule>(seed); });
    const auto roundTrip = [](NewsData& data) {
        TestStore store;
        shareTables(data, *store.connect());
        test::TempFolder saved, exported;
        saveInto(data, saved.path());
        exportInto(store, exported.path());
        expectSameTableFiles(saved.path(), exported.path());
    };
    for (std::size_t i = 0; i < makers.size(); ++i) {
        SCOPED_TRACE("made schedule " + std::to_string(i));
        NewsData data;
        data.openAll();
        makers[i](data);
        roundTrip(data);
    }
    for (std::size_t i = 0; i < schedules.size(); ++i) {
        SCOPED_TRACE("generated schedule " + std::to_string(i + 1));
        roundTrip(schedules[i]()->data);
    }
}

TEST(SharedTables, AStoreHoldingAScheduleIsRefusedAndKeptAsItWas)
{
    TestStore store;
    SKIP_WITHOUT_SERVER(store);
    NewsData first;
    first.openAll();
    addOddTexts(first);
    shareTables(first, *store.connect());
    NewsData second;
    second.openAll();
    test::ScheduleBuilder(second).message(36800.0, EconomicMessage, "another desk's news");
    try {
        shareTables(second, *store.connect());
        FAIL() << "a store holding a schedule was shared into";
    } catch (const SharedStoreError& error) {
        EXPECT_NE(std::string(error.what()).find("is not empty"), std::string::npos) << error.what();
    }
    test::TempFolder saved, exported;
    saveInto(first, saved.path());
    exportInto(store, exported.path());
    expectSameTableFiles(saved.path(), exported.path());
}

TEST(SharedTables, ATextNoTableCanHoldIsRefusedWithWhereItIs)
{
    TestStore store;
    SKIP_WITHOUT_SERVER(store);
    NewsData data;
    data.openAll();
    test::ScheduleBuilder(data).message(36770.0, EconomicMessage, "fine");
    shareTables(data, *store.connect());
    // Another program wrote a letter the device's code page has not.
    store.connect()->run("update mess set Message = 'Ωmega'");
    test::TempFolder exported;
    try {
        exportInto(store, exported.path());
        FAIL() << "a text outside Windows-1252 was exported";
    } catch (const SharedStoreError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("mess, row_order 1024, Message"), std::string::npos) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(exported / "MESS.CSV"));
}

TEST(StoreAddress, APasswordInTheAddressIsRefusedWithoutRepeatingIt)
{
    for (const std::string address : { "postgresql://desk:s3cretWord@db.example/news",
             "host=db.example password=s3cretWord dbname=news" }) {
        try {
            StoreAddress refused(address);
            FAIL() << "accepted " << address;
        } catch (const SharedStoreError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find("~/.pgpass"), std::string::npos) << text;
            EXPECT_EQ(text.find("s3cretWord"), std::string::npos) << text;
        }
    }
    EXPECT_EQ(
        StoreAddress("postgresql://db.example:5433/news").shown(), "database news on db.example, port 5433");
}

TEST(PgConnection, APasswordIsAskedWhenPgpassHasNoneAndAskedAgainWhenRefused)
{
    TestStore store;
    SKIP_WITHOUT_SERVER(store);
    const StoreAddress address(store.serverAddress() + " passfile=/nonexistent");
    std::vector<std::string> prompts;
    const std::vector<std::string> answers { "wrong", store.password() };
    PgConnection connection(address, [&](const std::string& prompt) -> std::optional<std::string> {
        prompts.push_back(prompt);
        return answers.at(prompts.size() - 1);
    });
    EXPECT_EQ(connection.run("select 1").text(0, 0), "1");
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].find("not accepted"), std::string::npos) << prompts[0];
    EXPECT_NE(prompts[1].find("The password was not accepted"), std::string::npos) << prompts[1];

    try {
        PgConnection givenUp(address, [](const std::string&) { return std::optional<std::string>(); });
        FAIL() << "connected without a password";
    } catch (const SharedStoreError& error) {
        EXPECT_NE(std::string(error.what()).find("was not opened"), std::string::npos) << error.what();
    }
}

TEST(PgConnection, AServerThatCannotBeReachedIsNamed)
{
    try {
        PgConnection nowhere(StoreAddress("host=127.0.0.1 port=1 dbname=news connect_timeout=5"));
        FAIL() << "connected to port 1";
    } catch (const SharedStoreError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("database news on 127.0.0.1, port 1"), std::string::npos) << text;
        EXPECT_NE(text.find("cannot be reached"), std::string::npos) << text;
    }
}

} // namespace
} // namespace qb
