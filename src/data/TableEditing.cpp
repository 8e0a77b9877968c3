/*
 * Holds one pending row in a buffer and moves it into the table's store. Starting an insertion or
 * an edit fills the buffer and sets the state; posting checks the buffer and rebooks it into the
 * store, while cancelling just empties it, since the stored row is not touched before the post.
 * The store, the view's cursor and the table's change count are shared with the table, so a stored
 * change is followed by a reread of the view. When the table records changes, a record of values
 * and places is built around the rebooking, and such a record can later be checked and applied
 * without the buffer.
 */
#include "data/TableEditing.h"

#include "data/RowStore.h"
#include "data/Table.h"
#include "data/TableError.h"
#include "data/TableView.h"

#include <algorithm>
#include <utility>

namespace qb {

TableEditing::TableEditing(Table& table, RowStore& store, TableView& view)
    : table_(table)
    , store_(store)
    , view_(view)
{
}

// Leaves state_ alone, so callers set Browse themselves. The buffer ends up empty, and assign()
// must wait until insert() or edit() has filled it again.
void TableEditing::drop()
{
    buffer_.clear();
    editRow_ = nullptr;
    modified_ = false;
}

void TableEditing::assign(int fieldIndex, Value value)
{
    buffer_[static_cast<std::size_t>(fieldIndex)] = std::move(value);
    modified_ = true;
}

// A row nobody assigned to is cancelled, so leaving an untouched insertion stores nothing. If
// post() throws, the row stays pending and the caller's own step does not happen.
void TableEditing::settlePending()
{
    if (!pending())
        return;
    if (modified_)
        post();
    else
        cancel();
}

void TableEditing::insert()
{
    if (!table_.active())
        throw TableError(table_.name_ + ": Cannot perform this operation on a closed dataset");
    // Asked before settlePending(), so a refusal leaves the row pending so far as it was.
    if (const std::string refusal = table_.newKeyRefusal(); !refusal.empty())
        throw TableError(refusal);
    settlePending();
    table_.fillNewRow(buffer_);
    state_ = TableState::Insert;
    editRow_ = nullptr;
    // Values from fillNewRow do not count as modifications; only assign() makes settlePending()
    // post the row.
    modified_ = false;
    insertAnchor_ = view_.cursor().value_or(0);
    table_.notify(TableChange::ViewChanged);
    table_.scrolled();
}

void TableEditing::append()
{
    insert();
    // Replaces the cursor's place set by insert() with the one past the last row.
    insertAnchor_ = store_.rowCount();
}

void TableEditing::edit()
{
    if (!table_.active())
        throw TableError(table_.name_ + ": Cannot perform this operation on a closed dataset");
    // Keeps the buffer and its assignments; a pending insertion also stays an insertion.
    if (pending())
        return;
    if (!view_.cursor() || table_.isEmpty()) {
        insert();
        return;
    }
    editRow_ = store_.at(*view_.cursor());
    // The edit works on an unpacked copy, so cancel() has nothing to restore in the store.
    editRow_->values.unpackInto(buffer_);
    state_ = TableState::Edit;
    modified_ = false;
}

void TableEditing::checkRequired() const
{
    const auto& fields = table_.fields_;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].role == FieldRole::Data && fields[i].required && qb::isNull(buffer_[i]))
            throw TableError("Field '" + fields[i].displayName() + "' must have a value");
}

void TableEditing::post()
{
    if (!pending())
        return;
    checkRequired();
    // The row is still pending here, and the uniqueness check comes afterwards so that it covers
    // values the handler assigns. An exception up to that point leaves the row pending.
    if (table_.BeforePost)
        table_.BeforePost(table_);
    if (!table_.loading_)
        store_.checkUnique(buffer_, editRow_);
    if (state_ == TableState::Insert)
        storeInsert();
    else
        storeEdit();
    table_.notify(TableChange::ViewChanged);
    table_.posted();
}

void TableEditing::storeInsert()
{
    ++table_.changeCount_;
    if (table_.loading_) {
        store_.appendLoaded(buffer_);
        drop();
        state_ = TableState::Browse;
        const std::size_t count = store_.rowOrder().rows.size();
        // The loaded row is the last in row order: as the third row it gets cursor 2. Under
        // another order its place is not known without a search, so the cursor is cleared.
        view_.setCursor(store_.rowOrderCurrent() ? std::optional<std::size_t>(count - 1) : std::nullopt);
        return;
    }
    const bool record = table_.recordsChanges();
    const bool orderCurrent = store_.rowOrderCurrent();
    const std::size_t count = store_.rowOrder().rows.size();
    // The anchor is a position in the current order and means a place in the row order only when
    // the two are the same; otherwise the row goes to the end. With 5 rows, an anchor of 7 becomes
    // 5.
    const std::size_t orderPosition = orderCurrent ? std::min(insertAnchor_, count) : count;
    std::size_t landed = 0;
    TableRow* row = store_.rebook(nullptr, &buffer_, {}, { orderPosition, std::nullopt }, &landed);
    std::vector<Value> values;
    // Taken after rebook has read the buffer and before drop() clears it.
    if (record)
        values = std::move(buffer_);
    drop();
    state_ = TableState::Browse;
    view_.reread(insertAnchor_);
    if (table_.AutoReposition)
        view_.setCursor(store_.positionOf(row));
    if (record) {
        RowChange change;
        change.kind = RowChangeKind::Insert;
        change.placeAfter.rowOrder = static_cast<std::uint32_t>(orderPosition);
        change.placeAfter.current = static_cast<std::uint32_t>(landed);
        change.after = std::move(values);
        table_.stored(change);
    }
}

void TableEditing::storeEdit()
{
    ++table_.changeCount_;
    // Kept here because drop() resets editRow_ while the row is still needed to place the cursor.
    TableRow* row = editRow_;
    const TableIndex& current = store_.currentIndex();
    const std::optional<std::size_t> cursor = view_.cursor();
    // The edited row is the cursor's: its place in the current order costs no search.
    const std::optional<std::size_t> wasAt
        = cursor && *cursor < current.rows.size() && current.rows[*cursor] == row ? cursor : std::nullopt;
    // Posting equal values leaves no record, though the row is still rebooked and the change
    // counted.
    const bool record = table_.recordsChanges() && !(row->values == buffer_);
    // Compared before rebook, while the row still holds its old values.
    const bool currentMoves = current.keyed() && current.compare(row->values, buffer_) != 0;
    RowChange change;
    KnownPlaces from;
    if (record) {
        change.kind = RowChangeKind::Edit;
        // Searched for only when the cursor is not on the edited row, and before rebook can move
        // it.
        change.placeBefore.current = static_cast<std::uint32_t>(wasAt ? *wasAt : *current.find(row));
        change.before = row->values.unpack();
        change.placeAfter = change.placeBefore;
        from.current = change.placeBefore.current;
    }
    std::size_t landed = 0;
    store_.rebook(row, &buffer_, from, {}, &landed);
    // A row at 4 whose new key sorts it to 1 is recorded as 4 before and 1 after; otherwise both
    // places stay equal.
    if (record && currentMoves)
        change.placeAfter.current = static_cast<std::uint32_t>(landed);
    if (record)
        change.after = std::move(buffer_);
    drop();
    state_ = TableState::Browse;
    view_.reread(cursor.value_or(0));
    // A row that kept its place in the current order needs no search for it.
    const bool keptPlace = wasAt && !currentMoves;
    if (table_.AutoReposition)
        view_.setCursor(keptPlace ? wasAt : store_.positionOf(row));
    if (record)
        table_.stored(change);
}

void TableEditing::cancel()
{
    if (!pending())
        return;
    // Remembered before the state is reset: insert() announced a scroll, so its cancellation does
    // too, while an edit never left its row.
    const bool wasInsert = state_ == TableState::Insert;
    state_ = TableState::Browse;
    drop();
    table_.notify(TableChange::ViewChanged);
    if (wasInsert)
        table_.scrolled();
}

void TableEditing::remove()
{
    if (state_ == TableState::Insert) {
        cancel();
        return;
    }
    if (!table_.active() || table_.isEmpty())
        throw TableError("Cannot perform this operation on an empty dataset");
    // The edit is discarded without a notification, as the row itself is about to go.
    if (state_ == TableState::Edit) {
        state_ = TableState::Browse;
        drop();
    }
    if (!view_.cursor())
        view_.setCursor(view_.findForward(0));
    const std::size_t position = *view_.cursor();
    TableRow* row = store_.at(position);
    ++table_.changeCount_;
    const bool record = table_.recordsChanges();
    RowChange change;
    KnownPlaces from { std::nullopt, position };
    if (record) {
        change.kind = RowChangeKind::Delete;
        // Place and values are read before rebook takes the row out. The row order is searched
        // only for a record.
        change.placeBefore.rowOrder = static_cast<std::uint32_t>(*store_.rowOrder().find(row));
        change.placeBefore.current = static_cast<std::uint32_t>(position);
        change.before = row->values.unpack();
        from.rowOrder = change.placeBefore.rowOrder;
    }
    store_.rebook(row, nullptr, from, {});
    view_.reread(position);
    table_.notify(TableChange::ViewChanged);
    table_.scrolled();
    if (record)
        table_.stored(change);
}

// Only reads and throws, so a record that does not fit is refused before applyChange() touches the
// store.
void TableEditing::checkChange(const RowChange& change) const
{
    const std::string& name = table_.name_;
    const auto mismatch = [&name](const std::string& what) {
        return TableError(name + ": the stored change does not fit the table (" + what + ")");
    };
    if (pending())
        throw TableError(name + ": a change is pending");
    if (!table_.active())
        throw TableError(name + ": Cannot perform this operation on a closed dataset");
    const TableIndex& current = store_.currentIndex();
    const bool rowOrderCurrent = store_.rowOrderCurrent();
    const std::size_t count = current.rows.size();
    if (change.kind != RowChangeKind::Insert) {
        if (change.placeBefore.current >= count)
            throw mismatch("no row at its place");
        const TableRow* row = current.rows[change.placeBefore.current];
        if (!(row->values == change.before))
            throw mismatch("the row at its place holds other values");
        // Only deletions are checked for this place, because storeEdit() records none in the row
        // order.
        if (change.kind == RowChangeKind::Delete
            && (change.placeBefore.rowOrder >= count
                || store_.rowOrder().rows[change.placeBefore.rowOrder] != row))
            throw mismatch("the row stands elsewhere in the row order");
    }
    if (change.kind != RowChangeKind::Delete) {
        const auto& fields = table_.fields_;
        if (change.after.size() != fields.size())
            throw mismatch("another number of fields");
        // A value no field assignment could have stored would give the table a row no run had.
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const FieldDef& def = fields[f];
            const Value& value = change.after[f];
            if (def.role != FieldRole::Data || qb::isNull(value))
                continue;
            const auto* text = std::get_if<std::string>(&value);
            // A size of 0 or less sets no limit; a size of 10 accepts 10 bytes and refuses 11.
            // Kinds other than String and Date need a 32-bit integer.
            const bool fits = def.kind == FieldKind::String
                ? text && (def.size <= 0 || text->size() <= static_cast<std::size_t>(def.size))
                : def.kind == FieldKind::Date ? std::holds_alternative<DateValue>(value)
                                              : std::holds_alternative<std::int32_t>(value);
            if (!fits)
                throw mismatch("field " + def.name + " holds a value it cannot take");
        }
        // With 5 rows, an insertion may land at 0 to 5, an edit at 0 to 4.
        const std::size_t after = change.kind == RowChangeKind::Insert ? count + 1 : count;
        if (change.placeAfter.current >= after)
            throw mismatch("its place lies past the end");
        if (change.kind == RowChangeKind::Insert
            && (change.placeAfter.rowOrder >= after
                || (rowOrderCurrent && change.placeAfter.rowOrder != change.placeAfter.current)))
            throw mismatch("its place in the row order");
    }
}

void TableEditing::applyChange(const RowChange& change)
{
    ++table_.changeCount_;
    checkChange(change);
    const bool rowOrderCurrent = store_.rowOrderCurrent();
    const RowPlace& before = change.placeBefore;
    const RowPlace& after = change.placeAfter;
    std::size_t landed = before.current;
    switch (change.kind) {
    case RowChangeKind::Insert:
        store_.rebook(nullptr, &change.after, {}, { after.rowOrder, after.current });
        landed = after.current;
        break;
    case RowChangeKind::Edit:
        store_.rebook(store_.at(before.current), &change.after, { std::nullopt, before.current },
            { std::nullopt, after.current });
        // An edit does not move a row within the row order, so there it stays at its old place.
        landed = rowOrderCurrent ? before.current : after.current;
        break;
    case RowChangeKind::Delete:
        store_.rebook(store_.at(before.current), nullptr, { before.rowOrder, before.current }, {});
        break;
    }
    if (table_.viewDeferred_ > 0) {
        // Nothing looks at the view until the deferral ends: the filter is asked once then.
        table_.deferredLanding_ = landed;
        const std::size_t count = store_.rowCount();
        // Counted after the rebooking: deleting the last of 5 rows lands at 4, which is cut to 3.
        view_.setCursor(count == 0 ? std::nullopt : std::optional<std::size_t>(std::min(landed, count - 1)));
    } else {
        view_.reread(landed);
        table_.notify(TableChange::ViewChanged);
        table_.scrolled();
    }
    if (table_.recordsChanges())
        table_.stored(change);
}

} // namespace qb
