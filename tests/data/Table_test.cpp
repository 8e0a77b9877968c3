/*
 * Checks the in-memory Table and the structures under it: keys, cursor, sorting, filtering,
 * pending edits, unique indexes and notifications. The small tests share a fixture whose rows go
 * through store() and are read back through view(), so that each expectation is a short list of
 * texts in view order. The larger ones run the fast code, such as index rebuilding, ranks,
 * narrowed views and the block list, next to a plain model like std::stable_sort or a vector and
 * demand identical results. Their data is scrambled by fixed arithmetic, so a failure repeats on
 * each run.
 */
#include "data/BlockList.h"
#include "data/DataSource.h"
#include "data/NewsData.h"
#include "data/Table.h"
#include "data/TableError.h"
#include "data/TableIndex.h"
#include "support/FieldDefs.h"
#include "support/ScheduleBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace qb;

namespace {

using test::field;

// The index takes the name of its single field, so one string describes both.
IndexDef indexOn(std::string name, bool unique = false, bool primary = false)
{
    IndexDef def;
    def.name = name;
    def.fields = { name };
    def.unique = unique;
    def.primary = primary;
    return def;
}

// A table of (PK, Key, Text) rows with a filter that can be switched by the test.
class TableTest : public ::testing::Test {
protected:
    // The table is left closed, because several tests add an index or set a property before
    // opening it. Each test has to call open() itself.
    TableTest()
    {
        table.addField(field("PK", FieldKind::AutoInc));
        table.addField(field("Key", FieldKind::Integer));
        table.addField(field("Text", FieldKind::String, 5));
        table.addIndex(indexOn("PK", false, true));
        table.addIndex(indexOn("Key"));
        // With no hide function set each row is accepted. The hook hides rows only after
        // setFiltered(true), and filterCalls lets a test see whether the table asked again.
        table.OnFilterRecord = [this](Table& t, bool& accept) {
            ++filterCalls;
            accept = !hide || !hide(t);
        };
    }

    // Inserts before the current row, as the editing commands do.
    std::int32_t add(std::int32_t key, const std::string& text = "") { return store(false, key, text); }
    // Appends after the last row, as loading a file does.
    std::int32_t addAtEnd(std::int32_t key, const std::string& text = "") { return store(true, key, text); }

    std::int32_t store(bool atEnd, std::int32_t key, const std::string& text)
    {
        if (atEnd)
            table.append();
        else
            table.insert();
        // The key is already assigned when the insertion begins, so it can be read before the
        // post. After the post the cursor need not be on the new row, and reading it then could
        // return another row's key.
        const auto pk = table.asInteger("PK");
        table.setInteger("Key", key);
        table.setString("Text", text);
        table.post();
        return pk;
    }

    // Walking the view moves the cursor to the end and ends any pending change, so a test that
    // cares about the current row has to position it again afterwards.
    std::vector<std::string> view()
    {
        std::vector<std::string> texts;
        for (table.first(); !table.eof(); table.next())
            texts.push_back(table.asString("Text"));
        return texts;
    }

    void sortByKey(SortOptionSet options = 0)
    {
        table.SortFields = "Key";
        table.Sort(options);
    }

    Table table { "T" };
    std::function<bool(Table&)> hide;
    int filterCalls = 0;
};

// Only a TableError counts as the expected outcome. The text is compared by content, since one
// side is a std::string.
void expectError(const std::function<void()>& action, const std::string& text)
{
    try {
        action();
        ADD_FAILURE() << "no error, expected: " << text;
    } catch (const TableError& error) {
        EXPECT_EQ(error.what(), text);
    }
}

TEST_F(TableTest, AutoIncrementStartsAtMinimumAndSkipsNothingOnCancel)
{
    table.AutoIncMinValue = 0;
    table.open();
    table.insert();
    EXPECT_EQ(table.asInteger("PK"), 0);
    // Cancelling gives the key 0 back, so the next row gets it again. EmptyTable does not reset
    // the counter: after keys 0 and 1 the next row gets 2.
    table.cancel();
    EXPECT_EQ(add(1), 0);
    EXPECT_EQ(add(1), 1);
    table.EmptyTable();
    EXPECT_TRUE(table.isEmpty());
    EXPECT_EQ(add(1), 2) << "keys are not reused after EmptyTable";
}

TEST_F(TableTest, ExplicitKeyRaisesTheCounter)
{
    table.open();
    table.insert();
    table.setInteger("PK", 41);
    table.post();
    EXPECT_EQ(add(0), 42);
}

TEST_F(TableTest, SortIsStableAndNewRowsGoBeforeEqualKeys)
{
    table.open();
    addAtEnd(2, "a");
    addAtEnd(1, "b");
    addAtEnd(2, "c");
    table.Sort(0); // no sort fields: row order stays
    EXPECT_EQ(view(), (std::vector<std::string> { "a", "b", "c" }));
    sortByKey();
    EXPECT_EQ(view(), (std::vector<std::string> { "b", "a", "c" }));
    // The new row with key 2 goes before "a" and "c", which have the same key. The descending sort
    // that follows reverses the keys but not the ties, so d, a, c keep their order and "b" with
    // key 1 comes last.
    add(2, "d");
    EXPECT_EQ(view(), (std::vector<std::string> { "b", "d", "a", "c" }));
    sortByKey(mtcoDescending);
    EXPECT_EQ(view(), (std::vector<std::string> { "d", "a", "c", "b" }));
}

TEST_F(TableTest, RowsWithoutAKeySortFirstAndLastWhenDescending)
{
    table.open();
    addAtEnd(1, "a");
    // The key is never assigned here, so it is null rather than 0. Null ranks below every value,
    // which puts the row first when ascending and last when descending.
    table.append();
    table.setString("Text", "none");
    table.post();
    addAtEnd(2, "b");
    sortByKey();
    EXPECT_EQ(view(), (std::vector<std::string> { "none", "a", "b" }));
    sortByKey(mtcoDescending);
    EXPECT_EQ(view(), (std::vector<std::string> { "b", "a", "none" }));
}

TEST(TableSortTest, DatesSortByTheirDayWithTiesInPriorOrder)
{
    Table table("Dates");
    table.addField(field("PK", FieldKind::AutoInc));
    table.addField(field("Day", FieldKind::Date));
    table.open();
    // The 0.0 marks a row that gets no date. Rows 1 and 3 both fall on day 36770 and keep their
    // prior order, although 0.75 is later in the day than 0.25.
    for (double day : { 36771.0, 36770.75, 0.0, 36770.25 }) {
        table.append();
        if (day != 0.0)
            table.setDate("Day", day);
        table.post();
    }
    table.SortFields = "Day";
    table.Sort(0);
    std::vector<int> keys;
    for (table.first(); !table.eof(); table.next())
        keys.push_back(table.asInteger("PK"));
    EXPECT_EQ(keys, (std::vector<int> { 2, 1, 3, 0 })) << "no value first; 36770.75 and .25 tie on their day";
}

TEST_F(TableTest, StoredValuesIgnoreAPendingEdit)
{
    table.open();
    add(1, "old");
    table.edit();
    table.setString("Text", "new");
    const int text = table.fieldIndex("Text");
    // valueAt shows the row as it is being edited, with the pending text laid over it, while
    // storedValueAt reads what was last posted. Code that needs committed data has to use the
    // second.
    EXPECT_EQ(table.valueAt(0, text), Value { std::string("new") });
    EXPECT_EQ(table.storedValueAt(0, text), Value { std::string("old") });
}

TEST_F(TableTest, PlacingByBisectionMatchesTheLinearRule)
{
    table.open();
    sortByKey();
    // Long enough for bisection; every new row must land before its equal keys.
    for (int round = 0; round < 3; ++round)
        for (int key = 0; key < 15; ++key)
            add(key, std::to_string(round));
    table.first();
    // Each round put its row before the equal keys of earlier rounds, so within a key the rounds
    // read 2, 1, 0. Placement after the equal keys would give 0, 1, 2.
    for (int key = 0; key < 15; ++key)
        for (int round = 2; round >= 0; --round) {
            ASSERT_FALSE(table.eof());
            EXPECT_EQ(table.asInteger("Key"), key);
            EXPECT_EQ(table.asString("Text"), std::to_string(round));
            table.next();
        }
}

TEST_F(TableTest, EditMovesARowOnlyWhenItsKeyChanged)
{
    table.open();
    sortByKey();
    // "c" lands before "b" because both have key 2, so the view starts as a, c, b. Changing only a
    // text must leave that order alone.
    add(1, "a");
    add(2, "b");
    add(2, "c");
    table.first(); // a
    table.edit();
    table.setString("Text", "A");
    table.post();
    EXPECT_EQ(view(), (std::vector<std::string> { "A", "c", "b" }));
    table.first();
    table.edit();
    // With key 2 the row is placed again, before "c" and "b", which happens to be where it already
    // stood. Giving the last row, "b", key 0 then moves it to the front.
    table.setInteger("Key", 2);
    table.post();
    EXPECT_EQ(view(), (std::vector<std::string> { "A", "c", "b" })) << "placed before the equal keys";
    table.last();
    table.edit();
    table.setInteger("Key", 0);
    table.post();
    EXPECT_EQ(view(), (std::vector<std::string> { "b", "A", "c" }));
}

TEST_F(TableTest, CursorAfterDeleteInAFilteredView)
{
    table.open();
    for (int key = 0; key < 6; ++key)
        addAtEnd(key, std::to_string(key));
    hide = [](Table& t) { return t.asInteger("Key") % 2 == 1; };
    table.setFiltered(true);
    EXPECT_EQ(view(), (std::vector<std::string> { "0", "2", "4" }));

    table.first();
    table.next(); // "2"
    // The cursor goes to the next visible row, skipping the hidden "3". When nothing visible
    // follows it falls back to the previous visible row, and with none left the view is empty,
    // with bof and eof both true.
    table.remove();
    EXPECT_EQ(table.asString("Text"), "4") << "next visible row";
    table.remove();
    EXPECT_EQ(table.asString("Text"), "0") << "previous visible row when the last went";
    table.remove();
    EXPECT_TRUE(table.isEmpty());
    EXPECT_TRUE(table.bof());
    EXPECT_TRUE(table.eof());
    expectError([this] { table.remove(); }, "Cannot perform this operation on an empty dataset");
    table.setFiltered(false);
    EXPECT_EQ(view(), (std::vector<std::string> { "1", "3", "5" })) << "hidden rows untouched";
}

TEST_F(TableTest, FilterAnswersAreNeverCached)
{
    table.open();
    add(1, "a");
    add(2, "b");
    int limit = 1;
    // The limit is captured by reference and changed behind the table's back, without a refresh.
    // The second count is right only if the filter is asked again for the rows.
    hide = [&limit](Table& t) { return t.asInteger("Key") > limit; };
    table.setFiltered(true);
    EXPECT_EQ(table.GetRecordCount(), 1);
    limit = 2;
    const int before = filterCalls;
    EXPECT_EQ(table.GetRecordCount(), 2);
    EXPECT_GT(filterCalls, before);
}

TEST_F(TableTest, NewRowAfterTheCurrentOneLeavesTheCursorWhereItWas)
{
    // In PK order a new row has the highest key and lands after the current one. Without
    // AutoReposition the cursor then stays on "one", as long as the view was not empty before.
    table.IndexFieldNames = "PK";
    table.AutoIncMinValue = 0;
    table.open();
    add(0, "one");
    EXPECT_EQ(table.asString("Text"), "one") << "first row into an empty view becomes current";
    add(0, "two");
    EXPECT_EQ(table.asString("Text"), "one");
    table.last();
    EXPECT_EQ(table.asString("Text"), "two");
}

TEST_F(TableTest, AutoRepositionFollowsThePostedRow)
{
    table.AutoReposition = true;
    table.open();
    sortByKey();
    add(5, "5");
    add(1, "1");
    add(9, "9");
    // The order is 1, 5, 9 after the three insertions, so the row just posted is at position 2 and
    // the cursor has moved there with it.
    EXPECT_EQ(table.asString("Text"), "9");
    EXPECT_EQ(table.cursorPosition(), std::optional<std::size_t>(2));
}

TEST_F(TableTest, StateErrorsAndStringSize)
{
    table.open();
    expectError([this] { table.setInteger("Key", 1); }, "Dataset is not in edit mode.");
    // The field holds five characters, so the longer text is cut without an error. Below, an empty
    // string and a cleared field are told apart: only the second is null.
    add(1, "abcdefgh");
    EXPECT_EQ(table.asString("Text"), "abcde");
    table.edit();
    table.setString("Text", "");
    table.post();
    EXPECT_FALSE(table.isNull("Text")) << "empty text is a value";
    table.edit();
    table.clear("Text");
    table.post();
    EXPECT_TRUE(table.isNull("Text"));
}

TEST_F(TableTest, InsertGoesBeforeTheCurrentRowInRowOrder)
{
    table.open();
    add(1, "a");
    add(2, "b");
    EXPECT_EQ(table.asString("Text"), "b") << "the new row stands where the cursor was";
    // The cursor is now on "a", so "c" is inserted before it. A row therefore cannot reach the end
    // of the order through insert(), which is why the fixture has addAtEnd().
    table.last();
    add(3, "c");
    EXPECT_EQ(view(), (std::vector<std::string> { "b", "c", "a" }));
}

TEST_F(TableTest, EditOnAnEmptyViewBeginsAnInsertion)
{
    table.open();
    table.edit();
    EXPECT_EQ(table.state(), TableState::Insert);
}

TEST_F(TableTest, MovingEndsAPendingChange)
{
    table.open();
    add(1, "a");
    // An insertion without any assigned field vanishes when the cursor moves, while a single
    // assignment is enough to have it posted.
    table.insert();
    table.next();
    EXPECT_EQ(table.GetRecordCount(), 1) << "unassigned insertion is dropped";
    table.insert();
    table.setString("Text", "b");
    table.first();
    EXPECT_EQ(table.GetRecordCount(), 2) << "assigned insertion is stored";
}

TEST_F(TableTest, UniqueIndexesRefuseRepeatsPrimaryAloneDoesNot)
{
    table.addIndex(indexOn("Text", true));
    table.open();
    add(1, "a");
    table.insert();
    // The first row already has key 0, so this repeats a primary key on purpose and has to be
    // accepted.
    table.setInteger("PK", 0); // the primary index is not unique
    table.setString("Text", "b");
    table.post();
    table.insert();
    table.setString("Text", "a");
    expectError([this] { table.post(); }, "Duplicate index value. Operation aborted.");
    // A refused post keeps the insertion open, so the values can still be corrected. Here it is
    // cancelled, which leaves the two rows posted before.
    EXPECT_EQ(table.state(), TableState::Insert);
    table.cancel();
    EXPECT_EQ(table.GetRecordCount(), 2);
}

TEST_F(TableTest, SortBeforeOpenHasNoEffect)
{
    // On a closed table the call is ignored entirely: the options stay 0 and are not remembered
    // for when the table opens, so the rows keep the order they were added in.
    table.SortFields = "Key";
    table.Sort(mtcoDescending);
    EXPECT_EQ(table.SortOptions, 0u);
    table.open();
    addAtEnd(2, "a");
    addAtEnd(1, "b");
    EXPECT_EQ(view(), (std::vector<std::string> { "a", "b" }));
}

// Records each notification in order, so that tests can check both the kind and the number.
struct CountingObserver : TableObserver {
    std::vector<TableChange> changes;
    void tableChanged(Table&, TableChange change) override { changes.push_back(change); }
};

TEST_F(TableTest, DetachedControlsHearNothingUntilTheLastReattach)
{
    table.open();
    CountingObserver observer;
    table.addObserver(&observer);
    // The calls nest: two disables need two enables. The insertion and the move made in between
    // are merged into one ViewChanged at the last enable, not replayed one by one.
    table.DisableControls();
    table.DisableControls();
    add(1);
    table.first();
    table.EnableControls();
    EXPECT_TRUE(observer.changes.empty());
    EXPECT_TRUE(table.ControlsDisabled());
    table.EnableControls();
    EXPECT_EQ(observer.changes, std::vector<TableChange> { TableChange::ViewChanged });
    table.removeObserver(&observer);
}

TEST_F(TableTest, ADataSourceSwitchedWhileDetachedTellsItsControlsOnReattach)
{
    table.open();
    // The control listens to the source, not to the table, so the source has to remember a switch
    // made while controls are detached and pass on one change at the reattach.
    DataSource source(table);
    CountingObserver control;
    source.addObserver(&control);
    // Switched off while the table's controls are detached: the grid on it must still empty itself.
    table.DisableControls();
    source.setEnabled(false);
    add(1);
    table.EnableControls();
    EXPECT_EQ(control.changes, std::vector<TableChange> { TableChange::ViewChanged });
    // Switched off and staying off, it passes on nothing more.
    add(2);
    EXPECT_EQ(control.changes.size(), 1u);
    // And on again while detached: the reattach tells it too.
    table.DisableControls();
    source.setEnabled(true);
    table.EnableControls();
    EXPECT_EQ(control.changes.size(), 2u);
    source.removeObserver(&control);
}

TEST_F(TableTest, LoadingDefersIndexesAndChecksUniqueKeysAtTheEnd)
{
    table.addIndex(indexOn("Text", true));
    table.open();
    // While loading, the second "x" is accepted on post because the unique index is not consulted
    // row by row. The repeat surfaces only in endLoad, so a caller must be ready for the error
    // there.
    table.beginLoad();
    for (const char* text : { "x", "y", "x" }) {
        table.append();
        table.setString("Text", text);
        table.post();
    }
    expectError([this] { table.endLoad(); }, "Duplicate index value. Operation aborted.");
}

// Rebuilding an index of several thousand rows with many equal keys gives exactly std::stable_sort's
// order: large enough for the radix sort, with rows without a key among them.
struct RebuildCase {
    const char* name;
    bool byLoad; // rebuilt when loading ends, else by Sort
    const char* field; // "Key" (integer) or "Day" (a date with a time of day)
    SortOptionSet options;
};

class IndexRebuildTest : public ::testing::TestWithParam<RebuildCase> { };

TEST_P(IndexRebuildTest, MatchesStableSortOfThePriorOrder)
{
    const RebuildCase& c = GetParam();
    constexpr int rows = 5000;
    // Below the threshold the radix sort would not run and the test would pass without covering
    // it.
    static_assert(rows > static_cast<int>(radixSortFrom));
    Table table("Big");
    table.addField(field("PK", FieldKind::AutoInc));
    table.addField(field("Key", FieldKind::Integer));
    table.addField(field("Day", FieldKind::Date));
    table.addIndex(indexOn("Key"));
    table.open();
    // Keys from a small range in a scrambled order, every 37th row without one.
    std::vector<std::pair<std::optional<std::int32_t>, std::int32_t>> expected; // (key, PK) in prior order
    if (c.byLoad)
        table.beginLoad();
    for (int i = 0; i < rows; ++i) {
        table.append();
        const std::int32_t pk = table.asInteger("PK");
        std::optional<std::int32_t> key;
        // Multiplying by 7919 scatters the keys over -30 to 30, about 80 rows for each. For i = 1
        // the product leaves 50 modulo 61, so the key is 20.
        if (i % 37 != 0)
            key = static_cast<std::int32_t>((i * 7919) % 61) - 30;
        if (key) {
            table.setInteger("Key", *key);
            // The date is the key as a day plus at most 0.75 of a day. Sorting on Day must
            // therefore give the same order and the same ties as sorting on Key, and one expected
            // list serves both. Row 1 gets 36790.25.
            table.setDate("Day", 36770.0 + *key + 0.25 * (i % 4));
        }
        table.post();
        expected.emplace_back(key, pk);
    }
    const bool descending = (c.options & mtcoDescending) != 0;
    if (c.byLoad) {
        table.endLoad();
    } else {
        table.SortFields = c.field;
        table.Sort(c.options);
    }
    // An empty optional compares less than any value, which matches the rule for rows without a
    // key. Swapping the operands instead of reversing the result keeps ties in prior order.
    std::stable_sort(expected.begin(), expected.end(), [descending](const auto& a, const auto& b) {
        // No key sorts first; a descending order reverses the comparison.
        return descending ? b.first < a.first : a.first < b.first;
    });
    std::vector<std::int32_t> wanted;
    for (const auto& row : expected)
        wanted.push_back(row.second);
    std::vector<std::int32_t> got;
    if (c.byLoad) {
        // The declared index is not current: read it through a sort on the same field, which keeps its ties.
        table.SortFields = "Key";
        table.Sort(0);
    }
    // Positions below rowCount() run through the current order, so reading PK at each one lists
    // the rows as sorted without moving the cursor.
    const int pkField = table.fieldIndex("PK");
    for (std::size_t p = 0; p < table.rowCount(); ++p)
        got.push_back(asInteger(table.valueAt(p, pkField)));
    EXPECT_EQ(got, wanted);
}

INSTANTIATE_TEST_SUITE_P(Rebuilds, IndexRebuildTest,
    ::testing::Values(RebuildCase { "SortAscending", false, "Key", 0 },
        RebuildCase { "SortDescending", false, "Key", mtcoDescending },
        RebuildCase { "SortOnDatesByDay", false, "Day", 0 },
        RebuildCase { "SortOnDatesDescending", false, "Day", mtcoDescending },
        RebuildCase { "EndOfLoad", true, "Key", 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StableKeyOrderTest, MatchesStableSortAcrossTheRadixThreshold)
{
    // The two extremes of the type lie outside the range of the ordinary keys, -2,000,000 to
    // 2,098,000, so rows without a key come out first or last without a special case in the sort.
    constexpr std::int64_t none = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t noneLast = std::numeric_limits<std::int64_t>::max();
    // The counts fall well below the threshold, just below it, exactly on it and above it, so both
    // ways of sorting are held to the same answer.
    for (std::size_t count : { std::size_t { 10 }, radixSortFrom - 1, radixSortFrom, std::size_t { 6000 } }) {
        std::vector<std::int64_t> keys;
        // Negative keys are included because a sort by bytes has to treat the sign specially. The
        // cast comes before the subtraction, which would wrap around in unsigned arithmetic. For i
        // = 1 the remainder is 2254 and the key 254,000.
        for (std::size_t i = 0; i < count; ++i)
            keys.push_back(i % 53 == 0 ? none
                    : i % 59 == 0      ? noneLast
                                       : static_cast<std::int64_t>((i * 104729) % 4099) * 1000 - 2000000);
        std::vector<std::uint32_t> wanted(count);
        for (std::size_t i = 0; i < count; ++i)
            wanted[i] = static_cast<std::uint32_t>(i);
        // Row numbers are sorted by the key they point to. They start in ascending order, so with
        // a stable sort equal keys keep the lower number first.
        std::stable_sort(wanted.begin(), wanted.end(), [&](auto a, auto b) { return keys[a] < keys[b]; });
        EXPECT_EQ(stableKeyOrder(keys), wanted) << count << " keys";
    }
}

// Rows placed again and again at one spot, at the front and at the end use up the room between ranks
// and after the last: each row must still be found at its place, in an index of equal keys and in the
// row order.
TEST(IndexRanksTest, RowsStayFoundWhereverTheyAreInsertedAndRemoved)
{
    for (const bool keyed : { false, true }) {
        SCOPED_TRACE(keyed ? "an index of equal keys" : "the row order");
        RowPool pool;
        TableIndex index(pool);
        // Each row made below holds the value 7, so comparing field 0 cannot tell any two apart
        // and only the ranks can locate a row. Without fields the index is the plain row order.
        if (keyed)
            index.fields = { 0 };
        index.rankSlot = 0;
        std::vector<TableRow*> model;
        // The same position is used in the index and in the model, so the two must hold the same
        // pointers in the same order. The row belongs to the pool, and both keep just a pointer.
        const auto place = [&](std::size_t position) {
            TableRow* row = pool.make(PackedValues(std::vector<Value> { Value { 7 } }));
            index.insertAt(position, row);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(position), row);
        };
        // A search by rank finds a row only while ranks grow along the index; find() would still walk.
        const auto check = [&](const char* after) {
            ASSERT_EQ(index.rows.size(), model.size()) << after;
            // Strictly growing ranks are checked for all neighbours, while find() is sampled at
            // about a hundred positions to keep the test fast.
            for (std::size_t p = 1; p < model.size(); ++p)
                ASSERT_LT(model[p - 1]->ranks[0], model[p]->ranks[0]) << after << ", row " << p;
            for (std::size_t p = 0; p < model.size(); p += 1 + model.size() / 97)
                ASSERT_EQ(index.find(model[p]), p) << after << ", row " << p;
        };
        place(0);
        place(1);
        // Each row goes directly after the first one, in front of the row placed before it. The
        // gap between the same two ranks keeps shrinking until the index has to make room.
        for (int i = 0; i < 200; ++i)
            place(1);
        check("200 rows between the same two");
        for (int i = 0; i < 3000; ++i)
            place(0);
        check("3,000 rows at the front");
        for (int i = 0; i < 20000; ++i)
            place(model.size());
        check("20,000 rows at the end");
        for (std::size_t i = 0; i < 5000; ++i) {
            const std::size_t p = (i * 7919) % model.size();
            // The row leaves the index before it goes back to the pool, since the index still
            // reads it, and the model entry goes last because it supplies the pointer. Half of the
            // removals are followed by an insertion at the same spot, which is still valid when
            // the last row was removed.
            index.erase(model[p]);
            pool.release(model[p]);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(p));
            if (i % 2 == 0)
                place(p);
        }
        check("removals and insertions across the index");
    }
}

// The view read through a narrowing is exactly the view the filter hook gives alone.
std::vector<std::size_t> positionsOf(const ViewRows& view)
{
    std::vector<std::size_t> positions;
    for (std::size_t row = 0; row < view.size(); ++row)
        positions.push_back(view.at(row));
    return positions;
}

std::vector<std::size_t> viewWithoutNarrowing(Table& table)
{
    // The hook is taken out for one call, so viewRows() has only the filter to go by, and is then
    // put back so that later reads of the table are narrowed again.
    auto narrowing = std::exchange(table.OnNarrowView, nullptr);
    const ViewRows view = table.viewRows();
    table.OnNarrowView = std::move(narrowing);
    return positionsOf(view);
}

// One period with the messages that make it awkward. The last field says whether the table's order
// alone can answer the period, or whether the rows have to be picked by the filter.
struct PeriodCase {
    const char* name;
    double from;
    double to;
    std::vector<double> oddDates; // dates with a time of day, or before 30.12.1899
    std::vector<int> oddTypes; // type codes no command makes
    bool answeredByTheOrder;
};

class PeriodNarrowingTest : public ::testing::TestWithParam<PeriodCase> { };

TEST_P(PeriodNarrowingTest, GivesExactlyTheRowsOfTheFilter)
{
    const PeriodCase& c = GetParam();
    NewsData data;
    data.openAll();
    test::ScheduleBuilder schedule(data);
    // Five messages on each of 30 days, 36770 to 36799, give 150 rows, so a period usually covers
    // a run in the middle of the order.
    for (int day = 0; day < 30; ++day)
        for (int type : { 2, 0, 0, 1, 1 })
            schedule.message(36770.0 + day, type, "m" + std::to_string(day));
    for (double date : c.oddDates)
        schedule.message(date, EconomicMessage, "odd date");
    for (int type : c.oddTypes)
        schedule.message(36775.0, type, "odd type");
    data.setPeriod(c.from, c.to);
    Table& messages = data.MessTable;
    const ViewRows view = messages.viewRows();
    // The first check pins down which way was taken, the next that the rows are the same either
    // way. A narrowing that gives up is slow but correct, while one that answers wrongly would
    // hide messages.
    EXPECT_EQ(view.slice, c.answeredByTheOrder);
    const auto wanted = viewWithoutNarrowing(messages);
    EXPECT_EQ(positionsOf(view), wanted);
    EXPECT_EQ(messages.GetRecordCount(), static_cast<int>(wanted.size()));
    // Walking the view and looking rows up see the same rows.
    std::vector<std::size_t> walked;
    for (messages.first(); !messages.eof(); messages.next())
        walked.push_back(*messages.cursorPosition());
    EXPECT_EQ(walked, wanted);
    std::vector<std::size_t> backwards;
    for (messages.last(); !messages.bof(); messages.prior())
        backwards.push_back(*messages.cursorPosition());
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, wanted);
    // The positions in wanted are ascending, which binary_search requires. Asking for every row
    // also covers those outside the view.
    for (std::size_t p = 0; p < messages.rowCount(); ++p)
        EXPECT_EQ(messages.passesFilterAt(p), std::binary_search(wanted.begin(), wanted.end(), p)) << p;
}

// A message at 36771.5, one dated -3 or types that rank elsewhere break the run of rows a period
// would otherwise be, so the order is not expected to answer. Type -1 alone keeps the run whole.
// "OneDay" takes the last day and "Reversed" has its start after its end.
INSTANTIATE_TEST_SUITE_P(Periods, PeriodNarrowingTest,
    ::testing::Values(PeriodCase { "ThreeDays", 36771.0, 36773.0, {}, {}, true },
        PeriodCase { "EndsWithATimeOfDay", 36770.5, 36772.75, {}, {}, true },
        PeriodCase { "OneDay", 36799.0, 36799.0, {}, {}, true },
        PeriodCase { "Reversed", 36775.0, 36771.0, {}, {}, true },
        PeriodCase { "BeforeEveryMessage", 0.0, 0.0, {}, {}, true },
        PeriodCase { "AllOfIt", 0.0, 1.0e6, {}, {}, true },
        PeriodCase { "AMessageWithATimeOfDay", 36771.0, 36771.0, { 36771.5 }, {}, false },
        PeriodCase { "AMessageBefore1899", -5.0, 36771.0, { -3.0 }, {}, false },
        PeriodCase { "TypesOfOtherRanks", 36775.0, 36776.0, {}, { 3, -1, -7, 40 }, false },
        PeriodCase { "TypeMinusOneRanksAsAHint", 36775.0, 36775.0, {}, { -1 }, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ActionNarrowingTest, GivesExactlyTheActionsOfTheFilterForEveryCurrentMessage)
{
    NewsData data;
    data.openAll();
    test::ScheduleBuilder schedule(data);
    std::vector<std::int32_t> messages;
    // Three messages fall on each day from 36770 to 36773. The period set below ends at 36772, so
    // the last three stay out of view.
    for (int i = 0; i < 12; ++i)
        messages.push_back(
            schedule.message(36770.0 + i / 3, i % 3 == 0 ? HintOfTheDay : EconomicMessage, "m"));
    // Actions of several messages interleaved in key order, one with no message.
    for (int i = 0; i < 60; ++i)
        schedule.action(messages[static_cast<std::size_t>((i * 7) % 12)], {});
    test::addAction(data.ActionTable, Value {}, {});
    data.setPeriod(36770.0, 36772.0);
    Table& actions = data.ActionTable;
    int checked = 0;
    for (data.MessTable.first(); !data.MessTable.eof(); data.MessTable.next()) {
        // Which actions are visible depends on the current message, so after each move in
        // MessTable the action table has to be refreshed before its view is read.
        actions.refresh();
        const auto wanted = viewWithoutNarrowing(actions);
        EXPECT_EQ(positionsOf(actions.viewRows()), wanted);
        for (std::size_t p = 0; p < actions.rowCount(); ++p)
            EXPECT_EQ(actions.passesFilterAt(p), std::binary_search(wanted.begin(), wanted.end(), p)) << p;
        std::vector<std::size_t> walked;
        for (actions.first(); !actions.eof(); actions.next())
            walked.push_back(*actions.cursorPosition());
        EXPECT_EQ(walked, wanted);
        checked += actions.GetRecordCount();
    }
    // Guards against a hollow pass: if no action had ever been visible, the comparisons above
    // would have compared empty lists.
    EXPECT_GT(checked, 0);
    data.setPeriod(0.0, 0.0); // no visible message: no visible action
    actions.refresh();
    EXPECT_EQ(actions.GetRecordCount(), 0);
    EXPECT_TRUE(viewWithoutNarrowing(actions).empty());
}

// Ranks find a row among thousands of equal keys; edits and insertions keep them in step.
TEST_F(TableTest, ManyEqualKeysKeepEveryRowFindable)
{
    table.open();
    table.AutoReposition = true;
    for (int i = 0; i < 3000; ++i)
        addAtEnd(i % 3, std::to_string(i % 100));
    sortByKey();
    // Insertions before equal keys, edits that move rows between keys and ones that keep their place.
    for (int i = 0; i < 300; ++i) {
        // Stepping by 37 modulo the row count spreads the edits over the whole order instead of
        // working through neighbours.
        table.moveTo(static_cast<std::size_t>((i * 37) % static_cast<int>(table.rowCount())));
        table.edit();
        // Even rounds give the row key 0, 1 or 2 in turn and may move it into another run of equal
        // keys. Odd rounds change only the text, so the row has to keep its place.
        if (i % 2 == 0)
            table.setInteger("Key", (i / 2) % 3);
        else
            table.setString("Text", "e");
        table.post();
        // After an edit that set the key, the cursor must be on a row with that key, which shows
        // that AutoReposition followed the edited row to its new place.
        ASSERT_EQ(table.asInteger("Key"), i % 2 == 0 ? (i / 2) % 3 : table.asInteger("Key"));
        if (i % 5 == 0)
            add(1, "n");
    }
    // Every row's position is found again after a delete next to it, and the order is still by key.
    const int pk = table.fieldIndex("PK");
    const int key = table.fieldIndex("Key");
    for (std::size_t p = 1; p < table.rowCount(); ++p)
        ASSERT_LE(asInteger(table.valueAt(p - 1, key)), asInteger(table.valueAt(p, key)));
    for (int i = 0; i < 200; ++i) {
        table.moveTo(static_cast<std::size_t>((i * 53) % static_cast<int>(table.rowCount())));
        // The key is noted before the row goes. Finding it nowhere afterwards proves that the
        // current row was removed and not a neighbour with the same sort key.
        const Value removed = table.value("PK");
        table.remove();
        for (std::size_t p = 0; p < table.rowCount(); ++p)
            ASSERT_NE(table.valueAt(p, pk), removed);
    }
    // Every fifth of the 300 rounds added a row, 60 in all, and 200 were removed, so 2860 of 3060
    // remain.
    EXPECT_EQ(table.rowCount(), 3000u + 60u - 200u);
}

// Random insertions and erasures across many blocks leave the same sequence as a plain vector.
TEST(BlockListTest, FollowsAVectorThroughInsertionsAndErasures)
{
    BlockList<int> list;
    std::vector<int> wanted;
    std::uint32_t seed = 12345;
    // A fixed seed makes the sequence the same on each run. The low eight bits are dropped because
    // they repeat quickly in a generator of this kind.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 1000003u; };
    for (int step = 0; step < 20000; ++step) {
        // About one step in three erases, so the list grows by roughly a third of the steps, far
        // enough to spread over several blocks, as asserted after the loop.
        const bool erase = !wanted.empty() && next() % 3 == 0;
        // An insertion may go one past the last element, an erasure may not, hence the extra 1 for
        // insertions only. The check for an empty list avoids a modulo by zero.
        const std::size_t at = wanted.empty() ? 0 : next() % (wanted.size() + (erase ? 0 : 1));
        if (erase) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
            wanted.erase(wanted.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), step);
            wanted.insert(wanted.begin() + static_cast<std::ptrdiff_t>(at), step);
        }
    }
    ASSERT_GT(wanted.size(), 3 * BlockList<int>::blockSize);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), wanted);
    for (std::size_t i = 0; i < wanted.size(); i += 97)
        EXPECT_EQ(list[i], wanted[i]);
    std::vector<int> sorted = wanted;
    std::sort(sorted.begin(), sorted.end());
    list.assign(sorted.begin(), sorted.end());
    // The distance from begin() is compared, which tests that the iterators can be subtracted and
    // jumped with, as a binary search across blocks needs.
    EXPECT_EQ(std::lower_bound(list.begin(), list.end(), sorted[sorted.size() / 2]) - list.begin(),
        std::lower_bound(sorted.begin(), sorted.end(), sorted[sorted.size() / 2]) - sorted.begin());
    // Erasing at the front until nothing is left also covers blocks that run empty one after
    // another.
    while (!list.empty())
        list.erase(list.begin());
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(TableTest, ChangeCountGrowsWithStoredChangesOnly)
{
    table.open();
    add(1, "a");
    add(2, "b");
    std::uint64_t count = table.changeCount();
    table.refresh();
    table.first();
    table.next();
    sortByKey();
    table.edit();
    table.cancel();
    EXPECT_EQ(table.changeCount(), count) << "moves, sorts and a cancelled edit change no row";
    // The order of these steps matters: the edit and the removal need a current row, and
    // EmptyTable comes last with two rows still there to drop. The count is taken anew after each
    // step, so each has to raise it by itself.
    const std::vector<std::function<void()>> changes { [this] { add(3); },
        [this] {
            table.edit();
            table.setString("Text", "c");
            table.post();
        },
        [this] { table.remove(); }, [this] { table.EmptyTable(); } };
    for (const auto& change : changes) {
        change();
        EXPECT_GT(table.changeCount(), count);
        count = table.changeCount();
    }
}

// Lookups see the lookup table through its own order and filter.
TEST(NewsLookupTest, LookupHiddenByTheCatalogueFilterIsEmpty)
{
    NewsData data;
    data.openAll();
    data.setPeriod(36770.0, 36770.0);
    data.ActTable.insert();
    data.ActTable.setInteger("Type", ZimbitsMessage);
    data.ActTable.setString("Name", "Ore");
    data.ActTable.post();
    // The entry exists, but its type is not 0 and the filter hides it, so the lookup returns null
    // as if there were no such name. Once the filter is off, the same call finds the key -1 that
    // the entry received on insertion.
    const Value key = data.ActTable.Lookup("Name", Value { std::string("Ore") }, "PK");
    EXPECT_TRUE(isNull(key)) << "no current message: entries of type 0 only";
    data.ActTable.setFiltered(false);
    EXPECT_EQ(data.ActTable.Lookup("Name", Value { std::string("Ore") }, "PK"), Value { -1 });
}

} // namespace
