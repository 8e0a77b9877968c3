/*
 * Copies a schedule's tables between memory, or a folder's files, and the PostgreSQL store, in
 * both directions. Toward the store, shareTables writes each table as COPY text inside one
 * transaction, after making the store's tables and checking that they are empty. Back from it,
 * openFromStore reads the rows in one snapshot and loadRows fills the tables with them. Both
 * directions take their tables from writtenTables and their column order from dataFields, so a
 * change to either affects writing and reading alike.
 */
#include "shared/SharedTables.h"

#include "data/Cp1252Text.h"
#include "data/NewsData.h"
#include "data/TableFile.h"
#include "data/TableSaving.h"
#include "shared/PgConnection.h"
#include "shared/SharedSchema.h"
#include "shared/StoreValues.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

namespace qb {

namespace {

// The tables whose rows a save writes: where two tables share a file, the first to open.
std::vector<Table*> writtenTables(NewsData& data)
{
    std::vector<Table*> written;
    for (Table* table : data.openingOrder()) {
        const std::string file = table->persistence.PersistentFile;
        // Only tables already chosen claim a file, so one that is not persistent does not keep a
        // later table from being written to the same file.
        const bool taken = std::any_of(written.begin(), written.end(),
            [&file](const Table* earlier) { return earlier->persistence.PersistentFile == file; });
        if (table->persistence.Persistent && !file.empty() && !taken)
            written.push_back(table);
    }
    return written;
}

std::vector<int> dataFields(const Table& table)
{
    std::vector<int> fields;
    for (std::size_t i = 0; i < table.fields().size(); ++i)
        if (table.fields()[i].role == FieldRole::Data)
            fields.push_back(static_cast<int>(i));
    return fields;
}

// Puts row_order first and the data fields after it. copyRows writes its values in this same
// order, and loadRows finds data field 0 in result column 1, so the three must change together.
std::string columnList(const Table& table)
{
    std::string columns = "row_order";
    for (const int field : dataFields(table))
        columns += ", " + table.fields()[static_cast<std::size_t>(field)].name;
    return columns;
}

// ---- writing: COPY's text form ----

void appendCopyText(std::string& out, std::string_view utf8)
{
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

// The first rows get 1024, 2048 and 3072, so a row put between the first two could take 1536
// without renumbering the others.
constexpr std::size_t rowOrderGap = 1024;

void appendNumber(std::string& out, std::size_t number)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// A missing value is written as an unescaped \N. A text that really reads \N has its backslash
// doubled by appendCopyText, so the two stay apart, and an empty text is just nothing between two
// tabs.
void appendCopyValue(std::string& out, const Table& table, std::size_t position, int field)
{
    const auto text = storeValueText(
        table.fields()[static_cast<std::size_t>(field)], table.storedValueAt(position, field));
    if (text)
        appendCopyText(out, *text);
    else
        out += "\\N";
}

// A first row with the values 5, no value and a\b becomes 1024, tab, 5, tab, \N, tab, a\\b and a
// line break. The tabs and line breaks added here are not escaped, because they are COPY's own
// separators.
std::string copyRows(const Table& table)
{
    const std::vector<int> fields = dataFields(table);
    std::string out;
    for (std::size_t position = 0; position < table.rowCount(); ++position) {
        // Gaps, so that a row put back between two others later gets a place between theirs.
        appendNumber(out, (position + 1) * rowOrderGap);
        for (const int field : fields) {
            out += '\t';
            appendCopyValue(out, table, position, field);
        }
        out += '\n';
    }
    return out;
}

void refuseUnlessEmpty(PgConnection& store, const std::vector<std::string>& tables)
{
    for (const std::string& name : tables) {
        const PgResult rows = store.run("select count(*) from " + name, {}, "Counting the rows of " + name);
        // Values arrive as text, so the count is compared with "0" and can go into the message as
        // it is.
        if (rows.text(0, 0) != "0")
            throw SharedStoreError("The shared schedule (" + store.address().shown()
                + ") is not empty: its table " + name + " holds " + std::string(rows.text(0, 0))
                + " rows. A folder is copied only into a store that holds no schedule yet.");
    }
}

// ---- reading ----

std::string why(const FieldDef& def)
{
    if (def.kind == FieldKind::String)
        return "a text the field cannot hold (a character Windows-1252 has not, or more than "
            + std::to_string(def.size) + " characters)";
    return def.kind == FieldKind::Date ? "no date" : "no whole number in the field's range";
}

void loadRows(Table& table, const PgResult& rows)
{
    const std::vector<int> fields = dataFields(table);
    table.beginLoad();
    table.resetAutoIncrement();
    for (int row = 0; row < rows.rows(); ++row) {
        table.append();
        for (std::size_t column = 0; column < fields.size(); ++column) {
            const int field = fields[column];
            // Column 0 of the result is row_order, so the data fields start at 1.
            const int at = static_cast<int>(column) + 1;
            // An empty cell is set too: a new row's defaults and key are not what the store holds.
            if (rows.isNull(row, at)) {
                table.set(field, Value {});
                continue;
            }
            const FieldDef& def = table.fields()[static_cast<std::size_t>(field)];
            auto value = tableValueFromStore(def, rows.text(row, at));
            if (!value) {
                // The unfinished row is dropped and the load closed before the throw, so the table
                // is not left in the middle of either.
                table.cancel();
                table.endLoad();
                throw SharedStoreError("The shared schedule's " + storeTableOf(table) + ", row_order "
                    + std::string(rows.text(row, 0)) + ", " + def.name + " holds " + why(def));
            }
            table.set(field, std::move(*value));
        }
        table.post();
    }
    table.endLoad();
    table.persistentSaved = false;
    table.persistentLoadFailed = false;
    table.first();
}

} // namespace

// The answer goes straight into SQL text, so a further table file needs its entry here; without
// one the name is empty and the statements built from it are not valid. The file name must match
// exactly, including its case.
std::string storeTableOf(const Table& table)
{
    static const std::map<std::string, std::string> tables { { "MESS.CSV", "mess" }, { "ACTS.CSV", "acts" },
        { "ACTL.CSV", "actl" }, { "PARAML.CSV", "paraml" } };
    const auto found = tables.find(table.persistence.PersistentFile);
    return found == tables.end() ? std::string() : found->second;
}

// The order matters: the tables must exist before they can be locked, and the lock must be held
// before the rows are counted, or two copies could both find the store empty. PostgreSQL rolls
// back table creation too, so a failure also undoes the script's work.
void shareTables(NewsData& data, PgConnection& store)
{
    store.run("begin", {}, "Beginning the copy");
    try {
        store.runScript(SharedSchemaScript, "Making the shared schedule's tables");
        const std::vector<Table*> tables = writtenTables(data);
        std::vector<std::string> names { "command_log" };
        // names[0] is command_log, so names[1] is the first table to be copied; the lock below
        // relies on that, and on there being at least one such table.
        for (const Table* table : tables)
            names.push_back(storeTableOf(*table));
        // A second copy started at the same time waits here, then finds the store taken.
        store.run("lock table " + names[1] + " in exclusive mode", {}, "Locking the shared schedule");
        refuseUnlessEmpty(store, names);
        for (const Table* table : tables) {
            const std::string name = storeTableOf(*table);
            store.copyIn("copy " + name + " (" + columnList(*table) + ") from stdin", copyRows(*table),
                "Copying " + table->persistence.PersistentFile + " into " + name);
            // Kept beside the rows because the counter may be past the highest key still present
            // in them.
            store.run("insert into key_counter (table_name, counter) values ($1, $2)",
                { name, std::to_string(table->autoIncrementCounter()) }, "Keeping the next key of " + name);
        }
        store.run("commit", {}, "Committing the copy");
    } catch (...) {
        // A failed rollback is swallowed so that the last throw passes on the error that stopped
        // the copy.
        try {
            store.run("rollback");
        } catch (const SharedStoreError&) {
            // The connection is gone: the server rolls back by itself.
        }
        throw;
    }
}

void openFromStore(NewsData& data, PgConnection& store)
{
    // One snapshot for every table, so that an editor's command lands in all of them or none.
    store.run("begin isolation level repeatable read read only", {}, "Beginning to read the shared schedule");
    // The rows of every written table are fetched before the first table is opened, so a failing
    // query throws before anything is loaded.
    std::map<std::string, PgResult> rows;
    for (Table* table : writtenTables(data)) {
        const std::string name = storeTableOf(*table);
        rows.emplace(table->persistence.PersistentFile,
            store.run("select " + columnList(*table) + " from " + name + " order by row_order", {},
                "Reading " + name));
    }
    store.run("commit", {}, "Ending the read");
    data.openAll([&rows](Table& table) {
        // Looked up by file name, so a second table on the same file loads the rows read with the
        // first one's columns; the two need the same data fields in the same order. A table whose
        // file was not read is passed over.
        const auto found = rows.find(table.persistence.PersistentFile);
        if (found != rows.end())
            loadRows(table, found->second);
    });
}

// The folder is loaded completely before the store is touched, so an unreadable file throws before
// a transaction begins.
void shareFolder(FileSystem& files, PgConnection& store)
{
    NewsData data;
    data.openAll([&files](Table& table) { LoadPersistent(table, files); });
    shareTables(data, store);
}

// The store is read to its end first, so a failure there leaves the folder's files as they were.
void exportToFolder(PgConnection& store, FileSystem& files)
{
    NewsData data;
    openFromStore(data, store);
    // No recovery copies: nothing is lost when an export cannot be written, it can be run again.
    const auto failures = saveAllTables(data, files, std::vector<std::filesystem::path> {});
    if (!failures.empty())
        throw FileError(
            "The shared schedule could not be written into the folder.\n\n" + describeSaveFailures(failures));
}

} // namespace qb
