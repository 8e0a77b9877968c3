// Writes the four table files and "range" of a generated schedule into a folder, then counts the
// problems the program's check finds in it, by kind.
//   bench_write_schedule FOLDER MESSAGES [wide-hints|one-a-message|none] [ACTIONS_PER_MESSAGE]

#include "../BigSchedule.h"
#include "data/NewsData.h"
#include "data/TableFile.h"
#include "publish/ProblemCheck.h"

#include <exception>
#include <iostream>
#include <map>
#include <string>

namespace {

using namespace qb;

// Loads the tables with the folder as working directory, then tallies what findPeriodProblems
// returns for the period set from "range".
std::map<int, long> problemsByKind(const std::filesystem::path& folder)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    NewsData data;
    data.openAll([](Table& table) { LoadPersistent(table); });
    // Goes back before "range" is opened: a relative folder such as "out" would otherwise be
    // looked up inside itself, as out/out/range.
    std::filesystem::current_path(previous);
    double range[3] = {};
    // Reads three raw doubles in this machine's own layout; only the first two set the period.
    std::ifstream(folder / "range", std::ios::binary).read(reinterpret_cast<char*>(range), sizeof range);
    data.setPeriod(range[0], range[1]);
    // Ordered by kind number, so the report comes out ascending; a kind without problems has no
    // entry.
    std::map<int, long> counts;
    for (const Problem& problem : findPeriodProblems(data))
        ++counts[static_cast<int>(problem.kind)];
    return counts;
}

} // namespace

int main(int argc, char** argv)
{
    const std::map<std::string, bench::ScheduleProblems> kinds {
        { "wide-hints", bench::ScheduleProblems::WideHints },
        { "one-a-message", bench::ScheduleProblems::OneAMessage }, { "none", bench::ScheduleProblems::None }
    };
    // The count of arguments is tested before argv[3] is read, and an unknown name stops here, so
    // kinds.at below always finds its key.
    if (argc < 3 || argc > 5 || (argc >= 4 && !kinds.count(argv[3]))) {
        std::cerr << "usage: bench_write_schedule FOLDER MESSAGES [wide-hints|one-a-message|none] "
                     "[ACTIONS_PER_MESSAGE]\n";
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        bench::ScheduleSize size;
        // Text that doesn't start with a number makes stoi throw, which ends in exit code 1, not
        // the usage code 2.
        size.messages = std::stoi(argv[2]);
        if (argc >= 4)
            size.problems = kinds.at(argv[3]);
        if (argc == 5)
            size.actionsPerMessage = std::stoi(argv[4]);
        // Must come before problemsByKind, which reads these files back from disk.
        bench::writeBigSchedule(folder, size);
        long total = 0;
        for (const auto& [kind, count] : problemsByKind(folder)) {
            std::cout << "problems of kind " << kind << ": " << count << '\n';
            total += count;
        }
        std::cout << "problems: " << total << " in " << size.messages << " messages\n";
    } catch (const std::exception& error) {
        std::cerr << "bench_write_schedule: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
