// "Make Local Preview" of 10,000 messages with 3 actions each into SQLite, PostgreSQL and MariaDB,
// beside psql's \copy of the same rows into the same PostgreSQL server as the yardstick. The
// servers come from scripts/pg-test-server and scripts/mariadb-test-server (their exports).
#include <filesystem>
#include <string>

// The bench is built without the tests' definition of the source folder.
#ifndef QB_SOURCE_DIR
static const std::string benchSourceFolder
    = std::filesystem::path(__FILE__).parent_path().parent_path().string();
// The macro stands for a std::string object here, so its users can extend it with + but cannot
// join it to a neighbouring string literal.
#define QB_SOURCE_DIR benchSourceFolder
#endif

#include "../tests/publish/PreviewTestDatabase.h"
#include "ports/EditorUi.h"
#include "publish/LocalPreview.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

namespace {

using namespace qb;
using qb::test::Backend;
using qb::test::PreviewTestDatabase;

constexpr double FirstDay = 36770.0;
constexpr int Messages = 10'000;
constexpr int ActionsPerMessage = 3;
constexpr int MessagesPerDay = 20;
// Messages must divide evenly by MessagesPerDay: 10,000 / 20 gives 500 days, whereas 10,010 would
// still give 500 and put the last ten messages one day past the period.
constexpr int Days = Messages / MessagesPerDay;
// One string row for the message plus one news row for each action: 10,000 * 4 = 40,000. This
// holds only while every action gives exactly one row.
constexpr int RowsPerRun = Messages * (1 + ActionsPerMessage);

// Answers no to every question and keeps the latest error text, which BM_LocalPreview looks at
// after each run. Nothing clears that text, so each benchmark makes its own object.
class SilentUi : public EditorUi {
public:
    std::string lastError;
    void information(const std::string&) override { }
    void error(const std::string& text) override { lastError = text; }
    bool confirm(const std::string&) override { return false; }
    void focusMessageGrid() override { }
};

// Gauge calls do nothing, which keeps drawing and event handling out of the measured time.
class NoProgress : public ProgressView {
public:
    void showGauge(bool) override { }
    void setGauge(int) override { }
    void processEvents() override { }
};

// Every action gets a row: a plain code, a group 8 entry and a group 1 price.
void fillSchedule(NewsData& data)
{
    data.openAll();
    data.setPeriod(FirstDay, FirstDay + Days - 1);
    // The keys are set by hand to 1, 2 and 3 so that the action loop below can use its counter as
    // PKAct.
    const std::int32_t entries[][4]
        = { { 1, 41, 0, 0 }, { 2, 7, 8, 0 }, { 3, 9, 1, 120 } }; // PK, ID, group, price
    for (const auto& entry : entries) {
        data.ActTable.append();
        data.ActTable.setInteger("PK", entry[0]);
        data.ActTable.setInteger("Type", EconomicMessage);
        data.ActTable.setInteger("ID", entry[1]);
        data.ActTable.setInteger("NParamGroup", entry[2]);
        data.ActTable.setInteger("BasePrice", entry[3]);
        data.ActTable.setString("Name", "entry " + std::to_string(entry[0]));
        data.ActTable.post();
    }
    // The one parameter row that all 30,000 actions point to through PKParam.
    data.AllParamTable.append();
    data.AllParamTable.setInteger("PK", 1);
    data.AllParamTable.setInteger("Val", 11);
    data.AllParamTable.post();
    for (int i = 0; i < Messages; ++i) {
        Table& messages = data.MessTable;
        messages.append();
        // Integer division keeps 20 consecutive messages on one day: message 45 falls on FirstDay
        // + 2.
        messages.setDate("Date", FirstDay + i / MessagesPerDay);
        messages.setString("Message",
            "Grain prices rise again in the northern markets, says the guild " + std::to_string(i));
        // Read before post, so append must already have given the row its key; the actions below
        // need it as PKMess.
        const std::int32_t pk = messages.asInteger("PK");
        messages.post();
        for (std::int32_t entry = 1; entry <= ActionsPerMessage; ++entry) {
            data.ActionTable.append();
            data.ActionTable.setInteger("PKMess", pk);
            data.ActionTable.setInteger("PKAct", entry);
            data.ActionTable.setInteger("PKParam", 1);
            data.ActionTable.setInteger("Param", i);
            data.ActionTable.post();
        }
    }
    data.MessTable.refresh();
}

// Filled once: the table store takes its time over 40,000 appended rows.
NewsData& schedule()
{
    static NewsData data;
    // The comma expression runs the fill inside a static's initialiser, so it happens on the first
    // call only. `data` has to be declared above it to be constructed first.
    static const bool filled = (fillSchedule(data), true);
    (void)filled;
    return data;
}

// Database, schedule and preview are set up before the loop, so only UpdateSite1Click is timed. A
// database that gives a skip reason returns before the slow fill is asked for.
void BM_LocalPreview(benchmark::State& state, Backend backend, std::string dataSourceLines)
{
    PreviewTestDatabase database(backend, std::move(dataSourceLines));
    if (!database.skipReason().empty()) {
        state.SkipWithError(("skipped: " + database.skipReason()).c_str());
        return;
    }
    NewsData& data = schedule();
    SilentUi ui;
    NoProgress progress;
    LocalPreview preview(data, ui, progress);
    for (auto _ : state) {
        preview.UpdateSite1Click(database.settings());
        // A failed run shows up only as text in the UI object. SkipWithError does not leave the
        // loop by itself, hence the return.
        if (!ui.lastError.empty()) {
            state.SkipWithError(ui.lastError.c_str());
            return;
        }
    }
    // The library multiplies the count by the iterations before dividing by the time, so three
    // runs count as 120,000 rows.
    state.counters["rows/s"] = benchmark::Counter(RowsPerRun, benchmark::Counter::kIsIterationInvariantRate);
}
// Wall time, because the server does its share of the work in another process, whose CPU time
// would not be counted here.
BENCHMARK_CAPTURE(BM_LocalPreview, PostgreSQL, Backend::PostgreSQL, "")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
// psqlODBC otherwise wraps every statement in a savepoint, so that an error undoes only that
// statement; the run rolls back the whole transaction anyway.
BENCHMARK_CAPTURE(BM_LocalPreview, PostgreSQL_TransactionRollback, Backend::PostgreSQL, "Protocol=7.4-1\n")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LocalPreview, MariaDB, Backend::MariaDB, "")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LocalPreview, SQLite, Backend::SQLite, "")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

std::string timestampText(double date)
{
    return toString(timestampFromDateValue(date));
}

// The rows the run writes, as CSV files for \copy.
void writeCopyFiles(const std::filesystem::path& strings, const std::filesystem::path& news)
{
    // Both streams close when the function returns, which flushes the files before psql opens
    // them.
    std::ofstream stringsFile(strings);
    std::ofstream newsFile(news);
    for (int i = 0; i < Messages; ++i) {
        const std::string date = timestampText(FirstDay + i / MessagesPerDay);
        // The text holds a comma and needs the quotes to stay one CSV field. Message 45 gets veght
        // 5, its place within its day.
        stringsFile << date << ",\"Grain prices rise again in the northern markets, says the guild " << i
                    << "\"," << i % MessagesPerDay << ",0\n";
        newsFile << date << ",41," << i << "\n" << date << ",1," << i << "\n" << date << ",9,180\n";
    }
}

int runPsql(const PreviewTestDatabase& database, const std::string& command)
{
    // The password reaches psql through its environment, never its command line.
    ::setenv("PGPASSWORD", database.settings().password.c_str(), 1);
    // All -c options share one session, so the search_path set first applies to those in
    // `command`. ON_ERROR_STOP ends psql at the first failure with a non-zero status, which the
    // caller tests.
    const std::string line = "psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "
        + std::string(std::getenv("QB_TEST_PG_PORT")) + " -U orvan -d " + database.settings().catalog
        + " -c \"set search_path to " + database.schema() + "\" " + command + " >/dev/null";
    const int status = std::system(line.c_str());
    ::unsetenv("PGPASSWORD");
    return status;
}

// Each iteration also pays for starting psql and connecting; writing the CSV files stays outside
// the timing.
void BM_PsqlCopy(benchmark::State& state)
{
    PreviewTestDatabase database(Backend::PostgreSQL);
    if (!database.skipReason().empty()) {
        state.SkipWithError(("skipped: " + database.skipReason()).c_str());
        return;
    }
    const auto strings = database.folder() / "strings.csv";
    const auto news = database.folder() / "news.csv";
    writeCopyFiles(strings, news);
    // The deletes let every iteration load into empty tables. \copy is a psql command that cannot
    // share a -c with SQL, so each step has its own.
    const std::string command = "-c \"delete from orvanianews\" -c \"delete from OrvaniaNewsStrings\" "
                                "-c \"\\copy OrvaniaNewsStrings (date, string, veght, type) from '"
        + strings.string() + "' csv\" -c \"\\copy orvanianews (date, param_name, param_value) from '"
        + news.string() + "' csv\"";
    for (auto _ : state) {
        if (runPsql(database, command) != 0) {
            state.SkipWithError("psql \\copy failed");
            return;
        }
    }
    state.counters["rows/s"] = benchmark::Counter(RowsPerRun, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PsqlCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
