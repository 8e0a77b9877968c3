#pragma once

#include "data/Field.h"
#include "data/ObserverList.h"
#include "data/PackedValues.h"
#include "data/RowChange.h"
#include "data/RowStore.h"
#include "data/ScopeGuard.h"
#include "data/TableEditing.h"
#include "data/TableView.h"
#include "data/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qb {

class Table;

enum class TableChange {
    RowChanged, // a field of the current row was assigned
    ViewChanged, // rows were added, removed, re-ordered or re-filtered
    CursorMoved,
};

// A data-aware control (grid, edit) watching a table. Never told anything while the table's
// controls are detached; told ViewChanged once when they are reattached.
class TableObserver {
public:
    virtual ~TableObserver() = default;
    virtual void tableChanged(Table& table, TableChange change) = 0;
};

// Sort options as the table store names them; only descending and case-insensitive shape a sort.
enum SortOption : unsigned {
    mtcoDescending = 1u << 0,
    mtcoCaseInsensitive = 1u << 1,
    mtcoPartialKey = 1u << 2,
    mtcoIgnoreNullKey = 1u << 3,
    mtcoIgnoreLocale = 1u << 4,
};
using SortOptionSet = unsigned;

// What the table file writer writes.
enum SaveOption : unsigned {
    mtfSaveData = 1u << 0,
    mtfSaveNonVisible = 1u << 1,
    mtfSkipRest = 1u << 2,
    mtfSaveFiltered = 1u << 3,
    mtfSaveIgnoreRange = 1u << 4,
    mtfSaveIgnoreMasterDetail = 1u << 5,
};
using SaveOptionSet = unsigned;

// How a table is bound to its file; the table file code reads these.
struct PersistenceSettings {
    bool Persistent = false;
    std::string PersistentFile;
    SaveOptionSet PersistentSaveOptions = 0;
    char CSVQuote = '"';
    char CSVFieldDelimiter = ',';
    char CSVRecordDelimiter = ',';
    bool PersistentBackup = false;
};

// The in-memory table behind every table of the program: typed fields, indexes, one sort,
// a filter hook, an auto-increment key and a cursor over the filtered view.
class Table {
public:
    using Handler = std::function<void(Table&)>;
    using FilterHandler = std::function<void(Table&, bool& accept)>;
    using RowChangeHandler = std::function<void(Table&, const RowChange&)>;

    explicit Table(std::string name);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::string& name() const { return name_; }

    // Definition, before open.
    void addField(FieldDef field);
    void addIndex(IndexDef index);
    // A declared index that is neither unique nor current has no visible effect, so it is not kept in
    // order unless named here, for the program's own use of it (rowsWithKey).
    void keepIndex(const std::string& indexName);
    const std::vector<FieldDef>& fields() const { return fields_; }
    int fieldIndex(const std::string& fieldName) const; // -1 when absent
    const FieldDef& field(const std::string& fieldName) const;

    // Settings.
    int AutoIncMinValue = 0;
    bool AutoReposition = false;
    std::string SortFields;
    SortOptionSet SortOptions = 0;
    std::string IndexFieldNames;
    PersistenceSettings persistence;
    // Set by the table file code: a table is saved once per run, and one whose file failed to
    // load never overwrites that file with the part it read.
    bool persistentSaved = false;
    bool persistentLoadFailed = false;

    // Events, named as the program binds them.
    Handler BeforeOpen;
    Handler AfterOpen;
    Handler BeforePost;
    Handler AfterPost;
    Handler AfterScroll;
    Handler OnCalcFields;
    FilterHandler OnFilterRecord;
    // Told after each stored insertion, edit that changed a value, and deletion, also those made by
    // applyChange; never while a file loads. One listener set by hand; the undo history (and through
    // it the change journal) subscribes instead (subscribeRowStored), each subscriber told after it.
    RowChangeHandler OnRowStored;
    // Asked, while the table is filtered, before rows are presented to OnFilterRecord; nullopt when the
    // owner cannot narrow the view now. What it answers must agree exactly with what the hook would.
    std::function<std::optional<ViewNarrowing>(const Table&)> OnNarrowView;
    // Rows this predicate marks are counted through every store and removal (countedRows), so an owner
    // can tell at once whether any row is beyond what its narrowing answers for.
    std::function<bool(const std::vector<Value>& values)> CountRowsIf;

    // Lifecycle. `load` runs where a persistent table reads its file, before the first row is made current.
    void open(const Handler& load = {});
    void close();
    bool active() const { return editing_.state() != TableState::Inactive; }
    TableState state() const { return editing_.state(); }

    // Navigation over the view (the current order, skipping rows the filter hides).
    void first();
    void next();
    void prior();
    void last();
    bool bof() const { return view_.bof(); }
    bool eof() const { return view_.eof(); }
    bool isEmpty() const;
    int GetRecordCount() const;

    // Changes.
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void remove();
    void refresh();
    void Sort(SortOptionSet options);
    void EmptyTable();
    bool modified() const { return editing_.modified(); }
    // Grows with every stored insertion, edit, deletion, emptying, load and applied change: equal counts
    // mean equal rows, however often the view was re-read in between.
    std::uint64_t changeCount() const { return changeCount_; }
    // Ends a pending insertion or edit as any move does: posts it when a field was assigned, else cancels
    // it. Throws what post throws; the row then stays pending.
    void settlePending();
    // Puts a stored change into effect as it was recorded: the row goes to exactly its recorded
    // places with exactly its recorded values (key included), running no handler but the scroll
    // ones. Throws TableError, changing nothing, when the table does not hold the rows the change
    // expects or a change is pending. The cursor ends on the changed row, or where it stood.
    void applyChange(const RowChange& change);
    // The position in the current order of the first row whose `fieldName` equals `key`, found
    // through a declared index on that field alone when there is one.
    std::optional<std::size_t> findByKey(const std::string& fieldName, const Value& key) const;

    // Fields of the current row (or of the row the table presents to its filter or calculation).
    Value value(const std::string& fieldName) const;
    Value value(int fieldIndex) const;
    std::int32_t asInteger(const std::string& fieldName) const { return qb::asInteger(value(fieldName)); }
    std::string asString(const std::string& fieldName) const { return qb::asString(value(fieldName)); }
    double asDate(const std::string& fieldName) const { return qb::asDate(value(fieldName)); }
    bool isNull(const std::string& fieldName) const { return qb::isNull(value(fieldName)); }
    void set(const std::string& fieldName, Value value);
    void set(int fieldIndex, Value value);
    void setInteger(const std::string& fieldName, std::int32_t number) { set(fieldName, Value { number }); }
    void setString(const std::string& fieldName, std::string text)
    {
        set(fieldName, Value { std::move(text) });
    }
    void setDate(const std::string& fieldName, double days) { set(fieldName, Value { DateValue { days } }); }
    void clear(const std::string& fieldName) { set(fieldName, Value {}); }

    // Filter.
    void setFiltered(bool on);
    bool isFiltered() const { return view_.filtered(); }

    // The position of the first row, in the current order, whose field equals `key` and which passes the
    // filter (asked only of rows with that key); none for no value.
    std::optional<std::size_t> findVisible(int keyField, const Value& key) const;
    std::optional<std::size_t> findVisible(const std::string& keyField, const Value& key) const;
    // The first row, in the current order and passing the filter, whose key field equals `key`.
    Value Lookup(const std::string& keyField, const Value& key, const std::string& resultField) const;

    // Data-aware controls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return controlsDisabled_ > 0; }
    void addObserver(TableObserver* observer);
    void removeObserver(TableObserver* observer);

    // For narrowing: the number of rows CountRowsIf marks; whether the current order is the sort or
    // declared index on `field` alone, ascending; the first position whose key in it is not below `key`;
    // the positions (ascending, in the current order) of the rows whose key in the kept declared index
    // `indexName` equals `key`, none when that index is not kept.
    std::size_t countedRows() const { return store_.countedRows(); }
    bool currentOrderIsAscendingBy(const std::string& field) const;
    std::size_t lowerBoundInCurrentOrder(const Value& key) const;
    std::optional<std::vector<std::size_t>> positionsWithKey(
        const std::string& indexName, const Value& key) const;
    // The view's rows, the filter asked as any walk over the view asks it.
    ViewRows viewRows() const;

    // Positional access to the current order, for grids and the table files (filter not applied).
    std::size_t rowCount() const;
    bool passesFilterAt(std::size_t position) const;
    Value valueAt(std::size_t position, int fieldIndex) const;
    // The posted value, even while the row is being edited: what a table file holds.
    Value storedValueAt(std::size_t position, int fieldIndex) const;
    // The current row exists and passes the filter (one filter call, no walk over the view).
    bool currentRowVisible() const;
    std::optional<std::size_t> cursorPosition() const;
    // Makes the row at `position` current, ending a pending change first, as any move does.
    void moveTo(std::size_t position);
    // Where a pending insertion will stand in the current order.
    std::size_t insertPosition() const { return editing_.insertAnchor(); }

    // Loading: rows are appended without index maintenance; endLoad rebuilds and checks every index.
    void beginLoad();
    void endLoad();
    bool loading() const { return loading_; }
    void resetAutoIncrement();
    std::int64_t autoIncrementCounter() const { return store_.counter(); }
    // The first way the table's bookkeeping disagrees with its rows, empty when none does: the row
    // order and every index kept in order hold each stored row once, in key order, with ranks that
    // find it; the counted rows are those CountRowsIf marks; no key is above the counter. Walks every
    // row, so it is for tests, after each step of a run; a table that is loading answers empty.
    std::string bookkeepingFault() const;
    // Why no row can be inserted: the next key would pass the largest a key can hold. Empty when one
    // can; insert() throws TableError with this text, so no key is ever handed out twice.
    std::string newKeyRefusal() const;

    // While deferred (counted, as DisableControls is), an applied change leaves the cursor on the
    // changed row's place without asking the filter and runs no scroll handler; the view is re-read
    // and the scroll handlers run once when the last deferral ends. For a long replay.
    void DeferView();
    void UndeferView();

    // Registers a listener of the stored changes (as OnRowStored is told), for as long as the
    // subscription lives.
    [[nodiscard]] Subscription subscribeRowStored(RowChangeHandler listener);
    // Registers a listener of each scroll (as AfterScroll is told) or each post (as AfterPost is),
    // told after that handler, for as long as the subscription lives.
    [[nodiscard]] Subscription subscribeAfterScroll(Handler listener);
    [[nodiscard]] Subscription subscribeAfterPost(Handler listener);

private:
    friend class TableView;
    friend class TableEditing;

    // The values field reads see: the edit buffer (or a copy made for a calculation), or a stored row's.
    struct RowValues {
        const std::vector<Value>* loose = nullptr;
        const PackedValues* packed = nullptr;

        explicit operator bool() const { return loose || packed; }
        Value operator[](std::size_t field) const { return loose ? (*loose)[field] : (*packed)[field]; }
        std::vector<Value> all() const { return loose ? *loose : packed->unpack(); }
    };

    void checkEditing() const;
    void scrolled();
    void posted();
    void notify(TableChange change);
    RowValues activeValues() const;
    Value presentedValue(const RowValues& values, int fieldIndex) const;
    void fillNewRow(std::vector<Value>& values) const;
    Value coerce(int fieldIndex, Value value) const;
    // Whether anyone listens to stored changes, so that the edit protocol records them.
    bool recordsChanges() const { return OnRowStored || !rowStoredListeners_.empty(); }
    void stored(const RowChange& change);

    std::string name_;
    std::vector<FieldDef> fields_;
    std::vector<IndexDef> indexDefs_;
    std::vector<std::string> keptIndexNames_;

    // The three rooms: what is stored, the cursor and view over it, and the changes made to it.
    RowStore store_ { name_, fields_, indexDefs_, CountRowsIf };
    TableView view_ { *this, store_ };
    TableEditing editing_ { *this, store_, view_ };

    bool loading_ = false;
    mutable std::vector<Value> defaultRow_; // each data field's default, coerced to its kind

    // The row a filter or calculation is looking at, which field reads see instead of the cursor's.
    mutable RowValues presented_;
    mutable std::vector<Value>* calcTarget_ = nullptr;

    std::uint64_t changeCount_ = 0;
    int controlsDisabled_ = 0;
    int viewDeferred_ = 0;
    std::optional<std::size_t> deferredLanding_; // where the last change applied while deferred landed
    ObserverList<TableObserver> observers_;
    HandlerList<const RowChange&> rowStoredListeners_;
    HandlerList<Table&> afterScrollListeners_;
    HandlerList<Table&> afterPostListeners_;
};

// Detaches a table's controls for a scope, so every path reattaches them.
class ControlsDetached : public ScopeGuard {
public:
    explicit ControlsDetached(Table& table)
        : ScopeGuard((table.DisableControls(), [&table] { table.EnableControls(); }))
    {
    }
};

// Defers a table's view for a scope (Table::DeferView), so every path re-reads it.
class ViewDeferred : public ScopeGuard {
public:
    explicit ViewDeferred(Table& table)
        : ScopeGuard((table.DeferView(), [&table] { table.UndeferView(); }))
    {
    }
};

} // namespace qb
