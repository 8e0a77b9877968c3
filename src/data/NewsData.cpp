/*
 * Builds the tables of the news schedule and hangs on them the handlers that sort, filter and
 * number their rows. Opening runs in a fixed order, and loaded messages are posted again so that
 * SortX follows from their date and type. After that the current rows drive one another: the
 * period selects messages, the current message selects its actions and the catalogue entries of
 * its type, and the current catalogue entry selects the parameters. The two narrowing handlers
 * must agree with the filters they stand in for, and orderedByItsDay must stay in step with
 * sortKeyOf.
 */
#include "data/NewsData.h"

#include <cmath>
#include <limits>
#include <optional>

namespace qb {

namespace {

FieldDef dataField(std::string name, FieldKind kind, int size = 0)
{
    FieldDef def;
    def.name = std::move(name);
    def.kind = kind;
    def.size = size;
    return def;
}

// The SortX a message's type and date give it.
std::int32_t sortKeyOf(const Value& type, const Value& date)
{
    // In 64 bits: a damaged file may hold any 32-bit type code.
    long long rank = static_cast<long long>(qb::asInteger(type)) + 1;
    // Type codes 0, 1 and 2 give ranks 1, 2 and 3; turning 3 into 0 puts type 2 first within its
    // day.
    if (rank == 3)
        rank = 0;
    // A day spans 64 keys and a rank step is 16. Day 36768 starts at 2353152, so type 2 gets
    // 2353152, type 0 gets 2353168 and type 1 gets 2353184.
    return static_cast<std::int32_t>(wholeDays(qb::asDate(date)) * 64 + rank * 16);
}

FieldDef withDefault(FieldDef def, std::int32_t value)
{
    def.defaultValue = Value { value };
    return def;
}

FieldDef withLabel(FieldDef def, std::string label)
{
    def.displayLabel = std::move(label);
    return def;
}

// A field that stores nothing of its own: `keyField` of this row is matched against PK in `table`,
// and `nameField` of the row found is shown. Only the address of `table` is kept here, so the
// action tables can be defined before the catalogue tables have their fields.
FieldDef lookupField(
    std::string name, std::string label, std::string keyField, Table& table, const char* nameField)
{
    FieldDef def = dataField(std::move(name), FieldKind::String, 128);
    def.displayLabel = std::move(label);
    def.role = FieldRole::Lookup;
    def.lookup = LookupLink { std::move(keyField), &table, KeyField, nameField };
    return def;
}

IndexDef index(std::string field, bool unique = false, bool primary = false)
{
    IndexDef def;
    // Copied before the next line moves `field` away; swapping the two would leave the index
    // without its name.
    def.name = field;
    def.fields = { std::move(field) };
    def.unique = unique;
    def.primary = primary;
    return def;
}

// `extra` is added to the common save options, as the messages table does with mtfSkipRest.
PersistenceSettings persistentIn(std::string file, SaveOptionSet extra = 0)
{
    PersistenceSettings settings;
    settings.Persistent = true;
    settings.PersistentFile = std::move(file);
    settings.PersistentSaveOptions = mtfSaveData | mtfSaveNonVisible | mtfSaveFiltered | mtfSaveIgnoreRange
        | mtfSaveIgnoreMasterDetail | extra;
    return settings;
}

// Fields every action table shares, in their file order.
void addActionFields(Table& table)
{
    table.addField(withDefault(dataField(ActionFields::PK, FieldKind::AutoInc), 0));
    table.addField(dataField(ActionFields::PKMess, FieldKind::Integer));
    table.addField(dataField(ActionFields::PKAct, FieldKind::Integer));
    table.addField(dataField(ActionFields::PKParam, FieldKind::Integer));
    table.addField(withDefault(dataField(ActionFields::Param, FieldKind::Integer), 0));
    table.addField(withLabel(dataField(ActionFields::DysplayParam, FieldKind::String, 128), "Action Param"));
}

// Shared by ParamTable and AllParamTable because both load PARAML.CSV: a field added or moved here
// changes how both tables meet that file.
void addParamFields(Table& table)
{
    table.addField(dataField(ParamFields::PK, FieldKind::AutoInc));
    table.addField(dataField(ParamFields::NGroup, FieldKind::Integer));
    table.addField(dataField(ParamFields::Val, FieldKind::Integer));
    table.addField(dataField(ParamFields::Name, FieldKind::String, 128));
    table.AutoIncMinValue = -1;
}

// A message whose SortX is what the before-post rule gives a whole, non-negative date and a type of
// rank 0 to 2: its key is day * 64 plus less than 64, so the period's days are one run of the order.
bool orderedByItsDay(const Value& date, const Value& type, const Value& sortX)
{
    const auto* day = std::get_if<DateValue>(&date);
    const auto* key = std::get_if<std::int32_t>(&sortX);
    // Written as !(days >= 0.0) so that NaN is refused too. Fractions are refused because the
    // period filter compares the exact date: 36770.5 fails a period ending at 36770, though it
    // belongs to the same whole day. The upper limit keeps day * 64 at 640000000 or less, well
    // inside 32 bits.
    if (!day || !key || !(day->days >= 0.0) || day->days != std::floor(day->days) || day->days > 1.0e7)
        return false;
    long long rank = static_cast<long long>(asInteger(type)) + 1;
    if (rank == 3)
        rank = 0;
    // A type code of 3 would give rank 4 and add 64, which lands in the next day's keys, so such a
    // row does not count as ordered by its day.
    return rank >= 0 && rank <= 2 && *key == static_cast<long long>(day->days) * 64 + rank * 16;
}

} // namespace

// The handlers set up here capture `this`, so the object has to stay at one address for as long as
// its tables are in use.
NewsData::NewsData()
{
    defineMessTable();
    defineActionTables();
    defineCatalogueTables();
}

void NewsData::defineMessTable()
{
    Table& t = MessTable;
    t.addField(dataField(MessFields::PK, FieldKind::AutoInc));
    t.addField(dataField(MessFields::StartPK, FieldKind::Integer));
    t.addField(dataField(MessFields::Message, FieldKind::String, 125));
    FieldDef date = dataField(MessFields::Date, FieldKind::Date);
    date.required = true;
    t.addField(date);
    t.addField(withDefault(dataField(MessFields::Type, FieldKind::Integer), 0));
    t.addField(dataField(MessFields::SortX, FieldKind::Integer));
    t.addField(withLabel(dataField(MessFields::DayFlag, FieldKind::Integer), "F"));
    FieldDef day = withLabel(dataField(MessFields::CalcOvDay, FieldKind::String, 16), "OvDay");
    day.role = FieldRole::Calculated;
    t.addField(day);
    t.addIndex(index(MessFields::PK, false, true));
    t.addIndex(index(MessFields::Date));
    t.addIndex(index(MessFields::SortX));
    t.addIndex(index(MessFields::StartPK));
    t.AutoIncMinValue = -1;
    t.AutoReposition = true;
    t.SortOptions = mtcoPartialKey | mtcoIgnoreLocale;
    t.persistence = persistentIn("MESS.CSV", mtfSkipRest);

    // The sort asked for before opening has no effect; the after-open handler sorts for real.
    t.BeforeOpen = [](Table& table) { table.Sort(table.SortOptions); };
    t.AfterOpen = [this](Table& table) { MessTableAfterOpen(table); };
    t.BeforePost = [this](Table& table) { MessTableBeforePost(table); };
    t.OnCalcFields = [this](Table& table) { MessTableCalcFields(table); };
    t.OnFilterRecord = [this](Table& table, bool& accept) { MessTableFilterRecord(table, accept); };
    t.OnNarrowView = [this](const Table& table) { return MessTableNarrowView(table); };
    t.keepIndex(MessFields::PK); // the commands find a message by its key
    // Positions are looked up once, after the fields were added, because the predicate below
    // receives bare value vectors without field names.
    const auto dateField = static_cast<std::size_t>(t.fieldIndex(MessFields::Date));
    const auto typeField = static_cast<std::size_t>(t.fieldIndex(MessFields::Type));
    const auto sortXField = static_cast<std::size_t>(t.fieldIndex(MessFields::SortX));
    // Counts the rows that break the day order. MessTableNarrowView trusts SortX only while this
    // count is zero, so a single odd row turns the shortcut off.
    t.CountRowsIf = [dateField, typeField, sortXField](const std::vector<Value>& values) {
        return !orderedByItsDay(values[dateField], values[typeField], values[sortXField]);
    };
}

void NewsData::defineActionTables()
{
    Table& a = ActionTable;
    addActionFields(a);
    a.addField(lookupField(ActionFields::LookAct, "Action", ActionFields::PKAct, ActTable, ActFields::Name));
    a.addField(
        lookupField(ActionFields::LookMasterParam, "", ActionFields::PKParam, ParamTable, ParamFields::Name));
    a.addIndex(index(ActionFields::PKMess));
    a.addIndex(index(ActionFields::PK));
    a.AutoIncMinValue = 0;
    a.SortFields = ActionFields::PK;
    a.SortOptions = mtcoDescending;
    a.persistence = persistentIn("ACTS.CSV");
    a.setFiltered(true);
    a.AfterOpen = [this](Table& table) { ActionTableAfterOpen(table); };
    a.OnFilterRecord = [this](Table& table, bool& accept) { ActionTableFilterRecord(table, accept); };
    // ActionTableNarrowView looks up the current message's actions by this key.
    a.keepIndex(ActionFields::PKMess);
    a.OnNarrowView = [this](const Table& table) { return ActionTableNarrowView(table); };

    // Has the stored fields of ActionTable but no lookup fields, persistence or narrowing. Its
    // filter handler is assigned, but the filter is not switched on here.
    Table& tmp = TmpActionTable;
    addActionFields(tmp);
    tmp.addIndex(index(ActionFields::PKMess));
    tmp.addIndex(index(ActionFields::PK, false, true));
    tmp.IndexFieldNames = ActionFields::PK;
    tmp.AutoIncMinValue = 0;
    tmp.AfterOpen = [this](Table& table) { ActionTableAfterOpen(table); };
    tmp.OnFilterRecord = [this](Table& table, bool& accept) { ActionTableFilterRecord(table, accept); };
}

void NewsData::defineCatalogueTables()
{
    Table& act = ActTable;
    act.addField(dataField(ActFields::PK, FieldKind::AutoInc));
    act.addField(withDefault(dataField(ActFields::NParamGroup, FieldKind::Integer), 0));
    act.addField(dataField(ActFields::Type, FieldKind::Integer));
    act.addField(withDefault(dataField(ActFields::ID, FieldKind::Integer), 0));
    act.addField(dataField(ActFields::BasePrice, FieldKind::Integer));
    act.addField(dataField(ActFields::Name, FieldKind::String, 128));
    act.addIndex(index(ActFields::PK, true, true));
    act.addIndex(index(ActFields::Name, true));
    act.addIndex(index(ActFields::ID, true));
    act.AutoIncMinValue = -1;
    act.persistence = persistentIn("ACTL.CSV");
    act.setFiltered(true);
    act.AfterScroll = [this](Table& table) { ActTableAfterScroll(table); };
    act.OnFilterRecord = [this](Table& table, bool& accept) { ActTableFilterRecord(table, accept); };

    Table& param = ParamTable;
    addParamFields(param);
    param.addIndex(index(ParamFields::PK, true, true));
    param.addIndex(index(ParamFields::NGroup));
    param.addIndex(index(ParamFields::Val));
    param.SortFields = ParamFields::PK;
    param.SortOptions
        = mtcoDescending | mtcoCaseInsensitive | mtcoPartialKey | mtcoIgnoreNullKey | mtcoIgnoreLocale;
    param.persistence = persistentIn("PARAML.CSV");
    param.setFiltered(true);
    param.AfterOpen = [this](Table& table) { ParamTableAfterOpen(table); };
    param.OnFilterRecord = [this](Table& table, bool& accept) { ParamTableFilterRecord(table, accept); };

    // Loads the same file as ParamTable but gets no filter, so its rows do not depend on the
    // current catalogue entry.
    Table& all = AllParamTable;
    addParamFields(all);
    all.addIndex(index(ParamFields::PK, true));
    all.persistence = persistentIn("PARAML.CSV");
}

// A table whose filter reads another table's current row comes after that table: ActTable and both
// action tables after MessTable, ParamTable after ActTable.
std::vector<Table*> NewsData::openingOrder()
{
    return { &MessTable, &ActTable, &ActionTable, &AllParamTable, &ParamTable, &TmpActionTable };
}

void NewsData::openAll(const Table::Handler& loadPersistent)
{
    for (Table* table : openingOrder())
        table->open(table->persistence.Persistent ? loadPersistent : Table::Handler {});
    history.setRowNames({ "Message", "Action" });
    // Started only after the tables are open, so the posts made by MessTableAfterOpen come before
    // the history begins.
    history.start();
}

// The ends are stored unchecked; a `from` later than `to` simply hides all messages.
void NewsData::setPeriod(double from, double to)
{
    periodFrom_ = from;
    periodTo_ = to;
    MessTable.refresh();
}

// With no source bound, the fixed initial date is used; its whole day, 36768, is even and gives a
// DayFlag of 0.
double NewsData::insertDate() const
{
    return insertDate_ ? insertDate_->insertDate() : InitialInsertDate;
}

// Runs at each post, so a SortX or DayFlag written by hand is replaced. DayFlag is the parity of
// the insert date's day, not of the message's own date.
void NewsData::MessTableBeforePost(Table& table)
{
    table.setInteger(
        MessFields::SortX, sortKeyOf(table.value(MessFields::Type), table.value(MessFields::Date)));
    table.setInteger(MessFields::DayFlag, static_cast<std::int32_t>(wholeDays(insertDate()) & 1));
}

void NewsData::MessTableCalcFields(Table& table)
{
    const Value date = table.value(MessFields::Date);
    // A message without a date leaves CalcOvDay unset.
    if (!isNull(date))
        table.setString(MessFields::CalcOvDay, std::to_string(ovDayNumber(qb::asDate(date))));
}

// Both ends are inclusive and compared with the exact date; a message without a date never passes.
// MessTableNarrowView must select the same rows.
void NewsData::MessTableFilterRecord(Table& table, bool& accept)
{
    const Value date = table.value(MessFields::Date);
    const double day = qb::asDate(date);
    accept = !isNull(date) && periodFrom_ <= day && day <= periodTo_;
}

void NewsData::MessTableAfterOpen(Table& table)
{
    // Post every loaded row once so that SortX and DayFlag are computed afresh. Nothing is on screen
    // yet: the hub skips its display work for each row, as it does in any walk.
    {
        const ControlsDetached detached(table);
        table.first();
        while (!table.eof()) {
            table.edit();
            table.post();
            table.next();
        }
    }
    // Sorting by SortX waits until the walk has recomputed it, so that a changed key does not move
    // a row during the walk. The filter comes last, so that messages outside the period are posted
    // as well.
    table.SortFields = MessFields::SortX;
    table.Sort(table.SortOptions);
    table.setFiltered(true);
}

void NewsData::RenumberStartPK()
{
    Table& table = MessTable;
    // The end of the run: the journal keeps these changes, the history has no use for them.
    const ScopeGuard step = editStep(history, "Renumber", false);
    // Numbering has to cover the messages outside the period too. The filter is still off when
    // this method returns.
    table.setFiltered(false);
    ControlsDetached detached(table);
    // The hub switches the action list off and on at every hint it passes; its grid follows once, at the end.
    ControlsDetached actionsDetached(ActionTable);
    table.first();
    // The quick way is tried first; the walk below runs only when some SortX no longer matches its
    // date and type.
    if (renumberInPlace(table)) {
        // The cursor ends past the last row, as a walk leaves it.
        table.last();
        table.next();
        return;
    }
    // Empty until the first row is read, since no number could mark "no key yet": 0 is itself a
    // valid SortX, that of day 0 with rank 0.
    std::optional<std::int32_t> previousKey;
    std::int32_t count = 0;
    while (!table.eof()) {
        const std::int32_t key = table.asInteger(MessFields::SortX);
        count = (previousKey && *previousKey == key) ? count + 1 : 0;
        previousKey = key;
        table.edit();
        table.setInteger(MessFields::StartPK, count);
        table.post();
        table.next();
    }
}

// Posting every row would store exactly these values, so only the rows that differ are changed,
// straight at their places, with the changes a post would record. False, before anything is
// changed, when a row's SortX is stale: posting it would move it, which only the walk does.
bool NewsData::renumberInPlace(Table& table)
{
    const int sortField = table.fieldIndex(MessFields::SortX);
    const int startField = table.fieldIndex(MessFields::StartPK);
    const int dayFlagField = table.fieldIndex(MessFields::DayFlag);
    const int typeField = table.fieldIndex(MessFields::Type);
    const int dateField = table.fieldIndex(MessFields::Date);
    const std::size_t rows = table.rowCount();
    // The keys are gathered in a first pass over all rows, so that a stale one is found before the
    // second pass changes anything.
    std::vector<std::int32_t> keys(rows);
    for (std::size_t position = 0; position < rows; ++position) {
        const Value key = table.storedValueAt(position, sortField);
        const std::int32_t fresh
            = sortKeyOf(table.storedValueAt(position, typeField), table.storedValueAt(position, dateField));
        // A missing key counts as stale, even where the computed one would be 0.
        if (qb::isNull(key) || qb::asInteger(key) != fresh)
            return false;
        keys[position] = fresh;
    }
    // One flag serves all rows because it depends on the insert date alone. It must match what
    // MessTableBeforePost stores, or the next post would change it back.
    const Value dayFlag { static_cast<std::int32_t>(wholeDays(insertDate()) & 1) };
    const std::vector<FieldDef>& fields = table.fields();
    std::int32_t count = 0;
    for (std::size_t position = 0; position < rows; ++position) {
        // Keys 16, 16, 32 give StartPK 0, 1, 0: equal neighbours count up and a new key starts
        // again at 0. This relies on the rows being in SortX order.
        count = (position > 0 && keys[position - 1] == keys[position]) ? count + 1 : 0;
        const Value startPK { count };
        if (table.storedValueAt(position, startField) == startPK
            && table.storedValueAt(position, dayFlagField) == dayFlag)
            continue;
        RowChange change;
        change.kind = RowChangeKind::Edit;
        change.placeBefore.current = static_cast<std::uint32_t>(position);
        change.before.reserve(fields.size());
        // The record holds the whole row, one entry per field in field order; calculated and
        // lookup fields get an empty value because they are not stored.
        for (std::size_t field = 0; field < fields.size(); ++field)
            change.before.push_back(fields[field].role == FieldRole::Data
                    ? table.storedValueAt(position, static_cast<int>(field))
                    : Value {});
        // SortX is already right and stays as it is, so the row keeps its place.
        change.placeAfter = change.placeBefore;
        change.after = change.before;
        change.after[static_cast<std::size_t>(startField)] = startPK;
        change.after[static_cast<std::size_t>(dayFlagField)] = dayFlag;
        table.applyChange(change);
    }
    return true;
}

std::optional<ViewNarrowing> NewsData::MessTableNarrowView(const Table& table) const
{
    // Key ranges stand for days only if no row breaks the day order and the table is currently
    // sorted by SortX; otherwise the caller gets no shortcut.
    if (table.countedRows() != 0 || !table.currentOrderIsAscendingBy(MessFields::SortX))
        return std::nullopt;
    // A whole date d is in the period when ceil(PeriodFrom) <= d <= floor(PeriodTo).
    const double from = std::ceil(PeriodFrom());
    const double to = std::floor(PeriodTo());
    if (std::isnan(from) || std::isnan(to))
        return std::nullopt;
    ViewNarrowing view;
    view.exact = true;
    // 2147483647 / 64 is 33554431, less one is 33554430. Up to that day the first key of the
    // following day, at most 2147483584, still fits in 32 bits.
    constexpr double lastDay = static_cast<double>(std::numeric_limits<std::int32_t>::max() / 64) - 1;
    // Returns the view with no rows selected: the period is reversed, ends before day 0 or starts
    // beyond the last day a key can hold.
    if (from > to || to < 0.0 || from > lastDay)
        return view;
    // Negative starts are raised to 0, as rows in day order have no earlier day. A period of
    // 36768.5 to 36770 starts at day 36769, key 2353216.
    const auto firstKey = static_cast<std::int32_t>(std::max(from, 0.0) * 64);
    view.first = table.lowerBoundInCurrentOrder(Value { firstKey });
    // The end is the first key of the day after, which is itself left out: for day 36770 that is
    // 2353344, so all ranks of the last day are included.
    view.last = to >= lastDay
        ? table.rowCount()
        : table.lowerBoundInCurrentOrder(Value { static_cast<std::int32_t>(to * 64 + 64) });
    return view;
}

std::optional<ViewNarrowing> NewsData::ActionTableNarrowView(const Table& table) const
{
    // Only the current message's own actions can pass, and only while it is visible.
    ViewNarrowing view;
    // Matches ActionTableFilterRecord: with no visible message, or one without a key, no action
    // can pass and the empty view is the full answer.
    if (!MessTable.currentRowVisible())
        return view;
    const Value key = MessTable.value(MessFields::PK);
    if (isNull(key))
        return view;
    auto positions = table.positionsWithKey(ActionFields::PKMess, key);
    // No answer from the index differs from an empty list: it means the rows cannot be narrowed,
    // not that there are none.
    if (!positions)
        return std::nullopt;
    view.candidates = std::move(*positions);
    return view;
}

void NewsData::ActionTableAfterOpen(Table&)
{
    // Bound to both action tables, yet it always sorts ActionTable.
    ActionTable.Sort(ActionTable.SortOptions);
}

// The null check keeps out an action without PKMess even when the current message has no key
// either.
void NewsData::ActionTableFilterRecord(Table& table, bool& accept)
{
    // Asking for the current message only, not walking the message view, keeps this cheap
    // when the period holds no message at all.
    accept = MessTable.currentRowVisible() && !table.isNull(ActionFields::PKMess)
        && table.value(ActionFields::PKMess) == MessTable.value(MessFields::PK);
}

// Offers only the catalogue actions whose type equals that of the current message.
void NewsData::ActTableFilterRecord(Table& table, bool& accept)
{
    accept = table.asInteger(ActFields::Type) == MessTable.asInteger(MessFields::Type);
}

// Keeps the parameters whose group is the one named by the current row of ActTable, so the result
// changes as that table scrolls.
void NewsData::ParamTableFilterRecord(Table& table, bool& accept)
{
    accept = table.value(ParamFields::NGroup) == ActTable.value(ActFields::NParamGroup);
}

void NewsData::ActTableAfterScroll(Table& table)
{
    if (!actionDialog_)
        return;
    const std::int32_t group = table.asInteger(ActFields::NParamGroup);
    // Group 0 turns on the first two flags, group 8 the first alone and group -1 the third alone;
    // another group, such as 5, turns on none.
    actionDialog_->setPanels(group == 0 || group == 8, group == 0, group == -1);
    // Panels are set even for a hidden dialog, but the action itself is touched only while the
    // dialog is on screen, so ordinary scrolling leaves it unchanged.
    if (!actionDialog_->isOnScreen())
        return;
    ParamTable.first();
    // An action already being edited or inserted keeps its state. An empty table stays in Browse,
    // and the check below then skips the write.
    if (ActionTable.state() == TableState::Browse && !ActionTable.isEmpty())
        ActionTable.edit();
    if (ActionTable.state() != TableState::Browse)
        ActionTable.setInteger(ActionFields::PKParam, ParamTable.asInteger(ParamFields::PK));
    ParamTable.refresh();
}

void NewsData::ParamTableAfterOpen(Table& table)
{
    table.Sort(table.SortOptions);
}

} // namespace qb
