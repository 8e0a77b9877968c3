/*
 * Stores a table's rows and keeps its indexes in step with them. Rows live in a pool; the row
 * order and the keyed indexes hold pointers to them, and one of these, chosen by currentIndex,
 * gives the order in which positions are counted. Loading goes through open, then appendLoaded for
 * each row, then rebuildIndexes, since appended rows enter the row order alone. Later changes go
 * through rebook, which moves a row in all the indexes at once and keeps the counted rows and the
 * auto-increment counter right. Searches use a kept index where one fits and translate the result
 * into the current order.
 */
#include "data/RowStore.h"

#include "data/TableError.h"

#include <algorithm>
#include <sstream>
#include <unordered_set>
#include <utility>

namespace qb {

namespace {

const char* const duplicateKeyMessage = "Duplicate index value. Operation aborted.";

} // namespace

// Names are trimmed of spaces and tabs, and blank parts are dropped: "Name; City ;;" gives "Name"
// and "City".
std::vector<std::string> splitFieldNames(const std::string& names)
{
    std::vector<std::string> result;
    std::stringstream stream(names);
    std::string name;
    while (std::getline(stream, name, ';')) {
        const auto begin = name.find_first_not_of(" \t");
        if (begin == std::string::npos)
            continue;
        const auto end = name.find_last_not_of(" \t");
        result.push_back(name.substr(begin, end - begin + 1));
    }
    return result;
}

RowStore::RowStore(const std::string& tableName, const std::vector<FieldDef>& fields,
    const std::vector<IndexDef>& indexDefs, const CountRowsIf& countRowsIf)
    : tableName_(tableName)
    , fields_(fields)
    , indexDefs_(indexDefs)
    , countRowsIf_(countRowsIf)
    , pool_(std::make_unique<RowPool>())
    , rowOrder_(std::make_unique<Index>(*pool_))
{
}

// Turns field names into positions in fields_, the form in which the index compares rows. The
// index comes back without rows; filling it and giving it a rank slot is left to the caller.
RowStore::Index RowStore::makeIndex(const IndexDef& def) const
{
    Index index(*pool_);
    for (const std::string& fieldName : def.fields) {
        int position = -1;
        for (std::size_t i = 0; i < fields_.size() && position < 0; ++i)
            if (fields_[i].name == fieldName)
                position = static_cast<int>(i);
        if (position < 0)
            throw TableError(tableName_ + ": Field '" + fieldName + "' not found");
        index.fields.push_back(position);
    }
    index.unique = def.unique;
    index.descending = def.descending;
    index.caseInsensitive = def.caseInsensitive;
    return index;
}

// Prepares an empty store. The row order is made anew with rank slot 0, and counter_ keeps its
// value, which resetAutoIncrement sets separately.
void RowStore::open(const std::string& indexFieldNames, const std::vector<std::string>& keptIndexNames)
{
    pool_->clear();
    countedRows_ = 0;
    rowOrder_ = std::make_unique<Index>(*pool_);
    rowOrder_->rankSlot = 0;
    sortIndex_.reset();
    currentDeclared_ = -1;
    autoIncField_ = -1;
    for (std::size_t i = 0; i < fields_.size() && autoIncField_ < 0; ++i)
        if (fields_[i].kind == FieldKind::AutoInc)
            autoIncField_ = static_cast<int>(i);
    // The field list must match in full and in the same order. The loop runs on after a match, so
    // of two indexes on the same fields the later one becomes current; without a match the row
    // order stays current.
    if (!indexFieldNames.empty()) {
        const auto wanted = splitFieldNames(indexFieldNames);
        for (std::size_t i = 0; i < indexDefs_.size(); ++i)
            if (indexDefs_[i].fields == wanted)
                currentDeclared_ = static_cast<int>(i);
    }
    declared_.clear();
    declaredKept_.clear();
    for (std::size_t i = 0; i < indexDefs_.size(); ++i) {
        const IndexDef& def = indexDefs_[i];
        // Unique indexes are kept whether or not they are asked for, because checkUnique searches
        // them.
        const bool kept = def.unique || static_cast<int>(i) == currentDeclared_
            || std::find(keptIndexNames.begin(), keptIndexNames.end(), def.name) != keptIndexNames.end();
        // Indexes that are not kept get an entry too, without rows, so that declared_,
        // declaredKept_ and indexDefs_ can share one subscript.
        declared_.push_back(makeIndex(def));
        declaredKept_.push_back(kept ? 1 : 0);
        // A unique index finds a row by its key alone; ranks go to the indexes where keys repeat.
        if (kept && !def.unique)
            declared_.back().rankSlot = nextRankSlot();
    }
}

// Drops the declared indexes and the sort along with the rows, so open has to run before the store
// is used with them again. empty, in contrast, removes the rows but leaves every index and the
// chosen order in place.
void RowStore::close()
{
    pool_->clear();
    countedRows_ = 0;
    rowOrder_->rows.clear();
    declared_.clear();
    declaredKept_.clear();
    sortIndex_.reset();
}

void RowStore::empty()
{
    pool_->clear();
    countedRows_ = 0;
    rowOrder_->rows.clear();
    for (Index* index : keyedIndexes())
        index->rows.clear();
}

// ---- indexes ----

TableIndex& RowStore::currentIndex()
{
    // A sort hides the declared index, which in turn hides the row order.
    if (sortIndex_)
        return *sortIndex_;
    if (currentDeclared_ >= 0)
        return declared_[static_cast<std::size_t>(currentDeclared_)];
    return *rowOrder_;
}

const TableIndex& RowStore::currentIndex() const
{
    // The cast is sound because the other overload only picks an index and modifies nothing.
    return const_cast<RowStore*>(this)->currentIndex();
}

// The pointers lead into declared_ and sortIndex_, so they hold only until open, close or sortBy
// replaces those.
std::vector<TableIndex*> RowStore::keyedIndexes()
{
    std::vector<Index*> result;
    for (std::size_t i = 0; i < declared_.size(); ++i)
        if (declaredKept_[i])
            result.push_back(&declared_[i]);
    if (sortIndex_)
        result.push_back(sortIndex_.get());
    return result;
}

// The rank slot a new index gets: 0 is the row order's, then the kept declared indexes', then the sort's.
int RowStore::nextRankSlot() const
{
    // Starts at 1 for the row order. With two ranked declared indexes in slots 1 and 2 the sort
    // gets 3, provided rankedIndexes is above 3; otherwise -1, which leaves the index without
    // ranks. An existing sort is not counted, as a new one takes over its slot.
    int used = 1;
    for (std::size_t i = 0; i < declared_.size(); ++i)
        if (declaredKept_[i] && declared_[i].rankSlot >= 0)
            ++used;
    return used < static_cast<int>(rankedIndexes) ? used : -1;
}

void RowStore::rebuildIndexes()
{
    // Fills the keyed indexes from the row order in one go. Repeated keys are looked for
    // afterwards, so when this throws the rows are already in the store and the indexes.
    const std::vector<Row*> loaded(rowOrder_->rows.begin(), rowOrder_->rows.end());
    TableIndex::rebuildAll(keyedIndexes(), loaded);
    for (const Index& index : declared_)
        if (index.unique && index.hasRepeatedKey())
            throw TableError(duplicateKeyMessage);
}

void RowStore::sortBy(const std::optional<IndexDef>& def)
{
    // Ties keep this order.
    const std::vector<Row*> previousOrder(currentIndex().rows.begin(), currentIndex().rows.end());
    // The order had to be copied first, since this may destroy the very index it was read from.
    sortIndex_.reset();
    // Without a definition the declared index is dropped as well, and the row order becomes
    // current.
    if (!def) {
        currentDeclared_ = -1;
        return;
    }
    auto index = std::make_unique<Index>(makeIndex(*def));
    index->rankSlot = nextRankSlot();
    index->rebuildFrom(previousOrder);
    sortIndex_ = std::move(index);
}

void RowStore::resetAutoIncrement(int minValue)
{
    // One below the smallest key wanted: a minimum of 1 sets the counter to 0. Widening before the
    // subtraction keeps the lowest int from overflowing.
    counter_ = static_cast<std::int64_t>(minValue) - 1;
}

// The counter only rises here: from 4, a key of 7 lifts it to 7, while a key of 3 or a value that
// is not an integer changes nothing. Deleting a row therefore does not lower it.
template <typename Values> void RowStore::raiseCounter(const Values& values)
{
    if (autoIncField_ < 0)
        return;
    const ValueRef key = fieldRef(values, static_cast<std::size_t>(autoIncField_));
    if (key.kind == ValueKind::Integer && key.integer > counter_)
        counter_ = key.integer;
}

// Takes the row's old mark out of the total first, so a row that was counted and still qualifies
// is not counted twice. Without a countRowsIf_ function no row counts.
void RowStore::recount(Row& row, const std::vector<Value>& values)
{
    uncount(row);
    row.counted = countRowsIf_ && countRowsIf_(values);
    if (row.counted)
        ++countedRows_;
}

void RowStore::uncount(Row& row)
{
    if (row.counted)
        --countedRows_;
    row.counted = false;
}

// ---- storing ----

TableRow* RowStore::appendLoaded(const std::vector<Value>& values)
{
    Row* row = pool_->make(PackedValues(values));
    recount(*row, values);
    raiseCounter(values);
    rowOrder_->insertAt(rowOrder_->rows.size(), row);
    return row;
}

// Inserts when row is null, deletes when values is null, and edits when both are given; they must
// not both be null. Known places spare a search and put a row back exactly where it stood among
// equal keys. Uniqueness is not checked here, so checkUnique has to come first.
TableRow* RowStore::rebook(TableRow* row, const std::vector<Value>* values, const KnownPlaces& from,
    const KnownPlaces& to, std::size_t* landed)
{
    Index* current = &currentIndex();
    const bool removing = values == nullptr;
    const bool inserting = row == nullptr;
    // Out of every index the row leaves, at its known place where there is one.
    std::vector<Index*> left;
    if (!inserting) {
        // Only a deletion touches the row order; an edit leaves the row where it was added.
        if (removing) {
            if (from.rowOrder)
                rowOrder_->rows.erase(rowOrder_->rows.begin() + static_cast<std::ptrdiff_t>(*from.rowOrder));
            else
                rowOrder_->erase(row);
        }
        // The row must leave while it still has its old values, because the comparison with the
        // new ones decides which indexes are affected. An edit that changes only an unindexed
        // field leaves none of them, unless a place in the current order was given.
        for (Index* index : keyedIndexes()) {
            const bool leaves
                = removing || (index == current && to.current) || index->compare(row->values, *values) != 0;
            if (!leaves)
                continue;
            if (index == current && from.current)
                index->rows.erase(index->rows.begin() + static_cast<std::ptrdiff_t>(*from.current));
            else
                index->erase(row);
            left.push_back(index);
        }
    }
    if (removing) {
        uncount(*row);
        // Released last, when no index points to the row any more; landed is not written for a
        // deletion.
        pool_->release(row);
        return nullptr;
    }
    if (inserting) {
        row = pool_->make(PackedValues(*values));
        rowOrder_->insertAt(to.rowOrder.value_or(rowOrder_->rows.size()), row);
        // A new row has left no index, but it has to enter all of them, so the list is filled here
        // for the loop below.
        left = keyedIndexes();
    } else {
        // The indexes still holding the row compare its old and new values as equal, so their
        // order survives this overwrite.
        row->values.assign(*values);
    }
    recount(*row, *values);
    // Into every index it left, at its recorded place in the current order, elsewhere by its key.
    std::size_t position
        = inserting ? to.rowOrder.value_or(rowOrder_->rows.size() - 1) : from.current.value_or(0);
    // Until the current index reports a place, position is the row order's for an insertion: with
    // 5 rows before it the new one stands at 5, the grown size less 1. When the current order is
    // the row order itself, it is not in this list and that value stands.
    for (Index* index : left) {
        if (index == current && to.current) {
            index->insertAt(*to.current, row);
            position = *to.current;
        } else {
            const std::size_t placed = index->insert(row);
            if (index == current)
                position = placed;
        }
    }
    raiseCounter(row->values);
    if (landed)
        *landed = position;
    return row;
}

void RowStore::checkUnique(const std::vector<Value>& values, const TableRow* self) const
{
    for (const Index& index : declared_) {
        if (!index.unique)
            continue;
        // Starts at the key's place and walks the run of equal keys, passing over self, so that an
        // edit which leaves the key alone does not collide with its own row.
        for (std::size_t p = index.placeFor(values); p < index.rows.size(); ++p) {
            if (index.compare(index.rows[p]->values, values) != 0)
                break;
            if (index.rows[p] != self)
                throw TableError(duplicateKeyMessage);
        }
    }
}

// ---- finding ----

bool RowStore::currentOrderIsAscendingBy(int field) const
{
    // A descending index or one on several fields does not qualify, even when the field leads it.
    const Index& index = currentIndex();
    return index.fields.size() == 1 && index.fields.front() == field && !index.descending;
}

std::size_t RowStore::lowerBoundInCurrentOrder(const Value& key) const
{
    const Index& index = currentIndex();
    if (!index.keyed())
        return 0;
    // The index picks its fields by position, so the probe has to be as wide as a row; the fields
    // other than the first stay default values.
    std::vector<Value> probe(fields_.size());
    probe[static_cast<std::size_t>(index.fields.front())] = key;
    return index.placeFor(probe);
}

// No value means that no kept index of that name on a single field exists, and the caller must
// search otherwise; an empty list means that no row has the key.
std::optional<std::vector<std::size_t>> RowStore::positionsWithKey(
    const std::string& indexName, const Value& key) const
{
    for (std::size_t i = 0; i < declared_.size(); ++i) {
        const Index& index = declared_[i];
        if (!declaredKept_[i] || indexDefs_[i].name != indexName || index.fields.size() != 1)
            continue;
        std::vector<Value> probe(fields_.size());
        probe[static_cast<std::size_t>(index.fields.front())] = key;
        std::vector<std::size_t> positions;
        for (std::size_t p = index.placeFor(probe); p < index.rows.size(); ++p) {
            if (index.compare(index.rows[p]->values, probe) != 0)
                break;
            if (const auto position = positionOf(index.rows[p]))
                positions.push_back(*position);
        }
        // The rows were met in the order of the named index. If they stand at 9, 2 and 5 in the
        // current order, the result is 2, 5, 9.
        std::sort(positions.begin(), positions.end());
        return positions;
    }
    return std::nullopt;
}

// Takes the first kept index on this field alone; name is optional and is written only when one is
// found.
const TableIndex* RowStore::keptIndexOn(int field, std::string* name) const
{
    for (std::size_t i = 0; i < declared_.size(); ++i) {
        if (!declaredKept_[i] || declared_[i].fields.size() != 1 || declared_[i].fields.front() != field)
            continue;
        if (name)
            *name = indexDefs_[i].name;
        return &declared_[i];
    }
    return nullptr;
}

std::optional<std::size_t> RowStore::findByKey(int field, const Value& key) const
{
    const Index& current = currentIndex();
    if (const Index* index = keptIndexOn(field)) {
        std::vector<Value> probe(fields_.size());
        probe[static_cast<std::size_t>(field)] = key;
        // The index finds the row, but the answer is its position in the current order. Where the
        // key repeats, this is the first row of the run in that index, which need not be the first
        // in the current order, as the scan below would give.
        const std::size_t first = index->placeFor(probe);
        if (first >= index->rows.size() || index->compare(index->rows[first]->values, probe) != 0)
            return std::nullopt;
        return current.find(index->rows[first]);
    }
    for (std::size_t p = 0; p < current.rows.size(); ++p)
        if (compareValues(current.rows[p]->values.ref(static_cast<std::size_t>(field)), refTo(key), false)
            == 0)
            return p;
    return std::nullopt;
}

// ---- checking ----

std::string RowStore::bookkeepingFault(const std::string& sortFields) const
{
    const auto fault = [this](const std::string& where, std::size_t position, const std::string& what) {
        return tableName_ + ", " + where + ", position " + std::to_string(position) + ": " + what;
    };
    const auto& order = rowOrder_->rows;
    std::unordered_set<const Row*> stored;
    std::size_t counted = 0;
    for (std::size_t p = 0; p < order.size(); ++p) {
        const Row* row = order[p];
        if (!stored.insert(row).second)
            return fault("the row order", p, "a row stands in it twice");
        if (p > 0 && order[p - 1]->ranks[0] >= row->ranks[0])
            return fault("the row order", p, "the ranks do not grow");
        if (rowOrder_->find(row) != p)
            return fault("the row order", p, "the row is found elsewhere");
        counted += row->counted;
        // Asks the function again on the unpacked values, so a mark that has become stale shows up
        // even when the total happens to be right.
        if (static_cast<bool>(row->counted) != (countRowsIf_ && countRowsIf_(row->values.unpack())))
            return fault("the row order", p, "the row is counted otherwise than CountRowsIf marks it");
        if (autoIncField_ >= 0) {
            const ValueRef key = row->values.ref(static_cast<std::size_t>(autoIncField_));
            if (key.kind == ValueKind::Integer && key.integer > counter_)
                return fault("the row order", p, "the key is above the counter " + std::to_string(counter_));
        }
    }
    if (counted != countedRows_)
        return fault("the row order", order.size(),
            std::to_string(counted) + " rows are marked counted, the count says "
                + std::to_string(countedRows_));

    // Equal size, no row twice and no unknown row together prove that the index holds each stored
    // row exactly once.
    const auto checkIndex = [&](const Index& index, const std::string& where) -> std::string {
        if (index.rows.size() != order.size())
            return fault(where, index.rows.size(),
                "it holds " + std::to_string(index.rows.size()) + " rows, the table "
                    + std::to_string(order.size()));
        std::unordered_set<const Row*> seen;
        for (std::size_t p = 0; p < index.rows.size(); ++p) {
            const Row* row = index.rows[p];
            if (!stored.contains(row))
                return fault(where, p, "a row the row order does not hold");
            if (!seen.insert(row).second)
                return fault(where, p, "a row stands in it twice");
            if (p > 0) {
                const Row* previous = index.rows[p - 1];
                const int keyOrder = index.compare(previous->values, row->values);
                if (keyOrder > 0)
                    return fault(where, p, "the key is below the one before");
                if (keyOrder == 0 && index.unique)
                    return fault(where, p, "the key repeats in a unique index");
                const auto slot = static_cast<std::size_t>(index.rankSlot);
                // An index without ranks has rankSlot -1, so the test for that has to come before
                // ranks is read with the converted slot.
                if (keyOrder == 0 && index.rankSlot >= 0 && previous->ranks[slot] >= row->ranks[slot])
                    return fault(where, p, "the ranks do not grow along equal keys");
            }
            if (index.find(row) != p)
                return fault(where, p, "the row is found elsewhere");
        }
        return {};
    };
    for (std::size_t i = 0; i < declared_.size(); ++i) {
        const std::string where = "index " + indexDefs_[i].name;
        if (!declaredKept_[i]) {
            // rebook and rebuildIndexes pass over indexes that are not kept, so rows in one would
            // go stale.
            if (!declared_[i].rows.empty())
                return fault(where, 0, "an index not kept in order holds rows");
            continue;
        }
        if (std::string found = checkIndex(declared_[i], where); !found.empty())
            return found;
    }
    if (sortIndex_)
        if (std::string found = checkIndex(*sortIndex_, "the sort on " + sortFields); !found.empty())
            return found;
    return {};
}

} // namespace qb
