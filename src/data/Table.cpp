/*
 * Joins the three members that do the table's work: store_ keeps the rows and their indexes, view_
 * the cursor and the filter, editing_ the pending insertion or edit. A field read goes through
 * activeValues, which picks the row, and presentedValue, which yields a stored, calculated or
 * looked-up value; a write goes through set and coerce into the edit buffer. Moves, Sort and
 * refresh settle a pending change first, because posting it can change which rows stand where.
 * Observers hear of changes through notify, and scroll handlers through scrolled.
 */
#include "data/Table.h"

#include "data/TableError.h"
#include "data/TableIndex.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace qb {

// store_ holds references to name_, fields_, indexDefs_ and CountRowsIf, so what is added to them
// later reaches it without being passed on.
Table::Table(std::string name)
    : name_(std::move(name))
{
}

Table::~Table() = default;

void Table::addField(FieldDef field)
{
    // Empties the cached defaults, so fillNewRow builds them again with the new field included.
    defaultRow_.clear();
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

// Compares names exactly, case included; of two fields with the same name the first one added is
// found.
int Table::fieldIndex(const std::string& fieldName) const
{
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == fieldName)
            return static_cast<int>(i);
    return -1;
}

// The reference points into fields_, so a later addField can leave it dangling.
const FieldDef& Table::field(const std::string& fieldName) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw TableError(name_ + ": Field '" + fieldName + "' not found");
    return fields_[static_cast<std::size_t>(index)];
}

// ---- lifecycle ----

void Table::open(const Handler& load)
{
    // Opening an open table does nothing at all: no handler runs and `load` is not called.
    if (active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    // The indexes must exist and the state must be Browse before `load` runs, since it works on
    // this table as an open one.
    store_.open(IndexFieldNames, keptIndexNames_);
    ++changeCount_;
    resetAutoIncrement();
    editing_.setState(TableState::Browse);
    view_.reset();
    if (load)
        load(*this);
    // Runs the scroll handlers, so AfterScroll is heard before AfterOpen. It also settles a change
    // that `load` left pending.
    first();
    if (AfterOpen)
        AfterOpen(*this);
}

void Table::close()
{
    if (!active())
        return;
    // The pending change is dropped, not posted, and before the store closes, because editing_ may
    // point at a stored row. Observers are told last, when the table already answers as inactive.
    editing_.setState(TableState::Inactive);
    editing_.drop();
    store_.close();
    view_.reset();
    notify(TableChange::ViewChanged);
}

// ---- indexes ----

void Table::Sort(SortOptionSet options)
{
    if (!active())
        return;
    settlePending();
    SortOptions = options;
    // Remembers the row itself, not its position, since the sort moves rows about; positionOf
    // finds its new place afterwards.
    const TableRow* current = view_.cursor() ? store_.at(*view_.cursor()) : nullptr;
    const auto names = splitFieldNames(SortFields);
    std::optional<IndexDef> def;
    // With no field names `def` stays empty, which makes sortBy take the present sort away.
    if (!names.empty()) {
        def.emplace();
        def->fields = names;
        // Only two bits are read. Options of 5, mtcoDescending with mtcoPartialKey, give a
        // descending sort with caseInsensitive false, as bit 2 is not set.
        def->descending = (options & mtcoDescending) != 0;
        def->caseInsensitive = (options & mtcoCaseInsensitive) != 0;
    }
    store_.sortBy(def);
    view_.setCursor(current ? store_.positionOf(current) : std::nullopt);
    // Without a row to return to, the view is read again from position 0.
    if (!view_.cursor())
        view_.reread(0);
    notify(TableChange::ViewChanged);
}

void Table::beginLoad()
{
    loading_ = true;
}

void Table::endLoad()
{
    // The flag and the view are put right before rebuildIndexes, which may throw on a duplicate
    // key; the table is then no longer marked as loading.
    ++changeCount_;
    loading_ = false;
    view_.reset();
    store_.rebuildIndexes();
}

void Table::resetAutoIncrement()
{
    store_.resetAutoIncrement(AutoIncMinValue);
}

// ---- view ----

ViewRows Table::viewRows() const
{
    return view_.viewRows();
}

bool Table::currentOrderIsAscendingBy(const std::string& field) const
{
    return store_.currentOrderIsAscendingBy(fieldIndex(field));
}

std::size_t Table::lowerBoundInCurrentOrder(const Value& key) const
{
    return store_.lowerBoundInCurrentOrder(key);
}

std::optional<std::vector<std::size_t>> Table::positionsWithKey(
    const std::string& indexName, const Value& key) const
{
    return store_.positionsWithKey(indexName, key);
}

// A pending insertion counts as a row, even when the view shows no other.
bool Table::isEmpty() const
{
    if (state() == TableState::Insert)
        return false;
    return view_.noVisibleRow();
}

int Table::GetRecordCount() const
{
    return static_cast<int>(view_.viewRows().size());
}

void Table::setFiltered(bool on)
{
    // The pending change is settled while the old filter setting still holds. On an inactive table
    // only the setting is kept, and nobody is told.
    if (active())
        settlePending();
    view_.setFiltered(on);
    if (!active())
        return;
    view_.reread(view_.cursor().value_or(0));
    notify(TableChange::ViewChanged);
    scrolled();
}

std::size_t Table::rowCount() const
{
    return store_.rowCount();
}

bool Table::passesFilterAt(std::size_t position) const
{
    // Unlike moveTo, which ignores a position past the end, this throws. The narrowing is asked
    // for afresh on each call.
    if (position >= store_.rowCount())
        throw std::out_of_range("Table::passesFilterAt");
    return view_.passesAt(position, view_.narrowing());
}

Value Table::storedValueAt(std::size_t position, int fieldIndex) const
{
    return presentedValue(
        RowValues { nullptr, &store_.currentIndex().rows.at(position)->values }, fieldIndex);
}

bool Table::currentRowVisible() const
{
    if (state() == TableState::Insert)
        return true;
    return view_.cursorRowVisible();
}

Value Table::valueAt(std::size_t position, int fieldIndex) const
{
    // Matches the edited row by its address, not by the cursor. A pending insertion is not
    // reachable here, as it has no stored position yet.
    const TableRow* row = store_.currentIndex().rows.at(position);
    if (state() == TableState::Edit && row == editing_.editRow())
        return presentedValue(RowValues { &editing_.buffer() }, fieldIndex);
    return presentedValue(RowValues { nullptr, &row->values }, fieldIndex);
}

std::optional<std::size_t> Table::cursorPosition() const
{
    return view_.cursor();
}

// ---- navigation ----

void Table::scrolled()
{
    // Observers come first, then AfterScroll, then the subscribers. Disabled controls silence only
    // the observers; the handlers still run.
    notify(TableChange::CursorMoved);
    if (AfterScroll)
        AfterScroll(*this);
    afterScrollListeners_.notify(*this);
}

void Table::posted()
{
    if (AfterPost)
        AfterPost(*this);
    afterPostListeners_.notify(*this);
}

void Table::first()
{
    // If settling throws, the cursor has not moved and no scroll handler runs; the other moves
    // keep the same order.
    settlePending();
    view_.first();
    scrolled();
}

void Table::last()
{
    settlePending();
    view_.last();
    scrolled();
}

void Table::next()
{
    settlePending();
    view_.next();
    scrolled();
}

void Table::prior()
{
    settlePending();
    view_.prior();
    scrolled();
}

void Table::moveTo(std::size_t position)
{
    // The bound is checked after settling, because posting an insertion can add the very row asked
    // for.
    settlePending();
    if (position >= store_.rowCount())
        return;
    view_.moveTo(position);
    scrolled();
}

// ---- fields ----

Table::RowValues Table::activeValues() const
{
    // The order matters: a row being presented to a filter or calculation hides the pending
    // buffer, which in turn hides the stored row at the cursor. Without any of them the result is
    // empty and value() answers null.
    if (presented_)
        return presented_;
    if (editing_.pending())
        return { &editing_.buffer() };
    const auto cursor = view_.cursor();
    if (cursor && *cursor < store_.rowCount())
        return { nullptr, &store_.at(*cursor)->values };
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
        // A calculation is already running, so the handler reads what it has set so far; calling
        // OnCalcFields again from here would recurse without end.
        if (calcTarget_)
            return (*calcTarget_)[static_cast<std::size_t>(fieldIndex)];
        if (!OnCalcFields)
            return {};
        // The handler works on a copy, so stored values stay untouched. It runs once for each
        // outside read of a calculated field: showing two such fields of a row runs it twice. Both
        // guards are declared after the copy, so they restore the old pointers before it is
        // destroyed, also when the handler throws.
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
        // The key is itself read through presentedValue, so it may be a calculated field or
        // another lookup. A null key matches nothing and gives null.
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
    // Asked for once and used for every candidate row of this search.
    const auto narrowed = view_.narrowing();
    const auto firstVisible = [&](const std::vector<std::size_t>& positions) -> std::optional<std::size_t> {
        for (std::size_t p : positions)
            if (view_.passesAt(p, narrowed))
                return p;
        return std::nullopt;
    };
    // The rows holding the key, from an index on the field when there is one, in the current order.
    const TableIndex& current = store_.currentIndex();
    // The probe is as wide as a row because the index reads its key by field number; only the key
    // field is filled.
    std::vector<Value> probe(fields_.size());
    probe[static_cast<std::size_t>(keyField)] = key;
    if (current.fields.size() == 1 && current.fields.front() == keyField) {
        std::vector<std::size_t> positions;
        // Equal keys stand side by side in this order, so the walk ends at the first different
        // one. With keys 2, 5, 5, 9 and key 5 it starts at 1, collects 1 and 2 and stops at 3.
        for (std::size_t p = current.placeFor(probe);
             p < current.rows.size() && current.compare(current.rows[p]->values, probe) == 0; ++p)
            positions.push_back(p);
        return firstVisible(positions);
    }
    std::string indexName;
    // The result can be dereferenced unchecked: keptIndexOn has just named a kept index, and none
    // is answered only for one that is not kept.
    if (store_.keptIndexOn(keyField, &indexName))
        return firstVisible(*store_.positionsWithKey(indexName, key));
    const auto& rows = current.rows;
    // Without a usable index every row is compared in turn, the key before the filter, since a
    // filter call can run a handler.
    for (std::size_t p = 0; p < rows.size(); ++p)
        if (compareValues(rows[p]->values.ref(static_cast<std::size_t>(keyField)), refTo(key), false) == 0
            && view_.passesAt(p, narrowed))
            return p;
    return std::nullopt;
}

// An unknown field name becomes -1 and finds nothing, where findByKey throws.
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
    // Reads the stored row, so a pending edit in this table is not seen by a lookup. The result
    // field may itself be calculated or looked up.
    return presentedValue(RowValues { nullptr, &store_.at(*position)->values }, resultIndex);
}

void Table::checkEditing() const
{
    if (!editing_.pending())
        throw TableError("Dataset is not in edit mode.");
}

// Turns a value into the type its field stores. Null passes for any kind; text given to a number
// or date field is refused, not parsed.
Value Table::coerce(int fieldIndex, Value value) const
{
    const FieldDef& def = fields_.at(static_cast<std::size_t>(fieldIndex));
    if (qb::isNull(value))
        return value;
    switch (def.kind) {
    case FieldKind::String:
        if (auto* text = std::get_if<std::string>(&value)) {
            // Longer text is cut without an error: with size 3, "abcd" becomes "abc". A size of 0
            // sets no limit.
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
    // While OnCalcFields runs, its results go to the calculated copy, with no edit pending and no
    // observer told. Assigning a data field there takes the ordinary path and needs a pending
    // edit.
    if (calcTarget_ && def.role != FieldRole::Data) {
        (*calcTarget_)[static_cast<std::size_t>(fieldIndex)] = coerce(fieldIndex, std::move(value));
        return;
    }
    checkEditing();
    editing_.assign(fieldIndex, coerce(fieldIndex, std::move(value)));
    notify(TableChange::RowChanged);
}

// ---- changes ----

void Table::fillNewRow(std::vector<Value>& values) const
{
    // The defaults are coerced once: loading a file makes a new row per line.
    if (defaultRow_.size() != fields_.size()) {
        // Fields that are not data stay null here, as their values are worked out on reading.
        defaultRow_.assign(fields_.size(), Value {});
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].role == FieldRole::Data)
                defaultRow_[i] = coerce(static_cast<int>(i), fields_[i].defaultValue);
    }
    // Assigning keeps the buffer's room, so a new row costs no allocation.
    values.assign(defaultRow_.begin(), defaultRow_.end());
    // Only previews the next key and leaves the counter as it is: a counter of 41 puts 42 in the
    // row. The narrowing to 32 bits relies on newKeyRefusal having been empty.
    if (store_.autoIncField() >= 0)
        values[static_cast<std::size_t>(store_.autoIncField())]
            = Value { static_cast<std::int32_t>(store_.counter() + 1) };
}

void Table::settlePending()
{
    editing_.settlePending();
}

std::string Table::newKeyRefusal() const
{
    const int autoIncField = store_.autoIncField();
    const std::int64_t counter = store_.counter();
    // At 2147483647 the next key would no longer fit 32 bits; at 2147483646 one more row can still
    // be added. The counter is 64 bits wide, so adding one to it cannot overflow.
    if (autoIncField < 0 || counter < std::numeric_limits<std::int32_t>::max())
        return {};
    const std::string where = persistence.PersistentFile.empty() ? name_ : persistence.PersistentFile;
    return "No new row can be added to " + where + ": its highest key, "
        + fields_[static_cast<std::size_t>(autoIncField)].name + " " + std::to_string(counter)
        + ", is the largest a key can be.";
}

void Table::insert()
{
    editing_.insert();
}

void Table::append()
{
    editing_.append();
}

void Table::edit()
{
    editing_.edit();
}

void Table::post()
{
    editing_.post();
}

void Table::cancel()
{
    editing_.cancel();
}

void Table::remove()
{
    editing_.remove();
}

void Table::applyChange(const RowChange& change)
{
    editing_.applyChange(change);
}

Subscription Table::subscribeRowStored(RowChangeHandler listener)
{
    // The list passes on only the change; the wrapper adds the table that RowChangeHandler
    // expects.
    return rowStoredListeners_.subscribe(
        [this, listener = std::move(listener)](const RowChange& change) { listener(*this, change); });
}

Subscription Table::subscribeAfterScroll(Handler listener)
{
    return afterScrollListeners_.subscribe(std::move(listener));
}

Subscription Table::subscribeAfterPost(Handler listener)
{
    return afterPostListeners_.subscribe(std::move(listener));
}

void Table::stored(const RowChange& change)
{
    // A copy of the handler: the listener may replace itself.
    if (const RowChangeHandler handler = OnRowStored)
        handler(*this, change);
    rowStoredListeners_.notify(change);
}

// Searches the stored rows without asking the filter, so the position may be of a hidden row.
std::optional<std::size_t> Table::findByKey(const std::string& fieldName, const Value& key) const
{
    const int field = fieldIndex(fieldName);
    if (field < 0)
        throw TableError(name_ + ": Field '" + fieldName + "' not found");
    return store_.findByKey(field, key);
}

void Table::refresh()
{
    if (!active())
        return;
    settlePending();
    view_.reread(view_.cursor().value_or(0));
    notify(TableChange::ViewChanged);
    scrolled();
}

void Table::EmptyTable()
{
    ++changeCount_;
    // Holds observers back until the function ends, so they see the emptied table once and no
    // state in between.
    ControlsDetached detached(*this);
    if (active())
        editing_.setState(TableState::Browse);
    // A pending change is thrown away, not posted, and before its row is released by the store.
    editing_.drop();
    store_.empty();
    view_.reset();
}

// ---- checking ----

std::string Table::bookkeepingFault() const
{
    if (!active() || loading_)
        return {};
    if (std::string fault = store_.bookkeepingFault(SortFields); !fault.empty())
        return fault;
    // Positions count from 0, so with three rows a cursor of 3 is already a fault.
    if (const auto cursor = view_.cursor(); cursor && *cursor >= store_.rowCount())
        return name_ + ", the cursor, position " + std::to_string(*cursor) + ": past the last row";
    return {};
}

// ---- controls ----

void Table::DisableControls()
{
    ++controlsDisabled_;
}

void Table::EnableControls()
{
    // The first test keeps an unmatched call from taking the count below zero. The count reaches
    // zero before notify runs, which would otherwise stay silent.
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0)
        notify(TableChange::ViewChanged);
}

void Table::DeferView()
{
    ++viewDeferred_;
}

void Table::UndeferView()
{
    // Goes on only when the last deferral ends and a change landed meanwhile. With two nested
    // deferrals the first call takes the count from 2 to 1 and returns.
    if (viewDeferred_ == 0 || --viewDeferred_ > 0 || !deferredLanding_)
        return;
    // The landing is cleared before any handler runs, so a handler that defers again starts
    // without it; it is also forgotten when the table has been closed.
    const std::size_t landed = *std::exchange(deferredLanding_, std::nullopt);
    if (!active())
        return;
    view_.reread(landed);
    notify(TableChange::ViewChanged);
    scrolled();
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
    // A notice held back here is not queued; EnableControls makes up for it with a single
    // ViewChanged.
    if (ControlsDisabled())
        return;
    observers_.notify([&](TableObserver& observer) { observer.tableChanged(*this, change); });
}

} // namespace qb
