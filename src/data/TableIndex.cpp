/*
 * Keeps table rows in key order and gives them stable storage. RowPool hands out row objects, and
 * a TableIndex holds pointers to them sorted by compare, with a per-index rank stored in the row
 * to settle ties between equal keys. Single inserts find a place by key, then fit a rank between
 * the neighbours, spreading ranks again when no number is free. A full rebuild copies integer and
 * date keys out of the rows, sorts those, and renumbers at the end. Lookups rely on rows staying
 * sorted by key and on ranks growing within a run of equal keys.
 */
#include "data/TableIndex.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>
#include <utility>

namespace qb {

namespace {

// Bytes compare as unsigned, so those above 127 sort after ASCII, and case folding covers A to Z
// alone. When one text is a prefix of the other the shorter comes first: "AB" before "ABC".
int compareText(std::string_view a, std::string_view b, bool caseInsensitive)
{
    const std::size_t length = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (caseInsensitive) {
            if (x >= 'A' && x <= 'Z')
                x = static_cast<unsigned char>(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z')
                y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Bisection pays off only once an index is longer than this.
constexpr std::size_t linearSearchLimit = 20;

// Items hold a position in the low 32 bits and a key relative to the smallest above them: sorting
// these numbers sorts by key with ties in position order, in a few passes over the keys.
constexpr unsigned radixBits = 11;

// Sorts from the lowest key digit up, 11 bits a pass, so a 32-bit key takes three passes. The
// position bits are never looked at: ties come out in position order because each pass is stable
// and the input must already arrive in that order.
void radixSort(std::vector<std::uint64_t>& packed, unsigned keyBits)
{
    std::vector<std::uint64_t> scratch(packed.size());
    constexpr std::size_t buckets = std::size_t { 1 } << radixBits;
    for (unsigned shift = 32; shift < 32 + keyBits; shift += radixBits) {
        std::vector<std::size_t> starts(buckets + 1, 0);
        // Counts go one place above their bucket so that the running sum turns them into start
        // offsets: 3 items in bucket 0 and 2 in bucket 1 give starts 0, 3, 5.
        for (std::uint64_t item : packed)
            ++starts[((item >> shift) & (buckets - 1)) + 1];
        for (std::size_t b = 1; b <= buckets; ++b)
            starts[b] += starts[b - 1];
        for (std::uint64_t item : packed)
            scratch[starts[(item >> shift) & (buckets - 1)]++] = item;
        packed.swap(scratch);
    }
}

} // namespace

int compareValues(const ValueRef& a, const ValueRef& b, bool caseInsensitive)
{
    // Values of different kinds order by the kind's enum value, so the branches below can assume
    // that both sides hold the same kind. Two empty values reach the end and are equal.
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == ValueKind::Integer)
        return a.integer == b.integer ? 0 : (a.integer < b.integer ? -1 : 1);
    if (a.kind == ValueKind::Text)
        return compareText(a.text, b.text, caseInsensitive);
    // Dates count as equal when their wholeDays match, the same reduction appendKey uses, so both
    // ways of sorting agree.
    if (a.kind == ValueKind::Date) {
        const long long dayA = wholeDays(a.days);
        const long long dayB = wholeDays(b.days);
        return dayA == dayB ? 0 : (dayA < dayB ? -1 : 1);
    }
    return 0;
}

// Reuses the most recently released slot before taking a new one. Rows live in fixed chunks owned
// through pointers, so growing chunks_ moves no row and TableRow pointers handed out earlier stay
// valid.
TableRow* RowPool::make(PackedValues values)
{
    std::uint32_t slot = 0;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        if (made_ == std::size_t { 1 } << 31)
            throw std::length_error("a table holds at most 2^31 rows");
        if (made_ == chunks_.size() * chunkRows)
            chunks_.push_back(std::make_unique<TableRow[]>(chunkRows));
        slot = static_cast<std::uint32_t>(made_++);
    }
    TableRow& row = chunks_[slot / chunkRows][slot % chunkRows];
    // A reused slot still carries the ranks and the counted flag of its former row, so both are
    // reset here.
    row.ranks = {};
    row.counted = false;
    row.values = std::move(values);
    row.slot = slot;
    return &row;
}

// Drops the values at once but keeps the slot for the next make. The row must already be out of
// the indexes and be released once: a slot listed twice in free_ would be handed to two rows.
void RowPool::release(TableRow* row)
{
    row->values = PackedValues {};
    free_.push_back(row->slot);
}

// Destroys the rows themselves, so every pointer obtained from make is dangling afterwards.
void RowPool::clear()
{
    chunks_.clear();
    free_.clear();
    made_ = 0;
}

// Returns the positions of the keys in ascending key order, ties by position. The smallest and
// largest int64 stand for "no value" sorted first or last and are left out of the range. For keys
// 30, smallest, 10, 30 the range is 10 to 30, the relative keys are 21, 0, 1, 21 and the result is
// 1, 2, 0, 3.
std::vector<std::uint32_t> stableKeyOrder(const std::vector<std::int64_t>& keys)
{
    constexpr std::int64_t noneFirst = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t noneLast = std::numeric_limits<std::int64_t>::max();
    std::vector<std::uint32_t> order(keys.size());
    std::int64_t low = noneLast;
    std::int64_t high = noneFirst;
    for (std::int64_t key : keys) {
        if (key != noneFirst && key != noneLast) {
            low = std::min(low, key);
            high = std::max(high, key);
        }
    }
    // The bounds start crossed and stay so when no real key was seen; an empty range at zero keeps
    // the spread small.
    if (low > high)
        low = high = 0;
    // Subtracting as unsigned gives the right distance even where the signed difference would
    // overflow.
    const std::uint64_t spread = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    const std::uint64_t span = spread + 2; // the relative key of "no value" sorted last
    // The relative key has 32 bits above the position, and span, its largest value, must fit
    // there. Wider ranges sort key and position pairs instead, which yields the same order.
    if (spread >= (std::uint64_t { 1 } << 32) - 2 || keys.size() >= (std::size_t { 1 } << 32)) {
        std::vector<std::pair<std::int64_t, std::uint32_t>> pairs(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            pairs[i] = { keys[i], static_cast<std::uint32_t>(i) };
        std::sort(pairs.begin(), pairs.end());
        for (std::size_t i = 0; i < pairs.size(); ++i)
            order[i] = pairs[i].second;
        return order;
    }
    std::vector<std::uint64_t> packed(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::int64_t key = keys[i];
        const std::uint64_t relative = key == noneFirst ? 0
            : key == noneLast                           ? span
                              : static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(low) + 1;
        packed[i] = relative << 32 | i;
    }
    // The positions make all packed numbers distinct, so even the unstable std::sort leaves equal
    // keys in their prior order.
    if (packed.size() < radixSortFrom)
        std::sort(packed.begin(), packed.end());
    else
        radixSort(packed, static_cast<unsigned>(std::bit_width(span)));
    for (std::size_t i = 0; i < packed.size(); ++i)
        order[i] = static_cast<std::uint32_t>(packed[i]);
    return order;
}

// Finds the first row whose key is not below the given one, so a row inserted there goes in front
// of those with an equal key. Past the last key the result is rows.size().
template <typename Values> std::size_t TableIndex::placeForKey(const Values& values) const
{
    if (rows.size() > linearSearchLimit) {
        auto it = std::lower_bound(rows.begin(), rows.end(), &values,
            [this](const TableRow* row, const Values* key) { return compare(row->values, *key) < 0; });
        return static_cast<std::size_t>(it - rows.begin());
    }
    std::size_t position = 0;
    while (position < rows.size() && compare(rows[position]->values, values) < 0)
        ++position;
    return position;
}

std::size_t TableIndex::placeFor(const std::vector<Value>& values) const
{
    return placeForKey(values);
}

std::size_t TableIndex::placeFor(const PackedValues& values) const
{
    return placeForKey(values);
}

// Key order, then rank: a total order that agrees with the index.
bool TableIndex::before(const TableRow* a, const TableRow* b) const
{
    if (keyed()) {
        const int order = compare(a->values, b->values);
        if (order != 0)
            return order < 0;
    }
    return rank(a) < rank(b);
}

// Tries the cheapest route first: bisection by key and rank, then a walk along the run of equal
// keys, then a scan of the whole index. Each hit is checked by pointer, so a row whose values or
// rank no longer fit its place is still found by the scan.
std::optional<std::size_t> TableIndex::find(const TableRow* row) const
{
    if (rankSlot >= 0) {
        const auto it = std::lower_bound(rows.begin(), rows.end(), row,
            [this](const TableRow* a, const TableRow* b) { return before(a, b); });
        if (it != rows.end() && *it == row)
            return static_cast<std::size_t>(it - rows.begin());
    }
    if (keyed()) {
        for (std::size_t p = placeFor(row->values); p < rows.size(); ++p) {
            if (rows[p] == row)
                return p;
            if (compare(rows[p]->values, row->values) != 0)
                break;
        }
    }
    auto it = std::find(rows.begin(), rows.end(), row);
    if (it == rows.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - rows.begin());
}

std::size_t TableIndex::insert(TableRow* row)
{
    const std::size_t position = placeFor(row->values);
    insertAt(position, row);
    return position;
}

// The rank goes between those of the neighbours that share the row's key (in the row-order index,
// every row does), so ranks keep growing along each run of equal keys. Where no rank is free there,
// the index is renumbered.
void TableIndex::insertAt(std::size_t position, TableRow* row)
{
    position = std::min(position, rows.size());
    if (rankSlot >= 0) {
        const auto sameKey = [&](const TableRow* other) { return compare(other->values, row->values) == 0; };
        const bool low = position > 0 && sameKey(rows[position - 1]);
        const bool high = position < rows.size() && sameKey(rows[position]);
        const std::int64_t below = low ? rank(rows[position - 1]) : 0;
        const std::int64_t above = high ? rank(rows[position]) : 0;
        // Zero serves when neither neighbour shares the key. Between ranks 10 and 20 the new one
        // is 15; between 10 and 11 nothing fits, so wanted stays at 10 and is rejected below.
        std::int64_t wanted = 0;
        if (low && high)
            wanted = above - below < 2 ? below : below + (above - below) / 2;
        else if (low)
            wanted = below + rankGap();
        else if (high)
            wanted = above - rankGap();
        // The sum is made in 64 bits and checked against RowRank before it is narrowed, so a rank
        // past either end leads to respacing instead of wrapping round.
        const bool free = wanted >= std::numeric_limits<RowRank>::min()
            && wanted <= std::numeric_limits<RowRank>::max() && !(low && wanted == below)
            && !(high && wanted == above);
        // The row goes in before respace runs, because respace expects it at this position and
        // gives it its rank together with its neighbours.
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(position), row);
        if (!free) {
            respace(position);
            return;
        }
        rank(row) = static_cast<RowRank>(wanted);
        return;
    }
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(position), row);
}

// A row that is not in the index is ignored. The remaining ranks need no change, since a gap
// leaves their order intact.
void TableIndex::erase(const TableRow* row)
{
    if (auto position = find(row))
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*position));
}

void TableIndex::renumber()
{
    if (rankSlot < 0)
        return;
    const std::int64_t gap = rankGap();
    std::int64_t next = 0;
    for (TableRow* row : rows) {
        rank(row) = static_cast<RowRank>(next);
        next += gap;
    }
}

// Ranks order only rows of equal key in a keyed index, so the run of the new row's key is spread
// over the whole room. In an index without keys every rank counts: a window around the row, widened
// until its neighbours' ranks leave room, is spread between them, so rows put back one by one at one
// place (an undo) do not renumber the whole index each time.
void TableIndex::respace(std::size_t position)
{
    const TableRow* row = rows[position];
    if (keyed()) {
        std::size_t first = position;
        while (first > 0 && compare(rows[first - 1]->values, row->values) == 0)
            --first;
        std::size_t last = position + 1;
        while (last < rows.size() && compare(rows[last]->values, row->values) == 0)
            ++last;
        spread(first, last, -1, rankRoom);
        return;
    }
    for (std::size_t width = 16;; width *= 2) {
        const std::size_t first = position > width ? position - width : 0;
        const std::size_t last = std::min(rows.size(), position + width + 1);
        const std::int64_t low = first > 0 ? rank(rows[first - 1]) : std::int64_t { -1 };
        // At either end of the index there is no neighbour to stay clear of, so the window borrows
        // -1 or twice rankRoom as its outer bound.
        const std::int64_t high = last < rows.size() ? rank(rows[last]) : 2 * rankRoom;
        // A window is accepted once its room exceeds twice its rows: 33 rows need a distance of at
        // least 67. When the window already covers the whole index, more room than rows is enough,
        // as that still leaves a gap of at least 1; otherwise renumber takes over.
        if (high - low > static_cast<std::int64_t>(2 * (last - first))
            || (first == 0 && last == rows.size())) {
            if (high - low > static_cast<std::int64_t>(last - first))
                spread(first, last, low, high);
            else
                renumber();
            return;
        }
    }
}

// Ranks evenly between `low` and `high` (both outside) for the rows at [first, last).
void TableIndex::spread(std::size_t first, std::size_t last, std::int64_t low, std::int64_t high)
{
    // Dividing by one more than the row count keeps the last rank below high. Four rows between -1
    // and 99 get a gap of 20 and the ranks 19, 39, 59, 79.
    const std::int64_t gap = (high - low) / static_cast<std::int64_t>(last - first + 1);
    std::int64_t next = low + gap;
    for (std::size_t p = first; p < last; ++p, next += gap)
        rank(rows[p]) = static_cast<RowRank>(next);
}

bool TableIndex::hasRepeatedKey() const
{
    // Equal keys are adjacent in a sorted index, so comparing neighbours is enough.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (compare(rows[i - 1]->values, rows[i]->values) == 0)
            return true;
    return false;
}

// Most indexes hold one integer or date field: sorting copied keys is much faster than comparing
// through the rows, and the order is the same (no value first, ties in their prior order).
void TableIndex::rebuildAll(const std::vector<TableIndex*>& indexes, const std::vector<TableRow*>& order)
{
    std::vector<TableIndex*> numeric;
    for (TableIndex* index : indexes) {
        if (index->fields.size() == 1)
            numeric.push_back(index);
        else
            index->sortThroughRows(order);
    }
    std::vector<std::vector<std::int64_t>> keys(numeric.size());
    std::vector<char> usable(numeric.size(), 1);
    for (auto& column : keys)
        column.reserve(order.size());
    // One pass over the rows fills the key columns of all single-field indexes. The first value
    // that appendKey refuses, such as a text, drops that index from the pass; its partial column
    // is discarded and it is sorted through the rows below.
    for (const TableRow* row : order)
        for (std::size_t k = 0; k < numeric.size(); ++k)
            if (usable[k])
                usable[k] = numeric[k]->appendKey(row->values, keys[k]);
    for (std::size_t k = 0; k < numeric.size(); ++k) {
        if (usable[k])
            numeric[k]->placeByKeys(keys[k], order);
        else
            numeric[k]->sortThroughRows(order);
    }
    // Ranks come last because they follow the final order of the rows.
    for (TableIndex* index : indexes)
        index->renumber();
}

void TableIndex::sortThroughRows(const std::vector<TableRow*>& order)
{
    std::vector<TableRow*> sorted = order;
    std::stable_sort(sorted.begin(), sorted.end(),
        [this](const TableRow* a, const TableRow* b) { return compare(a->values, b->values) < 0; });
    rows.assign(sorted.begin(), sorted.end());
}

// False for a value that is neither a number, a date nor empty.
bool TableIndex::appendKey(const PackedValues& values, std::vector<std::int64_t>& keys) const
{
    const ValueRef value = values.ref(static_cast<std::size_t>(fields.front()));
    std::int64_t key = std::numeric_limits<std::int64_t>::min();
    if (value.kind == ValueKind::Integer)
        key = value.integer;
    else if (value.kind == ValueKind::Date)
        key = wholeDays(value.days);
    else if (value.kind != ValueKind::None)
        return false;
    // Negating reverses the order, and "no value" moves from the smallest number to the largest,
    // which also avoids negating a number that has no positive counterpart. Descending 5, none, 9
    // become -5, largest, -9 and sort as 9, 5, none.
    if (descending)
        key = key == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                              : -key;
    keys.push_back(key);
    return true;
}

void TableIndex::placeByKeys(const std::vector<std::int64_t>& keys, const std::vector<TableRow*>& order)
{
    // Keys already in order, equal ones included, need no sort: the given row order is the result.
    // Otherwise keys[i] must belong to order[i], since the sorted positions index into order.
    if (std::is_sorted(keys.begin(), keys.end())) {
        rows.assign(order.begin(), order.end());
        return;
    }
    const std::vector<std::uint32_t> sorted = stableKeyOrder(keys);
    rows.clear();
    for (const std::uint32_t i : sorted)
        rows.insert(rows.end(), order[i]);
}

} // namespace qb
