#include "data/Table.h"

#include "data/TableError.h"
#include "data/TableIndex.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace qb {

namespace {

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

} // namespace

static const char* const duplicateKeyMessage = "Duplicate index value. Operation aborted.";

Table::Table(std::string name)
    : name_(std::move(name))
    , pool_(std::make_unique<RowPool>())
    , rowOrder_(std::make_unique<Index>(*pool_))
{
}

Table::~Table() = default;

void Table::addField(FieldDef field)
{
    defaultRow_.clear();
    if (field.kind == FieldKind::AutoInc && autoIncField_ < 0)
        autoIncField_ = static_cast<int>(fields_.size());
    fields_.push_back(std::move(field));
}

void Table::addIndex(IndexDef index)
{
    indexDefs_.push_back(std::move(index));
}

void Table::keepIndex(const std::string& indexName)
{
    keptIndexNames_.push_back(indexName);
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
    Index index(*pool_);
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
    pool_->clear();
    countedRows_ = 0;
    ++changeCount_;
    rowOrder_ = std::make_unique<Index>(*pool_);
    rowOrder_->rankSlot = 0;
    sortIndex_.reset();
    currentDeclared_ = -1;
    if (!IndexFieldNames.empty()) {
        const auto wanted = splitFieldNames(IndexFieldNames);
        for (std::size_t i = 0; i < indexDefs_.size(); ++i)
            if (indexDefs_[i].fields == wanted)
                currentDeclared_ = static_cast<int>(i);
    }
    declared_.clear();
    declaredKept_.clear();
    for (std::size_t i = 0; i < indexDefs_.size(); ++i) {
        const IndexDef& def = indexDefs_[i];
        const bool kept = def.unique || static_cast<int>(i) == currentDeclared_
            || std::find(keptIndexNames_.begin(), keptIndexNames_.end(), def.name) != keptIndexNames_.end();
        declared_.push_back(makeIndex(def));
        declaredKept_.push_back(kept ? 1 : 0);
        // A unique index finds a row by its key alone; ranks go to the indexes where keys repeat.
        if (kept && !def.unique)
            declared_.back().rankSlot = nextRankSlot();
    }
    resetAutoIncrement();
    state_ = TableState::Browse;
    cursor_.reset();
    bof_ = eof_ = true;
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
    pool_->clear();
    countedRows_ = 0;
    rowOrder_->rows.clear();
    declared_.clear();
    declaredKept_.clear();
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
    for (std::size_t i = 0; i < declared_.size(); ++i)
        if (declaredKept_[i])
            result.push_back(&declared_[i]);
    if (sortIndex_)
        result.push_back(sortIndex_.get());
    return result;
}

// The rank slot a new index gets: 0 is the row order's, then the kept declared indexes', then the sort's.
int Table::nextRankSlot() const
{
    int used = 1;
    for (std::size_t i = 0; i < declared_.size(); ++i)
        if (declaredKept_[i] && declared_[i].rankSlot >= 0)
            ++used;
    return used < static_cast<int>(rankedIndexes) ? used : -1;
}

std::optional<std::size_t> Table::positionOf(const Row* row) const
{
    return currentIndex().find(row);
}

std::size_t Table::placeInKeyedIndexes(Row* row)
{
    const Index* current = &currentIndex();
    std::size_t currentPosition = 0;
    for (Index* index : keyedIndexes()) {
        const std::size_t position = index->insert(row);
        if (index == current)
            currentPosition = position;
    }
    return currentPosition;
}

void Table::rebuildIndexes()
{
    const std::vector<Row*> loaded(rowOrder_->rows.begin(), rowOrder_->rows.end());
    TableIndex::rebuildAll(keyedIndexes(), loaded);
    for (const Index& index : declared_)
        if (index.unique && index.hasRepeatedKey())
            throw TableError(duplicateKeyMessage);
}

void Table::Sort(SortOptionSet options)
{
    if (!active())
        return;
    settlePending();
    SortOptions = options;
    const Row* current = cursor_ ? currentIndex().rows[*cursor_] : nullptr;
    // Ties keep this order.
    const std::vector<Row*> previousOrder(currentIndex().rows.begin(), currentIndex().rows.end());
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
        index->rankSlot = nextRankSlot();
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
    ++changeCount_;
    loading_ = false;
    cursor_.reset();
    bof_ = eof_ = true;
    rebuildIndexes();
}

void Table::resetAutoIncrement()
{
    counter_ = static_cast<std::int64_t>(AutoIncMinValue) - 1;
}

// ---- view ----

bool Table::passes(const Row& row) const
{
    if (!filtered_ || !OnFilterRecord)
        return true;
    const auto presenting = temporarily(presented_, RowValues { nullptr, &row.values });
    bool accept = true;
    OnFilterRecord(const_cast<Table&>(*this), accept);
    return accept;
}

std::optional<ViewNarrowing> Table::narrowing() const
{
    if (!filtered_ || !OnFilterRecord || !OnNarrowView)
        return std::nullopt;
    return OnNarrowView(*this);
}

bool Table::passesAt(std::size_t position, const std::optional<ViewNarrowing>& narrowed) const
{
    if (narrowed) {
        if (narrowed->exact)
            return narrowed->first <= position && position < narrowed->last;
        if (!std::binary_search(narrowed->candidates.begin(), narrowed->candidates.end(), position))
            return false;
    }
    return passes(*currentIndex().rows[position]);
}

std::optional<std::size_t> Table::findForward(std::size_t from) const
{
    const std::size_t size = currentIndex().rows.size();
    const auto narrowed = narrowing();
    if (narrowed && narrowed->exact) {
        const std::size_t p = std::max(from, narrowed->first);
        return p < std::min(narrowed->last, size) ? std::optional<std::size_t>(p) : std::nullopt;
    }
    if (narrowed) {
        const auto& candidates = narrowed->candidates;
        for (auto it = std::lower_bound(candidates.begin(), candidates.end(), from); it != candidates.end();
             ++it)
            if (*it < size && passes(*currentIndex().rows[*it]))
                return *it;
        return std::nullopt;
    }
    for (std::size_t p = from; p < size; ++p)
        if (passes(*currentIndex().rows[p]))
            return p;
    return std::nullopt;
}

std::optional<std::size_t> Table::findBackward(std::size_t before) const
{
    before = std::min(before, currentIndex().rows.size());
    const auto narrowed = narrowing();
    if (narrowed && narrowed->exact) {
        const std::size_t end = std::min(before, narrowed->last);
        return end > narrowed->first ? std::optional<std::size_t>(end - 1) : std::nullopt;
    }
    if (narrowed) {
        const auto& candidates = narrowed->candidates;
        for (auto it = std::lower_bound(candidates.begin(), candidates.end(), before);
             it != candidates.begin();) {
            --it;
            if (passes(*currentIndex().rows[*it]))
                return *it;
        }
        return std::nullopt;
    }
    for (std::size_t p = before; p-- > 0;)
        if (passes(*currentIndex().rows[p]))
            return p;
    return std::nullopt;
}

ViewRows Table::viewRows() const
{
    ViewRows view;
    const std::size_t size = currentIndex().rows.size();
    if (!filtered_ || !OnFilterRecord) {
        view.slice = true;
        view.last = size;
        return view;
    }
    const auto narrowed = narrowing();
    if (narrowed && narrowed->exact) {
        view.slice = true;
        view.first = std::min(narrowed->first, size);
        view.last = std::max(view.first, std::min(narrowed->last, size));
        return view;
    }
    if (narrowed) {
        for (std::size_t p : narrowed->candidates)
            if (p < size && passes(*currentIndex().rows[p]))
                view.positions.push_back(p);
        return view;
    }
    for (std::size_t p = 0; p < size; ++p)
        if (passes(*currentIndex().rows[p]))
            view.positions.push_back(p);
    return view;
}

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

bool Table::currentOrderIsAscendingBy(const std::string& field) const
{
    const Index& index = currentIndex();
    return index.fields.size() == 1 && index.fields.front() == fieldIndex(field) && !index.descending;
}

std::size_t Table::lowerBoundInCurrentOrder(const Value& key) const
{
    const Index& index = currentIndex();
    if (!index.keyed())
        return 0;
    std::vector<Value> probe(fields_.size());
    probe[static_cast<std::size_t>(index.fields.front())] = key;
    return index.placeFor(probe);
}

std::optional<std::vector<std::size_t>> Table::positionsWithKey(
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
        std::sort(positions.begin(), positions.end());
        return positions;
    }
    return std::nullopt;
}

void Table::recount(Row& row, const std::vector<Value>& values)
{
    uncount(row);
    row.counted = CountRowsIf && CountRowsIf(values);
    if (row.counted)
        ++countedRows_;
}

void Table::uncount(Row& row)
{
    if (row.counted)
        --countedRows_;
    row.counted = false;
}

void Table::reread(std::size_t position)
{
    const auto& rows = currentIndex().rows;
    if (position < rows.size() && passesAt(position, narrowing()))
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
    if (cursor_ && *cursor_ < rows.size() && passesAt(*cursor_, narrowing()))
        return false;
    return !findForward(0);
}

int Table::GetRecordCount() const
{
    return static_cast<int>(viewRows().size());
}

void Table::setFiltered(bool on)
{
    if (active())
        settlePending();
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
    if (position >= currentIndex().rows.size())
        throw std::out_of_range("Table::passesFilterAt");
    return passesAt(position, narrowing());
}

Value Table::storedValueAt(std::size_t position, int fieldIndex) const
{
    return presentedValue(RowValues { nullptr, &currentIndex().rows.at(position)->values }, fieldIndex);
}

bool Table::currentRowVisible() const
{
    if (state_ == TableState::Insert)
        return true;
    const auto& rows = currentIndex().rows;
    return cursor_ && *cursor_ < rows.size() && passesAt(*cursor_, narrowing());
}

Value Table::valueAt(std::size_t position, int fieldIndex) const
{
    const Row* row = currentIndex().rows.at(position);
    if (state_ == TableState::Edit && row == editRow_)
        return presentedValue(RowValues { &buffer_ }, fieldIndex);
    return presentedValue(RowValues { nullptr, &row->values }, fieldIndex);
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
    settlePending();
    cursor_ = findForward(0);
    bof_ = true;
    eof_ = !cursor_;
    scrolled();
}

void Table::last()
{
    settlePending();
    cursor_ = findBackward(currentIndex().rows.size());
    eof_ = true;
    bof_ = !cursor_;
    scrolled();
}

void Table::next()
{
    settlePending();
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
    settlePending();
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
    settlePending();
    if (position >= currentIndex().rows.size())
        return;
    cursor_ = position;
    bof_ = eof_ = false;
    scrolled();
}

// ---- fields ----

Table::RowValues Table::activeValues() const
{
    if (presented_)
        return presented_;
    if (state_ == TableState::Edit || state_ == TableState::Insert)
        return { &buffer_ };
    const auto& rows = currentIndex().rows;
    if (cursor_ && *cursor_ < rows.size())
        return { nullptr, &rows[*cursor_]->values };
    return {};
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
    const RowValues values = activeValues();
    if (!values)
        return {};
    return presentedValue(values, fieldIndex);
}

Value Table::presentedValue(const RowValues& values, int fieldIndex) const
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
        std::vector<Value> calculatedRow = values.all();
        const auto presenting = temporarily(presented_, RowValues { &calculatedRow });
        const auto target = temporarily<std::vector<Value>*>(calcTarget_, &calculatedRow);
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

std::optional<std::size_t> Table::findVisible(int keyField, const Value& key) const
{
    if (keyField < 0 || qb::isNull(key) || !active())
        return std::nullopt;
    const auto narrowed = narrowing();
    const auto firstVisible = [&](const std::vector<std::size_t>& positions) -> std::optional<std::size_t> {
        for (std::size_t p : positions)
            if (passesAt(p, narrowed))
                return p;
        return std::nullopt;
    };
    // The rows holding the key, from an index on the field when there is one, in the current order.
    const Index& current = currentIndex();
    std::vector<Value> probe(fields_.size());
    probe[static_cast<std::size_t>(keyField)] = key;
    if (current.fields.size() == 1 && current.fields.front() == keyField) {
        std::vector<std::size_t> positions;
        for (std::size_t p = current.placeFor(probe);
             p < current.rows.size() && current.compare(current.rows[p]->values, probe) == 0; ++p)
            positions.push_back(p);
        return firstVisible(positions);
    }
    for (std::size_t i = 0; i < declared_.size(); ++i)
        if (declaredKept_[i] && declared_[i].fields.size() == 1 && declared_[i].fields.front() == keyField)
            return firstVisible(*positionsWithKey(indexDefs_[i].name, key));
    const auto& rows = current.rows;
    for (std::size_t p = 0; p < rows.size(); ++p)
        if (compareValues(rows[p]->values.ref(static_cast<std::size_t>(keyField)), refTo(key), false) == 0
            && passesAt(p, narrowed))
            return p;
    return std::nullopt;
}

std::optional<std::size_t> Table::findVisible(const std::string& keyField, const Value& key) const
{
    return findVisible(fieldIndex(keyField), key);
}

Value Table::Lookup(const std::string& keyField, const Value& key, const std::string& resultField) const
{
    const int keyIndex = fieldIndex(keyField);
    const int resultIndex = fieldIndex(resultField);
    if (keyIndex < 0 || resultIndex < 0 || !active())
        return {};
    const auto position = findVisible(keyIndex, key);
    if (!position)
        return {};
    return presentedValue(RowValues { nullptr, &currentIndex().rows[*position]->values }, resultIndex);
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

void Table::fillNewRow(std::vector<Value>& values) const
{
    // The defaults are coerced once: loading a file makes a new row per line.
    if (defaultRow_.size() != fields_.size()) {
        defaultRow_.assign(fields_.size(), Value {});
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].role == FieldRole::Data)
                defaultRow_[i] = coerce(static_cast<int>(i), fields_[i].defaultValue);
    }
    // Assigning keeps the buffer's room, so a new row costs no allocation.
    values.assign(defaultRow_.begin(), defaultRow_.end());
    if (autoIncField_ >= 0)
        values[static_cast<std::size_t>(autoIncField_)] = Value { static_cast<std::int32_t>(counter_ + 1) };
}

void Table::settlePending()
{
    if (state_ != TableState::Edit && state_ != TableState::Insert)
        return;
    if (modified_)
        post();
    else
        cancel();
}

std::string Table::newKeyRefusal() const
{
    if (autoIncField_ < 0 || counter_ < std::numeric_limits<std::int32_t>::max())
        return {};
    const std::string where = persistence.PersistentFile.empty() ? name_ : persistence.PersistentFile;
    return "No new row can be added to " + where + ": its highest key, "
        + fields_[static_cast<std::size_t>(autoIncField_)].name + " " + std::to_string(counter_)
        + ", is the largest a key can be.";
}

void Table::insert()
{
    if (!active())
        throw TableError(name_ + ": Cannot perform this operation on a closed dataset");
    if (const std::string refusal = newKeyRefusal(); !refusal.empty())
        throw TableError(refusal);
    settlePending();
    fillNewRow(buffer_);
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
    editRow_->values.unpackInto(buffer_);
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
    ++changeCount_;
    Row* row = pool_->make(PackedValues(buffer_));
    recount(*row, buffer_);
    raiseCounter(buffer_);
    std::vector<Value> values;
    if (OnRowStored && !loading_)
        values = buffer_;
    buffer_.clear();
    state_ = TableState::Browse;
    modified_ = false;

    auto& order = rowOrder_->rows;
    const bool orderCurrent = rowOrderCurrent();
    std::size_t orderPosition = order.size();
    if (orderCurrent && !loading_)
        orderPosition = std::min(insertAnchor_, order.size());
    rowOrder_->insertAt(orderPosition, row);
    if (loading_) {
        cursor_ = orderCurrent ? std::optional<std::size_t>(order.size() - 1) : std::nullopt;
        return;
    }
    const std::size_t keyedPosition = placeInKeyedIndexes(row);
    reread(insertAnchor_);
    if (AutoReposition)
        cursor_ = positionOf(row);
    if (OnRowStored) {
        RowChange change;
        change.kind = RowChangeKind::Insert;
        change.placeAfter.rowOrder = static_cast<std::uint32_t>(orderPosition);
        change.placeAfter.current = static_cast<std::uint32_t>(orderCurrent ? orderPosition : keyedPosition);
        change.after = std::move(values);
        stored(change);
    }
}

void Table::storeEdit()
{
    ++changeCount_;
    Row* row = editRow_;
    const Index* current = &currentIndex();
    // The edited row is the cursor's: its place in the current order costs no search.
    const std::optional<std::size_t> wasAt
        = cursor_ && *cursor_ < current->rows.size() && current->rows[*cursor_] == row ? cursor_
                                                                                       : std::nullopt;
    const bool record = OnRowStored && !(row->values == buffer_);
    RowChange change;
    if (record) {
        change.kind = RowChangeKind::Edit;
        change.placeBefore.current = static_cast<std::uint32_t>(wasAt ? *wasAt : *current->find(row));
        change.before = row->values.unpack();
        change.placeAfter = change.placeBefore;
    }
    std::vector<Index*> moved;
    for (Index* index : keyedIndexes()) {
        if (index->compare(row->values, buffer_) != 0) {
            if (index == current && record)
                index->rows.erase(index->rows.begin() + change.placeBefore.current);
            else
                index->erase(row);
            moved.push_back(index);
        }
    }
    row->values.assign(buffer_);
    recount(*row, buffer_);
    for (Index* index : moved) {
        const std::size_t position = index->insert(row);
        if (index == current)
            change.placeAfter.current = static_cast<std::uint32_t>(position);
    }
    raiseCounter(buffer_);
    std::vector<Value> after;
    if (record)
        after = buffer_;
    buffer_.clear();
    state_ = TableState::Browse;
    editRow_ = nullptr;
    modified_ = false;
    reread(cursor_.value_or(0));
    // A row that kept its place in the current order needs no search for it.
    const bool keptPlace = wasAt && std::find(moved.begin(), moved.end(), current) == moved.end();
    if (AutoReposition)
        cursor_ = keptPlace ? wasAt : positionOf(row);
    if (record) {
        change.after = std::move(after);
        stored(change);
    }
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
    ++changeCount_;
    RowChange change;
    if (OnRowStored) {
        change.kind = RowChangeKind::Delete;
        change.placeBefore.rowOrder = static_cast<std::uint32_t>(*rowOrder_->find(row));
        change.placeBefore.current = static_cast<std::uint32_t>(position);
        change.before = row->values.unpack();
        rowOrder_->rows.erase(rowOrder_->rows.begin() + change.placeBefore.rowOrder);
    } else {
        rowOrder_->erase(row);
    }
    for (Index* index : keyedIndexes())
        index->erase(row);
    uncount(*row);
    pool_->release(row);
    reread(position);
    notify(TableChange::ViewChanged);
    scrolled();
    if (OnRowStored)
        stored(change);
}

void Table::stored(const RowChange& change)
{
    // A copy of the handler: the listener may replace itself.
    const RowChangeHandler handler = OnRowStored;
    handler(*this, change);
}

void Table::checkChange(const RowChange& change) const
{
    const auto mismatch = [this](const std::string& what) {
        return TableError(name_ + ": the stored change does not fit the table (" + what + ")");
    };
    if (state_ == TableState::Edit || state_ == TableState::Insert)
        throw TableError(name_ + ": a change is pending");
    if (!active())
        throw TableError(name_ + ": Cannot perform this operation on a closed dataset");
    const Index& current = currentIndex();
    const bool rowOrderCurrent = &current == rowOrder_.get();
    const std::size_t count = current.rows.size();
    if (change.kind != RowChangeKind::Insert) {
        if (change.placeBefore.current >= count)
            throw mismatch("no row at its place");
        const Row* row = current.rows[change.placeBefore.current];
        if (!(row->values == change.before))
            throw mismatch("the row at its place holds other values");
        if (change.kind == RowChangeKind::Delete
            && (change.placeBefore.rowOrder >= count || rowOrder_->rows[change.placeBefore.rowOrder] != row))
            throw mismatch("the row stands elsewhere in the row order");
    }
    if (change.kind != RowChangeKind::Delete) {
        if (change.after.size() != fields_.size())
            throw mismatch("another number of fields");
        // A value no field assignment could have stored would give the table a row no run had.
        for (std::size_t f = 0; f < fields_.size(); ++f) {
            const FieldDef& def = fields_[f];
            const Value& value = change.after[f];
            if (def.role != FieldRole::Data || qb::isNull(value))
                continue;
            const auto* text = std::get_if<std::string>(&value);
            const bool fits = def.kind == FieldKind::String
                ? text && (def.size <= 0 || text->size() <= static_cast<std::size_t>(def.size))
                : def.kind == FieldKind::Date ? std::holds_alternative<DateValue>(value)
                                              : std::holds_alternative<std::int32_t>(value);
            if (!fits)
                throw mismatch("field " + def.name + " holds a value it cannot take");
        }
        const std::size_t after = change.kind == RowChangeKind::Insert ? count + 1 : count;
        if (change.placeAfter.current >= after)
            throw mismatch("its place lies past the end");
        if (change.kind == RowChangeKind::Insert
            && (change.placeAfter.rowOrder >= after
                || (rowOrderCurrent && change.placeAfter.rowOrder != change.placeAfter.current)))
            throw mismatch("its place in the row order");
    }
}

void Table::applyChange(const RowChange& change)
{
    ++changeCount_;
    checkChange(change);
    Index& current = currentIndex();
    const bool rowOrderCurrent = &current == rowOrder_.get();
    const auto at = [](Index& index, std::size_t position) {
        return index.rows.begin() + static_cast<std::ptrdiff_t>(position);
    };
    Row* row = nullptr;
    std::size_t landed = change.placeBefore.current;
    switch (change.kind) {
    case RowChangeKind::Insert: {
        row = pool_->make(PackedValues(change.after));
        recount(*row, change.after);
        rowOrder_->insertAt(change.placeAfter.rowOrder, row);
        for (Index* index : keyedIndexes()) {
            if (index == &current)
                index->insertAt(change.placeAfter.current, row);
            else
                index->insert(row);
        }
        landed = change.placeAfter.current;
        break;
    }
    case RowChangeKind::Edit: {
        row = current.rows[change.placeBefore.current];
        for (Index* index : keyedIndexes())
            if (index != &current && index->compare(row->values, change.after) != 0)
                index->erase(row);
        if (!rowOrderCurrent)
            current.rows.erase(at(current, change.placeBefore.current));
        const PackedValues previous = std::move(row->values);
        row->values = PackedValues(change.after);
        recount(*row, change.after);
        for (Index* index : keyedIndexes())
            if (index != &current && index->compare(previous, row->values) != 0)
                index->insert(row);
        if (!rowOrderCurrent)
            current.insertAt(change.placeAfter.current, row);
        landed = rowOrderCurrent ? change.placeBefore.current : change.placeAfter.current;
        break;
    }
    case RowChangeKind::Delete: {
        row = current.rows[change.placeBefore.current];
        rowOrder_->rows.erase(at(*rowOrder_, change.placeBefore.rowOrder));
        for (Index* index : keyedIndexes())
            if (index != &current)
                index->erase(row);
        if (!rowOrderCurrent)
            current.rows.erase(at(current, change.placeBefore.current));
        uncount(*row);
        pool_->release(row);
        row = nullptr;
        break;
    }
    }
    if (row)
        raiseCounter(row->values);
    reread(landed);
    notify(TableChange::ViewChanged);
    scrolled();
    if (OnRowStored)
        stored(change);
}

std::optional<std::size_t> Table::findByKey(const std::string& fieldName, const Value& key) const
{
    const int field = fieldIndex(fieldName);
    if (field < 0)
        throw TableError(name_ + ": Field '" + fieldName + "' not found");
    const Index& current = currentIndex();
    for (std::size_t i = 0; i < declared_.size(); ++i) {
        const Index& index = declared_[i];
        if (!declaredKept_[i] || index.fields.size() != 1 || index.fields.front() != field)
            continue;
        std::vector<Value> probe(fields_.size());
        probe[static_cast<std::size_t>(field)] = key;
        const std::size_t first = index.placeFor(probe);
        if (first >= index.rows.size() || index.compare(index.rows[first]->values, probe) != 0)
            return std::nullopt;
        return current.find(index.rows[first]);
    }
    for (std::size_t p = 0; p < current.rows.size(); ++p)
        if (compareValues(current.rows[p]->values.ref(static_cast<std::size_t>(field)), refTo(key), false)
            == 0)
            return p;
    return std::nullopt;
}

void Table::refresh()
{
    if (!active())
        return;
    settlePending();
    reread(cursor_.value_or(0));
    notify(TableChange::ViewChanged);
    scrolled();
}

void Table::EmptyTable()
{
    ++changeCount_;
    ControlsDetached detached(*this);
    state_ = active() ? TableState::Browse : state_;
    buffer_.clear();
    editRow_ = nullptr;
    modified_ = false;
    pool_->clear();
    countedRows_ = 0;
    rowOrder_->rows.clear();
    for (Index* index : keyedIndexes())
        index->rows.clear();
    cursor_.reset();
    bof_ = eof_ = true;
}

// ---- checking ----

std::string Table::bookkeepingFault() const
{
    if (!active() || loading_)
        return {};
    const auto fault = [this](const std::string& where, std::size_t position, const std::string& what) {
        return name_ + ", " + where + ", position " + std::to_string(position) + ": " + what;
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
        if (static_cast<bool>(row->counted) != (CountRowsIf && CountRowsIf(row->values.unpack())))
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
            if (!declared_[i].rows.empty())
                return fault(where, 0, "an index not kept in order holds rows");
            continue;
        }
        if (std::string found = checkIndex(declared_[i], where); !found.empty())
            return found;
    }
    if (sortIndex_)
        if (std::string found = checkIndex(*sortIndex_, "the sort on " + SortFields); !found.empty())
            return found;
    if (cursor_ && *cursor_ >= currentIndex().rows.size())
        return fault("the cursor", *cursor_, "past the last row");
    return {};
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
    observers_.add(observer);
}

void Table::removeObserver(TableObserver* observer)
{
    observers_.remove(observer);
}

void Table::notify(TableChange change)
{
    if (ControlsDisabled())
        return;
    observers_.notify([&](TableObserver& observer) { observer.tableChanged(*this, change); });
}

} // namespace qb
