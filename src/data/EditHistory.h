#pragma once

#include "data/ObserverList.h"
#include "data/RowChange.h"
#include "data/ScopeGuard.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qb {

class Table;

// Where the stored changes go besides the undo history: the change journal.
class ChangeSink {
public:
    virtual ~ChangeSink() = default;
    // A command begins: the changes stored until its commit are one ("Remove Message").
    virtual void beginCommand(const std::string& name) = 0;
    // `table` is the table's number in the history's list.
    virtual void changeStored(std::uint8_t table, const RowChange& change) = 0;
    // A command has ended: what it stored must be on the disk before the editor goes on.
    virtual void commit() = 0;
};

// One command's stored changes, in the order they were stored.
struct EditStep {
    struct Change {
        std::uint8_t table = 0;
        RowChange change;
    };
    std::string name; // "Remove Message"
    std::vector<Change> changes;
    // Each table's cursor (a position in its current order) before and after the command, so
    // that undo and redo show the rows as the editor saw them then.
    std::vector<std::optional<std::size_t>> cursorBefore;
    std::vector<std::optional<std::size_t>> cursorAfter;
};

// What an undo or redo did, for the window to tell.
struct StepOutcome {
    std::string name;
    // The rows the step concerned lie outside the messages' view (the period), so the cursor could
    // not follow them.
    bool outOfSight = false;
};

// The stored changes of a run's persistent tables: each command's changes form one step that can
// be undone and redone, without limit, until the history is cleared at the end of the run. Every
// change also goes to the journal, undo and redo included, and each command ends with a commit.
class EditHistory {
public:
    // The first table is the one whose cursor the others follow (the messages).
    explicit EditHistory(std::vector<Table*> tables);
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // Starts and stops listening to the tables; changes made before start() (opening, loading) are
    // nobody's step.
    void start();
    void stop();
    bool started() const { return started_; }
    void setJournal(ChangeSink* sink) { journal_ = sink; }
    const std::vector<Table*>& tables() const { return tables_; }

    // The changes stored between beginStep and the matching endStep form one step (steps nest; the
    // outermost names it). A change stored outside any step is a step of its own, named after the
    // table's `rowNames` entry ("Edit Message"). A step that cannot be undone only reaches the journal.
    void beginStep(const std::string& name, bool undoable = true);
    void endStep();
    // The command put back everything it had stored: its step is not kept (the journal keeps both).
    void dropStep() { dropped_ = depth_ > 0; }
    void setRowNames(std::vector<std::string> names) { rowNames_ = std::move(names); }

    // Changes already applied to the tables without the history listening (work recovered from a
    // journal), taken as one undoable step named `name` and journalled as one command.
    void record(const std::string& name, const std::vector<EditStep::Change>& changes);

    // Told whenever what undo and redo would do changes.
    std::function<void()> onChanged;
    // Registers a listener of every stored change the history hears while started (undo and redo
    // included) and of those record() takes, so that a view of the rows can follow just what changed;
    // told for as long as the subscription lives.
    using StoredHandler = std::function<void(const Table& table, const RowChange& change)>;
    [[nodiscard]] Subscription subscribeStored(StoredHandler listener)
    {
        return storedListeners_.subscribe(std::move(listener));
    }

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    std::string undoName() const { return canUndo() ? undo_.back().name : std::string(); }
    std::string redoName() const { return canRedo() ? redo_.back().name : std::string(); }
    std::size_t undoCount() const { return undo_.size(); }

    // Takes the last step back, or repeats the last step taken back. The tables must have no pending
    // change (TableError otherwise, nothing done). The cursors end on the rows the step concerned.
    StepOutcome undo();
    StepOutcome redo();
    void clear();

private:
    void stored(Table& table, const RowChange& change);
    StepOutcome apply(const EditStep& step, bool forwards);
    void follow(const EditStep& step, bool forwards, StepOutcome& outcome);
    std::vector<std::optional<std::size_t>> cursors() const;
    void close(EditStep& step);
    void changed() const;
    std::uint8_t numberOf(const Table& table) const;

    std::vector<Table*> tables_;
    std::vector<std::string> rowNames_;
    ChangeSink* journal_ = nullptr;
    bool started_ = false;
    std::vector<Subscription> listening_; // to each table's stored changes, while started
    HandlerList<const Table&, const RowChange&> storedListeners_;
    bool applying_ = false;
    int depth_ = 0;
    bool undoable_ = true;
    bool dropped_ = false;
    EditStep open_;
    std::vector<EditStep> undo_;
    std::vector<EditStep> redo_;
};

// The changes of one command, as one step, until the guard's scope ends; the journal is committed when
// the outermost one ends.
[[nodiscard]] inline ScopeGuard editStep(EditHistory& history, const std::string& name, bool undoable = true)
{
    history.beginStep(name, undoable);
    return ScopeGuard([&history] { history.endStep(); });
}

} // namespace qb
