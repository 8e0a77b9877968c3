/*
 * Walks a table's rows in the store's current order, stopping only at those the filter accepts,
 * and keeps a cursor with two end flags. The walks run through findForward and findBackward, which
 * fetch the narrowing once and then use an exact range, a candidate list or each row in turn. The
 * forward bound is inclusive and the backward one exclusive, so next passes the cursor plus one
 * and prior the cursor itself. Positions hold only while the order is unchanged.
 */
#include "data/TableView.h"

#include "data/RowStore.h"
#include "data/Table.h"

#include <algorithm>

namespace qb {

TableView::TableView(const Table& table, const RowStore& store)
    : table_(table)
    , store_(store)
{
}

void TableView::reset()
{
    cursor_.reset();
    bof_ = eof_ = true;
}

bool TableView::passes(const TableRow& row) const
{
    if (!filtered_ || !table_.OnFilterRecord)
        return true;
    // The hook receives the table, not the row, so the row's values are presented through the
    // table while it runs. This object must outlive the call below.
    const auto presenting = temporarily(table_.presented_, Table::RowValues { nullptr, &row.values });
    // A hook that leaves accept untouched keeps the row.
    bool accept = true;
    table_.OnFilterRecord(const_cast<Table&>(table_), accept);
    return accept;
}

// None means nothing is known and rows must be asked one by one. That differs from a narrowing
// with no candidates, under which no row passes.
std::optional<ViewNarrowing> TableView::narrowing() const
{
    if (!filtered_ || !table_.OnFilterRecord || !table_.OnNarrowView)
        return std::nullopt;
    return table_.OnNarrowView(table_);
}

bool TableView::passesAt(std::size_t position, const std::optional<ViewNarrowing>& narrowed) const
{
    if (narrowed) {
        if (narrowed->exact)
            return narrowed->first <= position && position < narrowed->last;
        // The search relies on the candidates being ascending. A hit is not yet an acceptance: the
        // hook still decides below.
        if (!std::binary_search(narrowed->candidates.begin(), narrowed->candidates.end(), position))
            return false;
    }
    return passes(*store_.at(position));
}

std::optional<std::size_t> TableView::findForward(std::size_t from) const
{
    const std::size_t size = store_.rowCount();
    const auto narrowed = narrowing();
    if (narrowed && narrowed->exact) {
        // With the range [3, 7), from 0 gives 3, from 5 gives 5, and from 7 gives none.
        const std::size_t p = std::max(from, narrowed->first);
        return p < std::min(narrowed->last, size) ? std::optional<std::size_t>(p) : std::nullopt;
    }
    if (narrowed) {
        const auto& candidates = narrowed->candidates;
        for (auto it = std::lower_bound(candidates.begin(), candidates.end(), from); it != candidates.end();
             ++it)
            if (*it < size && passes(*store_.at(*it)))
                return *it;
        return std::nullopt;
    }
    for (std::size_t p = from; p < size; ++p)
        if (passes(*store_.at(p)))
            return p;
    return std::nullopt;
}

std::optional<std::size_t> TableView::findBackward(std::size_t before) const
{
    // Callers may pass a bound past the last row, as reread can after rows are gone. Once clamped,
    // every position found below it exists, so the candidates need no further check.
    before = std::min(before, store_.rowCount());
    const auto narrowed = narrowing();
    if (narrowed && narrowed->exact) {
        const std::size_t end = std::min(before, narrowed->last);
        return end > narrowed->first ? std::optional<std::size_t>(end - 1) : std::nullopt;
    }
    if (narrowed) {
        const auto& candidates = narrowed->candidates;
        // Starts at the first candidate not below the bound and steps back before reading: for 2,
        // 5, 9 and a bound of 9, the first one asked is 5.
        for (auto it = std::lower_bound(candidates.begin(), candidates.end(), before);
             it != candidates.begin();) {
            --it;
            if (passes(*store_.at(*it)))
                return *it;
        }
        return std::nullopt;
    }
    // The test comes before the decrement, so a bound of 0 ends at once and the unsigned position
    // is never used after wrapping.
    for (std::size_t p = before; p-- > 0;)
        if (passes(*store_.at(p)))
            return p;
    return std::nullopt;
}

ViewRows TableView::viewRows() const
{
    ViewRows view;
    const std::size_t size = store_.rowCount();
    if (!filtered_ || !table_.OnFilterRecord) {
        view.slice = true;
        view.last = size;
        return view;
    }
    const auto narrowed = narrowing();
    if (narrowed && narrowed->exact) {
        view.slice = true;
        view.first = std::min(narrowed->first, size);
        // Keeps last from falling below first, which would make size() wrap. With 5 rows, [3, 7)
        // becomes [3, 5) and [8, 9) becomes the empty [5, 5).
        view.last = std::max(view.first, std::min(narrowed->last, size));
        return view;
    }
    if (narrowed) {
        for (std::size_t p : narrowed->candidates)
            if (p < size && passes(*store_.at(p)))
                view.positions.push_back(p);
        return view;
    }
    for (std::size_t p = 0; p < size; ++p)
        if (passes(*store_.at(p)))
            view.positions.push_back(p);
    return view;
}

// The inverse of at(): in a slice starting at 3, position 5 is row 2; in the list 2, 5, 9 it is
// row 1, and position 6 has none.
std::optional<std::size_t> ViewRows::rowOf(std::size_t position) const
{
    if (slice)
        return first <= position && position < last ? std::optional<std::size_t>(position - first)
                                                    : std::nullopt;
    const auto found = std::lower_bound(positions.begin(), positions.end(), position);
    if (found == positions.end() || *found != position)
        return std::nullopt;
    return static_cast<std::size_t>(found - positions.begin());
}

// If the last of five unfiltered rows was removed, reread(4) finds nothing at or after 4 and
// settles on 3. The flags end up both clear, or both set when no row is visible.
void TableView::reread(std::size_t position)
{
    if (position < store_.rowCount() && passesAt(position, narrowing()))
        cursor_ = position;
    else if (auto after = findForward(position + 1))
        cursor_ = after;
    else
        cursor_ = findBackward(position);
    bof_ = eof_ = !cursor_;
}

bool TableView::cursorRowVisible() const
{
    return cursor_ && *cursor_ < store_.rowCount() && passesAt(*cursor_, narrowing());
}

bool TableView::noVisibleRow() const
{
    // Looking at the cursor's row first often spares the walk from the top.
    return !cursorRowVisible() && !findForward(0);
}

// ---- moves ----

void TableView::first()
{
    cursor_ = findForward(0);
    bof_ = true;
    eof_ = !cursor_;
}

void TableView::last()
{
    cursor_ = findBackward(store_.rowCount());
    eof_ = true;
    bof_ = !cursor_;
}

void TableView::next()
{
    auto found = cursor_ ? findForward(*cursor_ + 1) : std::nullopt;
    if (found) {
        cursor_ = found;
        bof_ = eof_ = false;
    } else {
        // The cursor stays on the last visible row and only the flag tells that the end was hit;
        // bof_ is left as it was.
        eof_ = true;
    }
}

void TableView::prior()
{
    auto found = cursor_ ? findBackward(*cursor_) : std::nullopt;
    if (found) {
        cursor_ = found;
        bof_ = eof_ = false;
    } else {
        bof_ = true;
    }
}

// Takes the position as given, testing neither the row count nor the filter.
void TableView::moveTo(std::size_t position)
{
    cursor_ = position;
    bof_ = eof_ = false;
}

} // namespace qb
