// The check, the summary, the calendar, publish and Create read the period as one: compared on
// generated schedules that hold keyless messages, shared keys, dangling actions and times of day.

#include "PublishTesting.h"
#include "publish/NewsFile.h"
#include "publish/PeriodReader.h"
#include "publish/ProblemCheck.h"
#include "publish/PublishSummary.h"
#include "support/MemoryFileSystem.h"

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

namespace qb::test {
namespace {

class GeneratedSchedule {
public:
    explicit GeneratedSchedule(unsigned seed)
        : random_(seed)
    {
        data.openAll();
        const double first = calendarDay(2001, 11, 1);
        const int days = pick(0, 4);
        double from = first;
        double to = first + days;
        if (chance(10))
            std::swap(from, to);
        if (chance(10))
            from += 0.5;
        data.setPeriod(from, to);
        addCatalogue();
        addMessages(first - 1, first + days + 1);
        addActions();
        data.MessTable.refresh();
        data.ActionTable.refresh();
    }

    NewsData data;
    int keyless = 0;
    int sharedKeys = 0;

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    template <typename T> const T& anyOf(const std::vector<T>& values)
    {
        return values[static_cast<std::size_t>(pick(0, static_cast<int>(values.size()) - 1))];
    }

    void addCatalogue()
    {
        // Names and IDs are unique in the catalogue.
        std::vector<std::int32_t> ids { 1, 12, 20, 41, 42, 43, 99 };
        std::shuffle(ids.begin(), ids.end(), random_);
        const std::vector<std::int32_t> groups { 0, 1, 3, 5, 8 };
        for (int i = pick(1, 6); i > 0; --i)
            entries_.push_back(insertRow(data.ActTable,
                { { ActFields::Type, pick(0, 2) }, { ActFields::ID, ids[static_cast<std::size_t>(i)] },
                    { ActFields::NParamGroup, anyOf(groups) }, { ActFields::BasePrice, pick(0, 300) },
                    { ActFields::Name, "entry " + std::to_string(i) } }));
        for (int i = pick(0, 4); i > 0; --i)
            parameters_.push_back(insertRow(data.AllParamTable,
                { { ParamFields::NGroup, anyOf(groups) }, { ParamFields::Val, pick(5, 300) },
                    { ParamFields::Name, "value" } }));
    }

    void addMessages(double firstDay, double lastDay)
    {
        const std::vector<std::string> texts { "Hint", "", "Market opens", std::string("Cut\0", 4),
            "A long hint that no device line can hold whole, whatever its font" };
        for (int i = pick(0, 9); i > 0; --i) {
            Table& messages = data.MessTable;
            messages.insert();
            const std::int32_t key = messages.asInteger(MessFields::PK);
            messages.setDate(MessFields::Date,
                firstDay + pick(0, static_cast<int>(lastDay - firstDay)) + (chance(25) ? 0.625 : 0.0));
            messages.setInteger(MessFields::Type, pick(0, 2));
            messages.setString(MessFields::Message, anyOf(texts));
            if (chance(15)) {
                messages.clear(MessFields::PK);
                ++keyless;
            } else if (!keys_.empty() && chance(10)) {
                messages.setInteger(MessFields::PK, anyOf(keys_));
                ++sharedKeys;
            } else {
                keys_.push_back(key);
            }
            try {
                messages.post();
            } catch (const std::exception&) {
                messages.cancel();
            }
        }
    }

    void addActions()
    {
        std::vector<std::int32_t> owners = keys_;
        owners.push_back(0);
        owners.push_back(4242);
        for (int i = pick(0, 14); i > 0; --i) {
            const Value owner = chance(5) ? Value {} : Value { anyOf(owners) };
            ActionRow row;
            row.pkAct = chance(10) ? Value {} : Value { chance(10) ? 999 : anyOf(entries_) };
            if (!parameters_.empty() || chance(50))
                row.pkParam = chance(20)
                    ? Value {}
                    : Value { parameters_.empty() || chance(10) ? 777 : anyOf(parameters_) };
            row.param = Value { chance(10) ? 70000 : pick(0, 300) };
            addAction(data.ActionTable, owner, row);
        }
    }

    std::mt19937 random_;
    std::vector<std::int32_t> keys_;
    std::vector<std::int32_t> entries_;
    std::vector<std::int32_t> parameters_;
};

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
        NewsData& data = schedule.data;
        keyless += schedule.keyless;
        sharedKeys += schedule.sharedKeys;
        const double from = data.PeriodFrom();
        const double to = data.PeriodTo();

        const std::vector<MessageRead> checked = readMessagesInPlace(data, from, to);
        const std::vector<Problem> problems = findPeriodProblems(data);
        const PublishSummary summary = createSummary(data, { "out", "orvan.news" }, "/w");
        const std::vector<DayOverview> calendar = overviewOfDays(data, std::trunc(from), std::trunc(to));
        fakes::MemoryFileSystem files;
        const NewsWriteResult written = NewsFile(data, files).write("news");
        const std::vector<MessageRead> created = readPeriod(data);

        ASSERT_EQ(described(checked), described(created));
        const bool stopsCreate = anyStops(problems, qb::stopsCreate);
        ASSERT_EQ(written.status == NewsWriteStatus::Refused, stopsCreate) << written.message;
        ASSERT_EQ(summary.refused, stopsCreate) << summary.verdict;
        refused += stopsCreate;
        if (written.status == NewsWriteStatus::Written) {
            ASSERT_EQ(files.files["news"], newsBytes(checked));
        }
        const PeriodTotals totals = totalsOf(checked, from, to);
        ASSERT_EQ(
            summary.facts[1].rfind(std::to_string(totals.days) + (totals.days == 1 ? " day, " : " days, ")
                    + std::to_string(created.size()) + (created.size() == 1 ? " message, " : " messages, "),
                0),
            0u)
            << summary.facts[1];

        // The calendar counts each day's problems as the check finds them.
        if (to < from)
            continue;
        std::map<long long, int> perDay;
        for (const Problem& problem : problems)
            ++perDay[wholeDays(problem.day)];
        for (const DayOverview& day : calendar)
            ASSERT_EQ(day.problems, perDay[wholeDays(day.day)]) << displayDate(day.day);
    }
    // The generator made the rows that once split the readers.
    EXPECT_GT(keyless, 300);
    EXPECT_GT(sharedKeys, 100);
    EXPECT_GT(refused, 300);
    EXPECT_LT(refused, 2700);
}

} // namespace
} // namespace qb::test
