/*
 * Keeps a list of problems up to date one day at a time, so that an edit does not need the whole
 * period checked again. TouchedDays gathers the days that stored changes touch, checkDays reads
 * those days' problems anew from the tables, and the replace functions put them into the list.
 * rowAfter then carries a row number over from the old list to the new one. The searches are
 * binary, so a list must be in day order, and within a day the misspellings must come last.
 */
#include "publish/ProblemFollowing.h"

#include "data/DateValue.h"
#include "publish/PeriodReader.h"

#include <algorithm>
#include <iterator>

namespace qb {

// Both sides of a change count: a message moved from one day to another marks the day it left and
// the day it reached. Changes to tables other than these two mark no day.
void TouchedDays::note(const Table& table, const RowChange& change)
{
    if (&table == &data_.MessTable) {
        noteMessageDate(change.before);
        noteMessageDate(change.after);
    } else if (&table == &data_.ActionTable) {
        noteActionOwner(change.before);
        noteActionOwner(change.after);
    }
}

void TouchedDays::noteMessageDate(const std::vector<Value>& values)
{
    const int dateField = data_.MessTable.fieldIndex(MessFields::Date);
    // A side of the change with no values, or too few to reach the date field, notes nothing
    // instead of reading past the end.
    if (dateField < 0 || static_cast<std::size_t>(dateField) >= values.size())
        return;
    const Value& date = values[static_cast<std::size_t>(dateField)];
    if (!isNull(date))
        days_.insert(wholeDays(asDate(date)));
}

// An action's owner as it stands now: one removed in the same command told its own day already.
void TouchedDays::noteActionOwner(const std::vector<Value>& values)
{
    const int ownerField = data_.ActionTable.fieldIndex(ActionFields::PKMess);
    if (ownerField < 0 || static_cast<std::size_t>(ownerField) >= values.size())
        return;
    const Value& owner = values[static_cast<std::size_t>(ownerField)];
    if (isNull(owner))
        return;
    // An action has no date of its own, so the day is read from its owner's row in the message
    // table as it stands now.
    const Table& messages = data_.MessTable;
    const int dateField = messages.fieldIndex(MessFields::Date);
    const auto noteAt = [&](std::size_t position) {
        const Value date = messages.valueAt(position, dateField);
        if (!isNull(date))
            days_.insert(wholeDays(asDate(date)));
    };
    // An answer from the key lookup is final, even one with no positions. Only when the lookup
    // gives no answer does the scan below compare every row.
    if (const auto positions = messages.positionsWithKey(MessFields::PK, owner)) {
        for (const std::size_t position : *positions)
            noteAt(position);
        return;
    }
    const int keyField = messages.fieldIndex(MessFields::PK);
    for (std::size_t position = 0; position < messages.rowCount(); ++position)
        if (messages.valueAt(position, keyField) == owner)
            noteAt(position);
}

std::vector<long long> TouchedDays::take()
{
    // The set has already sorted the days and dropped duplicates, which gives the ascending order
    // that checkDays and replaceDays need.
    std::vector<long long> days(days_.begin(), days_.end());
    days_.clear();
    return days;
}

// No value and an empty vector mean different things to the caller: the first asks for a whole
// check, the second says that none of the days lies in the period.
std::optional<std::vector<DayProblems>> checkDays(const NewsData& data, const std::vector<long long>& days)
{
    const double from = data.PeriodFrom();
    const double to = data.PeriodTo();
    if (to < from || !gridInDateOrder(data))
        return std::nullopt;
    std::vector<long long> inPeriod;
    // Both ends of the period count, and the order is kept. For a period of days 100 to 106, the
    // days 99, 100 and 107 leave only 100, so the result can be shorter than `days`.
    std::copy_if(days.begin(), days.end(), std::back_inserter(inPeriod),
        [&](long long day) { return day >= wholeDays(from) && day <= wholeDays(to); });
    const MessagesInPlace messages(data, from, to, inPeriod);
    std::vector<std::vector<Problem>> found = findProblemsOfDays(messages, inPeriod, from, to);
    std::vector<DayProblems> result;
    result.reserve(inPeriod.size());
    // found[i] belongs to inPeriod[i]. A day without problems still gets an entry, with an empty
    // list, and that entry is what makes replaceDays remove the day's old problems.
    for (std::size_t i = 0; i < inPeriod.size(); ++i)
        result.push_back({ inPeriod[i], std::move(found[i]) });
    return result;
}

// Finds the day's first entry by binary search, then walks on until the day ends or its
// misspellings begin. For a day with no such entries the count is 0 and `first` is the place where
// they would be inserted.
ListRange problemsOfDay(const std::vector<Problem>& list, long long day)
{
    const double whole = static_cast<double>(day);
    const auto first = std::lower_bound(
        list.begin(), list.end(), whole, [](const Problem& problem, double d) { return problem.day < d; });
    auto last = first;
    while (last != list.end() && last->day == whole && last->kind != ProblemKind::Misspelling)
        ++last;
    return { static_cast<std::size_t>(first - list.begin()), static_cast<std::size_t>(last - first) };
}

// Starts where the day's other problems end, so with no misspellings the empty range still marks
// the right place to insert them.
ListRange misspellingsOfDay(const std::vector<Problem>& list, long long day)
{
    const ListRange problems = problemsOfDay(list, day);
    const std::size_t first = problems.first + problems.count;
    std::size_t last = first;
    while (last < list.size() && list[last].day == static_cast<double>(day))
        ++last;
    return { first, last - first };
}

ListRange entriesOfDay(const std::vector<Problem>& list, long long day)
{
    const double whole = static_cast<double>(day);
    const auto first = std::lower_bound(
        list.begin(), list.end(), whole, [](const Problem& problem, double d) { return problem.day < d; });
    const auto last = std::upper_bound(
        first, list.end(), whole, [](double d, const Problem& problem) { return d < problem.day; });
    return { static_cast<std::size_t>(first - list.begin()), static_cast<std::size_t>(last - first) };
}

// Overwrites what both have in common, then erases the surplus or inserts the rest. Three old
// entries and five fresh ones give three overwritten and two inserted; three old and one fresh
// give one overwritten and two erased. `fresh` must not be `list` itself, since insert may not
// take its range from the vector it changes.
void replaceRange(std::vector<Problem>& list, ListRange range, const std::vector<Problem>& fresh)
{
    const auto first = list.begin() + static_cast<std::ptrdiff_t>(range.first);
    const std::size_t common = std::min(range.count, fresh.size());
    std::copy(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(common), first);
    if (range.count > common)
        list.erase(
            first + static_cast<std::ptrdiff_t>(common), first + static_cast<std::ptrdiff_t>(range.count));
    else
        list.insert(first + static_cast<std::ptrdiff_t>(common),
            fresh.begin() + static_cast<std::ptrdiff_t>(common), fresh.end());
}

void replaceProblemsOfDay(std::vector<Problem>& list, const DayProblems& fresh)
{
    replaceRange(list, problemsOfDay(list, fresh.day), fresh.problems);
}

// Builds a new list by moving across the stretches between the replaced ranges. `next` is the
// first old entry not yet dealt with and only goes forward, which is why the days must be
// ascending and each given once.
std::vector<ReplacedRange> replaceDays(
    std::vector<Problem>& list, std::vector<DayProblems> days, DayPart part)
{
    std::size_t added = 0;
    for (const DayProblems& day : days)
        added += day.problems.size();
    std::vector<Problem> out;
    out.reserve(list.size() + added);
    std::vector<ReplacedRange> ranges;
    ranges.reserve(days.size());
    std::size_t next = 0;
    const auto keep = [&](std::size_t end) {
        std::move(list.begin() + static_cast<std::ptrdiff_t>(next),
            list.begin() + static_cast<std::ptrdiff_t>(end), std::back_inserter(out));
        next = end;
    };
    for (DayProblems& day : days) {
        // The search reads only days and kinds, which moving an entry out leaves as they were.
        const ListRange old
            = part == DayPart::Problems ? problemsOfDay(list, day.day) : misspellingsOfDay(list, day.day);
        keep(old.first);
        // out.size() is read before the new entries are added, so it is the position of the first
        // of them.
        ranges.push_back({ old, out.size(), day.problems.size() });
        std::move(day.problems.begin(), day.problems.end(), std::back_inserter(out));
        next = old.first + old.count;
    }
    keep(list.size());
    list.swap(out);
    return ranges;
}

// An entry behind replaced ranges shifts by the sum of their growth; one inside a range keeps its
// offset, held to the last new entry. With an old range of 3 entries at 4 and 1 new entry at 4,
// row 2 stays 2, row 5 becomes 4 and row 8 becomes 6. If the range has no new entries, the result
// is newFirst, which may be the end of the list.
std::size_t rowAfter(const std::vector<ReplacedRange>& ranges, std::size_t row)
{
    std::ptrdiff_t shift = 0;
    for (const ReplacedRange& range : ranges) {
        if (row < range.old.first)
            break;
        if (row < range.old.first + range.old.count)
            return range.newFirst
                + std::min(row - range.old.first, range.newCount == 0 ? 0 : range.newCount - 1);
        shift += static_cast<std::ptrdiff_t>(range.newCount) - static_cast<std::ptrdiff_t>(range.old.count);
    }
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(row) + shift);
}

namespace {

bool sameEntry(const Problem& a, const Problem& b)
{
    return a.kind == b.kind && a.day == b.day && a.messagePK == b.messagePK && a.actionPK == b.actionPK
        && a.excerpt == b.excerpt && a.description == b.description;
}

} // namespace

// Walks both lists together, taking the smaller day at the front of either, and compares that
// day's entries in order. If one list holds days 5, 5, 7 and the other 5, 7, 8, then days 5 and 8
// differ by their counts, and 7 only if its entries do.
std::vector<long long> daysThatDiffer(const std::vector<Problem>& before, const std::vector<Problem>& after)
{
    std::vector<long long> days;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < before.size() || j < after.size()) {
        const double day = i == before.size() ? after[j].day
            : j == after.size()               ? before[i].day
                                              : std::min(before[i].day, after[j].day);
        const std::size_t iStart = i;
        const std::size_t jStart = j;
        while (i < before.size() && before[i].day == day)
            ++i;
        while (j < after.size() && after[j].day == day)
            ++j;
        // The counts must be compared first: this form of std::equal reads as many entries from
        // `after` as `before` has for the day.
        if (i - iStart != j - jStart
            || !std::equal(before.begin() + static_cast<std::ptrdiff_t>(iStart),
                before.begin() + static_cast<std::ptrdiff_t>(i),
                after.begin() + static_cast<std::ptrdiff_t>(jStart), sameEntry))
            days.push_back(wholeDays(day));
    }
    return days;
}

} // namespace qb
