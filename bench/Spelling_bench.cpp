// The spelling check with Debian's en_US dictionary: the whole 200,000-message schedule as the
// window checks it after a change (the texts read from the tables in the event loop 4,000 rows at a
// time, then checked in the background), and one keystroke's check of the cell editor's text.
// Aims: the whole schedule within 2 s, no slice of the reading longer than a command may take
// (50 ms); a keystroke within 1 ms.

#include "ScheduleFixture.h"
#include "spelling/Dictionaries.h"
#include "spelling/PeriodSpelling.h"
#include "spelling/Speller.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace qb;
using namespace qb::bench;

const std::shared_ptr<const SpellChecker>& dictionary()
{
    static const auto loaded = loadDictionary(DefaultLanguage);
    return loaded;
}

OpenSchedule& schedule()
{
    static OpenSchedule opened { ScheduleSize {} };
    return opened;
}

void BM_WholeScheduleCheck(benchmark::State& state)
{
    OpenSchedule& open = schedule();
    Speller speller(dictionary());
    speller.takeNamesOf(open.data);
    double inEventLoop = 0.0;
    double longestSlice = 0.0;
    std::size_t found = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        std::vector<TextToCheck> texts;
        std::size_t position = 0;
        for (bool done = false; !done;) {
            const auto sliceBegins = std::chrono::steady_clock::now();
            done = readPeriodTexts(open.data, position, 4'000, texts);
            longestSlice = std::max(longestSlice, seconds(std::chrono::steady_clock::now() - sliceBegins));
        }
        const auto taken = std::chrono::steady_clock::now();
        // A fresh check each time: no word is looked up from an earlier one.
        found = findMisspellings(Speller(speller), texts).size();
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - begin));
        inEventLoop = seconds(taken - begin);
    }
    state.counters["messages"] = static_cast<double>(open.data.MessTable.rowCount());
    state.counters["misspellings"] = static_cast<double>(found);
    state.counters["reading_ms"] = inEventLoop * 1000.0;
    state.counters["longest_slice_ms"] = longestSlice * 1000.0;
}
BENCHMARK(BM_WholeScheduleCheck)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A full cell of 125 characters with two misspelt words, as the underline checks it after a pause.
void BM_KeystrokeCheck(benchmark::State& state)
{
    Speller speller(dictionary());
    speller.takeNamesOf(schedule().data);
    const std::string text
        = "The price of Glowberries in Harowgate rose to 120 crowns a sack after the storm; "
          "the markt at Kelt Ford opens at dawn again.";
    for (auto _ : state)
        benchmark::DoNotOptimize(speller.misspellings(text));
}
BENCHMARK(BM_KeystrokeCheck)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
