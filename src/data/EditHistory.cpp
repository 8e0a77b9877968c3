/*
 * Groups the row changes that tables report into named steps, and undoes or redoes a step by
 * applying its changes to the tables again. A change arrives in stored(), which adds it to the
 * open step or makes a step of its own; close() commits the journal and then puts the step on the
 * undo stack. Undo and redo move a step between the two stacks through apply(), which sets a flag
 * so that the changes it causes are journalled but not recorded as new steps. Calls to beginStep
 * and endStep must pair, and may nest.
 */
#include "data/EditHistory.h"

#include "data/Check.h"
#include "data/Table.h"
#include "data/TableError.h"

#include <exception>
#include <memory>

namespace qb {

// A table's place in this list is its number in steps, cursor lists and the journal, so the order
// must stay the same. Nothing is recorded until start().
EditHistory::EditHistory(std::vector<Table*> tables)
    : tables_(std::move(tables))
{
}

EditHistory::~EditHistory()
{
    // The callbacks hold a pointer to this object, so listening ends before it goes.
    stop();
}

void EditHistory::start()
{
    if (started_)
        return;
    started_ = true;
    for (Table* table : tables_)
        listening_.push_back(table->subscribeRowStored(
            [this](Table& changed, const RowChange& change) { stored(changed, change); }));
}

void EditHistory::stop()
{
    if (!started_)
        return;
    started_ = false;
    listening_.clear();
}

std::uint8_t EditHistory::numberOf(const Table& table) const
{
    for (std::size_t i = 0; i < tables_.size(); ++i)
        if (tables_[i] == &table)
            return static_cast<std::uint8_t>(i);
    return 0;
}

std::vector<std::optional<std::size_t>> EditHistory::cursors() const
{
    std::vector<std::optional<std::size_t>> positions;
    for (const Table* table : tables_)
        positions.push_back(table->active() ? table->cursorPosition() : std::nullopt);
    return positions;
}

void EditHistory::beginStep(const std::string& name, bool undoable)
{
    // Only the outermost call opens a step; a nested one just raises the depth, and its name and
    // undoable flag are ignored.
    if (depth_++ > 0)
        return;
    open_ = EditStep {};
    open_.name = name;
    open_.cursorBefore = cursors();
    undoable_ = undoable;
    dropped_ = false;
    if (journal_)
        journal_->beginCommand(name);
}

void EditHistory::endStep()
{
    // A call without an open step does nothing, and an inner one leaves the step open for the
    // outer.
    if (depth_ == 0 || --depth_ > 0)
        return;
    EditStep step = std::move(open_);
    open_ = EditStep {};
    step.cursorAfter = cursors();
    close(step);
}

// A finished step: on the disk first, then in the history.
void EditHistory::close(EditStep& step)
{
    // A command that changed nothing leaves both stacks alone, so what was undone can still be
    // redone.
    if (step.changes.empty())
        return;
    if (journal_)
        journal_->commit();
    // The changes are committed to the journal all the same, but no step is kept for undo.
    if (!undoable_ || dropped_) {
        dropped_ = false;
        return;
    }
    undo_.push_back(std::move(step));
    // The undone steps hold row places from before this change, so they can no longer be replayed.
    redo_.clear();
    changed();
}

void EditHistory::changed() const
{
    if (onChanged)
        onChanged();
}

void EditHistory::stored(Table& table, const RowChange& change)
{
    // Listeners hear of changes made by undo and redo as well as by commands.
    storedListeners_.notify(table, change);
    const std::uint8_t number = numberOf(table);
    if (applying_ || depth_ > 0) {
        if (journal_)
            journal_->changeStored(number, change);
        // Recording what undo or redo applies would turn the replay into a new step.
        if (!applying_)
            open_.changes.push_back({ number, change });
        return;
    }
    // A change outside any command, as a grid's cell edit is: a step of its own.
    EditStep single;
    const char* verb = change.kind == RowChangeKind::Insert ? "Insert "
        : change.kind == RowChangeKind::Delete              ? "Remove "
                                                            : "Edit ";
    const std::string row = number < rowNames_.size() ? rowNames_[number] : table.name();
    single.name = verb + row;
    if (journal_) {
        journal_->beginCommand(single.name);
        journal_->changeStored(number, change);
    }
    single.changes.push_back({ number, change });
    single.cursorBefore = cursors();
    single.cursorAfter = single.cursorBefore;
    // The row is already stored, so cursors() shows the state after the change. The changed
    // table's entry is therefore taken from the change itself: an edit that moves a row from 4 to
    // 2 gets 4 before and 2 after. An insert uses its new place for both, and a delete keeps the
    // present cursor as the one after.
    const auto before = change.kind == RowChangeKind::Insert ? change.placeAfter : change.placeBefore;
    single.cursorBefore[number] = before.current;
    if (change.kind != RowChangeKind::Delete)
        single.cursorAfter[number] = change.placeAfter.current;
    undoable_ = true;
    close(single);
}

// Takes changes that are already in the tables: they are journalled, told to the listeners and
// kept as one step, but not applied here. Undo and redo both aim for the cursors as they are now.
void EditHistory::record(const std::string& name, const std::vector<EditStep::Change>& changes)
{
    EditStep step;
    step.name = name;
    step.changes = changes;
    step.cursorBefore = cursors();
    step.cursorAfter = step.cursorBefore;
    if (journal_) {
        journal_->beginCommand(name);
        for (const EditStep::Change& change : changes)
            journal_->changeStored(change.table, change.change);
    }
    if (!storedListeners_.empty())
        for (const EditStep::Change& change : changes)
            storedListeners_.notify(*tables_.at(change.table), change.change);
    undoable_ = true;
    dropped_ = false;
    close(step);
}

StepOutcome EditHistory::undo()
{
    if (undo_.empty())
        return {};
    // If this throws, the step stays on its stack and can be tried again; it moves across only
    // after all its changes are applied.
    StepOutcome outcome = apply(undo_.back(), false);
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    changed();
    return outcome;
}

StepOutcome EditHistory::redo()
{
    if (redo_.empty())
        return {};
    StepOutcome outcome = apply(redo_.back(), true);
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    changed();
    return outcome;
}

void EditHistory::clear()
{
    undo_.clear();
    redo_.clear();
    changed();
}

StepOutcome EditHistory::apply(const EditStep& step, bool forwards)
{
    // Both refusals come before the journal command begins and before a table is touched.
    if (depth_ > 0)
        throw TableError("A command is still running");
    for (const Table* table : tables_)
        if (table->state() == TableState::Edit || table->state() == TableState::Insert)
            throw TableError(table->name() + ": a change is pending");
    StepOutcome outcome { step.name, false };
    if (journal_)
        journal_->beginCommand((forwards ? "Redo " : "Undo ") + step.name);
    applying_ = true;
    std::size_t done = 0;
    const std::size_t count = step.changes.size();
    const auto nth = [&](std::size_t i) -> const EditStep::Change& {
        // Undo runs backwards, because later changes were made on top of earlier ones: of three
        // changes it takes 2, 1, 0.
        return step.changes[forwards ? i : count - 1 - i];
    };
    try {
        // Lives until the end of the try block, so the controls are attached again before follow()
        // moves the cursors; on a throw it is gone before the handler, which makes its own.
        std::vector<std::unique_ptr<ControlsDetached>> detached;
        for (Table* table : tables_)
            detached.push_back(std::make_unique<ControlsDetached>(*table));
        for (; done < count; ++done) {
            const EditStep::Change& change = nth(done);
            Table& table = *tables_.at(change.table);
            const RowChange applied = forwards ? change.change : change.change.inverse();
            // A row of the first table that the view hides, taken away or put there, is out of sight.
            const bool first = change.table == 0;
            // Asked before the change, while the row is still at its old place; the check on the
            // new place has to wait until the change is in.
            if (first && applied.kind != RowChangeKind::Insert
                && !table.passesFilterAt(applied.placeBefore.current))
                outcome.outOfSight = true;
            table.applyChange(applied);
            if (first && applied.kind != RowChangeKind::Delete
                && !table.passesFilterAt(applied.placeAfter.current))
                outcome.outOfSight = true;
        }
    } catch (...) {
        // Puts back what was already applied, so the tables stand where the step left them.
        try {
            std::vector<std::unique_ptr<ControlsDetached>> detached;
            for (Table* table : tables_)
                detached.push_back(std::make_unique<ControlsDetached>(*table));
            // Counts just the changes that went in, newest first: a failure at index 2 takes back
            // 1 and then 0. The flag is still set, so these reversals reach the journal too, and
            // the commit below closes the command with both.
            while (done-- > 0) {
                const EditStep::Change& change = nth(done);
                tables_.at(change.table)->applyChange(forwards ? change.change.inverse() : change.change);
            }
        } catch (const Error&) {
            // Nothing more can be done; the journal holds what was applied.
        } catch (const std::exception& bug) {
            reportUnexpectedException(bug, __FILE__, __LINE__); // the first failure goes on as it is
        }
        applying_ = false;
        if (journal_)
            journal_->commit();
        throw;
    }
    applying_ = false;
    if (journal_)
        journal_->commit();
    follow(step, forwards, outcome);
    return outcome;
}

// The cursors go back to where the command had them (undo) or left them (redo); a row hidden by
// the filter is not shown, and the outcome says so.
void EditHistory::follow(const EditStep& step, bool forwards, StepOutcome& outcome)
{
    const auto& positions = forwards ? step.cursorAfter : step.cursorBefore;
    std::vector<bool> touched(tables_.size(), false);
    for (const EditStep::Change& change : step.changes)
        touched.at(change.table) = true;
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        Table& table = *tables_[i];
        // The first table is followed even when the step did not change it; other untouched tables
        // keep their cursors.
        if (!touched[i] && i != 0)
            continue;
        const std::optional<std::size_t> position = i < positions.size() ? positions[i] : std::nullopt;
        // The row count is tested first, as a remembered position may lie past the end of the
        // table.
        if (position && *position < table.rowCount() && table.passesFilterAt(*position)) {
            table.moveTo(*position);
        } else {
            if (touched[i] && position)
                outcome.outOfSight = true;
            table.refresh();
        }
    }
}

} // namespace qb
