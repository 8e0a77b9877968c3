#include "editing/MessageCommands.h"

#include "data/DateValue.h"
#include "data/Error.h"
#include "data/ScopeGuard.h"
#include "editing/MessageRows.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>

namespace qb {

namespace {

const char* const OutsidePeriodText
    = "The message you want to insert must be in the range of current period.";
const char* const SecondHintText = "One day may have only one hint!";
const char* const RemoveQuestion = "Remove message?";
const char* const EmptyListText = "Cannot perform this operation on an empty dataset";

// The fields an action copy takes over; its own key and its message are new.
const std::array<const char*, 4> CopiedActionFields
    = { ActionFields::PKAct, ActionFields::PKParam, ActionFields::Param, ActionFields::DysplayParam };

template <typename Matches> std::optional<std::size_t> findInList(const Table& table, Matches matches)
{
    for (std::size_t p = 0; p < table.rowCount(); ++p)
        if (table.passesFilterAt(p) && matches(p))
            return p;
    return std::nullopt;
}

std::optional<std::size_t> hintOfDay(const Table& messages, long long day)
{
    const int type = messages.fieldIndex(MessFields::Type);
    const int date = messages.fieldIndex(MessFields::Date);
    return findInList(messages, [&](std::size_t p) {
        return asInteger(messages.valueAt(p, type)) == HintOfTheDay
            && wholeDays(asDate(messages.valueAt(p, date))) == day;
    });
}

// Removes every row, visible or not, whose integer `field` is one of `keys`.
void removeRowsWithKeys(Table& table, const std::string& field, const std::vector<std::int32_t>& keys)
{
    if (keys.empty() || !table.active())
        return;
    ControlsDetached detached(table);
    const ScopeGuard everyRow = filterLifted(table);
    table.first();
    while (!table.eof()) {
        const std::int32_t key = table.asInteger(field);
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            table.remove();
        else
            table.next();
    }
}

} // namespace

MessageCommands::MessageCommands(NewsData& data, EditorUi& ui)
    : data_(data)
    , ui_(ui)
{
}

std::int32_t MessageCommands::beginMessage(int type)
{
    Table& messages = data_.MessTable;
    messages.insert();
    const std::int32_t key = messages.asInteger(MessFields::PK);
    messages.setDate(MessFields::Date, static_cast<double>(wholeDays(data_.insertDate())));
    messages.setInteger(MessFields::Type, type);
    return key;
}

void MessageCommands::InsMess(int type)
{
    Table& messages = data_.MessTable;
    if (!settlePending(messages))
        return;
    static const char* const names[]
        = { "Ins. Economic Message", "Ins. Zimbits Message", "Ins. Hint Of The Day" };
    const ScopeGuard step = editStep(data_.history, type >= 0 && type <= 2 ? names[type] : "Insert Message");
    try {
        const long long day = wholeDays(data_.insertDate());
        if (day < wholeDays(data_.PeriodFrom()) || day > wholeDays(data_.PeriodTo())) {
            ui_.information(OutsidePeriodText);
            return;
        }
        if (type == HintOfTheDay) {
            // The day's hint holds what the editor wrote: keep it and show it instead.
            if (const auto hint = hintOfDay(messages, day)) {
                messages.moveTo(*hint);
                ui_.information(SecondHintText);
                return;
            }
        }
        if (const std::string refusal = messages.newKeyRefusal(); !refusal.empty()) {
            ui_.information(refusal);
            return;
        }
        beginMessage(type);
        messages.post(); // places the row first in its group and makes it current
        ui_.focusMessageGrid();
    } catch (const Error&) {
        messages.cancel();
    } catch (...) {
        messages.cancel();
        throw; // a bug: reported where the command ends
    }
}

void MessageCommands::MessRem()
{
    if (!ui_.confirm(RemoveQuestion))
        return;
    Table& messages = data_.MessTable;
    if (!settlePending(messages))
        return;
    const ScopeGuard step = editStep(data_.history, "Remove Message");
    try {
        if (messages.isEmpty()) {
            ui_.error(EmptyListText);
            return;
        }
        removeActionsOfCurrent();
        messages.remove();
    } catch (const Error&) {
        data_.ActionTable.cancel();
        messages.cancel();
    } catch (...) {
        data_.ActionTable.cancel();
        messages.cancel();
        throw; // a bug: reported where the command ends
    }
}

void MessageCommands::removeActionsOfCurrent()
{
    Table& actions = data_.ActionTable;
    if (!actions.active())
        return;
    // The action list holds exactly the current message's actions.
    actions.first();
    while (!actions.isEmpty())
        actions.remove();
}

void MessageCommands::MessUp()
{
    moveWithinGroup(Direction::Up);
}

void MessageCommands::MessDown()
{
    moveWithinGroup(Direction::Down);
}

void MessageCommands::moveWithinGroup(Direction direction)
{
    Table& messages = data_.MessTable;
    if (!settlePending(messages))
        return;
    const ScopeGuard step
        = editStep(data_.history, direction == Direction::Up ? "Move Message Up" : "Move Message Down");
    try {
        const auto current = messages.cursorPosition();
        if (!current || !messages.passesFilterAt(*current))
            return;
        const auto neighbour = neighbourInList(messages, *current, direction == Direction::Up);
        const int sortX = messages.fieldIndex(MessFields::SortX);
        if (!neighbour || messages.valueAt(*neighbour, sortX) != messages.valueAt(*current, sortX))
            return; // first or last of its group: nothing moves
        exchangeRows(*current, *neighbour);
        messages.refresh(); // the preview and the action list follow the moved message
    } catch (const Error&) {
        messages.cancel();
    } catch (...) {
        messages.cancel();
        throw; // a bug: reported where the command ends
    }
}

// Exchanges the two rows; a failure between the two stores, when both rows hold one key, puts both
// rows back as they were.
void MessageCommands::exchangeRows(std::size_t current, std::size_t neighbour)
{
    Table& messages = data_.MessTable;
    const MessageRowContent moved = messageRowContent(messages, current);
    const MessageRowContent other = messageRowContent(messages, neighbour);
    ControlsDetached detached(messages);
    try {
        exchangeMessageRows(messages, current, neighbour);
    } catch (...) {
        messages.cancel();
        rewriteMessageRow(messages, neighbour, other);
        rewriteMessageRow(messages, current, moved);
        messages.moveTo(current);
        data_.history.dropStep();
        throw;
    }
}

void MessageCommands::CopyMessClick()
{
    Table& messages = data_.MessTable;
    std::optional<std::int32_t> copyKey;
    std::vector<std::int32_t> copiedActions;
    Value sourceKey;
    double copyDay = 0.0;
    if (!settlePending(messages))
        return;
    const ScopeGuard step = editStep(data_.history, "Copy Message");
    try {
        const int type = messages.asInteger(MessFields::Type);
        const Value text = messages.value(MessFields::Message);
        sourceKey = messages.value(MessFields::PK);
        {
            ControlsDetached detached(messages);
            copyActionsToScratch();
            copyKey = beginMessage(type);
            copyDay = messages.asDate(MessFields::Date);
            messages.set(MessFields::Message, text);
            messages.post();
        }
        copyScratchActionsTo(*copyKey, copiedActions);
        // A copy dated outside the period is not in the list; the source stays current then.
        showListed({ Value { *copyKey }, sourceKey });
        if (copyDay < data_.PeriodFrom() || copyDay > data_.PeriodTo())
            ui_.information(
                "Message copied to " + displayDate(copyDay) + ", outside the period: it is not in the list.");
    } catch (const Error& failure) {
        undoCopy(copyKey, copiedActions);
        showListed({ sourceKey });
        ui_.error(failure.what());
    } catch (...) {
        undoCopy(copyKey, copiedActions);
        showListed({ sourceKey });
        throw; // a bug: reported where the command ends
    }
}

void MessageCommands::copyActionsToScratch()
{
    Table& scratch = data_.TmpActionTable;
    Table& actions = data_.ActionTable;
    scratch.EmptyTable();
    if (!actions.active())
        return;
    for (actions.first(); !actions.eof(); actions.next()) {
        scratch.insert();
        for (const char* field : CopiedActionFields)
            scratch.set(field, actions.value(field));
        scratch.post();
    }
}

// Last scratch row first: the action list shows the highest key first, so the copies
// come out in the source's order.
void MessageCommands::copyScratchActionsTo(std::int32_t messageKey, std::vector<std::int32_t>& added)
{
    Table& scratch = data_.TmpActionTable;
    Table& actions = data_.ActionTable;
    for (scratch.last(); !scratch.bof(); scratch.prior()) {
        actions.insert();
        added.push_back(actions.asInteger(ActionFields::PK));
        actions.setInteger(ActionFields::PKMess, messageKey);
        for (const char* field : CopiedActionFields)
            actions.set(field, scratch.value(field));
        actions.post();
    }
}

void MessageCommands::undoCopy(
    const std::optional<std::int32_t>& copyKey, const std::vector<std::int32_t>& copiedActions)
{
    try {
        data_.ActionTable.cancel();
        data_.MessTable.cancel();
        removeRowsWithKeys(data_.ActionTable, ActionFields::PK, copiedActions);
        if (copyKey)
            removeRowsWithKeys(data_.MessTable, MessFields::PK, { *copyKey });
        data_.history.dropStep(); // nothing of the copy is left to undo
    } catch (const Error&) {
        // The copy's own failure is what the editor is told about.
    }
}

void MessageCommands::showListed(std::initializer_list<Value> keys)
{
    Table& messages = data_.MessTable;
    try {
        for (const Value& key : keys) {
            if (const auto position = messages.findVisible(MessFields::PK, key)) {
                messages.moveTo(*position);
                return;
            }
        }
        messages.refresh();
    } catch (const Error&) {
        messages.cancel();
    } catch (...) {
        messages.cancel();
        throw; // a bug: reported where the command ends
    }
}

} // namespace qb
