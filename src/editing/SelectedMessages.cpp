/*
 * Runs one editing command over several messages, named by their keys. The commands settle a
 * pending edit, narrow the keys to the listed messages, open one history step and change MessTable
 * while its controls are detached. Moving, copying and removing look each row up by key just
 * before using it, because the change before may have shifted positions. Once the controls follow
 * again a row is made current. An Error cancels the pending row and is shown to the editor;
 * another exception cancels it too and travels on.
 */
#include "editing/SelectedMessages.h"

#include "data/Check.h"
#include "data/DateValue.h"
#include "data/Error.h"
#include "editing/MessageRows.h"

#include <algorithm>
#include <exception>
#include <string>

namespace qb {

namespace {

const char* const SecondHintText = "One day may have only one hint!";

} // namespace

SelectedMessages::SelectedMessages(NewsData& data, EditorUi& ui)
    : data_(data)
    , ui_(ui)
{
}

std::vector<std::int32_t> SelectedMessages::listedKeys(const std::vector<std::int32_t>& keys) const
{
    const Table& messages = data_.MessTable;
    const int key = messages.fieldIndex(MessFields::PK);
    std::vector<std::int32_t> listed;
    for (const std::size_t position : listedPositionsOf(messages, keys))
        listed.push_back(asInteger(messages.valueAt(position, key)));
    return listed;
}

// Counts the hint the day already has as one and adds one for each listed hint among the keys. A
// day with a hint and one hint arriving gives 1 + 1 = 2, refused; a free day and one hint gives 1,
// allowed; a free day and two hints gives 2, refused. The keys must leave out messages already on
// that day, or its own hint would count twice.
bool SelectedMessages::wouldDoubleAHint(const std::vector<std::int32_t>& keys, long long day) const
{
    const Table& messages = data_.MessTable;
    const int type = messages.fieldIndex(MessFields::Type);
    int hints = hintOfDayAnywhere(messages, day) ? 1 : 0;
    for (const std::size_t position : listedPositionsOf(messages, keys))
        if (asInteger(messages.valueAt(position, type)) == HintOfTheDay)
            ++hints;
    return hints > 1;
}

void SelectedMessages::MoveToDay(const std::vector<std::int32_t>& keys, double day)
{
    Table& messages = data_.MessTable;
    if (!settlePending(messages))
        return;
    const long long target = wholeDays(day);
    // Messages already on the target day are left out: they keep their place in the group, are not
    // counted in the step's name, and do not upset the hint count below.
    std::vector<std::int32_t> moving;
    for (const std::int32_t key : listedKeys(keys)) {
        const auto position = messages.findVisible(MessFields::PK, Value { key });
        QB_CHECK(position, continue); // listedKeys keeps the listed ones only
        if (wholeDays(asDate(messages.valueAt(*position, messages.fieldIndex(MessFields::Date)))) != target)
            moving.push_back(key);
    }
    if (moving.empty())
        return; // already on that day
    // Asked before the step is opened, so a refused move re-dates nothing, not even the messages
    // that are no hints.
    if (wouldDoubleAHint(moving, target)) {
        ui_.information(SecondHintText);
        return;
    }
    const ScopeGuard step = editStep(data_.history, "Move " + messagesNamed(moving.size()) + " to Day");
    try {
        {
            // The inner block ends the detachment before showFirstListed runs, so the controls
            // follow the cursor to the row it chooses.
            ControlsDetached detached(messages);
            // The last first: each goes first in its group, so together they keep their order.
            for (auto key = moving.rbegin(); key != moving.rend(); ++key) {
                const auto position = messages.findVisible(MessFields::PK, Value { *key });
                QB_CHECK(position, continue); // each stays listed until it is moved itself
                moveMessageTo(messages, *position, day);
            }
        }
        // The keys are in list order, so the topmost moved message still listed becomes current.
        // If the day lies outside the period none is found, and the list is only refreshed.
        showFirstListed(moving);
        sayOutsidePeriod("moved", moving.size(), day);
    } catch (const Error& failure) {
        messages.cancel();
        showFirstListed(moving);
        ui_.error(failure.what());
    } catch (...) {
        messages.cancel();
        showFirstListed(moving);
        throw; // a bug: reported where the command ends
    }
}

void SelectedMessages::CopyToDay(const std::vector<std::int32_t>& keys, double day)
{
    Table& messages = data_.MessTable;
    if (!settlePending(messages))
        return;
    const std::vector<std::int32_t> sources = listedKeys(keys);
    if (sources.empty())
        return;
    const ScopeGuard step = editStep(data_.history, "Copy " + messagesNamed(sources.size()));
    std::vector<std::int32_t> copies;
    try {
        {
            ControlsDetached detached(messages);
            ControlsDetached detachedActions(data_.ActionTable);
            // With the filter lifted, action rows it would hide are within reach for each source.
            // The guards end in reverse order: the filter is back before the controls of either
            // table are attached again.
            const ScopeGuard everyAction = filterLifted(data_.ActionTable);
            for (auto key = sources.rbegin(); key != sources.rend(); ++key) {
                const auto position = messages.findVisible(MessFields::PK, Value { *key });
                QB_CHECK(position, continue); // copying leaves every source where it was
                // The sources are walked from the last, so each new key goes to the front to
                // restore list order: for A, B, C the vector grows as C, then B C, then A B C.
                copies.insert(copies.begin(), copyMessageTo(data_, *position, day));
            }
        }
        std::vector<std::int32_t> shown = copies;
        // The sources follow as a fallback: when the day is outside the period no copy is listed,
        // and the first source becomes current instead.
        shown.insert(shown.end(), sources.begin(), sources.end());
        showFirstListed(shown);
        sayOutsidePeriod("copied", copies.size(), day);
    } catch (const Error& failure) {
        // The failure may have come while a row of either table was pending, so both are cancelled
        // before the cursor moves.
        data_.ActionTable.cancel();
        messages.cancel();
        showFirstListed(sources);
        ui_.error(failure.what());
    } catch (...) {
        data_.ActionTable.cancel();
        messages.cancel();
        showFirstListed(sources);
        throw; // a bug: reported where the command ends
    }
}

void SelectedMessages::Remove(const std::vector<std::int32_t>& keys)
{
    Table& messages = data_.MessTable;
    if (!settlePending(messages))
        return;
    const std::vector<std::int32_t> removed = listedKeys(keys);
    if (removed.empty())
        return;
    // Asked once for the whole selection and before the step is opened, so a refusal removes
    // nothing and adds no step.
    if (!ui_.confirm(removed.size() == 1 ? std::string("Remove message?")
                                         : "Remove " + std::to_string(removed.size()) + " messages?"))
        return;
    const ScopeGuard step = editStep(data_.history, "Remove " + messagesNamed(removed.size()));
    Table& actions = data_.ActionTable;
    try {
        {
            ControlsDetached detached(messages);
            ControlsDetached detachedActions(actions);
            const ScopeGuard everyAction = filterLifted(actions);
            for (auto key = removed.rbegin(); key != removed.rend(); ++key) {
                // A message's actions go before the message itself, so no action is left behind
                // pointing to a removed message.
                if (actions.active()) {
                    const auto owned = actions.positionsWithKey(ActionFields::PKMess, Value { *key });
                    QB_CHECK(owned, break); // the actions table has an index on PKMess
                    // Walked from the back, because removing a row shifts those after it: of
                    // positions 2 and 5, removing 5 leaves 2 valid, while removing 2 first would
                    // turn 5 into 4.
                    for (auto p = owned->rbegin(); p != owned->rend(); ++p) {
                        actions.moveTo(*p);
                        actions.remove();
                    }
                }
                const auto position = messages.findVisible(MessFields::PK, Value { *key });
                QB_CHECK(position, continue); // removing one leaves the others listed
                messages.moveTo(*position);
                messages.remove();
            }
        }
        messages.refresh(); // the next message is current, and the preview and action list follow it
    } catch (const Error& failure) {
        actions.cancel();
        messages.cancel();
        ui_.error(failure.what());
    } catch (...) {
        actions.cancel();
        messages.cancel();
        throw; // a bug: reported where the command ends
    }
}

void SelectedMessages::MoveUp(const std::vector<std::int32_t>& keys)
{
    moveWithinGroups(keys, true);
}

void SelectedMessages::MoveDown(const std::vector<std::int32_t>& keys)
{
    moveWithinGroups(keys, false);
}

// Moves each selected message one place by exchanging it with its neighbour. In a group A B C D
// with B and C selected, moving up exchanges B with A, then C with A, and gives B C A D. With A
// and B selected nothing moves: A has no neighbour above, and B is blocked by A.
void SelectedMessages::moveWithinGroups(const std::vector<std::int32_t>& keys, bool up)
{
    Table& messages = data_.MessTable;
    if (!settlePending(messages))
        return;
    std::vector<std::size_t> selected = listedPositionsOf(messages, keys);
    if (selected.empty())
        return;
    const ScopeGuard step = editStep(data_.history,
        "Move " + messagesNamed(selected.size()) + (up ? std::string(" Up") : std::string(" Down")));
    const int sortX = messages.fieldIndex(MessFields::SortX);
    // Keys are taken before the exchanges, since afterwards a position holds another message's
    // contents.
    const std::vector<std::int32_t> moving = listedKeys(keys);
    try {
        {
            ControlsDetached detached(messages);
            // Rows keep their places and exchange their contents, so the positions stay valid. The one
            // nearest the way it moves goes first; a selected neighbour that could not move blocks it.
            if (!up)
                std::reverse(selected.begin(), selected.end());
            for (std::size_t& position : selected) {
                const auto neighbour = neighbourInList(messages, position, up);
                // SortX marks the group: a neighbour with another value belongs to the next group,
                // so the message stays at the edge of its own.
                if (!neighbour || messages.valueAt(*neighbour, sortX) != messages.valueAt(position, sortX)
                    || std::find(selected.begin(), selected.end(), *neighbour) != selected.end())
                    continue;
                exchangeMessageRows(messages, position, *neighbour);
                // The loop variable is a reference, so this updates `selected` itself, and the
                // search above sees where the moved messages now stand.
                position = *neighbour;
            }
        }
        showFirstListed(moving);
    } catch (const Error& failure) {
        messages.cancel();
        showFirstListed(moving);
        ui_.error(failure.what());
    } catch (...) {
        messages.cancel();
        showFirstListed(moving);
        throw; // a bug: reported where the command ends
    }
}

// Tries the keys in the order given, so callers put the preferred ones first. An Error raised here
// is dropped after cancelling: the function also runs inside catch blocks, where a second Error
// would keep the first from reaching the editor.
void SelectedMessages::showFirstListed(const std::vector<std::int32_t>& keys)
{
    Table& messages = data_.MessTable;
    try {
        for (const std::int32_t key : keys) {
            if (const auto position = messages.findVisible(MessFields::PK, Value { key })) {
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

void SelectedMessages::sayOutsidePeriod(const char* done, std::size_t count, double day)
{
    const auto whole = static_cast<double>(wholeDays(day));
    // Both ends belong to the period: in a period of days 10 to 16, day 16 says nothing and day 17
    // brings the message.
    if (whole >= data_.PeriodFrom() && whole <= data_.PeriodTo())
        return;
    const std::string date = displayDate(whole);
    if (count == 1)
        ui_.information(
            std::string("Message ") + done + " to " + date + ", outside the period: it is not in the list.");
    else
        ui_.information(std::to_string(count) + " messages " + done + " to " + date
            + ", outside the period: they are not in the list.");
}

} // namespace qb
