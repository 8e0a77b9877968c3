/*
 * Copies the messages of a span of days, with their actions, to another span. planDayCopy only
 * reads the tables and records message keys, counts and the hints left out; description puts that
 * plan into sentences, and CopyDays carries it out. Since the tables may change between planning
 * and copying, the plan holds keys instead of row positions, and CopyDays looks up each message
 * again.
 */
#include "editing/DayCopy.h"

#include "data/DateValue.h"
#include "data/Error.h"
#include "editing/MessageRows.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace qb {

namespace {

double wholeDay(double day)
{
    return static_cast<double>(wholeDays(day));
}

} // namespace

DayCopyPlan planDayCopy(const NewsData& data, double from, double to, double target)
{
    DayCopyPlan plan;
    // The two ends may come in either order.
    plan.fromDay = wholeDay(std::min(from, to));
    plan.toDay = wholeDay(std::max(from, to));
    plan.targetDay = wholeDay(target);
    const Table& messages = data.MessTable;
    const int key = messages.fieldIndex(MessFields::PK);
    const int date = messages.fieldIndex(MessFields::Date);
    const int type = messages.fieldIndex(MessFields::Type);
    for (std::size_t p = 0; p < messages.rowCount(); ++p) {
        const double day = wholeDay(asDate(messages.valueAt(p, date)));
        if (day < plan.fromDay || day > plan.toDay)
            continue;
        // Each message keeps its distance within the span: with an offset of 7, day 36770 goes to
        // 36777.
        const double copyDay = day + plan.offset();
        // A hint whose target day already has one is only noted; it is left out of the message,
        // action and outside-period counts.
        if (asInteger(messages.valueAt(p, type)) == HintOfTheDay
            && hintOfDayAnywhere(messages, static_cast<long long>(copyDay))) {
            plan.keptHints.push_back({ copyDay, day });
            continue;
        }
        const Value messageKey = messages.valueAt(p, key);
        plan.messages.push_back(asInteger(messageKey));
        if (data.ActionTable.active())
            plan.actions += data.ActionTable.positionsWithKey(ActionFields::PKMess, messageKey)
                                .value_or(std::vector<std::size_t> {})
                                .size();
        // Such a message is counted for the description but stays in the plan and is copied.
        if (copyDay < data.PeriodFrom() || copyDay > data.PeriodTo())
            ++plan.outsidePeriod;
    }
    return plan;
}

std::vector<std::string> DayCopyPlan::description() const
{
    // Only 1 takes the singular, so zero reads "0 actions". The verb can be part of the phrase, as
    // in "1 copy falls" and "2 copies fall".
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::vector<std::string> lines;
    lines.push_back("The " + count(days(), "day", "days") + " " + displayDate(fromDay) + " to "
        + displayDate(toDay) + " go to " + displayDate(targetDay) + " to " + displayDate(toDay + offset())
        + ".");
    if (messages.empty())
        lines.push_back("There is no message to copy.");
    else
        lines.push_back("New: " + count(messages.size(), "message", "messages") + " with "
            + count(actions, "action", "actions") + ".");
    for (const KeptHint& hint : keptHints)
        lines.push_back(displayDate(hint.targetDay) + " has a hint already: it keeps it, and the hint of "
            + displayDate(hint.sourceDay) + " is not copied.");
    if (outsidePeriod > 0)
        lines.push_back(count(outsidePeriod, "copy falls", "copies fall")
            + " outside the period and will not be in the list.");
    return lines;
}

void CopyDays(NewsData& data, EditorUi& ui, const DayCopyPlan& plan)
{
    Table& messages = data.MessTable;
    // Returns before the edit step is opened, so an empty plan adds no "Copy Days" step.
    if (!settlePending(messages) || plan.messages.empty())
        return;
    const ScopeGuard step = editStep(data.history, "Copy Days");
    std::vector<std::int32_t> copies;
    try {
        {
            // The inner block ends the detaching and the lifted action filter before the cursor is
            // placed below.
            ControlsDetached detached(messages);
            ControlsDetached detachedActions(data.ActionTable);
            // The messages copied need not be the current one, so their actions must be reachable
            // whatever the filter shows.
            const ScopeGuard everyAction = filterLifted(data.ActionTable);
            const int date = messages.fieldIndex(MessFields::Date);
            // The last first: each copy goes first in its group, so together they keep their order.
            for (auto key = plan.messages.rbegin(); key != plan.messages.rend(); ++key) {
                // Searched anew on each pass, because the copies added so far can shift row
                // positions.
                const auto source = messages.findByKey(MessFields::PK, Value { *key });
                if (!source)
                    continue; // removed since the plan was read
                // The day is read from the row as it is now, so a message moved to another day
                // since planning is shifted from its new day.
                const double day = wholeDay(asDate(messages.valueAt(*source, date)));
                copies.push_back(copyMessageTo(data, *source, day + plan.offset()));
            }
        }
        // `copies` was filled from the last message to the first, so walking it backwards starts
        // with the first: a plan of 5, 8, 9 tries the copy of 5 before that of 8. The first
        // visible copy becomes the current row.
        for (auto key = copies.rbegin(); key != copies.rend(); ++key) {
            if (const auto position = messages.findVisible(MessFields::PK, Value { *key })) {
                messages.moveTo(*position);
                return;
            }
        }
        // Reached when no copy is visible, as when all fall outside the period, or when no planned
        // message was found.
        messages.refresh();
    } catch (const Error& failure) {
        // A failure can leave a half-entered row in either table, so both are cancelled before the
        // error is shown.
        data.ActionTable.cancel();
        messages.cancel();
        ui.error(failure.what());
    } catch (...) {
        data.ActionTable.cancel();
        messages.cancel();
        throw; // a bug: reported where the command ends
    }
}

} // namespace qb
