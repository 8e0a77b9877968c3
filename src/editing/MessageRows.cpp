/*
 * Does the row-level work on messages and their actions: finding rows by position, and copying,
 * re-dating or exchanging them. The searches only read the table and leave the cursor alone, while
 * the writers move the cursor to a row, open it, set its fields and post it. They share the
 * tables' cursor, filter and open edit, so a command settles a pending edit first. Positions hold
 * only for the table as it stood when they were read, whereas a message's key stays with its
 * actions.
 */
#include "editing/MessageRows.h"

#include "data/Check.h"
#include "data/DateValue.h"
#include "data/Error.h"

#include <algorithm>
#include <array>
#include <exception>

namespace qb {

namespace {

// The fields an action copy takes over; its own key and its message are new.
const std::array<const char*, 4> CopiedActionFields
    = { ActionFields::PKAct, ActionFields::PKParam, ActionFields::Param, ActionFields::DysplayParam };

} // namespace

bool settlePending(Table& table)
{
    // Only Error becomes false; any other exception passes to the caller. InsMess and the other
    // commands call this before they open their history step, so a refusal leaves no step behind.
    try {
        table.settlePending();
        return true;
    } catch (const Error&) {
        return false;
    }
}

ScopeGuard filterLifted(Table& table)
{
    // The earlier state is remembered rather than assumed, so a guard taken inside another one
    // leaves the filter off until the outer guard ends. The guard holds the table by reference, so
    // the table must outlive it.
    const bool wasFiltered = table.isFiltered();
    table.setFiltered(false);
    return ScopeGuard([&table, wasFiltered] {
        try {
            // An edit that a failure left open is dropped before the filter changes.
            table.cancel();
            table.setFiltered(wasFiltered);
        } catch (const Error&) {
            // Only reached while undoing a failure, which is already being reported.
        } catch (const std::exception& bug) {
            reportUnexpectedException(bug, __FILE__, __LINE__); // out of a destructor it would end the run
        }
    });
}

std::optional<std::size_t> neighbourInList(const Table& table, std::size_t position, bool before)
{
    if (before) {
        // The test comes before the decrement, so the unsigned index never wraps: position 3 tries
        // 2, 1, 0, and position 0 tries nothing.
        for (std::size_t p = position; p-- > 0;)
            if (table.passesFilterAt(p))
                return p;
        return std::nullopt;
    }
    for (std::size_t p = position + 1; p < table.rowCount(); ++p)
        if (table.passesFilterAt(p))
            return p;
    return std::nullopt;
}

std::vector<std::size_t> listedPositionsOf(const Table& messages, const std::vector<std::int32_t>& keys)
{
    std::vector<std::size_t> positions;
    positions.reserve(keys.size());
    for (const std::int32_t key : keys)
        if (const auto position = messages.findVisible(MessFields::PK, Value { key }))
            positions.push_back(*position);
    // Keys may come in any order and repeat: keys found at 4, 1, 4 give 1, 4.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

std::optional<std::size_t> hintOfDayAnywhere(const Table& messages, long long day)
{
    const int type = messages.fieldIndex(MessFields::Type);
    const int date = messages.fieldIndex(MessFields::Date);
    const auto isHintOfDay = [&](std::size_t p) {
        return asInteger(messages.valueAt(p, type)) == HintOfTheDay
            && wholeDays(asDate(messages.valueAt(p, date))) == day;
    };
    // The quick search needs rows sorted by SortX and a zero countedRows(); otherwise every row is
    // tested below.
    if (messages.currentOrderIsAscendingBy(MessFields::SortX) && messages.countedRows() == 0) {
        // Every row stands by its day: the day's hints lead its run of equal SortX.
        const Value hintKey { static_cast<std::int32_t>(day * 64) };
        const int sortX = messages.fieldIndex(MessFields::SortX);
        // For day 45000 the key is 2880000; the walk starts at the first row not below it and
        // stops where SortX differs.
        for (std::size_t p = messages.lowerBoundInCurrentOrder(hintKey);
             p < messages.rowCount() && messages.valueAt(p, sortX) == hintKey; ++p)
            if (isHintOfDay(p))
                return p;
        return std::nullopt;
    }
    for (std::size_t p = 0; p < messages.rowCount(); ++p)
        if (isHintOfDay(p))
            return p;
    return std::nullopt;
}

std::int32_t copyMessageTo(NewsData& data, std::size_t position, double day)
{
    Table& messages = data.MessTable;
    Table& actions = data.ActionTable;
    // Everything is read from the source before the insert, which moves the cursor and may shift
    // positions.
    const Value sourceKey = messages.valueAt(position, messages.fieldIndex(MessFields::PK));
    const Value text = messages.valueAt(position, messages.fieldIndex(MessFields::Message));
    const Value type = messages.valueAt(position, messages.fieldIndex(MessFields::Type));
    // The source's actions in list order, highest key first.
    std::vector<std::array<Value, CopiedActionFields.size()>> copied;
    if (actions.active()) {
        for (const std::size_t p :
            actions.positionsWithKey(ActionFields::PKMess, sourceKey).value_or(std::vector<std::size_t> {})) {
            auto& values = copied.emplace_back();
            for (std::size_t f = 0; f < CopiedActionFields.size(); ++f)
                values[f] = actions.valueAt(p, actions.fieldIndex(CopiedActionFields[f]));
        }
    }
    messages.insert();
    // The new key is there before the post, and the action copies below are tied to it.
    const std::int32_t key = messages.asInteger(MessFields::PK);
    messages.setDate(MessFields::Date, static_cast<double>(wholeDays(day)));
    messages.setInteger(MessFields::Type, asInteger(type));
    messages.set(MessFields::Message, text);
    messages.post();
    // Last first: the list shows the highest key first, so the copies come out in the source's order.
    for (auto values = copied.rbegin(); values != copied.rend(); ++values) {
        // Source actions A, B, C are stored as C, B, A, so A gets the highest key and is listed
        // first again.
        actions.insert();
        actions.setInteger(ActionFields::PKMess, key);
        for (std::size_t f = 0; f < CopiedActionFields.size(); ++f)
            actions.set(CopiedActionFields[f], (*values)[f]);
        actions.post();
    }
    return key;
}

void moveMessageTo(Table& messages, std::size_t position, double day)
{
    messages.moveTo(position);
    messages.edit();
    messages.setDate(MessFields::Date, static_cast<double>(wholeDays(day)));
    messages.clear(MessFields::StartPK);
    messages.post();
}

MessageRowContent messageRowContent(const Table& messages, std::size_t position)
{
    return { messages.valueAt(position, messages.fieldIndex(MessFields::Message)),
        messages.valueAt(position, messages.fieldIndex(MessFields::PK)) };
}

void rewriteMessageRow(Table& messages, std::size_t position, const MessageRowContent& content)
{
    messages.moveTo(position);
    messages.edit();
    messages.set(MessFields::Message, content.message);
    messages.set(MessFields::PK, content.key);
    messages.post();
}

void exchangeMessageRows(Table& messages, std::size_t current, std::size_t neighbour)
{
    // Both contents are taken before either row is written. With A/10 and B/11, the first rewrite
    // leaves A/10 in both rows, and the second puts B/11 into `current`.
    const MessageRowContent moved = messageRowContent(messages, current);
    const MessageRowContent other = messageRowContent(messages, neighbour);
    rewriteMessageRow(messages, neighbour, moved);
    rewriteMessageRow(messages, current, other);
    // The second rewrite left the cursor on `current`, so it must be moved to follow the moved
    // message.
    messages.moveTo(neighbour);
}

std::string messagesNamed(std::size_t count)
{
    return count == 1 ? std::string("Message") : std::to_string(count) + " Messages";
}

} // namespace qb
