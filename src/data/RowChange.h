#pragma once

#include "data/Value.h"

#include <cstdint>
#include <vector>

namespace qb {

// Where a stored row stands in its table: its position in the row-order index (the order rows
// were added in) and in the table's current order. Keys alone do not say it: rows with equal keys
// keep an order of their own. Other indexes place the row by its key.
struct RowPlace {
    static constexpr std::uint32_t unchanged = 0xFFFFFFFFu; // an edit never moves a row in the row order
    std::uint32_t rowOrder = unchanged;
    std::uint32_t current = 0;

    friend bool operator==(const RowPlace&, const RowPlace&) = default;
};

enum class RowChangeKind : std::uint8_t { Insert = 1, Edit = 2, Delete = 3 };

// One stored change of one row of a table: what the row held and where it stood before the
// change (an edit or a deletion), and after it (an insertion or an edit). Putting it into effect
// forwards repeats the change, backwards takes it back; the journal replays it after a crash and
// the undo history applies it in both directions.
struct RowChange {
    RowChangeKind kind = RowChangeKind::Edit;
    RowPlace placeBefore; // not used by an insertion
    std::vector<Value> before; // empty for an insertion
    RowPlace placeAfter; // not used by a deletion
    std::vector<Value> after; // empty for a deletion

    // The change that takes this one back.
    RowChange inverse() const
    {
        RowChange back;
        back.kind = kind == RowChangeKind::Insert ? RowChangeKind::Delete
            : kind == RowChangeKind::Delete       ? RowChangeKind::Insert
                                                  : RowChangeKind::Edit;
        back.placeBefore = placeAfter;
        back.before = after;
        back.placeAfter = placeBefore;
        back.after = before;
        return back;
    }

    friend bool operator==(const RowChange&, const RowChange&) = default;
};

} // namespace qb
