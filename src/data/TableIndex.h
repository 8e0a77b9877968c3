#pragma once

#include "data/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {

// One stored row of a table.
struct TableRow {
    std::vector<Value> values;
    std::size_t slot = 0; // position in the table's storage, for constant-time removal
};

// Index order of two field values: no value sorts before any value, two fields without a value are equal,
// numbers as numbers, dates by their day, text byte by byte (ASCII letters folded when case-insensitive).
int compareValues(const Value& a, const Value& b, bool caseInsensitive);

// The positions 0..keys.size()-1 ordered by key, ties in position order. The extremes of int64 stand for
// "no value" sorted first or last. From a thousand keys on, a radix sort over the keys does it.
std::vector<std::uint32_t> stableKeyOrder(const std::vector<std::int64_t>& keys);

// Key sorts below this length are done by comparison.
inline constexpr std::size_t radixSortFrom = 1024;

// An ordered list of a table's rows: the row-order index (no fields), a declared index or the sort index.
struct TableIndex {
    std::vector<int> fields; // empty for the row-order index
    bool unique = false;
    bool descending = false;
    bool caseInsensitive = false;
    std::vector<TableRow*> rows;

    bool keyed() const { return !fields.empty(); }

    int compare(const std::vector<Value>& a, const std::vector<Value>& b) const;

    // The first position whose key is equal to or after `values`: a new row goes before equal keys.
    std::size_t placeFor(const std::vector<Value>& values) const;
    std::optional<std::size_t> find(const TableRow* row) const;
    void insert(TableRow* row);
    void erase(const TableRow* row);
    bool hasRepeatedKey() const;

    // Sorts `order` into this index; rows with equal keys keep their relative order in `order`.
    void rebuildFrom(const std::vector<TableRow*>& order) { rebuildAll({ this }, order); }
    // The same for several indexes, gathering the keys of all single-field numeric ones in one walk.
    static void rebuildAll(const std::vector<TableIndex*>& indexes, const std::vector<TableRow*>& order);

private:
    void sortThroughRows(const std::vector<TableRow*>& order);
    bool appendKey(const std::vector<Value>& values, std::vector<std::int64_t>& keys) const;
    void placeByKeys(const std::vector<std::int64_t>& keys, const std::vector<TableRow*>& order);
};

} // namespace qb
