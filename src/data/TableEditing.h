#pragma once

#include "data/RowChange.h"
#include "data/Value.h"

#include <cstddef>
#include <vector>

namespace qb {

class Table;
class RowStore;
class TableView;
struct TableRow;

enum class TableState { Inactive, Browse, Edit, Insert };

// The edit protocol of a table: a pending insertion or edit in a buffer, posted into the store or
// cancelled, removal of the current row, and the change records told for each stored change, which
// applyChange puts back into effect (undo, redo, recovery).
class TableEditing {
public:
    TableEditing(Table& table, RowStore& store, TableView& view);
    TableEditing(const TableEditing&) = delete;
    TableEditing& operator=(const TableEditing&) = delete;

    TableState state() const { return state_; }
    void setState(TableState state) { state_ = state; }
    bool pending() const { return state_ == TableState::Edit || state_ == TableState::Insert; }
    // Drops a pending change without telling anyone.
    void drop();

    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void remove();
    void settlePending();
    void applyChange(const RowChange& change);

    // The pending row's values, and the stored row being edited (null for an insertion).
    const std::vector<Value>& buffer() const { return buffer_; }
    const TableRow* editRow() const { return editRow_; }
    bool modified() const { return modified_; }
    std::size_t insertAnchor() const { return insertAnchor_; }
    // Assigns a field of the pending row, its value already coerced.
    void assign(int fieldIndex, Value value);

private:
    void checkRequired() const;
    void storeInsert();
    void storeEdit();
    void checkChange(const RowChange& change) const;

    Table& table_;
    RowStore& store_;
    TableView& view_;
    TableState state_ = TableState::Inactive;
    std::vector<Value> buffer_;
    TableRow* editRow_ = nullptr;
    bool modified_ = false;
    std::size_t insertAnchor_ = 0;
};

} // namespace qb
