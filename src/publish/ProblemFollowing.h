#pragma once

#include "data/NewsData.h"
#include "data/RowChange.h"
#include "publish/ProblemCheck.h"

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

namespace qb {

// The days whose problems a run of stored changes may have changed: a message's day before and after
// each change, and the day of the message an action belongs to. The problems of a day depend only
// on its own messages (and the catalogue and parameters, whose change means a whole check).
class TouchedDays {
public:
    explicit TouchedDays(const NewsData& data)
        : data_(data)
    {
    }

    // Called as each change is stored, while the tables hold what it left.
    void note(const Table& table, const RowChange& change);
    bool empty() const { return days_.empty(); }
    // The days noted since the last take, ascending.
    std::vector<long long> take();
    void clear() { days_.clear(); }

private:
    void noteMessageDate(const std::vector<Value>& values);
    void noteActionOwner(const std::vector<Value>& values);

    const NewsData& data_;
    std::set<long long> days_;
};

// One day's problems as findProblems lists them.
struct DayProblems {
    long long day = 0;
    std::vector<Problem> problems;
};

// The problems of those of `days` (ascending) that lie in the period, read from the tables now; none
// when the period's problems cannot be had day by day (the grid not in date order, the period
// inverted): then only a whole check gives them.
std::optional<std::vector<DayProblems>> checkDays(const NewsData& data, const std::vector<long long>& days);

// Where `day`'s problems stand in a list in findProblems' order, with the spelling check's
// misspellings merged in after each day's other problems (they are left where they are).
struct ListRange {
    std::size_t first = 0;
    std::size_t count = 0;
};
ListRange problemsOfDay(const std::vector<Problem>& list, long long day);

// The day's misspellings in such a list, after its other problems.
ListRange misspellingsOfDay(const std::vector<Problem>& list, long long day);
// Every entry of the day in a list in day order.
ListRange entriesOfDay(const std::vector<Problem>& list, long long day);

// Puts `fresh` in place of the entries of `range`.
void replaceRange(std::vector<Problem>& list, ListRange range, const std::vector<Problem>& fresh);
// Puts a day's fresh problems in place of its old ones in such a list.
void replaceProblemsOfDay(std::vector<Problem>& list, const DayProblems& fresh);

// Which entries of a day a new check gives: its problems, or its misspellings.
enum class DayPart { Problems, Misspellings };

// Where a day's old entries stood, and where its new ones stand.
struct ReplacedRange {
    ListRange old;
    std::size_t newFirst = 0;
    std::size_t newCount = 0;
};
// Puts each day's new entries (days ascending, each once) in place of that day's `part` in one pass
// over the list, however many days there are.
std::vector<ReplacedRange> replaceDays(
    std::vector<Problem>& list, std::vector<DayProblems> days, DayPart part);
// Where the entry at `row` before replaceDays stands after it (the first new entry of its day for
// one that was replaced, or the entry after them when the day has none now).
std::size_t rowAfter(const std::vector<ReplacedRange>& ranges, std::size_t row);

// The days, ascending, whose entries differ between two lists in day order: what a new run of the
// spelling check changed, so that only those days are put in place.
std::vector<long long> daysThatDiffer(const std::vector<Problem>& before, const std::vector<Problem>& after);

} // namespace qb
