// The check, the summary, the calendar, publish and Create read the period as one: compared on
// generated schedules that hold keyless messages, shared keys, dangling actions and times of day.

#include "PublishTesting.h"
#include "publish/NewsFile.h"
#include "publish/PeriodReader.h"
#include "publish/ProblemCheck.h"
#include "publish/PublishSummary.h"
#include "support/GeneratedSchedule.h"
#include "support/MemoryFileSystem.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace qb::test {
namespace {

// Renders a whole message as text, so two readings compare by value and a failed assertion prints
// both in full. A missing pkAct or pkParam shows as -1; the entry and the parameter row appear
// only when the action has one.
std::string described(const MessageRead& message)
{
    std::ostringstream text;
    text << message.date << " type " << message.type << " pk " << message.pk << " \"" << message.text << "\"";
    for (const ActionRead& action : message.actions) {
        text << "\n  action " << action.pk << " act " << action.pkAct.value_or(-1) << " param row "
             << action.pkParam.value_or(-1) << " param " << action.param;
        if (action.entry)
            text << " entry " << action.entry->id << "/" << action.entry->group << "/"
                 << action.entry->basePrice;
        if (action.parameterRow)
            text << " row " << action.parameterRow->val << "/" << action.parameterRow->group;
    }
    return text.str();
}

std::vector<std::string> described(const std::vector<MessageRead>& messages)
{
    std::vector<std::string> all;
    for (const MessageRead& message : messages)
        all.push_back(described(message));
    return all;
}

// True when at least one problem's kind satisfies the predicate; an empty list stops nothing.
bool anyStops(const std::vector<Problem>& problems, bool (*stops)(ProblemKind))
{
    return std::any_of(problems.begin(), problems.end(), [stops](const Problem& p) { return stops(p.kind); });
}

TEST(PeriodAgreement, CheckSummaryCalendarAndCreateReadEveryGeneratedScheduleAlike)
{
    int keyless = 0;
    int sharedKeys = 0;
    int refused = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        SCOPED_TRACE("schedule " + std::to_string(seed));
        GeneratedSchedule schedule(seed);
        // A reference into the schedule, which therefore has to live as long as the loop body uses
        // the data.
        NewsData& data = schedule.data;
        keyless += schedule.keyless;
        sharedKeys += schedule.sharedKeys;
        const double from = data.PeriodFrom();
        const double to = data.PeriodTo();

        // Read before the check, the summary, the calendar and the write, while `created` is read
        // after them, so the comparison below covers both ends of the sequence.
        const std::vector<MessageRead> checked = readMessagesInPlace(data, from, to);
        const std::vector<Problem> problems = findPeriodProblems(data);
        const PublishSummary summary = createSummary(data, { "out", "orvan.news" }, "/w");
        // The calendar gets whole days: trunc drops the time of day from both ends.
        const std::vector<DayOverview> calendar = overviewOfDays(data, std::trunc(from), std::trunc(to));
        fakes::MemoryFileSystem files;
        const NewsWriteResult written = NewsFile(data, files).write("news");
        const std::vector<MessageRead> created = readPeriod(data);

        ASSERT_EQ(described(checked), described(created));
        // The local variable hides the function of the same name even in its own initializer,
        // hence the qb:: prefix.
        const bool stopsCreate = anyStops(problems, qb::stopsCreate);
        ASSERT_EQ(written.status == NewsWriteStatus::Refused, stopsCreate) << written.message;
        ASSERT_EQ(summary.refused, stopsCreate) << summary.verdict;
        refused += stopsCreate;
        if (written.status == NewsWriteStatus::Written) {
            ASSERT_EQ(files.files["news"], newsBytes(checked));
        }
        const PeriodTotals totals = totalsOf(checked, from, to);
        // rfind with position 0 returns 0 only if the fact starts with this text, for example "1
        // day, 2 messages, " for one day and two messages.
        ASSERT_EQ(
            summary.facts[1].rfind(std::to_string(totals.days) + (totals.days == 1 ? " day, " : " days, ")
                    + std::to_string(created.size()) + (created.size() == 1 ? " message, " : " messages, "),
                0),
            0u)
            << summary.facts[1];

        // The calendar counts each day's problems as the check finds them.
        if (to < from)
            continue;
        // Both sides use wholeDays as the key, and operator[] gives 0 for a day without problems.
        // Periods that end before they start have been skipped above.
        std::map<long long, int> perDay;
        for (const Problem& problem : problems)
            ++perDay[wholeDays(problem.day)];
        for (const DayOverview& day : calendar)
            ASSERT_EQ(day.problems, perDay[wholeDays(day.day)]) << displayDate(day.day);
    }
    // The generator made the rows that once split the readers.
    EXPECT_GT(keyless, 300);
    // These bounds keep the comparisons meaningful: of 3000 schedules at least 301 are refused and
    // at least 301 are not.
    EXPECT_GT(sharedKeys, 100);
    EXPECT_GT(refused, 300);
    EXPECT_LT(refused, 2700);
}

} // namespace
} // namespace qb::test
