#include "LockDeadline.h"
#include "PreviewTestDatabase.h"
#include "PublishTesting.h"
#include "publish/OdbcStatement.h"
#include "publish/Packing.h"
#include "publish/PublishSummary.h"

namespace qb::test {
namespace {

class PublishSummaryTest : public NewsTables {
protected:
    // The base constructor has already set the whole of November; narrowing it to two days means a
    // test has only two days to fill before none lacks a message.
    PublishSummaryTest() { setPeriod(calendarDay(2001, 11, 1), calendarDay(2001, 11, 2)); }

    // Leaves nothing to complain about: each day gets a hint and an economic message with one
    // action, so the facts must tell 2 x 2 = 4 messages and 2 actions.
    void fillBothDays()
    {
        for (unsigned d = 1; d <= 2; ++d) {
            addMessage(calendarDay(2001, 11, d), HintOfTheDay, "Hint");
            const std::int32_t message = addMessage(calendarDay(2001, 11, d), EconomicMessage, "News");
            addAction(message, entry, std::nullopt, 3);
        }
    }

    // Members are initialised after the base class, so the tables are open and the schedule exists
    // by the time this adds its row.
    std::int32_t entry = addCatalogueEntry(EconomicMessage, 43, 0);
};

TEST_F(PublishSummaryTest, CreateTellsThePeriodTheCountsAndTheArchivesFullPath)
{
    fillBothDays();
    // The output folder is relative here, so the expected archive path starts with the working
    // folder; the next test passes an absolute one, which must stand alone.
    const PublishSummary summary = createSummary(data, { "out", "orvan.news" }, "/work/folder");
    EXPECT_EQ(summary.title, "Create");
    EXPECT_EQ(summary.facts,
        (std::vector<std::string> { "Period: 01.11.2001 - 02.11.2001", "2 days, 4 messages, 2 actions",
            "The news goes into \"news\" in /work/folder",
            "and is packed into the archive /work/folder/out/01.11.2001-02.11.2001/orvan.news" }));
    EXPECT_TRUE(summary.problems.empty());
    EXPECT_FALSE(summary.refused);
    EXPECT_EQ(summary.verdict, "No problems.");
}

TEST_F(PublishSummaryTest, ProblemsThatDoNotStopCreateAreListedAndPublishStaysOffered)
{
    // The first day has a message but no hint, and the second has nothing at all. The empty day is
    // reported once, without a second line about its missing hint, which makes two problems.
    addMessage(calendarDay(2001, 11, 1), EconomicMessage, "Only this");
    const PublishSummary summary = createSummary(data, { "/abs/out", "orvan.news" }, "/work/folder");
    EXPECT_EQ(
        summary.facts.back(), "and is packed into the archive /abs/out/01.11.2001-02.11.2001/orvan.news");
    ASSERT_EQ(summary.problems.size(), 2u);
    EXPECT_EQ(problemLine(summary.problems[0]), "01.11.2001  no hint of the day");
    EXPECT_EQ(problemLine(summary.problems[1]), "02.11.2001  no message on this day");
    EXPECT_FALSE(summary.refused);
    EXPECT_EQ(summary.verdict, "2 problems; Publish writes the period as it is.");
}

TEST_F(PublishSummaryTest, ARefusedPeriodCountsEveryBadMessageOnce)
{
    fillBothDays();
    for (unsigned d = 1; d <= 2; ++d) {
        const std::int32_t message = addMessage(calendarDay(2001, 11, d), EconomicMessage, "Bad");
        // Neither key belongs to the one catalogue entry of the fixture, so both actions are bad.
        // Two days with two bad actions each give 4 problems, yet the verdict speaks of 2
        // messages.
        addAction(message, 999, std::nullopt);
        addAction(message, 998, std::nullopt);
    }
    const PublishSummary summary = createSummary(data, { "out", "orvan.news" }, "/w");
    EXPECT_TRUE(summary.refused);
    EXPECT_EQ(summary.problems.size(), 4u);
    EXPECT_EQ(summary.verdict,
        "Create cannot write this period: 2 messages have to be corrected first (the problems in red "
        "below).");
    EXPECT_NE(problemLine(summary.problems[0]).find("01.11.2001  \"Bad\"  Create refuses it: action 1"),
        std::string::npos);
}

// A period of years may have hundreds of thousands of problems: the summary lists the first hundred
// and counts them all by kind, and a stopping problem far beyond them still refuses the period.
TEST_F(PublishSummaryTest, ListsTheFirstHundredProblemsAndCountsEveryOneByKind)
{
    const double first = calendarDay(2001, 11, 1);
    setPeriod(first, first + 149);
    addMessage(first, HintOfTheDay, "Hint");
    addMessage(first, EconomicMessage, "News");
    addMessage(first + 149, HintOfTheDay, "Hint");
    addAction(addMessage(first + 149, EconomicMessage, "Bad"), 999, std::nullopt);

    for (const PublishSummary& summary : { createSummary(data, { "out", "orvan.news" }, "/w"),
             localPreviewSummary(data, PreviewSettings {}, { 0, 0, {} }) }) {
        SCOPED_TRACE(summary.title);
        ASSERT_EQ(summary.problems.size(), ListedProblems);
        EXPECT_EQ(problemLine(summary.problems[0]), "02.11.2001  no message on this day");
        EXPECT_EQ(problemLine(summary.problems[99]), "09.02.2002  no message on this day");
        EXPECT_EQ(summary.unlisted, 49u); // 48 empty days and the bad action
        EXPECT_EQ(summary.kinds,
            (std::vector<KindCount> {
                { ProblemKind::DayWithoutMessage, 148 }, { ProblemKind::EntryNotOfType, 1 } }));
    }
    const PublishSummary create = createSummary(data, { "out", "orvan.news" }, "/w");
    EXPECT_TRUE(create.refused);
    EXPECT_EQ(create.verdict,
        "Create cannot write this period: 1 message has to be corrected first (the problems in red below).");
    const PublishSummary preview = localPreviewSummary(data, PreviewSettings {}, { 0, 0, {} });
    EXPECT_FALSE(preview.refused);
    EXPECT_EQ(preview.verdict, "149 problems; Publish writes the period as it is.");
}

TEST_F(PublishSummaryTest, MisspellingsFillTheListToAHundredAndAreCountedAsAKind)
{
    std::vector<Problem> misspellings(3);
    for (Problem& misspelling : misspellings)
        misspelling.kind = ProblemKind::Misspelling;

    PublishSummary nearlyFull;
    nearlyFull.problems.resize(ListedProblems - 1);
    nearlyFull.kinds = { { ProblemKind::EmptyText, ListedProblems - 1 } };
    nearlyFull.verdict = "99 problems; Publish writes the period as it is.";
    addMisspellings(nearlyFull, misspellings);
    EXPECT_EQ(nearlyFull.problems.size(), ListedProblems);
    EXPECT_EQ(nearlyFull.problems.back().kind, ProblemKind::Misspelling);
    EXPECT_EQ(nearlyFull.unlisted, 2u);
    EXPECT_EQ(nearlyFull.kinds.back(), (KindCount { ProblemKind::Misspelling, 3 }));
    EXPECT_EQ(nearlyFull.verdict, "99 problems; Publish writes the period as it is.");

    PublishSummary full;
    full.problems.resize(ListedProblems);
    full.unlisted = 5;
    addMisspellings(full, misspellings);
    EXPECT_EQ(full.problems.size(), ListedProblems);
    EXPECT_EQ(full.unlisted, 8u);

    PublishSummary clean;
    clean.verdict = "No problems.";
    addMisspellings(clean, misspellings);
    EXPECT_EQ(clean.problems.size(), 3u);
    EXPECT_EQ(clean.unlisted, 0u);
    EXPECT_EQ(clean.facts, (std::vector<std::string> { "3 misspelt words (they stop nothing)" }));
    EXPECT_EQ(clean.verdict, "3 misspelt words; Publish writes the period as it is.");
}

TEST(SummaryCounts, AreWrittenWithTheirThousandsApart)
{
    const std::pair<std::size_t, const char*> grouped[] = { { 0, "0" }, { 7, "7" }, { 999, "999" },
        { 1000, "1,000" }, { 239900, "239,900" }, { 1234567, "1,234,567" } };
    for (const auto& [count, text] : grouped)
        EXPECT_EQ(groupedCount(count), text);
    EXPECT_EQ(kindCountLine({ ProblemKind::DayWithoutHint, 1 }), "1 day without a hint of the day");
    EXPECT_EQ(
        kindCountLine({ ProblemKind::ValueCut, 160000 }), "160,000 values the news file writes otherwise");
    EXPECT_EQ(kindCountLine({ ProblemKind::Misspelling, 2 }), "2 misspelt words");
    EXPECT_EQ(unlistedLine(239900), "\xE2\x80\xA6 and 239,900 more: see the Problems panel");
}

TEST_F(PublishSummaryTest, AnInvertedPeriodIsRefusedByBothCommandsAndNeverAnEmptySuccess)
{
    fillBothDays();
    setPeriod(calendarDay(2001, 11, 2), calendarDay(2001, 11, 1));
    const PublishSummary create = createSummary(data, { "out", "orvan.news" }, "/w");
    EXPECT_TRUE(create.refused);
    EXPECT_EQ(create.verdict,
        "Create cannot write this period: the period ends on 01.11.2001, before it begins on 02.11.2001; "
        "set it again with Period... in the Options menu.");
    ASSERT_EQ(create.problems.size(), 1u);
    EXPECT_EQ(create.problems[0].kind, ProblemKind::PeriodInverted);
    const PublishSummary preview = localPreviewSummary(data, { "QuillboxPreview", "", "orvan", "", {} }, {});
    EXPECT_TRUE(preview.refused);
    EXPECT_EQ(preview.verdict.rfind("Make Local Preview cannot write this period: the period ends", 0), 0u);
}

TEST_F(PublishSummaryTest, LocalPreviewNamesTheDataSourceAndTheRowsItReplaces)
{
    fillBothDays();
    // The explicit length keeps the zero byte and the B after it; built from the literal alone,
    // the string would end after the A and the message would not be refused for it.
    addMessage(calendarDay(2001, 11, 2), ZimbitsMessage, std::string("A\0B", 3));
    PreviewSettings settings;
    settings.dataSource = "Orvania";
    // The braces hold the row count of the strings table, that of the news table and an empty
    // failure text.
    const PublishSummary summary = localPreviewSummary(data, settings, { 7, 12, {} });
    EXPECT_EQ(summary.title, "Make Local Preview");
    EXPECT_EQ(summary.facts[2], "The rows go to the data source \"Orvania\", catalog \"Varnix2001\"");
    EXPECT_EQ(summary.facts[3],
        "Existing rows of the period that will be replaced: 7 in OrvaniaNewsStrings and 12 in OrvaniaNews");
    EXPECT_TRUE(summary.refused);
    EXPECT_EQ(summary.verdict,
        "Make Local Preview cannot write this period: 1 message has to be corrected first (the problems in "
        "red "
        "below).");

    // With a failure text and no counts, the same fact line gives the reason instead of numbers.
    const PublishSummary unreachable = localPreviewSummary(data, settings, { {}, {}, "no such data source" });
    EXPECT_EQ(
        unreachable.facts[3], "The existing rows of the period could not be counted: no such data source");
}

TEST_F(PublishSummaryTest, AnUndeclaredDataSourceOffersNoPublishAndSaysHowToDeclareIt)
{
    fillBothDays();
    PreviewSettings settings;
    settings.dataSource = "QuillboxNoSuchSource";
    const ExistingRows existing
        = countExistingRows(settings, calendarDay(2001, 11, 1), calendarDay(2001, 11, 2));
    EXPECT_TRUE(existing.undeclared) << existing.failure;
    EXPECT_TRUE(existing.unreachable);
    const PublishSummary summary = localPreviewSummary(data, settings, existing);
    EXPECT_TRUE(summary.refused);
    EXPECT_EQ(
        summary.verdict.rfind("Make Local Preview cannot reach the data source \"QuillboxNoSuchSource\": no "
                              "data source of that name is declared. Declare it in a [QuillboxNoSuchSource] "
                              "section of odbc.ini in the working folder or of ~/.odbc.ini",
            0),
        0u)
        << summary.verdict;

    // A server that asks for a password is reached: the run asks for it, so Publish stays.
    ExistingRows wantsPassword;
    wantsPassword.failure = "[28P01] password authentication failed";
    EXPECT_FALSE(localPreviewSummary(data, settings, wantsPassword).refused);
}

class ExistingRowsCount : public ::testing::TestWithParam<Backend> { };

// A preview table another client holds locked: the summary says it could not count, and soon.
TEST_P(ExistingRowsCount, ATableLockedElsewhereIsNotWaitedForLong)
{
    PreviewTestDatabase database(GetParam());
    if (!database.skipReason().empty())
        GTEST_SKIP() << database.skipReason();
    auto other = database.connect();
    if (database.isSQLite()) {
        // Kept by its connection after its first write, the file lock shuts every reader out.
        other->execute("pragma locking_mode = exclusive");
        other->execute("insert into orvanianews (date, param_name, param_value) values ('2001-11-01', 9, 9)");
    } else {
        other->setAutoCommit(false);
        other->execute(database.isMariaDB() ? "lock tables orvanianews write"
                                            : "lock table orvanianews in access exclusive mode");
    }

    test::LockDeadline deadline(std::chrono::seconds(90), [&] {
        if (database.isSQLite())
            other.reset(); // its file lock goes with the connection
        else if (database.isMariaDB())
            other->execute("unlock tables");
        else
            other->rollback();
    });
    const auto started = std::chrono::steady_clock::now();
    const ExistingRows rows
        = countExistingRows(database.settings(), calendarDay(2001, 11, 1), calendarDay(2001, 11, 2));
    const auto waited = std::chrono::steady_clock::now() - started;
    deadline.stop();

    ASSERT_FALSE(deadline.passed()) << "the count waited 90 s for the lock: it has no limit";
    EXPECT_NE(rows.failure, "");
    EXPECT_LT(waited, std::chrono::seconds(20)) << "the run's own 30 s limit, not the count's";
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ExistingRowsCount, ::testing::Values(Backend::SQLite, Backend::PostgreSQL, Backend::MariaDB));

TEST_F(PublishSummaryTest, CountsOnlyThePeriodsRowsAndChangesNothing)
{
    PreviewTestDatabase database(Backend::SQLite);
    if (!database.skipReason().empty())
        GTEST_SKIP() << database.skipReason();
    {
        // The inner block ends the statements and the connection before countExistingRows opens
        // its own, so nothing of the setup is still open on the SQLite file.
        auto connection = database.connect();
        OdbcStatement strings(*connection, PreviewSql::InsertString);
        // 31 October lies just before the period, so only 2 of these 3 rows may be counted,
        // including the one on the last day.
        for (double day : { calendarDay(2001, 10, 31), calendarDay(2001, 11, 1), calendarDay(2001, 11, 2) }) {
            strings.bindDate(1, day);
            strings.bindText(2, u"text");
            strings.bindInt(3, 0);
            strings.bindInt(4, 0);
            strings.execute();
        }
        OdbcStatement news(*connection, PreviewSql::InsertNews);
        news.bindDate(1, calendarDay(2001, 11, 2));
        news.bindInt(2, 1);
        news.bindInt(3, 1);
        news.execute();
    }
    // The second round must find the same numbers, which shows that counting removed or added
    // nothing.
    for (int twice = 0; twice < 2; ++twice) {
        const ExistingRows rows
            = countExistingRows(database.settings(), calendarDay(2001, 11, 1), calendarDay(2001, 11, 2));
        EXPECT_EQ(rows.strings, 2);
        EXPECT_EQ(rows.news, 1);
        EXPECT_EQ(rows.failure, "");
    }

    PreviewSettings missing = database.settings();
    missing.dataSource = "NoSuchSource";
    const ExistingRows none = countExistingRows(missing, calendarDay(2001, 11, 1), calendarDay(2001, 11, 2));
    // An unreachable source leaves the count empty rather than 0, so it cannot be mistaken for a
    // period without rows.
    EXPECT_FALSE(none.strings.has_value());
    EXPECT_FALSE(none.failure.empty());
}

TEST(ArchiveLine, GivesTheFullPathAndTheSize)
{
    TempFolder folder;
    writeFileBytes(folder.path() / "orvan.news", std::string(1234, 'x'));
    EXPECT_EQ(
        archiveLine(folder.path() / "orvan.news"), (folder.path() / "orvan.news").string() + " (1234 bytes)");
}

} // namespace
} // namespace qb::test
