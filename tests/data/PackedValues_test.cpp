/*
 * Checks a compact container that packs a row of typed values into one block of bytes, held inside
 * the object when short and on the heap when longer. A shared list of rows supplies the edge
 * cases, and packing, copying, moving and assigning are each run over all of them. Comparison goes
 * by value, and texts can be read without copying them out.
 */
#include "data/PackedValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace qb;
using namespace std::string_literals;

namespace {

// The name is only for the trace, so a failure inside a loop says which row it belongs to.
struct Row {
    const char* name;
    std::vector<Value> values;
};

Value text(std::string bytes)
{
    return Value { std::move(bytes) };
}

Value date(double days)
{
    return Value { DateValue { days } };
}

std::vector<Row> rows()
{
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    // The numbers sit at size limits: 63 and -64 are the last to fit in seven signed bits, 64 is
    // the first that does not, and 8191 is the last for fourteen. Texts with zero bytes need the s
    // suffix, or the literal would be cut at the first zero. In the two inline rows, a text of 19
    // bytes leaves four of the 23 for everything else.
    return {
        { "no fields", {} },
        { "no value and an empty text differ", { Value {}, text(""), Value {} } },
        { "numbers at every varint length and sign",
            { Value { 0 }, Value { -1 }, Value { 63 }, Value { -64 }, Value { 64 }, Value { 8191 },
                Value { 1048576 }, Value { low }, Value { high } } },
        { "dates with a time of day, before 1900 and far ahead",
            { date(36769.75), date(-693593.0), date(2958465.999), date(0.0) } },
        { "texts with zero bytes and Windows-1252 letters",
            { text("a\0b"s), text("caf\xE9 \x80"), text("\0"s) } },
        { "a text whose length takes two bytes", { Value { 1 }, text(std::string(128, 'x')), Value { 2 } } },
        { "a text of 300 bytes", { text(std::string(300, 'q')) } },
        // 23 bytes fit in the object; one more goes to the heap.
        { "exactly the inline room", { Value { 5 }, text(std::string(19, 'i')) } },
        { "one byte past the inline room", { Value { 5 }, text(std::string(20, 'h')) } },
        { "a message row",
            { Value { 1 }, Value { 0 }, text("Feed Zimbits twice a day."), date(36770.0), Value { 2 },
                Value { 2353280 }, Value { 0 }, Value {} } },
    };
}

TEST(PackedValues, EveryRowReadsBackAsItWasPacked)
{
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const PackedValues packed(row.values);
        EXPECT_EQ(packed.unpack(), row.values);
        EXPECT_TRUE(packed == row.values);
        EXPECT_EQ(packed.empty(), row.values.empty());
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            EXPECT_EQ(packed[i], row.values[i]) << "field " << i;
            // Compares the kind with the variant's index, so the order of the ValueKind
            // enumerators must match the order of the alternatives in Value.
            EXPECT_EQ(packed.ref(i).kind, static_cast<ValueKind>(row.values[i].index())) << "field " << i;
        }
        // The index just past the last field must throw, and for the row without fields that is
        // already index 0. The cast only marks the result as deliberately unused.
        EXPECT_THROW(static_cast<void>(packed.ref(row.values.size())), std::out_of_range);
    }
}

TEST(PackedValues, CopiesAndMovesKeepTheValuesAndLeaveTheSourceWhole)
{
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        PackedValues original(row.values);
        PackedValues copy(original);
        EXPECT_EQ(original.unpack(), row.values);
        EXPECT_EQ(copy.unpack(), row.values);

        // The 40 bytes do not fit inline, so the assignment has to replace a heap block, even when
        // the new row is short or empty.
        PackedValues assigned(std::vector<Value> { text(std::string(40, 'o')) });
        assigned = copy;
        EXPECT_EQ(assigned.unpack(), row.values);
        // Self-assignment must not release or overwrite the bytes before they have been copied.
        assigned = assigned;
        EXPECT_EQ(assigned.unpack(), row.values);

        PackedValues moved(std::move(copy));
        EXPECT_EQ(moved.unpack(), row.values);
        // Reading a moved-from object is intended here: the class promises that it is empty, which
        // is more than the language asks of a moved-from object.
        EXPECT_TRUE(copy.empty());
        PackedValues target(std::vector<Value> { Value { 9 } });
        target = std::move(moved);
        EXPECT_EQ(target.unpack(), row.values);
        EXPECT_TRUE(moved.empty());
    }
}

TEST(PackedValues, AssigningOverPresentValuesGivesTheNewOnesWhateverTheirSize)
{
    PackedValues packed;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        // The same object takes every row in turn, so it passes from empty to inline to heap
        // storage and back, and nothing of the previous row may remain.
        packed.assign(row.values);
        EXPECT_EQ(packed.unpack(), row.values);
    }
    // The same size again, on the heap and inline: the room is reused and the bytes are the new ones.
    for (const std::size_t length : { std::size_t { 60 }, std::size_t { 3 } }) {
        packed.assign({ Value { 1 }, text(std::string(length, 'a')) });
        packed.assign({ Value { 2 }, text(std::string(length, 'b')) });
        EXPECT_EQ(packed.unpack(), (std::vector<Value> { Value { 2 }, text(std::string(length, 'b')) }));
    }
    // Starts with three values of other kinds while the packed row holds two. unpackInto must
    // change both kinds and drop the third.
    std::vector<Value> reused { text("left over"), Value { 4 }, Value { 5 } };
    packed.unpackInto(reused);
    EXPECT_EQ(reused, (std::vector<Value> { Value { 2 }, text("bbb") }));
}

TEST(PackedValues, EqualityFollowsTheValuesNotTheBytes)
{
    const PackedValues zero(std::vector<Value> { date(0.0) });
    // Zero and minus zero differ in their bits but are equal as numbers. The NaN below is the
    // reverse case: equal bits would not make it equal to anything. A byte comparison would get
    // both wrong.
    EXPECT_TRUE(zero == std::vector<Value> { date(-0.0) });
    EXPECT_FALSE(zero == std::vector<Value> { Value { 0 } });
    EXPECT_FALSE(zero == std::vector<Value> {});
    EXPECT_FALSE(zero == (std::vector<Value> { date(0.0), Value {} }));

    const PackedValues notANumber(std::vector<Value> { date(std::nan("")) });
    EXPECT_TRUE(std::isnan(std::get<DateValue>(notANumber[0]).days));
    EXPECT_FALSE(notANumber == std::vector<Value> { date(std::nan("")) });
}

TEST(PackedValues, ATextIsReadInPlace)
{
    const PackedValues packed(std::vector<Value> { Value { 7 }, text(std::string(60, 'm')) });
    const ValueRef first = packed.ref(1);
    const ValueRef again = packed.ref(1);
    EXPECT_EQ(first.text, std::string(60, 'm'));
    // The same address from two calls shows that the reference points into the packed bytes. It
    // must not be used after the object is changed or destroyed.
    EXPECT_EQ(first.text.data(), again.text.data());
}

} // namespace
