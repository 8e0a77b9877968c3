/*
 * Checks how tables are read from and written to their quoted, comma-separated files, down to the
 * byte. Typically a test puts file contents into a MemoryFileSystem, opens a NewsData through
 * openWithFiles so that its tables load from there, and then compares columns, saved bytes or the
 * fields of a TableLoadError. Two degrees of strictness appear: a plain LoadFromFile takes odd
 * cells as they come, while the persistent load also refuses such things as unquoted cells and
 * repeated keys, and counts in LoadNotes the rows it accepts but would write back differently.
 */
#include "TableFileTesting.h"

#include "data/NewsData.h"
#include "data/TableFile.h"
#include "data/TableSaving.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <vector>

using namespace qb;
using namespace qb::fakes;
using namespace std::string_literals;

namespace {

// Dates are day numbers, so adding 1 gives the next day; the files show this one as 05/03/2001.
constexpr double March5th2001 = 36955.0;

Value number(std::int32_t n)
{
    return Value { n };
}

Value text(std::string s)
{
    return Value { std::move(s) };
}

// No value at all, which the format keeps apart from empty text: it is written as an empty cell,
// empty text as a pair of quotes.
const Value none {};

// Reads by position up to rowCount, which also counts rows the period filter hides, so two tables
// can be compared whole.
std::vector<Value> column(const Table& table, const std::string& fieldName)
{
    std::vector<Value> values;
    for (std::size_t position = 0; position < table.rowCount(); ++position)
        values.push_back(table.valueAt(position, table.fieldIndex(fieldName)));
    return values;
}

// ---- golden files ----

TEST(TableFileGolden, WorkedExamplesLoadAndWriteBackByteIdentically)
{
    // The fixtures are copied first, so saving writes to the temporary folder and the originals
    // stay fit for the comparison at the end.
    TempFolder folder;
    for (const char* name : tableFileNames)
        std::filesystem::copy_file(fixtureFolder() / name, folder / name);
    FolderFileSystem fileSystem(folder.path());
    NewsData data;
    openWithFiles(data, fileSystem);

    EXPECT_EQ(column(data.MessTable, "Message"),
        (std::vector<Value> { text("Feed your pets twice a day"), text("Market \"Sunday\": grain +5%"),
            text("Second news of the day") }));
    EXPECT_EQ(column(data.MessTable, "StartPK"), (std::vector<Value> { number(0), number(0), none }));
    EXPECT_EQ(column(data.ActionTable, "DysplayParam"),
        (std::vector<Value> { text("Grain Price = 120"), text("15") }));

    EXPECT_TRUE(saveAllTables(data, fileSystem, folder / "recovery").empty());
    for (const char* name : tableFileNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::fileBytes(folder / name), test::fileBytes(fixtureFolder() / name));
        EXPECT_FALSE(std::filesystem::exists(folder / temporaryFileFor(name)));
    }
}

TEST(TableFileGolden, EmptyTablesAreTheirHeaderLineAloneAndReadBackEmpty)
{
    MemoryFileSystem fileSystem;
    NewsData empty;
    // No file exists yet, which loads as an empty table and not as an error.
    openWithFiles(empty, fileSystem);
    EXPECT_TRUE(saveAllTables(empty, fileSystem, "/recovery").empty());
    for (const char* name : tableFileNames) {
        const std::string golden = test::fileBytes(fixtureFolder() / name);
        EXPECT_EQ(fileSystem.files[name], golden.substr(0, golden.find("\r\n") + 2)) << name;
    }

    NewsData data;
    openWithFiles(data, fileSystem);
    for (Table* table : data.openingOrder())
        EXPECT_EQ(table->rowCount(), 0u) << table->name();
}

// ---- writing ----

struct AwkwardSchedule {
    MemoryFileSystem fileSystem;
    NewsData data;

    // Fills the tables with texts that strain the format: 30 rounds of 14 texts give 420 messages,
    // each with one action, and a further 14 rows go into each of the two catalogue tables.
    AwkwardSchedule()
    {
        openWithFiles(data, fileSystem);
        // A period that shows every message keeps the action filter's scans short.
        data.setPeriod(data.PeriodFrom(), March5th2001 + 7);
        // The s suffix keeps the zero byte and what follows it; as a plain literal that text would
        // end at nul.
        const std::vector<std::optional<std::string>> texts
            = { "plain", "", std::nullopt, "He said \"yes\", then \"no\"", "100% sure %% %0 %n %c",
                  "line\r\nbreak\nand\rreturn", "nul\0byte"s, "commas, commas,,",
                  "\xE9t\xE9 \xFC\xDF \xA4 \xFF", "trailing %", "\"", ",", "%", "\"\"\",\"" };
        // Enough rows to span many of the reader's 8192-byte blocks.
        for (int round = 0; round < 30; ++round)
            for (std::size_t i = 0; i < texts.size(); ++i)
                addMessage(round, static_cast<int>(i), texts[i]);
        addCatalogue(texts);
    }

    // Adds one message and the action that belongs to it. What stays unset is as much part of the
    // test as what is set: a missing text leaves Message and DysplayParam without a value, and
    // every fourth i leaves StartPK empty.
    void addMessage(int round, int i, const std::optional<std::string>& message)
    {
        Table& t = data.MessTable;
        t.insert();
        t.setDate("Date", March5th2001 + round % 7);
        t.setInteger("Type", i % 3);
        if (i % 4 != 0)
            t.setInteger("StartPK", i);
        // Odd rounds store the text as it is and even rounds add the round number, so empty text
        // stays empty only in odd rounds; in round 0 it becomes "0".
        if (message)
            t.setString("Message", *message + (round % 2 ? "" : std::to_string(round)));
        t.post();
        Table& a = data.ActionTable;
        a.insert();
        // After post the message is still the current row, so its key can be read here to link the
        // action to it.
        a.setInteger("PKMess", t.asInteger("PK"));
        // An unset Param would take its default, so it is cleared to get a row whose cell really
        // is empty.
        if (i % 5 == 0)
            a.clear("Param");
        if (message)
            a.setString("DysplayParam", *message);
        a.post();
    }

    void addCatalogue(const std::vector<std::optional<std::string>>& texts)
    {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            Table& act = data.ActTable;
            act.insert();
            act.setInteger("ID", static_cast<int>(i) - 3);
            act.setInteger("Type", -static_cast<int>(i));
            // The index at the end keeps the names distinct, as rows that share a name can be
            // refused with a duplicate index value: see the two Grain rows further down.
            act.setString("Name", texts[i].value_or("none") + std::to_string(i));
            act.post();
            Table& param = data.AllParamTable;
            param.insert();
            param.setInteger("NGroup", static_cast<int>(i) * 1000);
            if (texts[i])
                param.setString("Name", *texts[i]);
            param.post();
        }
    }
};

TEST(TableFileWriting, AwkwardScheduleRoundTripsByteIdentically)
{
    AwkwardSchedule first;
    EXPECT_TRUE(saveAllTables(first.data, first.fileSystem, "/recovery").empty());
    const auto written = first.fileSystem.files;
    // Guards the test itself: the file has to span more than two read blocks, so that its content
    // is cut at block borders while loading.
    ASSERT_GT(written.at("MESS.CSV").size(), 2 * 8192u);

    NewsData second;
    openWithFiles(second, first.fileSystem);
    for (const char* field : { "PK", "StartPK", "Message", "Date", "Type", "SortX", "DayFlag" })
        EXPECT_EQ(column(second.MessTable, field), column(first.data.MessTable, field)) << field;
    EXPECT_EQ(column(second.ActionTable, "DysplayParam"), column(first.data.ActionTable, "DysplayParam"));
    EXPECT_EQ(column(second.ActionTable, "Param"), column(first.data.ActionTable, "Param"));
    EXPECT_EQ(column(second.AllParamTable, "Name"), column(first.data.AllParamTable, "Name"));

    EXPECT_TRUE(saveAllTables(second, first.fileSystem, "/recovery").empty());
    // The whole map is compared, so a file left over from the second save fails the test as well.
    EXPECT_EQ(first.fileSystem.files, written);
}

TEST(TableFileWriting, ValuesAreQuotedEscapedAndOnOneLine)
{
    AwkwardSchedule schedule;
    SaveToFile(schedule.data.MessTable, "out.csv", schedule.data.MessTable.persistence.PersistentSaveOptions,
        schedule.fileSystem);
    const std::string& file = schedule.fileSystem.files.at("out.csv");
    // The 0 before the closing quote is the number of round 0, which addMessage puts after the
    // text.
    EXPECT_NE(file.find(R"("He said ""yes"", then ""no""0")"), std::string::npos);
    // Each per cent sign is doubled, so a text that already looks like an escape, such as %n,
    // comes back as those two characters and not as a line break.
    EXPECT_NE(file.find(R"("100%% sure %%%% %%0 %%n %%c0")"), std::string::npos);
    // CR becomes %c, LF becomes %n and, in the expectation after this one, a zero byte becomes %0,
    // which keeps a row on one line of the file.
    EXPECT_NE(file.find(R"("line%c%nbreak%nand%creturn0")"), std::string::npos);
    EXPECT_NE(file.find(R"("nul%0byte0")"), std::string::npos);
    // Bytes above 127 are written unchanged. The literal is split because a hex escape takes in
    // all the hex digits after it, so \xFF0 would be read as one number.
    EXPECT_NE(file.find("\"\xE9t\xE9 \xFC\xDF \xA4 \xFF"
                        "0\""),
        std::string::npos);
    // Needs a round that is odd, for text without a number, and divisible by 7, for 5 March:
    // rounds 7 and 21 qualify.
    EXPECT_NE(file.find(R"(,"","05/03/2001",)"), std::string::npos) << "empty text is a quoted empty cell";
    // The first quote closes StartPK, which is 2 for the missing text; the two commas after it
    // enclose the Message cell, with nothing in it.
    EXPECT_NE(file.find(R"(",,"05/03/2001",)"), std::string::npos) << "no value is an empty cell";
    // Every line break in the file ends a line: exactly one per row plus the header.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'),
        static_cast<long>(schedule.data.MessTable.rowCount() + 1));
    EXPECT_EQ(std::count(file.begin(), file.end(), '\r'), std::count(file.begin(), file.end(), '\n'));
    EXPECT_EQ(file.find('\0'), std::string::npos);
}

TEST(TableFileWriting, DatesUseSlashesWhateverTheDisplayShows)
{
    MemoryFileSystem fileSystem;
    NewsData data;
    openWithFiles(data, fileSystem);
    Table& t = data.MessTable;
    t.insert();
    t.setDate("Date", March5th2001);
    t.setString("Message", "x");
    t.post();
    EXPECT_EQ(t.asString("Date"), "05.03.2001");
    SavePersistent(t, fileSystem);
    // Only Date and Message were set: -1 is the table's first key, StartPK stays empty and the
    // other cells come from the table itself. The header ends in two commas, a row in one.
    EXPECT_EQ(fileSystem.files["MESS.CSV"],
        crlf({ R"("PK","StartPK","Message","Date","Type","SortX","F",,)",
            R"("-1",,"x","05/03/2001","0","2365136","0",)" }));
}

TEST(TableFileWriting, EveryMessageIsWrittenWhateverThePeriodFilterHides)
{
    AwkwardSchedule schedule;
    Table& t = schedule.data.MessTable;
    // Five of the 30 rounds fall on this day, which is 70 of the 420 messages, so the filter has
    // plenty to hide.
    schedule.data.setPeriod(March5th2001 + 1, March5th2001 + 1);
    ASSERT_TRUE(t.isFiltered());
    ASSERT_LT(t.GetRecordCount(), static_cast<int>(t.rowCount()) / 2);
    SavePersistent(t, schedule.fileSystem);
    const std::string& file = schedule.fileSystem.files.at("MESS.CSV");
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), static_cast<long>(t.rowCount() + 1));
    // Saving must reach the hidden rows without leaving the filter switched off.
    EXPECT_TRUE(t.isFiltered());
}

// ---- reading quirks ----

struct QuirkCase {
    const char* name;
    std::string file;
    std::vector<std::array<Value, 3>> rows; // A, B, C
};

// A: integer with default 5; a calculated field that takes no cell; B: text of 32; C: integer with default 7.
FieldDef quirkField(std::string name, FieldKind kind, int size, Value defaultValue = {})
{
    FieldDef field;
    field.name = std::move(name);
    field.kind = kind;
    field.size = size;
    field.defaultValue = std::move(defaultValue);
    return field;
}

void defineQuirkTable(Table& t)
{
    t.addField(quirkField("A", FieldKind::Integer, 0, number(5)));
    FieldDef calc = quirkField("Calc", FieldKind::String, 16);
    // Takes field index 1 but no cell in the file, so the second cell goes to B, at index 2.
    calc.role = FieldRole::Calculated;
    t.addField(calc);
    t.addField(quirkField("B", FieldKind::String, 32));
    t.addField(quirkField("C", FieldKind::Integer, 0, number(7)));
}

const std::string header = "\"A\",\"B\",\"C\",\r\n";

// Each case gives a name, a whole file and the rows it must load to. A row begins with its new-row
// values, 5 for A, none for B and 7 for C, and its cells then replace them from left to right;
// "1", alone therefore gives 1, none, 7. An empty cell clears the default, except as the last cell
// of the line, where the 7 stays.
std::vector<QuirkCase> quirkCases()
{
    // Unquoted cells count as no value, so 12 does not become a number. An open quote swallows the
    // commas up to the line's end, which leaves C at 7. Text after a closing quote upsets the
    // cells behind it: in "closed "here,"2", C ends with no value and not with 2. CR, LF and zero
    // bytes all end a line, in any mix, and blank lines give no row.
    return {
        { "cells go to fields by position, header names unread",
            crlf({ R"("C","B","A",)", R"("1","x","2",)" }), { { number(1), text("x"), number(2) } } },
        { "fewer cells leave the new-row values", header + crlf({ R"("1",)" }),
            { { number(1), none, number(7) } } },
        { "extra cells are ignored", header + crlf({ R"("1","x","2","3","4",)" }),
            { { number(1), text("x"), number(2) } } },
        { "an empty cell clears a default", header + crlf({ R"(,"x","2",)" }),
            { { none, text("x"), number(2) } } },
        { "unquoted cells have no value", header + crlf({ R"(12,"x",9,)" }), { { none, text("x"), none } } },
        { "unquoted text at the line's end has no value", header + crlf({ R"("1","x",junk)" }),
            { { number(1), text("x"), none } } },
        { "an empty last cell keeps the new-row value", header + crlf({ R"("1","x",,)" }),
            { { number(1), text("x"), number(7) } } },
        { "empty quoted cells: empty text, no number", header + crlf({ R"("","","",)" }),
            { { none, text(""), none } } },
        { "doubled quotes", header + crlf({ R"("1","say ""hi""","2",)" }),
            { { number(1), text("say \"hi\""), number(2) } } },
        { "escapes are undone", header + crlf({ R"("1","a%%b%cc%nd%0e","2",)" }),
            { { number(1), text("a%b\rc\nd\0e"s), number(2) } } },
        { "a per cent sign before another character or last is kept",
            header + crlf({ R"("1","50%x 7%","2",)" }), { { number(1), text("50%x 7%"), number(2) } } },
        { "an open quote takes the rest of the line", header + crlf({ R"("1","open, still open)" }),
            { { number(1), text("open, still open"), number(7) } } },
        { "what follows a closing quote up to the next comma is skipped",
            header + crlf({ R"("1","closed "here,"2",)" }), { { number(1), text("closed "), none } } },
        { "strings are cut to their size",
            header + crlf({ R"("1","0123456789012345678901234567890123456789",)" }),
            { { number(1), text("01234567890123456789012345678901"), number(7) } } },
        { "blank lines and any mix of CR and LF; a last line without a break",
            header + "\n\n\r\r\n\"1\",\r\n\r\n\n\"2\",",
            { { number(1), none, number(7) }, { number(2), none, number(7) } } },
        { "zero bytes break lines", "h\0\"1\",\0\0\"2\",\r\n"s,
            { { number(1), none, number(7) }, { number(2), none, number(7) } } },
        { "a file beginning with line breaks", "\r\n\r\n" + header + crlf({ R"("1",)" }),
            { { number(1), none, number(7) } } },
        { "a header alone", header, {} },
        { "an empty file", "", {} },
        { "signs", header + crlf({ R"("-12","","+3",)" }), { { number(-12), text(""), number(3) } } },
    };
}

TEST(TableFileReading, QuirksOfTheFormat)
{
    for (const QuirkCase& quirk : quirkCases()) {
        // Reads of 1 and 3 bytes split quotes, escapes and CR LF pairs between two reads; the
        // result must not depend on it.
        for (std::size_t chunk : { std::size_t { 8192 }, std::size_t { 1 }, std::size_t { 3 } }) {
            SCOPED_TRACE(std::string(quirk.name) + ", reads of " + std::to_string(chunk) + " bytes");
            MemoryFileSystem fileSystem;
            fileSystem.files["q.csv"] = quirk.file;
            fileSystem.readChunk = chunk;
            Table t("Quirks");
            defineQuirkTable(t);
            t.open();
            LoadFromFile(t, "q.csv", fileSystem);
            std::vector<std::array<Value, 3>> rows;
            // Index 1 is the calculated field, so A, B and C are at 0, 2 and 3.
            for (std::size_t p = 0; p < t.rowCount(); ++p)
                rows.push_back({ t.valueAt(p, 0), t.valueAt(p, 2), t.valueAt(p, 3) });
            EXPECT_EQ(rows, quirk.rows);
        }
    }
}

TEST(TableFileReading, LongMessagesAreCutTo125Characters)
{
    MemoryFileSystem fileSystem;
    // A header of just h is enough, as header names are not read; what counts is that the first
    // line is used up.
    fileSystem.files["MESS.CSV"]
        = crlf({ "h", "\"1\",\"0\",\"" + std::string(200, 'm') + R"(","05/03/2001","0","0","0",)" });
    NewsData data;
    openWithFiles(data, fileSystem);
    EXPECT_EQ(column(data.MessTable, "Message"), std::vector<Value> { text(std::string(125, 'm')) });
}

TEST(TableFileReading, NextKeyFollowsTheLargestLoaded)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        Table NewsData::*table;
        std::int32_t nextKey;
    };
    const std::string goldenMess = test::fileBytes(fixtureFolder() / "MESS.CSV");
    // With nothing loaded a table starts from its own first key, -1 for messages and 0 for
    // actions; after a load it goes on from the largest key plus one, here 14 + 1.
    const std::vector<Case> cases = {
        { "MESS.CSV up to 14", { { "MESS.CSV", goldenMess } }, &NewsData::MessTable, 15 },
        { "MESS.CSV empty", { { "MESS.CSV", goldenMess.substr(0, goldenMess.find('\n') + 1) } },
            &NewsData::MessTable, -1 },
        { "MESS.CSV missing", {}, &NewsData::MessTable, -1 },
        { "ACTS.CSV empty", { { "ACTS.CSV", "h\r\n" } }, &NewsData::ActionTable, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem fileSystem;
        fileSystem.files = c.files;
        NewsData data;
        openWithFiles(data, fileSystem);
        Table& t = data.*c.table;
        // The key is handed out by insert already, so it can be read before post; cancel then
        // drops the row.
        t.insert();
        EXPECT_EQ(t.asInteger("PK"), c.nextKey);
        t.cancel();
    }
}

// ---- reading errors ----

TEST(TableFileReading, BadCellsNameTheFileTheLineAndTheField)
{
    struct Case {
        const char* file;
        std::string content;
        std::string message;
        std::size_t line;
    };
    const std::string mess = R"("PK","StartPK","Message","Date","Type","SortX","F",,)";
    const std::string goodRow = R"("1","0","ok","05/03/2001","0","0","0",)";
    const std::vector<Case> cases = {
        { "MESS.CSV", crlf({ mess, goodRow, "", R"("12x","0","m","05/03/2001","0","0","0",)" }),
            "'12x' is not a valid integer value for field 'PK'", 4 },
        { "MESS.CSV", crlf({ mess, goodRow, R"("2","0","m","05/03/2001","0","0","yes",)" }),
            "'yes' is not a valid integer value for field 'F'", 3 },
        { "MESS.CSV", crlf({ mess, goodRow, R"("2","0","m","31/02/2001","0","0","0",)" }),
            "'31/02/2001' is not a valid date", 3 },
        { "MESS.CSV", crlf({ mess, goodRow, R"("2","0","m",,"0","0","0",)" }),
            "Field 'Date' must have a value", 3 },
        { "ACTS.CSV", crlf({ "h", R"("1","1.5",)" }), "'1.5' is not a valid integer value for field 'PKMess'",
            2 },
        { "ACTL.CSV", crlf({ "h", R"("1","0","0","1","0","Grain",)", R"("2","0","0","2","0","Grain",)" }),
            "Duplicate index value. Operation aborted.", 0 },
        { "PARAML.CSV", crlf({ "h", R"("1","0","0","a",)", R"("1","0","0","b",)" }),
            "Duplicate index value. Operation aborted.", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        MemoryFileSystem fileSystem;
        fileSystem.files[c.file] = c.content;
        NewsData data;
        try {
            openWithFiles(data, fileSystem);
            ADD_FAILURE() << "the load did not fail";
        } catch (const TableLoadError& error) {
            EXPECT_EQ(error.file(), c.file);
            EXPECT_EQ(error.line(), c.line);
            EXPECT_EQ(error.message(), c.message);
            const std::string where = c.line ? ", line " + std::to_string(c.line) : "";
            EXPECT_EQ(std::string(error.what()), c.file + where + ": " + c.message);
        }
    }
}

TEST(TableFileReading, RowsBeforeTheBadLineStayAndTheTableIsMarked)
{
    MemoryFileSystem fileSystem;
    fileSystem.files["ACTL.CSV"]
        = crlf({ "h", R"("1","0","0","1","0","Grain",)", R"("2","0","0","2","0","Salt",)", R"("x",)" });
    NewsData data;
    EXPECT_THROW(openWithFiles(data, fileSystem), TableLoadError);
    EXPECT_EQ(column(data.ActTable, "Name"), (std::vector<Value> { text("Grain"), text("Salt") }));
    // The mark tells a partly loaded table from a complete one; loading is over all the same and
    // the table is back in Browse.
    EXPECT_TRUE(data.ActTable.persistentLoadFailed);
    EXPECT_FALSE(data.ActTable.loading());
    EXPECT_EQ(data.ActTable.state(), TableState::Browse);
}

TEST(TableFileReading, AFileThatCannotBeOpenedSaysSo)
{
    MemoryFileSystem memory;
    // The file does exist, so the failure comes from opening it; a missing file would simply load
    // as empty.
    memory.files["MESS.CSV"] = test::fileBytes(fixtureFolder() / "MESS.CSV");
    FaultyFileSystem fileSystem(memory);
    fileSystem.failOpenRead = true;
    NewsData data;
    try {
        openWithFiles(data, fileSystem);
        ADD_FAILURE() << "the load did not fail";
    } catch (const TableLoadError& error) {
        EXPECT_EQ(error.message(), "Cannot open file MESS.CSV");
        EXPECT_EQ(error.detail(), "Permission denied");
        EXPECT_EQ(std::string(error.what()), "MESS.CSV: Cannot open file MESS.CSV (Permission denied)");
    }
}

// ---- files from elsewhere ----

const std::string messHeader = R"("PK","StartPK","Message","Date","Type","SortX","F",,)";
const std::string actsHeader
    = R"("PK","PKMess","PKAct","PKParam","Param","Action Param","Action","LookMasterParam",)";

// The message goes in as raw file text, without escaping, so a caller can break the row on
// purpose: a"b closes the cell after a and leaves b" behind it.
std::string messRow(int pk, const std::string& message = "m")
{
    return "\"" + std::to_string(pk) + R"(","0",")" + message + R"(","05/03/2001","0","0","0",)";
}

TEST(TableFileRoundTrip, ContentThatWouldNotComeBackIsRefusedWithItsLine)
{
    struct Case {
        const char* name;
        const char* file;
        std::string content;
        std::size_t line;
        std::string message;
    };
    // Ten MiB in one cell; the error must show 40 characters and the size instead of the whole.
    const std::string bigCell(10 << 20, '7');
    const std::vector<Case> cases = {
        { "numbers without quotes, as a spreadsheet writes them", "ACTS.CSV",
            crlf({ actsHeader, R"(31,12,4,17,120,"Grain Price = 120",,,)" }), 2,
            "the cell '31' is not in double quotes, so it reads as no value and would be written back "
            "empty" },
        { "an unquoted number in the last column", "PARAML.CSV",
            crlf({ R"("PK","NGroup","Val","Name",)", R"("1","8","3",Grain)" }), 2,
            "the cell 'Grain' is not" },
        { "an unquoted single character at the line's end", "PARAML.CSV",
            crlf({ R"("PK","NGroup","Val","Name",)", R"("1","8","3",9)" }), 2, "the cell '9' is not" },
        { "a space after a closing quote shifts the cells", "PARAML.CSV",
            crlf({ R"("PK","NGroup","Val","Name",)", R"("1" ,"8","3","Grain",)" }), 2,
            "the text ' ' after the closing quote" },
        { "text after a closing quote", "MESS.CSV", crlf({ messHeader, messRow(1), messRow(2, R"(a"b)") }), 3,
            "the text 'b\"' after the closing quote of a cell would be lost" },
        { "a cell beyond the columns", "ACTL.CSV", crlf({ "h", R"("4","8","0","7","100","Grain","extra",)" }),
            2, "the cell '\"extra\"' lies beyond the table's 6 columns and would be lost" },
        { "a zero byte inside a text", "MESS.CSV", crlf({ messHeader, messRow(1), messRow(2, "a\0b"s) }), 3,
            "a zero byte" },
        { "a zero byte at the end of the file", "MESS.CSV", crlf({ messHeader, messRow(1) }) + "\0"s, 3,
            "a zero byte" },
        { "UTF-16 with its byte order mark", "MESS.CSV", "\xFF\xFE\"\0P\0K\0\"\0\r\0\n\0"s, 1,
            "the file is UTF-16 text" },
        { "UTF-16 without a byte order mark", "ACTL.CSV", "\"\0P\0K\0\"\0\r\0\n\0"s, 1, "a zero byte" },
        { "a UTF-8 byte order mark", "PARAML.CSV",
            "\xEF\xBB\xBF" + crlf({ R"("PK","NGroup","Val","Name",)" }), 1,
            "the file begins with a UTF-8 byte order mark" },
        { "a repeated key in MESS.CSV", "MESS.CSV",
            crlf({ messHeader, messRow(1), messRow(2), "", messRow(1) }), 5,
            "PK 1 is repeated: line 2 has it too" },
        { "the first repeat in the file of two repeated keys", "MESS.CSV",
            crlf({ messHeader, messRow(1), messRow(2), messRow(2), messRow(1) }), 4,
            "PK 2 is repeated: line 3 has it too" },
        { "a repeated key in ACTS.CSV", "ACTS.CSV",
            crlf({ actsHeader, R"("7","1","2","0","15","15",,,)", R"("7","2","2","0","15","15",,,)" }), 3,
            "PK 7 is repeated: line 2 has it too" },
        { "a huge bad cell is quoted short", "MESS.CSV",
            crlf({ messHeader, messRow(1), bigCell + ",\"0\"," }), 3,
            "the cell '" + std::string(40, '7') + "...' (" + std::to_string(bigCell.size())
                + " characters) is not in double quotes" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t chunk : { std::size_t { 8192 }, std::size_t { 5 } }) {
            MemoryFileSystem fileSystem;
            fileSystem.files[c.file] = c.content;
            fileSystem.readChunk = chunk;
            NewsData data;
            try {
                openWithFiles(data, fileSystem);
                ADD_FAILURE() << "the load did not fail";
            } catch (const TableLoadError& error) {
                EXPECT_EQ(error.file(), c.file);
                EXPECT_EQ(error.line(), c.line);
                EXPECT_TRUE(error.message().starts_with(c.message)) << error.message();
                EXPECT_TRUE(error.hint().starts_with("Saved by another program?")) << error.hint();
                EXPECT_LT(std::string(error.what()).size(), 600u);
                EXPECT_NE(std::string(error.what()).find("\n" + error.hint()), std::string::npos);
            }
            // A refused load must leave the file as it was and create no other.
            EXPECT_EQ(fileSystem.files.at(c.file), c.content);
            EXPECT_EQ(fileSystem.files.size(), 1u);
        }
    }
}

TEST(TableFileRoundTrip, WhatTheFormatKeepsStillLoadsAndIsCounted)
{
    struct Case {
        const char* name;
        const char* file;
        std::string content;
        std::size_t changedRows;
        std::size_t firstChangedLine;
    };
    const std::vector<Case> cases = {
        { "the program's own files", "MESS.CSV", test::fileBytes(fixtureFolder() / "MESS.CSV"), 0, 0 },
        { "a text cut to 125 characters", "MESS.CSV",
            crlf({ messHeader, messRow(1), messRow(2, std::string(126, 'x')),
                messRow(3, std::string(200, 'y')) }),
            2, 3 },
        { "a short row takes its new-row values", "PARAML.CSV",
            crlf({ R"("PK","NGroup","Val","Name",)", R"("1","8","3","Grain",)", R"("2",)" }), 0, 0 },
        { "a short row whose missing Param takes its default", "ACTS.CSV",
            crlf({ actsHeader, R"("7","1","2","0","15","15",,,)", R"("5","1",)" }), 1, 3 },
        { "spaces outside the quotes", "PARAML.CSV",
            crlf({ R"("PK","NGroup","Val","Name",)", R"( "1", "8","3","Grain",  )" }), 0, 0 },
        { "an empty file", "ACTL.CSV", "", 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem fileSystem;
        fileSystem.files[c.file] = c.content;
        NewsData data;
        LoadNotes notes;
        try {
            // Only the table under test loads its file, so the notes hold nothing from the others.
            data.openAll([&](Table& table) {
                if (table.persistence.PersistentFile == c.file)
                    LoadPersistent(table, fileSystem, &notes);
            });
        } catch (const TableLoadError& error) {
            ADD_FAILURE() << error.what();
            continue;
        }
        EXPECT_EQ(notes.changedRows, c.changedRows);
        EXPECT_EQ(notes.firstChangedLine, c.firstChangedLine);
        const std::string told = describeLoadNotes(c.file, notes);
        EXPECT_EQ(told.empty(), c.changedRows == 0) << told;
        if (c.changedRows > 1) {
            EXPECT_TRUE(
                told.starts_with(std::string(c.file) + ": " + std::to_string(c.changedRows) + " rows"))
                << told;
        }
    }
}

TEST(TableFileRoundTrip, AShortRowWithADefaultIsCounted)
{
    MemoryFileSystem fileSystem;
    fileSystem.files["q.csv"] = header + crlf({ R"("1","x","2",)", R"("2","y",)" });
    Table t("Quirks");
    defineQuirkTable(t);
    t.open();
    LoadNotes notes;
    LoadFromFile(t, "q.csv", fileSystem, LoadCheck::RoundTrip, &notes);
    EXPECT_EQ(t.rowCount(), 2u);
    EXPECT_EQ(notes.changedRows, 1u);
    EXPECT_EQ(notes.firstChangedLine, 3u);
}

TEST(TableFileReading, LinesAfterAZeroByteKeepTheirNumbers)
{
    MemoryFileSystem fileSystem;
    fileSystem.files["q.csv"] = header + "\"1\",\0\"2\",\r\n\0\0\"x\","s;
    Table t("Quirks");
    defineQuirkTable(t);
    t.open();
    try {
        LoadFromFile(t, "q.csv", fileSystem);
        ADD_FAILURE() << "the load did not fail";
    } catch (const TableLoadError& error) {
        EXPECT_EQ(error.line(), 3u);
        EXPECT_EQ(error.message(), "'x' is not a valid integer value for field 'A'");
    }
}

TEST(TableFileMessages, QuotedValuesAreShortAndShowWhatIsNotText)
{
    struct Case {
        std::string value;
        std::string shown;
    };
    // Forty characters are shown whole; from 41 on the value is cut and its length added. The byte
    // \xE9 is turned into UTF-8, while control bytes and bytes such as \x80 appear as hex codes.
    const std::vector<Case> cases = {
        { "12x", "'12x'" },
        { "", "''" },
        { "a\0b\r\n\x7F"s, "'a\\x00b\\x0D\\x0A\\x7F'" },
        { "\xE9t\xE9 \x80\x9D", "'\xC3\xA9t\xC3\xA9 \\x80\\x9D'" },
        { std::string(40, 'a'), "'" + std::string(40, 'a') + "'" },
        { std::string(41, 'a'), "'" + std::string(40, 'a') + "...' (41 characters)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(quotedValue(c.value), c.shown);
}

// The machine's own file system; a read that never ends kills the test after 20 seconds.
class RealFileTest : public ::testing::Test {
protected:
    // SIGALRM ends the whole test program, so TearDown has to cancel it or a later test would be
    // killed.
    void SetUp() override { alarm(20); }
    void TearDown() override { alarm(0); }
    TempFolder folder;
};

TEST_F(RealFileTest, OnlyRegularFilesAreReadAndTheOthersAreNamed)
{
    // Opening a named pipe to read waits until someone writes, and /dev/zero never ends, so the
    // kind of file has to be known before any reading starts.
    ASSERT_EQ(mkfifo((folder / "MESS.CSV").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "ACTS.CSV");
    // The link is followed: the reason names the device it leads to, not the link.
    std::filesystem::create_symlink("/dev/zero", folder / "ACTL.CSV");
    struct Case {
        const char* file;
        const char* reason;
    };
    for (const Case& c : { Case { "MESS.CSV", "it is a named pipe, not a regular file" },
             Case { "ACTS.CSV", "it is a folder, not a file" },
             Case { "ACTL.CSV", "it is a device, not a regular file" } }) {
        SCOPED_TRACE(c.file);
        Table table("T");
        table.addField(quirkField("A", FieldKind::Integer, 0));
        table.persistence.Persistent = true;
        table.persistence.PersistentFile = (folder / c.file).string();
        try {
            table.open([](Table& t) { LoadPersistent(t, FileSystem::local()); });
            ADD_FAILURE() << "the load did not fail";
        } catch (const TableLoadError& error) {
            EXPECT_EQ(error.message(), "Cannot open file " + (folder / c.file).string());
            EXPECT_EQ(error.detail(), c.reason);
        }
    }
}

TEST(TableFileReading, AMissingFileLeavesTheTableEmptyAndIsCreatedAtTheEnd)
{
    MemoryFileSystem fileSystem;
    NewsData data;
    openWithFiles(data, fileSystem);
    EXPECT_EQ(data.MessTable.rowCount(), 0u);
    // Loading nothing does not count as saved; the flag is set once SavePersistent has written the
    // file, which here is a header alone.
    EXPECT_FALSE(data.MessTable.persistentSaved);
    SavePersistent(data.MessTable, fileSystem);
    EXPECT_EQ(
        fileSystem.files["MESS.CSV"], crlf({ R"("PK","StartPK","Message","Date","Type","SortX","F",,)" }));
    EXPECT_TRUE(data.MessTable.persistentSaved);
}

} // namespace
