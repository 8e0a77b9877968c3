#pragma once

#include "data/BlockList.h"
#include "data/PackedValues.h"
#include "data/Value.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qb {

// How many indexes of one table keep a rank in each row: the row order, the sort and one declared index
// where keys repeat, as in the news tables. Further ones find a row among equal keys by walking them.
inline constexpr std::size_t rankedIndexes = 3;

using RowRank = std::int32_t;

// One stored row of a table: 40 bytes, and its values' own allocation when they do not fit in it.
struct TableRow {
    // Per index, the row's place among the rows of equal key (in the row-order index, among all rows):
    // ranks grow along the index, so a row is found by bisection however many rows share its key.
    std::array<RowRank, rankedIndexes> ranks {};
    std::uint32_t slot : 31 = 0; // its place in the table's row pool
    std::uint32_t counted : 1 = 0; // the table's CountRowsIf marked it when it was stored
    PackedValues values;
};
static_assert(sizeof(TableRow) <= 40, "a row's size decides the memory a big schedule takes");

// The rows of a table, made a thousand at a time so that a row costs no allocation of its own and
// never moves; a removed row's place goes to the next new one.
class RowPool {
public:
    TableRow* make(PackedValues values);
    void release(TableRow* row);
    void clear();
    // The row made at `slot`.
    TableRow* at(std::uint32_t slot) const { return &chunks_[slot / chunkRows][slot % chunkRows]; }

private:
    static constexpr std::size_t chunkRows = 1024;
    std::vector<std::unique_ptr<TableRow[]>> chunks_;
    std::size_t made_ = 0; // places handed out so far, free ones included
    std::vector<std::uint32_t> free_;
};

// The rows of an index as their places in the table's pool: four bytes a row where a pointer takes
// eight. Read like a sequence of row pointers.
class RowList {
public:
    using iterator = PositionIterator<RowList, TableRow*>;
    using const_iterator = iterator;

    explicit RowList(const RowPool& pool)
        : pool_(&pool)
    {
    }

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    iterator begin() const { return { this, 0 }; }
    iterator end() const { return { this, slots_.size() }; }
    TableRow* operator[](std::size_t index) const { return pool_->at(slots_[index]); }
    TableRow* at(std::size_t index) const { return pool_->at(slots_.at(index)); }

    void insert(iterator where, const TableRow* row)
    {
        slots_.insert(slots_.begin() + offset(where), row->slot);
    }
    void erase(iterator where) { slots_.erase(slots_.begin() + offset(where)); }
    void clear() { slots_.clear(); }
    template <typename Input> void assign(Input first, Input last)
    {
        // Appending fills each block before the next, with no copy of the places on the way.
        slots_.clear();
        for (; first != last; ++first)
            slots_.insert(slots_.end(), (*first)->slot);
    }

private:
    static std::ptrdiff_t offset(iterator where) { return static_cast<std::ptrdiff_t>(where.index()); }

    const RowPool* pool_;
    BlockList<std::uint32_t> slots_;
};

// Index order of two field values: no value sorts before any value, two fields without a value are equal,
// numbers as numbers, dates by their day, text byte by byte (ASCII letters folded when case-insensitive).
int compareValues(const ValueRef& a, const ValueRef& b, bool caseInsensitive);
inline int compareValues(const Value& a, const Value& b, bool caseInsensitive)
{
    return compareValues(refTo(a), refTo(b), caseInsensitive);
}

// The positions 0..keys.size()-1 ordered by key, ties in position order. The extremes of int64 stand for
// "no value" sorted first or last. From a thousand keys on, a radix sort over the keys does it.
std::vector<std::uint32_t> stableKeyOrder(const std::vector<std::int64_t>& keys);

// Key sorts below this length are done by comparison.
inline constexpr std::size_t radixSortFrom = 1024;

// An ordered list of a table's rows: the row-order index (no fields), a declared index or the sort index.
// Kept in blocks, so that placing or taking out a row costs about the same in a big table as in a small one.
struct TableIndex {
    explicit TableIndex(const RowPool& pool)
        : rows(pool)
    {
    }

    std::vector<int> fields; // empty for the row-order index
    bool unique = false;
    bool descending = false;
    bool caseInsensitive = false;
    int rankSlot = -1; // which of the rows' ranks this index keeps; -1 for none
    RowList rows;

    bool keyed() const { return !fields.empty(); }

    // Order of two rows' keys; each is a row's values, packed or not.
    template <typename A, typename B> int compare(const A& a, const B& b) const
    {
        for (int field : fields) {
            const auto at = static_cast<std::size_t>(field);
            const int result = compareValues(fieldRef(a, at), fieldRef(b, at), caseInsensitive);
            if (result != 0)
                return descending ? -result : result;
        }
        return 0;
    }

    // The first position whose key is equal to or after `values`: a new row goes before equal keys.
    std::size_t placeFor(const std::vector<Value>& values) const;
    std::size_t placeFor(const PackedValues& values) const;
    std::optional<std::size_t> find(const TableRow* row) const;
    // A keyed index: places the row before the rows of equal key; returns where it went.
    std::size_t insert(TableRow* row);
    // Places the row at `position` (the row-order index, or a place recorded earlier).
    void insertAt(std::size_t position, TableRow* row);
    void erase(const TableRow* row);
    bool hasRepeatedKey() const;
    // Gives the rows ranks in their present order, as after a rebuild.
    void renumber();

    // Sorts `order` into this index; rows with equal keys keep their relative order in `order`.
    void rebuildFrom(const std::vector<TableRow*>& order) { rebuildAll({ this }, order); }
    // The same for several indexes, gathering the keys of all single-field numeric ones in one walk.
    static void rebuildAll(const std::vector<TableIndex*>& indexes, const std::vector<TableRow*>& order);

    // Renumbering spreads the ranks over [0, rankRoom), leaving room between neighbours and as much
    // again after the last, so that neither an insertion nor appending renumbers often.
    static constexpr std::int64_t rankRoom = std::int64_t { 1 } << 30;

private:
    RowRank& rank(TableRow* row) const { return row->ranks[static_cast<std::size_t>(rankSlot)]; }
    RowRank rank(const TableRow* row) const { return row->ranks[static_cast<std::size_t>(rankSlot)]; }
    std::int64_t rankGap() const
    {
        return std::max<std::int64_t>(1, rankRoom / static_cast<std::int64_t>(rows.size() + 1));
    }
    bool before(const TableRow* a, const TableRow* b) const;
    // Makes room for the rank of the row just put at `position`, changing as few ranks as it can.
    void respace(std::size_t position);
    void spread(std::size_t first, std::size_t last, std::int64_t low, std::int64_t high);

    void sortThroughRows(const std::vector<TableRow*>& order);
    template <typename Values> std::size_t placeForKey(const Values& values) const;
    bool appendKey(const PackedValues& values, std::vector<std::int64_t>& keys) const;
    void placeByKeys(const std::vector<std::int64_t>& keys, const std::vector<TableRow*>& order);
};

} // namespace qb
