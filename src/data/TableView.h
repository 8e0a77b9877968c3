#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace qb {

class Table;
class RowStore;
struct TableRow;

// What the owner of a filter hook knows of it, so that the view need not present every row to it.
struct ViewNarrowing {
    // The view is exactly the rows at [first, last) of the current order; the hook is not asked.
    bool exact = false;
    std::size_t first = 0;
    std::size_t last = 0;
    // Otherwise the hook accepts no row but these (positions in the current order, ascending), and it is
    // asked of each of them.
    std::vector<std::size_t> candidates;
};

// The rows of a view as positions in the current order: a slice when the narrowing answers for the whole
// view, else a list.
struct ViewRows {
    bool slice = false;
    std::size_t first = 0;
    std::size_t last = 0;
    std::vector<std::size_t> positions;

    std::size_t size() const { return slice ? last - first : positions.size(); }
    std::size_t at(std::size_t row) const { return slice ? first + row : positions[row]; }
    // The row showing `position`; none when it is not in the view.
    std::optional<std::size_t> rowOf(std::size_t position) const;
};

// The cursor of a table and its filtered view over the store's current order: which rows pass the
// filter (narrowed where the owner can say it), the current row, and the walks over the view.
class TableView {
public:
    TableView(const Table& table, const RowStore& store);
    TableView(const TableView&) = delete;
    TableView& operator=(const TableView&) = delete;

    std::optional<std::size_t> cursor() const { return cursor_; }
    void setCursor(std::optional<std::size_t> position) { cursor_ = position; }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void setEnds(bool bof, bool eof)
    {
        bof_ = bof;
        eof_ = eof;
    }
    // No current row, both ends reached: a closed, emptied or freshly loaded table.
    void reset();
    bool filtered() const { return filtered_; }
    void setFiltered(bool on) { filtered_ = on; }

    // Cursor moves over the view; none ends a pending change (the table does that first).
    void first();
    void last();
    void next();
    void prior();
    void moveTo(std::size_t position);
    // Puts the cursor on the row at `position` if it is in the view, else on the next one in it, else
    // on the one before.
    void reread(std::size_t position);

    bool passes(const TableRow& row) const;
    std::optional<ViewNarrowing> narrowing() const;
    bool passesAt(std::size_t position, const std::optional<ViewNarrowing>& narrowed) const;
    std::optional<std::size_t> findForward(std::size_t from) const;
    std::optional<std::size_t> findBackward(std::size_t before) const;
    ViewRows viewRows() const;
    // The cursor's row exists and passes the filter.
    bool cursorRowVisible() const;
    // No row passes the filter (the cursor's row looked at first).
    bool noVisibleRow() const;

private:
    const Table& table_;
    const RowStore& store_;
    std::optional<std::size_t> cursor_;
    bool bof_ = true;
    bool eof_ = true;
    bool filtered_ = false;
};

} // namespace qb
