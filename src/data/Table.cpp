#include "data/Table.h"

#include "data/TableError.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <sstream>

namespace qb {

namespace {

int compareText(const std::string& a, const std::string& b, bool caseInsensitive)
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

// No value sorts before any value; two fields without a value are equal.
int compareValues(const Value& a, const Value& b, bool caseInsensitive)
{
    if (a.index() != b.index())
        return a.index() < b.index() ? -1 : 1;
    if (const auto* x = std::get_if<std::int32_t>(&a)) {
        const auto y = std::get<std::int32_t>(b);
        return *x == y ? 0 : (*x < y ? -1 : 1);
    }
    if (const auto* x = std::get_if<std::string>(&a))
        return compareText(*x, std::get<std::string>(b), caseInsensitive);
    if (const auto* x = std::get_if<DateValue>(&a)) {
        const long long dayA = wholeDays(x->days);
        const long long dayB = wholeDays(std::get<DateValue>(b).days);
        return dayA == dayB ? 0 : (dayA < dayB ? -1 : 1);
    }
    return 0;
}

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

// Restores a mutable pointer member when a filter or calculation call ends, also by an exception.
template <typename T> class Restore {
public:
    Restore(T& slot, T value)
        : slot_(slot)
        , saved_(slot)
    {
        slot_ = value;
    }
    ~Restore() { slot_ = saved_; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& slot_;
    T saved_;
};

// Bisection pays off only once an index is longer than this.
constexpr std::size_t linearSearchLimit = 20;

// Positions in the low 32 bits, keys relative to the smallest above them: sorting these numbers
// sorts by key with ties in position order. A radix sort does it in a few passes over the keys.
constexpr unsigned radixBits = 11;
constexpr std::size_t radixLimit = 1024; // below this std::sort is as fast

void radixSort(std::vector<std::uint64_t>& packed, unsigned keyBits)
{
    std::vector<std::uint64_t> scratch(packed.size());
    constexpr std::size_t buckets = std::size_t { 1 } << radixBits;
    for (unsigned shift = 32; shift < 32 + keyBits; shift += radixBits) {
        std::vector<std::size_t> starts(buckets + 1, 0);
        for (std::uint64_t item : packed)
            ++starts[((item >> shift) & (buckets - 1)) + 1];
        for (std::size_t b = 1; b <= buckets; ++b)
            starts[b] += starts[b - 1];
        for (std::uint64_t item : packed)
            scratch[starts[(item >> shift) & (buckets - 1)]++] = item;
        packed.swap(scratch);
    }
}

// The positions of `keys` in key order, ties in position order, each in the low 32 bits of its item.
// The extremes of int64 stand for "no value" and sort first or last.
std::vector<std::uint64_t> sortedKeyPositions(const std::vector<std::int64_t>& keys)
{
    constexpr std::int64_t noneFirst = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t noneLast = std::numeric_limits<std::int64_t>::max();
    std::int64_t low = noneLast;
    std::int64_t high = noneFirst;
    for (std::int64_t key : keys) {
        if (key != noneFirst && key != noneLast) {
            low = std::min(low, key);
            high = std::max(high, key);
        }
    }
    if (low > high)
        low = high = 0;
    const std::uint64_t spread = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    const std::uint64_t span = spread + 2; // the relative key of "no value" sorted last
    std::vector<std::uint64_t> packed(keys.size());
    if (spread >= (std::uint64_t { 1 } << 32) - 2 || keys.size() >= (std::size_t { 1 } << 32)) {
        std::vector<std::pair<std::int64_t, std::uint32_t>> pairs(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            pairs[i] = { keys[i], static_cast<std::uint32_t>(i) };
        std::sort(pairs.begin(), pairs.end());
        for (std::size_t i = 0; i < pairs.size(); ++i)
            packed[i] = pairs[i].second;
        return packed;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::int64_t key = keys[i];
        const std::uint64_t relative = key == noneFirst ? 0
            : key == noneLast                           ? span
                              : static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(low) + 1;
        packed[i] = relative << 32 | i;
    }
    if (packed.size() < radixLimit)
        std::sort(packed.begin(), packed.end());
    else
        radixSort(packed, static_cast<unsigned>(std::bit_width(span)));
    return packed;
}

} // namespace

struct Table::Row {
    std::vector<Value> values;
    std::size_t slot = 0; // position in storage_, for constant-time removal
};

struct Table::Index {
    std::vector<int> fields; // empty for the row-order index
    bool unique = false;
    bool descending = false;
    bool caseInsensitive = false;
    std::vector<Row*> rows;

    bool keyed() const { return !fields.empty(); }

    int compare(const std::vector<Value>& a, const std::vector<Value>& b) const
    {
        for (int field : fields) {
            const int result = compareValues(
                a[static_cast<std::size_t>(field)], b[static_cast<std::size_t>(field)], caseInsensitive);
            if (result != 0)
                return descending ? -result : result;
        }
        return 0;
    }

    // The first position whose key is equal to or after `values`: a new row goes before equal keys.
    std::size_t placeFor(const std::vector<Value>& values) const
    {
        if (rows.size() > linearSearchLimit) {
            auto it = std::lower_bound(
                rows.begin(), rows.end(), &values, [this](const Row* row, const std::vector<Value>* key) {
                    return compare(row->values, *key) < 0;
                });
            return static_cast<std::size_t>(it - rows.begin());
        }
        std::size_t position = 0;
        while (position < rows.size() && compare(rows[position]->values, values) < 0)
            ++position;
        return position;
    }

    std::optional<std::size_t> find(const Row* row) const
    {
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

    void erase(const Row* row)
    {
        if (auto position = find(row))
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*position));
    }

    void rebuildFrom(const std::vector<Row*>& order) { rebuildAll({ this }, order); }

    // Most indexes hold one integer or date field: sorting copied keys is much faster than comparing
    // through the rows, and the order is the same (no value first, ties in their prior order). One
    // walk over the rows gathers the keys of all such indexes.
    static void rebuildAll(const std::vector<Index*>& indexes, const std::vector<Row*>& order)
    {
        std::vector<Index*> numeric;
        for (Index* index : indexes) {
            if (index->fields.size() == 1)
                numeric.push_back(index);
            else
                index->sortThroughRows(order);
        }
        std::vector<std::vector<std::int64_t>> keys(numeric.size());
        std::vector<char> usable(numeric.size(), 1);
        for (auto& column : keys)
            column.reserve(order.size());
        for (const Row* row : order)
            for (std::size_t k = 0; k < numeric.size(); ++k)
                if (usable[k])
                    usable[k] = numeric[k]->appendKey(row->values, keys[k]);
        for (std::size_t k = 0; k < numeric.size(); ++k) {
            if (usable[k])
                numeric[k]->placeByKeys(keys[k], order);
            else
                numeric[k]->sortThroughRows(order);
        }
    }

    void sortThroughRows(const std::vector<Row*>& order)
    {
        rows = order;
        std::stable_sort(rows.begin(), rows.end(),
            [this](const Row* a, const Row* b) { return compare(a->values, b->values) < 0; });
    }

    // False for a value that is neither a number, a date nor empty.
    bool appendKey(const std::vector<Value>& values, std::vector<std::int64_t>& keys) const
    {
        const Value& value = values[static_cast<std::size_t>(fields.front())];
        std::int64_t key = std::numeric_limits<std::int64_t>::min();
        if (const auto* number = std::get_if<std::int32_t>(&value))
            key = *number;
        else if (const auto* date = std::get_if<DateValue>(&value))
            key = wholeDays(date->days);
        else if (!std::holds_alternative<std::monostate>(value))
            return false;
        if (descending)
            key = key == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                                  : -key;
        keys.push_back(key);
        return true;
    }

    void placeByKeys(const std::vector<std::int64_t>& keys, const std::vector<Row*>& order)
    {
        if (std::is_sorted(keys.begin(), keys.end())) {
            rows = order;
            return;
        }
        const std::vector<std::uint64_t> sorted = sortedKeyPositions(keys);
        rows.resize(order.size());
        for (std::size_t i = 0; i < sorted.size(); ++i)
            rows[i] = order[static_cast<std::uint32_t>(sorted[i])];
    }

    bool hasRepeatedKey() const
    {
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (compare(rows[i - 1]->values, rows[i]->values) == 0)
                return true;
        return false;
    }
};

static const char* const duplicateKeyMessage = "Duplicate index value. Operation aborted.";

Table::Table(std::string name)
    : name_(std::move(name))
    , rowOrder_(std::make_unique<Index>())
{
}

Table::~Table() = default;

void Table::addField(FieldDef field)
{
    if (field.kind == FieldKind::AutoInc && autoIncField_ < 0)
        autoIncField_ = static_cast<int>(fields_.size());
    fields_.push_back(std::move(field));
}

void Table::addIndex(IndexDef index)
{
    indexDefs_.push_back(std::move(index));
}

int Table::fieldIndex(const std::string& fieldName) const
{
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == fieldName)
            return static_cast<int>(i);
    return -1;
}

const FieldDef& Table::field(const std::string& fieldName) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw TableError(name_ + ": Field '" + fieldName + "' not found");
    return fields_[static_cast<std::size_t>(index)];
}

Table::Index Table::makeIndex(const IndexDef& def) const
{
    Index index;
    for (const std::string& fieldName : def.fields) {
        const int position = fieldIndex(fieldName);
        if (position < 0)
            throw TableError(name_ + ": Field '" + fieldName + "' not found");
        index.fields.push_back(position);
    }
    index.unique = def.unique;
    index.descending = def.descending;
    index.caseInsensitive = def.caseInsensitive;
    return index;
}

// ---- lifecycle ----

void Table::open(const Handler& load)
{
    if (active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    storage_.clear();
    rowOrder_ = std::make_unique<Index>();
    declared_.clear();
    for (const IndexDef& def : indexDefs_)
        declared_.push_back(makeIndex(def));
    sortIndex_.reset();
    currentDeclared_ = -1;
    resetAutoIncrement();
    state_ = TableState::Browse;
    cursor_.reset();
    bof_ = eof_ = true;
    if (!IndexFieldNames.empty()) {
        const auto wanted = splitFieldNames(IndexFieldNames);
        for (std::size_t i = 0; i < indexDefs_.size(); ++i)
            if (indexDefs_[i].fields == wanted)
                currentDeclared_ = static_cast<int>(i);
    }
    if (load)
        load(*this);
    first();
    if (AfterOpen)
        AfterOpen(*this);
}

void Table::close()
{
    if (!active())
        return;
    state_ = TableState::Inactive;
    buffer_.clear();
    editRow_ = nullptr;
    modified_ = false;
    storage_.clear();
    rowOrder_->rows.clear();
    declared_.clear();
    sortIndex_.reset();
    cursor_.reset();
    bof_ = eof_ = true;
    notify(TableChange::ViewChanged);
}

// ---- indexes ----

Table::Index& Table::currentIndex()
{
    if (sortIndex_)
        return *sortIndex_;
    if (currentDeclared_ >= 0)
        return declared_[static_cast<std::size_t>(currentDeclared_)];
    return *rowOrder_;
}

const Table::Index& Table::currentIndex() const
{
    return const_cast<Table*>(this)->currentIndex();
}

std::vector<Table::Index*> Table::keyedIndexes()
{
    std::vector<Index*> result;
    for (Index& index : declared_)
        result.push_back(&index);
    if (sortIndex_)
        result.push_back(sortIndex_.get());
    return result;
}

std::optional<std::size_t> Table::positionOf(const Row* row) const
{
    return currentIndex().find(row);
}

void Table::placeInKeyedIndexes(Row* row)
{
    for (Index* index : keyedIndexes())
        index->rows.insert(
            index->rows.begin() + static_cast<std::ptrdiff_t>(index->placeFor(row->values)), row);
}

void Table::rebuildIndexes()
{
    Index::rebuildAll(keyedIndexes(), rowOrder_->rows);
    for (const Index& index : declared_)
        if (index.unique && index.hasRepeatedKey())
            throw TableError(duplicateKeyMessage);
}

void Table::Sort(SortOptionSet options)
{
    if (!active())
        return;
    endPending();
    SortOptions = options;
    const Row* current = cursor_ ? currentIndex().rows[*cursor_] : nullptr;
    const std::vector<Row*> previousOrder = currentIndex().rows; // ties keep this order
    sortIndex_.reset();
    const auto names = splitFieldNames(SortFields);
    if (names.empty()) {
        currentDeclared_ = -1;
    } else {
        IndexDef def;
        def.fields = names;
        def.descending = (options & mtcoDescending) != 0;
        def.caseInsensitive = (options & mtcoCaseInsensitive) != 0;
        auto index = std::make_unique<Index>(makeIndex(def));
        index->rebuildFrom(previousOrder);
        sortIndex_ = std::move(index);
    }
    cursor_ = current ? positionOf(current) : std::nullopt;
    if (!cursor_)
        reread(0);
    notify(TableChange::ViewChanged);
}

void Table::beginLoad()
{
    loading_ = true;
}

void Table::endLoad()
{
    loading_ = false;
    cursor_.reset();
    bof_ = eof_ = true;
    rebuildIndexes();
}

void Table::resetAutoIncrement()
{
    counter_ = static_cast<std::int64_t>(AutoIncMinValue) - 1;
}

void Table::raiseCounter(const std::vector<Value>& values)
{
    if (autoIncField_ < 0)
        return;
    if (const auto* key = std::get_if<std::int32_t>(&values[static_cast<std::size_t>(autoIncField_)]))
        counter_ = std::max<std::int64_t>(counter_, *key);
}

// ---- view ----

bool Table::passes(const Row& row) const
{
    if (!filtered_ || !OnFilterRecord)
        return true;
    Restore<const std::vector<Value>*> presenting(presented_, &row.values);
    bool accept = true;
    OnFilterRecord(const_cast<Table&>(*this), accept);
    return accept;
}

std::optional<std::size_t> Table::findForward(std::size_t from) const
{
    const auto& rows = currentIndex().rows;
    for (std::size_t p = from; p < rows.size(); ++p)
        if (passes(*rows[p]))
            return p;
    return std::nullopt;
}

std::optional<std::size_t> Table::findBackward(std::size_t before) const
{
    const auto& rows = currentIndex().rows;
    for (std::size_t p = std::min(before, rows.size()); p-- > 0;)
        if (passes(*rows[p]))
            return p;
    return std::nullopt;
}

void Table::reread(std::size_t position)
{
    const auto& rows = currentIndex().rows;
    if (position < rows.size() && passes(*rows[position]))
        cursor_ = position;
    else if (auto after = findForward(position + 1))
        cursor_ = after;
    else
        cursor_ = findBackward(position);
    bof_ = eof_ = !cursor_;
}

bool Table::isEmpty() const
{
    if (state_ == TableState::Insert)
        return false;
    const auto& rows = currentIndex().rows;
    if (cursor_ && *cursor_ < rows.size() && passes(*rows[*cursor_]))
        return false;
    return !findForward(0);
}

int Table::GetRecordCount() const
{
    const auto& rows = currentIndex().rows;
    if (!filtered_ || !OnFilterRecord)
        return static_cast<int>(rows.size());
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [this](const Row* row) { return passes(*row); }));
}

void Table::setFiltered(bool on)
{
    if (active())
        endPending();
    filtered_ = on;
    if (!active())
        return;
    reread(cursor_.value_or(0));
    notify(TableChange::ViewChanged);
    scrolled();
}

std::size_t Table::rowCount() const
{
    return currentIndex().rows.size();
}

bool Table::passesFilterAt(std::size_t position) const
{
    return passes(*currentIndex().rows.at(position));
}

Value Table::storedValueAt(std::size_t position, int fieldIndex) const
{
    return presentedValue(currentIndex().rows.at(position)->values, fieldIndex);
}

bool Table::currentRowVisible() const
{
    if (state_ == TableState::Insert)
        return true;
    const auto& rows = currentIndex().rows;
    return cursor_ && *cursor_ < rows.size() && passes(*rows[*cursor_]);
}

Value Table::valueAt(std::size_t position, int fieldIndex) const
{
    const Row* row = currentIndex().rows.at(position);
    if (state_ == TableState::Edit && row == editRow_)
        return presentedValue(buffer_, fieldIndex);
    return presentedValue(row->values, fieldIndex);
}

std::optional<std::size_t> Table::cursorPosition() const
{
    return cursor_;
}

// ---- navigation ----

void Table::scrolled()
{
    notify(TableChange::CursorMoved);
    if (AfterScroll)
        AfterScroll(*this);
}

void Table::first()
{
    endPending();
    cursor_ = findForward(0);
    bof_ = true;
    eof_ = !cursor_;
    scrolled();
}

void Table::last()
{
    endPending();
    cursor_ = findBackward(currentIndex().rows.size());
    eof_ = true;
    bof_ = !cursor_;
    scrolled();
}

void Table::next()
{
    endPending();
    auto found = cursor_ ? findForward(*cursor_ + 1) : std::nullopt;
    if (found) {
        cursor_ = found;
        bof_ = eof_ = false;
    } else {
        eof_ = true;
    }
    scrolled();
}

void Table::prior()
{
    endPending();
    auto found = cursor_ ? findBackward(*cursor_) : std::nullopt;
    if (found) {
        cursor_ = found;
        bof_ = eof_ = false;
    } else {
        bof_ = true;
    }
    scrolled();
}

void Table::moveTo(std::size_t position)
{
    endPending();
    if (position >= currentIndex().rows.size())
        return;
    cursor_ = position;
    bof_ = eof_ = false;
    scrolled();
}

// ---- fields ----

const std::vector<Value>* Table::activeValues() const
{
    if (presented_)
        return presented_;
    if (state_ == TableState::Edit || state_ == TableState::Insert)
        return &buffer_;
    const auto& rows = currentIndex().rows;
    if (cursor_ && *cursor_ < rows.size())
        return &rows[*cursor_]->values;
    return nullptr;
}

Value Table::value(const std::string& fieldName) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw TableError(name_ + ": Field '" + fieldName + "' not found");
    return value(index);
}

Value Table::value(int fieldIndex) const
{
    const auto* values = activeValues();
    if (!values)
        return {};
    return presentedValue(*values, fieldIndex);
}

Value Table::presentedValue(const std::vector<Value>& values, int fieldIndex) const
{
    const FieldDef& def = fields_.at(static_cast<std::size_t>(fieldIndex));
    switch (def.role) {
    case FieldRole::Data:
        return values[static_cast<std::size_t>(fieldIndex)];
    case FieldRole::Calculated: {
        if (calcTarget_)
            return (*calcTarget_)[static_cast<std::size_t>(fieldIndex)];
        if (!OnCalcFields)
            return {};
        std::vector<Value> calculatedRow = values;
        Restore<const std::vector<Value>*> presenting(presented_, &calculatedRow);
        Restore<std::vector<Value>*> target(calcTarget_, &calculatedRow);
        OnCalcFields(const_cast<Table&>(*this));
        return calculatedRow[static_cast<std::size_t>(fieldIndex)];
    }
    case FieldRole::Lookup: {
        const int keyIndex = this->fieldIndex(def.lookup.keyField);
        if (keyIndex < 0 || !def.lookup.table)
            return {};
        const Value key = presentedValue(values, keyIndex);
        if (qb::isNull(key))
            return {};
        return def.lookup.table->Lookup(def.lookup.tableKeyField, key, def.lookup.resultField);
    }
    }
    return {};
}

Value Table::Lookup(const std::string& keyField, const Value& key, const std::string& resultField) const
{
    const int keyIndex = fieldIndex(keyField);
    const int resultIndex = fieldIndex(resultField);
    if (keyIndex < 0 || resultIndex < 0 || !active())
        return {};
    for (const Row* row : currentIndex().rows)
        if (compareValues(row->values[static_cast<std::size_t>(keyIndex)], key, false) == 0 && passes(*row))
            return presentedValue(row->values, resultIndex);
    return {};
}

void Table::checkEditing() const
{
    if (state_ != TableState::Edit && state_ != TableState::Insert)
        throw TableError("Dataset is not in edit mode.");
}

Value Table::coerce(int fieldIndex, Value value) const
{
    const FieldDef& def = fields_.at(static_cast<std::size_t>(fieldIndex));
    if (qb::isNull(value))
        return value;
    switch (def.kind) {
    case FieldKind::String:
        if (auto* text = std::get_if<std::string>(&value)) {
            if (def.size > 0 && text->size() > static_cast<std::size_t>(def.size))
                text->resize(static_cast<std::size_t>(def.size));
            return value;
        }
        return Value { qb::asString(value) };
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        if (std::holds_alternative<std::string>(value))
            throw TableError("Field '" + def.displayName() + "' takes a whole number");
        return Value { qb::asInteger(value) };
    case FieldKind::Date:
        if (std::holds_alternative<std::string>(value))
            throw TableError("Field '" + def.displayName() + "' takes a date");
        return Value { DateValue { qb::asDate(value) } };
    }
    return value;
}

void Table::set(const std::string& fieldName, Value value)
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw TableError(name_ + ": Field '" + fieldName + "' not found");
    set(index, std::move(value));
}

void Table::set(int fieldIndex, Value value)
{
    const FieldDef& def = fields_.at(static_cast<std::size_t>(fieldIndex));
    if (calcTarget_ && def.role != FieldRole::Data) {
        (*calcTarget_)[static_cast<std::size_t>(fieldIndex)] = coerce(fieldIndex, std::move(value));
        return;
    }
    checkEditing();
    buffer_[static_cast<std::size_t>(fieldIndex)] = coerce(fieldIndex, std::move(value));
    modified_ = true;
    notify(TableChange::RowChanged);
}

// ---- changes ----

std::vector<Value> Table::newRowValues() const
{
    std::vector<Value> values(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].role == FieldRole::Data)
            values[i] = coerce(static_cast<int>(i), fields_[i].defaultValue);
    if (autoIncField_ >= 0)
        values[static_cast<std::size_t>(autoIncField_)] = Value { static_cast<std::int32_t>(counter_ + 1) };
    return values;
}

void Table::endPending()
{
    if (state_ != TableState::Edit && state_ != TableState::Insert)
        return;
    if (modified_)
        post();
    else
        cancel();
}

void Table::insert()
{
    if (!active())
        throw TableError(name_ + ": Cannot perform this operation on a closed dataset");
    endPending();
    buffer_ = newRowValues();
    state_ = TableState::Insert;
    editRow_ = nullptr;
    modified_ = false;
    insertAnchor_ = cursor_.value_or(0);
    notify(TableChange::ViewChanged);
    scrolled();
}

void Table::append()
{
    insert();
    insertAnchor_ = currentIndex().rows.size();
}

void Table::edit()
{
    if (!active())
        throw TableError(name_ + ": Cannot perform this operation on a closed dataset");
    if (state_ == TableState::Edit || state_ == TableState::Insert)
        return;
    if (!cursor_ || isEmpty()) {
        insert();
        return;
    }
    editRow_ = currentIndex().rows[*cursor_];
    buffer_ = editRow_->values;
    state_ = TableState::Edit;
    modified_ = false;
}

void Table::checkRequired() const
{
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].role == FieldRole::Data && fields_[i].required && qb::isNull(buffer_[i]))
            throw TableError("Field '" + fields_[i].displayName() + "' must have a value");
}

void Table::checkUnique(const std::vector<Value>& values, const Row* self) const
{
    for (const Index& index : declared_) {
        if (!index.unique)
            continue;
        for (std::size_t p = index.placeFor(values); p < index.rows.size(); ++p) {
            if (index.compare(index.rows[p]->values, values) != 0)
                break;
            if (index.rows[p] != self)
                throw TableError(duplicateKeyMessage);
        }
    }
}

void Table::post()
{
    if (state_ != TableState::Edit && state_ != TableState::Insert)
        return;
    checkRequired();
    if (BeforePost)
        BeforePost(*this);
    if (!loading_)
        checkUnique(buffer_, editRow_);
    if (state_ == TableState::Insert)
        storeInsert();
    else
        storeEdit();
    notify(TableChange::ViewChanged);
    if (AfterPost)
        AfterPost(*this);
}

void Table::storeInsert()
{
    auto owned = std::make_unique<Row>();
    owned->values = std::move(buffer_);
    owned->slot = storage_.size();
    Row* row = owned.get();
    storage_.push_back(std::move(owned));
    raiseCounter(row->values);
    state_ = TableState::Browse;
    modified_ = false;

    auto& order = rowOrder_->rows;
    const bool rowOrderCurrent = &currentIndex() == rowOrder_.get();
    if (rowOrderCurrent && !loading_)
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(insertAnchor_, order.size())), row);
    else
        order.push_back(row);
    if (loading_) {
        cursor_ = rowOrderCurrent ? std::optional<std::size_t>(order.size() - 1) : std::nullopt;
        return;
    }
    placeInKeyedIndexes(row);
    reread(insertAnchor_);
    if (AutoReposition)
        cursor_ = positionOf(row);
}

void Table::storeEdit()
{
    Row* row = editRow_;
    std::vector<Index*> moved;
    for (Index* index : keyedIndexes()) {
        if (index->compare(row->values, buffer_) != 0) {
            index->erase(row);
            moved.push_back(index);
        }
    }
    row->values = std::move(buffer_);
    for (Index* index : moved)
        index->rows.insert(
            index->rows.begin() + static_cast<std::ptrdiff_t>(index->placeFor(row->values)), row);
    raiseCounter(row->values);
    state_ = TableState::Browse;
    editRow_ = nullptr;
    modified_ = false;
    reread(cursor_.value_or(0));
    if (AutoReposition)
        cursor_ = positionOf(row);
}

void Table::cancel()
{
    if (state_ != TableState::Edit && state_ != TableState::Insert)
        return;
    const bool wasInsert = state_ == TableState::Insert;
    state_ = TableState::Browse;
    buffer_.clear();
    editRow_ = nullptr;
    modified_ = false;
    notify(TableChange::ViewChanged);
    if (wasInsert)
        scrolled();
}

void Table::remove()
{
    if (state_ == TableState::Insert) {
        cancel();
        return;
    }
    if (!active() || isEmpty())
        throw TableError("Cannot perform this operation on an empty dataset");
    if (state_ == TableState::Edit) {
        state_ = TableState::Browse;
        buffer_.clear();
        editRow_ = nullptr;
        modified_ = false;
    }
    if (!cursor_)
        cursor_ = findForward(0);
    const std::size_t position = *cursor_;
    Row* row = currentIndex().rows[position];
    rowOrder_->erase(row);
    for (Index* index : keyedIndexes())
        index->erase(row);
    const std::size_t slot = row->slot;
    std::swap(storage_[slot], storage_.back());
    storage_[slot]->slot = slot;
    storage_.pop_back();
    reread(position);
    notify(TableChange::ViewChanged);
    scrolled();
}

void Table::refresh()
{
    if (!active())
        return;
    endPending();
    reread(cursor_.value_or(0));
    notify(TableChange::ViewChanged);
    scrolled();
}

void Table::EmptyTable()
{
    ControlsDetached detached(*this);
    state_ = active() ? TableState::Browse : state_;
    buffer_.clear();
    editRow_ = nullptr;
    modified_ = false;
    storage_.clear();
    rowOrder_->rows.clear();
    for (Index* index : keyedIndexes())
        index->rows.clear();
    cursor_.reset();
    bof_ = eof_ = true;
}

// ---- controls ----

void Table::DisableControls()
{
    ++controlsDisabled_;
}

void Table::EnableControls()
{
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0)
        notify(TableChange::ViewChanged);
}

void Table::addObserver(TableObserver* observer)
{
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Table::removeObserver(TableObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Table::notify(TableChange change)
{
    if (ControlsDisabled())
        return;
    const auto observers = observers_;
    for (TableObserver* observer : observers)
        observer->tableChanged(*this, change);
}

} // namespace qb
