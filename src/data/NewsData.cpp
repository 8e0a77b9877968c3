#include "data/NewsData.h"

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

FieldDef lookupField(std::string name, std::string label, std::string keyField, Table& table)
{
    FieldDef def = dataField(std::move(name), FieldKind::String, 128);
    def.displayLabel = std::move(label);
    def.role = FieldRole::Lookup;
    def.lookup = LookupLink { std::move(keyField), &table, "PK", "Name" };
    return def;
}

IndexDef index(std::string field, bool unique = false, bool primary = false)
{
    IndexDef def;
    def.name = field;
    def.fields = { std::move(field) };
    def.unique = unique;
    def.primary = primary;
    return def;
}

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
    table.addField(withDefault(dataField("PK", FieldKind::AutoInc), 0));
    table.addField(dataField("PKMess", FieldKind::Integer));
    table.addField(dataField("PKAct", FieldKind::Integer));
    table.addField(dataField("PKParam", FieldKind::Integer));
    table.addField(withDefault(dataField("Param", FieldKind::Integer), 0));
    table.addField(withLabel(dataField("DysplayParam", FieldKind::String, 128), "Action Param"));
}

void addParamFields(Table& table)
{
    table.addField(dataField("PK", FieldKind::AutoInc));
    table.addField(dataField("NGroup", FieldKind::Integer));
    table.addField(dataField("Val", FieldKind::Integer));
    table.addField(dataField("Name", FieldKind::String, 128));
    table.AutoIncMinValue = -1;
}

} // namespace

NewsData::NewsData()
{
    defineMessTable();
    defineActionTables();
    defineCatalogueTables();
}

void NewsData::defineMessTable()
{
    Table& t = MessTable;
    t.addField(dataField("PK", FieldKind::AutoInc));
    t.addField(dataField("StartPK", FieldKind::Integer));
    t.addField(dataField("Message", FieldKind::String, 125));
    FieldDef date = dataField("Date", FieldKind::Date);
    date.required = true;
    t.addField(date);
    t.addField(withDefault(dataField("Type", FieldKind::Integer), 0));
    t.addField(dataField("SortX", FieldKind::Integer));
    t.addField(withLabel(dataField("DayFlag", FieldKind::Integer), "F"));
    FieldDef day = withLabel(dataField("CalcOvDay", FieldKind::String, 16), "OvDay");
    day.role = FieldRole::Calculated;
    t.addField(day);
    t.addIndex(index("PK", false, true));
    t.addIndex(index("Date"));
    t.addIndex(index("SortX"));
    t.addIndex(index("StartPK"));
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
}

void NewsData::defineActionTables()
{
    Table& a = ActionTable;
    addActionFields(a);
    a.addField(lookupField("LookAct", "Action", "PKAct", ActTable));
    a.addField(lookupField("LookMasterParam", "", "PKParam", ParamTable));
    a.addIndex(index("PKMess"));
    a.addIndex(index("PK"));
    a.AutoIncMinValue = 0;
    a.SortFields = "PK";
    a.SortOptions = mtcoDescending;
    a.persistence = persistentIn("ACTS.CSV");
    a.setFiltered(true);
    a.AfterOpen = [this](Table& table) { ActionTableAfterOpen(table); };
    a.OnFilterRecord = [this](Table& table, bool& accept) { ActionTableFilterRecord(table, accept); };

    Table& tmp = TmpActionTable;
    addActionFields(tmp);
    tmp.addIndex(index("PKMess"));
    tmp.addIndex(index("PK", false, true));
    tmp.IndexFieldNames = "PK";
    tmp.AutoIncMinValue = 0;
    tmp.AfterOpen = [this](Table& table) { ActionTableAfterOpen(table); };
    tmp.OnFilterRecord = [this](Table& table, bool& accept) { ActionTableFilterRecord(table, accept); };
}

void NewsData::defineCatalogueTables()
{
    Table& act = ActTable;
    act.addField(dataField("PK", FieldKind::AutoInc));
    act.addField(withDefault(dataField("NParamGroup", FieldKind::Integer), 0));
    act.addField(dataField("Type", FieldKind::Integer));
    act.addField(withDefault(dataField("ID", FieldKind::Integer), 0));
    act.addField(dataField("BasePrice", FieldKind::Integer));
    act.addField(dataField("Name", FieldKind::String, 128));
    act.addIndex(index("PK", true, true));
    act.addIndex(index("Name", true));
    act.addIndex(index("ID", true));
    act.AutoIncMinValue = -1;
    act.persistence = persistentIn("ACTL.CSV");
    act.setFiltered(true);
    act.AfterScroll = [this](Table& table) { ActTableAfterScroll(table); };
    act.OnFilterRecord = [this](Table& table, bool& accept) { ActTableFilterRecord(table, accept); };

    Table& param = ParamTable;
    addParamFields(param);
    param.addIndex(index("PK", true, true));
    param.addIndex(index("NGroup"));
    param.addIndex(index("Val"));
    param.SortFields = "PK";
    param.SortOptions
        = mtcoDescending | mtcoCaseInsensitive | mtcoPartialKey | mtcoIgnoreNullKey | mtcoIgnoreLocale;
    param.persistence = persistentIn("PARAML.CSV");
    param.setFiltered(true);
    param.AfterOpen = [this](Table& table) { ParamTableAfterOpen(table); };
    param.OnFilterRecord = [this](Table& table, bool& accept) { ParamTableFilterRecord(table, accept); };

    Table& all = AllParamTable;
    addParamFields(all);
    all.addIndex(index("PK", true));
    all.persistence = persistentIn("PARAML.CSV");
}

std::vector<Table*> NewsData::openingOrder()
{
    return { &MessTable, &ActTable, &ActionTable, &AllParamTable, &ParamTable, &TmpActionTable };
}

void NewsData::openAll(const Table::Handler& loadPersistent)
{
    for (Table* table : openingOrder())
        table->open(table->persistence.Persistent ? loadPersistent : Table::Handler {});
}

double NewsData::insertDate() const
{
    return insertDate_ ? insertDate_->insertDate() : InitialInsertDate;
}

void NewsData::MessTableBeforePost(Table& table)
{
    // In 64 bits: a damaged file may hold any 32-bit type code.
    long long rank = static_cast<long long>(table.asInteger("Type")) + 1;
    if (rank == 3)
        rank = 0;
    const long long sortKey = wholeDays(table.asDate("Date")) * 64 + rank * 16;
    table.setInteger("SortX", static_cast<std::int32_t>(sortKey));
    table.setInteger("DayFlag", static_cast<std::int32_t>(wholeDays(insertDate()) & 1));
}

void NewsData::MessTableCalcFields(Table& table)
{
    const Value date = table.value("Date");
    if (!isNull(date))
        table.setString("CalcOvDay", std::to_string(ovDayNumber(qb::asDate(date))));
}

void NewsData::MessTableFilterRecord(Table& table, bool& accept)
{
    const Value date = table.value("Date");
    const double day = qb::asDate(date);
    accept = !isNull(date) && PeriodFrom <= day && day <= PeriodTo;
}

void NewsData::MessTableAfterOpen(Table& table)
{
    // Post every loaded row once so that SortX and DayFlag are computed afresh.
    table.first();
    while (!table.eof()) {
        table.edit();
        table.post();
        table.next();
    }
    table.SortFields = "SortX";
    table.Sort(table.SortOptions);
    table.setFiltered(true);
}

void NewsData::RenumberStartPK()
{
    Table& table = MessTable;
    table.setFiltered(false);
    ControlsDetached detached(table);
    table.first();
    std::optional<std::int32_t> previousKey;
    std::int32_t count = 0;
    while (!table.eof()) {
        const std::int32_t key = table.asInteger("SortX");
        count = (previousKey && *previousKey == key) ? count + 1 : 0;
        previousKey = key;
        table.edit();
        table.setInteger("StartPK", count);
        table.post();
        table.next();
    }
}

void NewsData::ActionTableAfterOpen(Table&)
{
    // Bound to both action tables, yet it always sorts ActionTable.
    ActionTable.Sort(ActionTable.SortOptions);
}

void NewsData::ActionTableFilterRecord(Table& table, bool& accept)
{
    // Asking for the current message only, not walking the message view, keeps this cheap
    // when the period holds no message at all.
    accept = MessTable.currentRowVisible() && !table.isNull("PKMess")
        && table.value("PKMess") == MessTable.value("PK");
}

void NewsData::ActTableFilterRecord(Table& table, bool& accept)
{
    accept = table.asInteger("Type") == MessTable.asInteger("Type");
}

void NewsData::ParamTableFilterRecord(Table& table, bool& accept)
{
    accept = table.value("NGroup") == ActTable.value("NParamGroup");
}

void NewsData::ActTableAfterScroll(Table& table)
{
    if (!actionDialog_)
        return;
    const std::int32_t group = table.asInteger("NParamGroup");
    actionDialog_->setPanels(group == 0 || group == 8, group == 0, group == -1);
    if (!actionDialog_->isOnScreen())
        return;
    ParamTable.first();
    if (ActionTable.state() == TableState::Browse && !ActionTable.isEmpty())
        ActionTable.edit();
    if (ActionTable.state() != TableState::Browse)
        ActionTable.setInteger("PKParam", ParamTable.asInteger("PK"));
    ParamTable.refresh();
}

void NewsData::ParamTableAfterOpen(Table& table)
{
    table.Sort(table.SortOptions);
}

} // namespace qb
