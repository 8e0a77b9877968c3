#include "publish/ProblemFollowing.h"

#include "data/DateValue.h"
#include "publish/PeriodReader.h"

#include <algorithm>
#include <iterator>

namespace qb {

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
    const Table& messages = data_.MessTable;
    const int dateField = messages.fieldIndex(MessFields::Date);
    const auto noteAt = [&](std::size_t position) {
        const Value date = messages.valueAt(position, dateField);
        if (!isNull(date))
            days_.insert(wholeDays(asDate(date)));
    };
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
    std::vector<long long> days(days_.begin(), days_.end());
    days_.clear();
    return days;
}

std::optional<std::vector<DayProblems>> checkDays(const NewsData& data, const std::vector<long long>& days)
{
    const double from = data.PeriodFrom();
    const double to = data.PeriodTo();
    if (to < from || !gridInDateOrder(data))
        return std::nullopt;
    std::vector<long long> inPeriod;
    std::copy_if(days.begin(), days.end(), std::back_inserter(inPeriod),
        [&](long long day) { return day >= wholeDays(from) && day <= wholeDays(to); });
    const MessagesInPlace messages(data, from, to, inPeriod);
    std::vector<std::vector<Problem>> found = findProblemsOfDays(messages, inPeriod, from, to);
    std::vector<DayProblems> result;
    result.reserve(inPeriod.size());
    for (std::size_t i = 0; i < inPeriod.size(); ++i)
        result.push_back({ inPeriod[i], std::move(found[i]) });
    return result;
}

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

void replaceProblemsOfDay(std::vector<Problem>& list, const DayProblems& fresh)
{
    const ListRange range = problemsOfDay(list, fresh.day);
    const auto first = list.begin() + static_cast<std::ptrdiff_t>(range.first);
    const std::size_t common = std::min(range.count, fresh.problems.size());
    std::copy(fresh.problems.begin(), fresh.problems.begin() + static_cast<std::ptrdiff_t>(common), first);
    if (range.count > common)
        list.erase(first + static_cast<std::ptrdiff_t>(common), first + static_cast<std::ptrdiff_t>(range.count));
    else
        list.insert(first + static_cast<std::ptrdiff_t>(common),
            fresh.problems.begin() + static_cast<std::ptrdiff_t>(common), fresh.problems.end());
}

} // namespace qb
