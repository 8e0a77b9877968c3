#pragma once

#include "data/Value.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qb {

// The kinds of a Value, in the order of its alternatives.
enum class ValueKind : std::uint8_t { None, Integer, Text, Date };

// A field value read where it is stored, its text not copied.
struct ValueRef {
    ValueKind kind = ValueKind::None;
    std::int32_t integer = 0;
    double days = 0.0;
    std::string_view text;

    Value toValue() const;
};

ValueRef refTo(const Value& value);

// A stored row's values, packed: a kind byte per field, then a number as a variable-length integer,
// a date as its eight bytes, a text as its length and its bytes. Most rows of the news tables fit in
// the object itself; longer ones take one allocation. A vector of Value costs 40 bytes a field.
class PackedValues {
public:
    PackedValues() = default;
    explicit PackedValues(const std::vector<Value>& values);
    PackedValues(const PackedValues& other);
    PackedValues(PackedValues&& other) noexcept;
    PackedValues& operator=(const PackedValues& other);
    PackedValues& operator=(PackedValues&& other) noexcept;
    ~PackedValues();

    // Packs `values` in place of the present ones.
    void assign(const std::vector<Value>& values);

    bool empty() const { return byteCount() == 0; }
    // Reading a field walks the fields before it: rows have a handful.
    ValueRef ref(std::size_t field) const;
    Value operator[](std::size_t field) const { return ref(field).toValue(); }
    std::vector<Value> unpack() const;
    // The same into `values`, whose room is used again.
    void unpackInto(std::vector<Value>& values) const;

    // Equal as the values are equal, not as the bytes are (0.0 and -0.0 are one date).
    bool operator==(const std::vector<Value>& values) const { return unpack() == values; }

    // Room for a row's bytes inside the object; 23 and the size byte keep the object at 24 bytes.
    static constexpr std::size_t inlineCapacity = 23;

private:
    static constexpr std::uint8_t onHeap = 0xFF;

    const std::byte* bytes() const;
    std::byte* bytes();
    std::size_t byteCount() const;
    void adopt(const std::byte* data, std::size_t size);
    void reserve(std::size_t size);
    void release();

    // Inline: the bytes themselves. On the heap: a pointer to them and their count.
    alignas(8) std::byte storage_[inlineCapacity] {};
    std::uint8_t inlineSize_ = 0;
};

inline ValueRef fieldRef(const std::vector<Value>& values, std::size_t field)
{
    return refTo(values[field]);
}

inline ValueRef fieldRef(const PackedValues& values, std::size_t field)
{
    return values.ref(field);
}

} // namespace qb
