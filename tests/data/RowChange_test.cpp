/*
 * Checks that the changes a table reports while rows are stored are enough to take the work back,
 * repeat it, and rebuild the same rows on an empty table. The tests on recorded work set up a
 * table through define, collect RowChange records from OnRowStored, and feed them or their
 * inverses to applyChange. Snapshots decide whether the result is right, and bookkeepingFault is
 * asked between steps so that a fault shows up where it arises. A change fits the state it was
 * recorded in, so changes go back newest first and forward oldest first.
 */
#include "data/RowChange.h"
#include "data/Table.h"
#include "data/TableError.h"
#include "support/FieldDefs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace qb;

namespace {

using test::field;

// (PK, Key, Text) rows; Key repeats a lot, so rows with equal keys keep an order of their own.
void define(Table& table, bool sorted)
{
    table.addField(field("PK", FieldKind::AutoInc));
    table.addField(field("Key", FieldKind::Integer));
    table.addField(field("Text", FieldKind::String, 8));
    IndexDef byKey;
    byKey.name = "Key";
    byKey.fields = { "Key" };
    table.addIndex(byKey);
    IndexDef byPK;
    byPK.name = "PK";
    byPK.fields = { "PK" };
    table.addIndex(byPK);
    // Kept in order beside the current one, so that a change moves the row in an index of each kind.
    table.keepIndex("Key");
    table.keepIndex("PK");
    if (sorted)
        table.SortFields = "Key";
    table.open();
    if (sorted)
        table.Sort(0);
}

// Every row in the current order, and the key the next insertion gets.
struct Snapshot {
    // Compared by position, so the same rows in another order make two snapshots differ.
    std::vector<std::vector<Value>> rows;
    std::int64_t counter = 0;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshot(const Table& table)
{
    Snapshot shot;
    for (std::size_t p = 0; p < table.rowCount(); ++p) {
        std::vector<Value> row;
        // The bound matches the three fields that define adds.
        for (int f = 0; f < 3; ++f)
            row.push_back(table.storedValueAt(p, f));
        shot.rows.push_back(row);
    }
    shot.counter = table.autoIncrementCounter();
    return shot;
}

// A few hundred inserts, edits and deletes at random places, each recorded as it is stored.
std::vector<RowChange> randomWork(Table& table, unsigned seed, int steps)
{
    std::vector<RowChange> changes;
    // The handler holds a reference to a local vector, so it has to be taken off before this
    // function returns.
    table.OnRowStored = [&changes](Table&, const RowChange& change) { changes.push_back(change); };
    std::mt19937 random(seed);
    // Gives 0 to below - 1. below must be positive, since a remainder by zero is undefined.
    const auto pick
        = [&random](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    for (int i = 0; i < steps; ++i) {
        if (table.rowCount() > 0)
            table.moveTo(static_cast<std::size_t>(pick(static_cast<int>(table.rowCount()))));
        // With fewer than five rows the step is an insertion, so edits and deletes have a row to
        // act on. Otherwise 0 and 1 insert, 2 edits and 3 deletes, which grows the table by about
        // one row in four steps.
        const int what = table.rowCount() < 5 ? 0 : pick(4);
        if (what <= 1) {
            table.insert();
            table.setInteger("Key", pick(6));
            table.setString("Text", "t" + std::to_string(i));
            table.post();
        } else if (what == 2) {
            table.edit();
            // About half of the edits draw a new Key, which may move the row; the others leave it
            // in its place in Key order.
            if (pick(2) == 0)
                table.setInteger("Key", pick(6));
            // The step number makes this text new, so the edit stores a real change even when Key
            // stays the same.
            table.setString("Text", "e" + std::to_string(i));
            table.post();
        } else {
            table.remove();
        }
        // Stops at the first fault, because later steps would only build on the damage.
        if (const std::string fault = table.bookkeepingFault(); !fault.empty()) {
            ADD_FAILURE() << "step " << i << ": " << fault;
            break;
        }
    }
    table.OnRowStored = nullptr;
    return changes;
}

// The seed fixes the whole sequence of work, so a failing case can be run again exactly.
struct Case {
    bool sorted;
    unsigned seed;
};

class RowChangeTest : public ::testing::TestWithParam<Case> { };

TEST_P(RowChangeTest, BackwardsRestoresEveryRowAndForwardsRepeatsTheWork)
{
    Table table("T");
    define(table, GetParam().sorted);
    const Snapshot start = snapshot(table);
    const auto changes = randomWork(table, GetParam().seed, 300);
    const Snapshot end = snapshot(table);
    // Without this check, a table that reported nothing would pass the rest with no changes to
    // apply.
    ASSERT_GT(changes.size(), 250u);

    // Places are positions at the time of the change, so only the newest change fits the table as
    // it now stands.
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        table.applyChange(change->inverse());
        // The difference numbers changes from 1 for the oldest, as the i + 1 in the loops below
        // does.
        ASSERT_EQ(table.bookkeepingFault(), "") << "taking back change " << changes.rend() - change;
    }
    Snapshot undone = snapshot(table);
    undone.counter = start.counter; // taking an insertion back hands out no key again
    EXPECT_EQ(undone, start);

    for (std::size_t i = 0; i < changes.size(); ++i) {
        table.applyChange(changes[i]);
        ASSERT_EQ(table.bookkeepingFault(), "") << "repeating change " << i + 1;
    }
    EXPECT_EQ(snapshot(table), end);

    // Replayed on a fresh table, as after a crash.
    Table replayed("T");
    // The fresh table has handed out no keys, so the counter in the final comparison must come
    // from the changes alone.
    define(replayed, GetParam().sorted);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        replayed.applyChange(changes[i]);
        ASSERT_EQ(replayed.bookkeepingFault(), "") << "replaying change " << i + 1;
    }
    EXPECT_EQ(snapshot(replayed), end);
}

// Rows of Key 0 in the table, and how many of them the table counts for its CountRowsIf.
std::pair<std::size_t, std::size_t> keyZeroRows(const Table& table)
{
    std::size_t rows = 0;
    // Counts by walking the stored rows, independently of the table's own tally. Field 1 is Key.
    for (std::size_t p = 0; p < table.rowCount(); ++p)
        rows += table.storedValueAt(p, 1) == Value { 0 } ? 1 : 0;
    return { rows, table.countedRows() };
}

TEST_P(RowChangeTest, TheRowsATableCountsStayCountedBackwardsAndForwards)
{
    Table table("T");
    define(table, GetParam().sorted);
    // Set while the table is still empty, so there are no earlier rows to count.
    table.CountRowsIf = [](const std::vector<Value>& values) { return values[1] == Value { 0 }; };
    const auto changes = randomWork(table, GetParam().seed, 300);
    const auto end = keyZeroRows(table);
    ASSERT_GT(end.first, 0u);
    EXPECT_EQ(end.second, end.first);

    for (auto change = changes.rbegin(); change != changes.rend(); ++change)
        table.applyChange(change->inverse());
    // The work began on an empty table, so both counts must return to zero.
    EXPECT_EQ(keyZeroRows(table), std::make_pair(std::size_t { 0 }, std::size_t { 0 }));
    for (const RowChange& change : changes)
        table.applyChange(change);
    EXPECT_EQ(keyZeroRows(table), end);
}

INSTANTIATE_TEST_SUITE_P(Orders, RowChangeTest,
    ::testing::Values(Case { true, 1 }, Case { true, 7 }, Case { false, 3 }, Case { false, 11 }));

TEST(RowChange, InverseSwapsSidesAndKinds)
{
    // An insertion has no place or values before it, only after it.
    RowChange insert { RowChangeKind::Insert, {}, {}, { 4, 2 }, { Value { 7 } } };
    const RowChange back = insert.inverse();
    EXPECT_EQ(back.kind, RowChangeKind::Delete);
    EXPECT_EQ(back.placeBefore, (RowPlace { 4, 2 }));
    EXPECT_EQ(back.before, insert.after);
    EXPECT_EQ(back.inverse(), insert);
}

TEST(RowChange, AnEditThatChangesNothingIsNotTold)
{
    Table table("T");
    define(table, true);
    table.insert();
    table.setInteger("Key", 1);
    table.post();
    int told = 0;
    // Set after the insertion, so only the edits below can be told.
    table.OnRowStored = [&told](Table&, const RowChange&) { ++told; };
    table.edit();
    table.setInteger("Key", 1);
    table.post();
    EXPECT_EQ(told, 0);
    table.edit();
    table.setString("Text", "x");
    table.post();
    EXPECT_EQ(told, 1);
}

TEST(RowChange, AChangeThatDoesNotFitIsRefusedAndChangesNothing)
{
    Table table("T");
    define(table, true);
    std::vector<RowChange> changes;
    table.OnRowStored = [&changes](Table&, const RowChange& change) { changes.push_back(change); };
    for (int key : { 1, 2 }) {
        table.insert();
        table.setInteger("Key", key);
        table.post();
    }
    table.OnRowStored = nullptr;
    const Snapshot before = snapshot(table);
    // Deletes the row with Key 1, but claims that its Key was 5.
    RowChange wrongValues = changes[0].inverse();
    wrongValues.before[1] = Value { 5 };
    RowChange pastTheEnd = changes[1];
    // Position 9 lies beyond a table of two rows.
    pastTheEnd.placeAfter.current = 9;
    RowChange textForANumber = changes[1];
    textForANumber.after[1] = Value { std::string("two") };
    RowChange textTooLong = changes[1];
    // Nine characters, one more than the size of 8 given to Text.
    textTooLong.after[2] = Value { std::string(9, 'x') };
    for (const RowChange& change : { wrongValues, pastTheEnd, textForANumber, textTooLong })
        EXPECT_THROW(table.applyChange(change), TableError);
    EXPECT_EQ(snapshot(table), before);

    // The inverse would fit the stored rows; it is the unposted edit that makes the table refuse
    // it.
    table.edit();
    table.setString("Text", "pending");
    EXPECT_THROW(table.applyChange(changes[1].inverse()), TableError);
}

TEST(RowChange, FindByKeyUsesTheKeyAndReportsTheCurrentPosition)
{
    Table table("T");
    define(table, true);
    for (int key : { 3, 1, 2 }) {
        table.insert();
        table.setInteger("Key", key);
        table.post();
    }
    // Keys 0, 1, 2 were handed out for 3, 1, 2: sorted by Key the row with PK 1 comes first.
    EXPECT_EQ(table.findByKey("PK", Value { 0 }), 2u);
    EXPECT_EQ(table.findByKey("PK", Value { 1 }), 0u);
    EXPECT_EQ(table.findByKey("Text", Value {}), 0u); // no index on Text: a walk
    // A key that no row holds gives an empty result, not an exception.
    EXPECT_EQ(table.findByKey("PK", Value { 9 }), std::nullopt);
}

} // namespace
