// Load and save speed of the table files, beside the speed of merely reading the same file into
// memory and counting its lines.

#include "data/FileSystem.h"
#include "data/NewsData.h"
#include "data/TableFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using namespace qb;

// With 40 messages to a day in generateMessFile, this count covers 5000 days.
constexpr int messageCount = 200'000;
constexpr int actionCount = 600'000;
constexpr double firstDay = 36770.0; // 01.09.2000

// Adds only the outer quotes. Quotes inside the text must already be doubled, as messageCell does
// before calling this.
std::string inQuotes(const std::string& text)
{
    std::string cell;
    cell.reserve(text.size() + 2);
    cell += '"';
    cell += text;
    cell += '"';
    return cell;
}

// The cell text of a message: quotes doubled and "%" and line feeds escaped, as the writer does.
std::string messageCell(std::mt19937& random, int i)
{
    static const char* const words[]
        = { "grain", "harvest", "Harrowgate", "crowns", "\"Sunday\"", "market", "sells", "at", "5%", "the",
              "Zimbits", "were", "seen", "near", "Mirefen", "price", "rises,", "falls", "\n" };
    std::string text = "News " + std::to_string(i) + ":";
    const int length = 8 + static_cast<int>(random() % 12);
    for (int w = 0; w < length; ++w) {
        text += ' ';
        text += words[random() % std::size(words)];
    }
    // The cut to 120 characters comes before escaping, so it can't split a doubled quote or a "%n"
    // pair. The finished cell may therefore be longer than 120.
    text.resize(std::min<std::size_t>(text.size(), 120));
    std::string cell;
    for (char c : text) {
        if (c == '\n')
            cell += "%n";
        else if (c == '%')
            cell += "%%";
        else
            cell += c;
        // The quote itself was already added by the last branch above, and this adds its twin.
        if (c == '"')
            cell += '"';
    }
    return inQuotes(cell);
}

// Days in order, and within a day hints, economic and Zimbits messages by their sort key.
std::string generateMessFile()
{
    // A fixed seed, so every run measures the same messages.
    std::mt19937 random(1);
    std::string file = "\"PK\",\"StartPK\",\"Message\",\"Date\",\"Type\",\"SortX\",\"F\",,\r\n";
    for (int i = 0; i < messageCount; ++i) {
        // Integer division keeps 40 messages on one day: message 85 falls on firstDay + 2.
        const double day = firstDay + i / 40;
        const int type = (i / 4) % 3;
        const int rank = type == 2 ? 0 : type + 1;
        // Days are 64 apart and ranks 16 apart, so the highest rank, 32, stays below the next day.
        // Day 36770 gives 2353280 for type 2, 2353296 for type 0 and 2353312 for type 1.
        const long long sortX = static_cast<long long>(day) * 64 + rank * 16;
        // The text must have the form SaveToFile writes, down to the trailing comma, because Save
        // compares the file sizes.
        file += inQuotes(std::to_string(i)) + "," + inQuotes(std::to_string(i % 4)) + ","
            + messageCell(random, i) + "," + inQuotes(fileDate(day)) + "," + inQuotes(std::to_string(type))
            + "," + inQuotes(std::to_string(sortX)) + "," + inQuotes("0") + ",\r\n";
    }
    return file;
}

std::string generateActsFile()
{
    std::mt19937 random(2);
    std::string file = "\"PK\",\"PKMess\",\"PKAct\",\"PKParam\",\"Param\",\"Action "
                       "Param\",\"Action\",\"LookMasterParam\",\r\n";
    // Keys run downwards, so the rows stand in the file in descending PK order.
    for (int pk = actionCount - 1; pk >= 0; --pk) {
        // Drawn once, because the Param cell and the Action Param text must show the same number.
        const int param = static_cast<int>(random() % 1000);
        file += inQuotes(std::to_string(pk)) + "," + inQuotes(std::to_string(random() % messageCount)) + ","
            + inQuotes(std::to_string(random() % 30)) + "," + inQuotes(std::to_string(random() % 50)) + ","
            + inQuotes(std::to_string(param)) + "," + inQuotes("Grain Price = " + std::to_string(param))
            + ",,,\r\n";
    }
    return file;
}

struct Layout {
    // A pointer to member, so that one benchmark body can pick either table out of any NewsData.
    Table NewsData::*table;
    std::filesystem::path path;
    // Bytes in the file, used both for the throughput figures and for the check after saving.
    std::size_t size;
};

// Created on the first call and named after the process id, so that two runs at once don't share
// files. main removes it.
std::filesystem::path benchFolder()
{
    static const std::filesystem::path folder = [] {
        auto path
            = std::filesystem::temp_directory_path() / ("qb-bench-tables-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

Layout makeLayout(Table NewsData::*table, const std::string& name, const std::string& content)
{
    const auto path = benchFolder() / name;
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anyone reads it. Binary mode keeps its length equal to content.size().
    std::ofstream(path, std::ios::binary) << content;
    return { table, path, content.size() };
}

// The file is generated on the first call only. The benchmarks make that call ahead of their timed
// loop, so generation isn't measured.
const Layout& mess()
{
    static const Layout layout = makeLayout(&NewsData::MessTable, "MESS.CSV", generateMessFile());
    return layout;
}

const Layout& acts()
{
    static const Layout layout = makeLayout(&NewsData::ActionTable, "ACTS.CSV", generateActsFile());
    return layout;
}

using LayoutOf = const Layout& (*)();

void ReadAndCountLines(benchmark::State& state, LayoutOf layoutOf)
{
    const Layout& layout = layoutOf();
    std::string content;
    for (auto _ : state) {
        // Emptied but not freed, so later passes mostly reuse the memory of the first.
        content.clear();
        auto file = FileSystem::local().openRead(layout.path);
        char block[8192];
        while (const std::size_t count = file->read(block, sizeof block))
            content.append(block, count);
        // Keeps the compiler from dropping the count as an unused result.
        benchmark::DoNotOptimize(std::count(content.begin(), content.end(), '\n'));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * layout.size));
}

// Opens just the layout's table and leaves the loading to the caller, which decides whether it is
// timed.
std::unique_ptr<NewsData> openedTable(const Layout& layout)
{
    auto data = std::make_unique<NewsData>();
    ((*data).*layout.table).open();
    return data;
}

void Load(benchmark::State& state, LayoutOf layoutOf)
{
    const Layout& layout = layoutOf();
    for (auto _ : state) {
        // Each pass needs an empty table, but building it is not part of the load time.
        state.PauseTiming();
        auto data = openedTable(layout);
        state.ResumeTiming();
        LoadFromFile((*data).*layout.table, layout.path);
        state.PauseTiming();
        // Without this check, a load that read nothing would show up as a very fast one.
        if (((*data).*layout.table).rowCount() == 0)
            state.SkipWithError("nothing loaded");
        // Destroyed here, while the clock is stopped. Left to the end of the scope, freeing all
        // the rows would count as loading.
        data.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * layout.size));
}

void Save(benchmark::State& state, LayoutOf layoutOf)
{
    const Layout& layout = layoutOf();
    auto data = openedTable(layout);
    Table& table = (*data).*layout.table;
    LoadFromFile(table, layout.path);
    // The prefix keeps the generated file intact, since the other benchmarks read it too.
    const auto target = benchFolder() / ("saved-" + layout.path.filename().string());
    for (auto _ : state)
        SaveToFile(table, target, table.persistence.PersistentSaveOptions);
    // Looks at the last save, outside the timing, and compares lengths only, not contents.
    if (std::filesystem::file_size(target) != layout.size)
        state.SkipWithError("the saved file differs in size from the loaded one");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * layout.size));
}

} // namespace

// Real time is used so that waiting for the file counts too. Plain reading comes first for each
// file, as the yardstick for the load and save after it.
BENCHMARK_CAPTURE(ReadAndCountLines, mess, &mess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Load, mess, &mess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Save, mess, &mess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadAndCountLines, acts, &acts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Load, acts, &acts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Save, acts, &acts)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Done after the last benchmark, since the layouts keep pointing into this folder for the
    // whole run.
    std::filesystem::remove_all(benchFolder());
    return 0;
}
