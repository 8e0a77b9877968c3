#pragma once

#include "data/Field.h"
#include "data/PackedValues.h"
#include "data/TableIndex.h"
#include "data/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// The field names of "A;B" (an index's or a sort's), blanks around each taken off.
std::vector<std::string> splitFieldNames(const std::string& names);

// Where a row stands, as far as the caller knows it already; a place not given is searched for.
struct KnownPlaces {
    std::optional<std::size_t> rowOrder;
    std::optional<std::size_t> current;
};

// The rows of one table and every index over them: the row order, the declared indexes kept in order,
// the sort, the auto-increment counter and the rows CountRowsIf marks. Knows nothing of a cursor, a
// filter or a pending edit: it holds what is stored.
class RowStore {
public:
    using CountRowsIf = std::function<bool(const std::vector<Value>& values)>;

    // The definition stays the table's; the store reads it when it opens.
    RowStore(const std::string& tableName, const std::vector<FieldDef>& fields,
        const std::vector<IndexDef>& indexDefs, const CountRowsIf& countRowsIf);
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Makes the indexes afresh and empty; `indexFieldNames` names the declared index made current.
    void open(const std::string& indexFieldNames, const std::vector<std::string>& keptIndexNames);
    void close();
    // Drops every row, keeping the indexes.
    void empty();

    TableIndex& currentIndex();
    const TableIndex& currentIndex() const;
    const TableIndex& rowOrder() const { return *rowOrder_; }
    bool rowOrderCurrent() const { return !sortIndex_ && currentDeclared_ < 0; }
    std::size_t rowCount() const { return currentIndex().rows.size(); }
    TableRow* at(std::size_t position) const { return currentIndex().rows[position]; }
    std::optional<std::size_t> positionOf(const TableRow* row) const { return currentIndex().find(row); }

    // The one routine that keeps every index in step with a row, for storing and for applying a stored
    // change alike. `row` is null for a new row (made and returned); `values` is null for a removal
    // (the row is released). An index whose key changes takes the row out and puts it back by its key;
    // the current order puts it at `to.current` when given, even with its key unchanged. Returns the
    // row, null after a removal; `landed` gets its place in the current order.
    TableRow* rebook(TableRow* row, const std::vector<Value>* values, const KnownPlaces& from,
        const KnownPlaces& to, std::size_t* landed = nullptr);
    // Loading: the row goes to the end of the row order only; endLoad puts it in the other indexes.
    TableRow* appendLoaded(const std::vector<Value>& values);
    // Puts every loaded row in the indexes kept in order, and checks the unique ones.
    void rebuildIndexes();
    // The sort over `def`, replacing the one there was (none for no fields); ties keep the present order.
    void sortBy(const std::optional<IndexDef>& def);

    // Throws TableError when a unique index already holds `values`' key in a row other than `self`.
    void checkUnique(const std::vector<Value>& values, const TableRow* self) const;

    // Keys and counting.
    void resetAutoIncrement(int minValue);
    std::int64_t counter() const { return counter_; }
    int autoIncField() const { return autoIncField_; }
    std::size_t countedRows() const { return countedRows_; }

    // For narrowing and finding (see Table).
    bool currentOrderIsAscendingBy(int field) const;
    std::size_t lowerBoundInCurrentOrder(const Value& key) const;
    std::optional<std::vector<std::size_t>> positionsWithKey(
        const std::string& indexName, const Value& key) const;
    std::optional<std::size_t> findByKey(int field, const Value& key) const;
    // The declared index kept in order on `field` alone, if any, with its name.
    const TableIndex* keptIndexOn(int field, std::string* name = nullptr) const;

    // See Table::bookkeepingFault; `sortFields` names the sort in what it says.
    std::string bookkeepingFault(const std::string& sortFields) const;

private:
    using Row = TableRow;
    using Index = TableIndex;

    Index makeIndex(const IndexDef& def) const;
    std::vector<Index*> keyedIndexes();
    int nextRankSlot() const;
    void recount(Row& row, const std::vector<Value>& values);
    void uncount(Row& row);
    template <typename Values> void raiseCounter(const Values& values);

    const std::string& tableName_;
    const std::vector<FieldDef>& fields_;
    const std::vector<IndexDef>& indexDefs_;
    const CountRowsIf& countRowsIf_;

    std::unique_ptr<RowPool> pool_;
    std::unique_ptr<Index> rowOrder_;
    std::vector<Index> declared_;
    std::vector<char> declaredKept_; // per declared index: kept in order through every change
    std::unique_ptr<Index> sortIndex_;
    int currentDeclared_ = -1; // declared index made current by IndexFieldNames
    int autoIncField_ = -1;
    std::int64_t counter_ = -1;
    std::size_t countedRows_ = 0;
};

} // namespace qb
