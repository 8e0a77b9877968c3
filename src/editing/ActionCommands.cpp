#include "editing/ActionCommands.h"

#include "data/Check.h"
#include "data/Error.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <exception>
#include <string_view>

namespace qb {

namespace {

// What the scratch rows carry of an action: everything but its key, which stays with the row.
constexpr std::array<const char*, 5> ScratchActionFields = { ActionFields::PKMess, ActionFields::PKAct,
    ActionFields::PKParam, ActionFields::Param, ActionFields::DysplayParam };

// One move, so the table's after-scroll rule runs once, for the row found only.
bool moveToKey(Table& table, const Value& key)
{
    const auto position = table.findVisible(KeyField, key);
    if (position)
        table.moveTo(*position);
    return position.has_value();
}

void step(Table& table, bool up)
{
    if (up)
        table.prior();
    else
        table.next();
}

} // namespace

ActionCommands::ActionCommands(NewsData& data, EditorUi& ui, ActionDialog& dialog)
    : data_(data)
    , ui_(ui)
    , dialog_(dialog)
{
}

std::optional<std::int32_t> ActionCommands::wholeNumber(const std::string& text)
{
    std::string_view rest = text;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-'))
        rest.remove_prefix(1);
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    std::int32_t number = 0;
    const auto [stop, error] = std::from_chars(begin, end, number);
    if (error != std::errc {} || stop != end)
        return std::nullopt; // out of range
    return number;
}

bool ActionCommands::hasActions() const
{
    return data_.ActionSource.Enabled() && data_.ActionTable.active() && !data_.ActionTable.isEmpty();
}

// Failures end the command without a message and leave no half-made action behind; anything else
// is a bug, which goes on to the command's end to be reported.
void ActionCommands::runGuarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const Error&) {
        data_.ActionTable.cancel();
    } catch (...) {
        data_.ActionTable.cancel();
        throw;
    }
}

void ActionCommands::ActIns()
{
    if (!data_.ActionSource.Enabled()) {
        ui_.information("Hint don`t have actions.");
        return;
    }
    if (data_.MessTable.isEmpty())
        return; // no message to attach an action to
    if (const std::string refusal = data_.ActionTable.newKeyRefusal(); !refusal.empty()) {
        ui_.information(refusal);
        return;
    }
    const ScopeGuard step = editStep(data_.history, "Insert Action");
    runGuarded([this] {
        Table& actions = data_.ActionTable;
        actions.insert();
        actions.set(ActionFields::PKMess, data_.MessTable.value(MessFields::PK));
        data_.ActTable.first(); // lays the dialog out for the type's first entry
        actions.setInteger(
            ActionFields::PKAct, data_.ActTable.isEmpty() ? 0 : data_.ActTable.asInteger(ActFields::PK));
        if (editedInDialog())
            actions.first(); // the new action has the highest key
    });
}

void ActionCommands::ActEdit()
{
    if (!hasActions())
        return;
    const ScopeGuard step = editStep(data_.history, "Edit Action");
    runGuarded([this] { editedInDialog(); });
}

// Shows the dialog over the current action; OK stores the row at once, anything else undoes the dialog's
// changes.
bool ActionCommands::editedInDialog()
{
    FormShow();
    const bool confirmed = dialog_.showModal(*this);
    if (confirmed)
        data_.ActionTable.post();
    else
        data_.ActionTable.cancel();
    return confirmed;
}

// Runs before the dialog is on screen, so the panel rule lays it out for the action's own entry without
// resetting the action's parameter; the parameter list then stands on that parameter, which OK reads.
void ActionCommands::FormShow()
{
    const Table& actions = data_.ActionTable;
    moveToKey(data_.ActTable, actions.value(ActionFields::PKAct));
    data_.ParamTable.refresh();
    if (!moveToKey(data_.ParamTable, actions.value(ActionFields::PKParam)))
        data_.ParamTable.first();
}

void ActionCommands::editAction()
{
    if (data_.ActionTable.state() == TableState::Browse)
        data_.ActionTable.edit();
}

bool ActionCommands::chooseAction(std::int32_t actPK)
{
    const auto position = data_.ActTable.findVisible(KeyField, Value { actPK });
    if (!position)
        return false;
    editAction();
    data_.ActionTable.setInteger(ActionFields::PKAct, actPK);
    data_.ActTable.moveTo(*position); // the panel rule resets PKParam, even for the same entry
    return true;
}

bool ActionCommands::chooseParam(std::int32_t paramPK)
{
    const auto position = data_.ParamTable.findVisible(KeyField, Value { paramPK });
    if (!position)
        return false;
    editAction();
    data_.ActionTable.setInteger(ActionFields::PKParam, paramPK);
    data_.ParamTable.moveTo(*position);
    return true;
}

bool ActionCommands::Button1Click()
{
    try {
        const std::int32_t group = data_.ActTable.asInteger(ActFields::NParamGroup);
        const bool numberTyped = group == 0 || group == 8;
        const std::string typed = numberTyped ? dialog_.valueText() : std::string {};
        const auto number = numberTyped ? wholeNumber(typed) : std::optional<std::int32_t> { 0 };
        if (!number) {
            ui_.error("Val: \"" + typed + "\" is not a whole number from -2147483648 to 2147483647.");
            return false;
        }
        editAction();
        storeChoices(group, *number, typed);
        return true;
    } catch (const Error& failure) {
        ui_.error(failure.what());
        return false;
    } catch (const std::exception& bug) {
        // Run by the dialog's button, where nothing above would catch it.
        reportUnexpectedException(bug, __FILE__, __LINE__);
        ui_.error(bug.what());
        return false;
    }
}

void ActionCommands::storeChoices(std::int32_t group, std::int32_t number, const std::string& typed)
{
    Table& actions = data_.ActionTable;
    const Table& param = data_.ParamTable;
    if (group == 0) {
        actions.setString(ActionFields::DysplayParam, typed);
        actions.setInteger(ActionFields::Param, number);
        return;
    }
    // The parameter list's current entry is the one shown, chosen or not; 0 when the group has none.
    actions.setInteger(ActionFields::PKParam, param.asInteger(ParamFields::PK));
    if (group == 8) {
        actions.setInteger(ActionFields::Param, number);
        actions.setString(ActionFields::DysplayParam,
            param.asString(ParamFields::Name) + " Price = " + std::to_string(number));
        return;
    }
    actions.setInteger(ActionFields::Param, param.asInteger(ParamFields::Val));
    actions.setString(ActionFields::DysplayParam, param.asString(ParamFields::Name));
}

void ActionCommands::ActRem()
{
    if (!hasActions() || !ui_.confirm("Remove action?"))
        return;
    const ScopeGuard step = editStep(data_.history, "Remove Action");
    runGuarded([this] { data_.ActionTable.remove(); });
}

void ActionCommands::ActUp()
{
    const ScopeGuard step = editStep(data_.history, "Move Action Up");
    runGuarded([this] { move(true); });
}

void ActionCommands::ActDown()
{
    const ScopeGuard step = editStep(data_.history, "Move Action Down");
    runGuarded([this] { move(false); });
}

// Exchanges the contents of the current action and its neighbour through two scratch rows; the keys stay.
void ActionCommands::move(bool up)
{
    Table& actions = data_.ActionTable;
    if (!hasActions() || (!up && actions.eof()))
        return;
    const Value key = actions.value(ActionFields::PK);
    ControlsDetached detached(actions);
    data_.TmpActionTable.EmptyTable();
    ActToTmp(); // A, the moved action
    step(actions, up);
    if (actions.value(ActionFields::PK) == key)
        return; // no neighbour
    ActToTmp(); // B, the neighbour; the scratch cursor stays on A
    TmpToAct();
    step(actions, !up);
    data_.TmpActionTable.last();
    TmpToAct();
    step(actions, up);
}

void ActionCommands::ActToTmp()
{
    Table& tmp = data_.TmpActionTable;
    tmp.insert();
    for (const char* field : ScratchActionFields)
        tmp.set(field, data_.ActionTable.value(field));
    tmp.post();
}

void ActionCommands::TmpToAct()
{
    Table& actions = data_.ActionTable;
    const Table& tmp = data_.TmpActionTable;
    actions.edit();
    for (const char* field : ScratchActionFields)
        actions.set(field, tmp.value(field));
    actions.post();
}

} // namespace qb
