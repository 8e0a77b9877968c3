/*
 * Turns a row's values into one run of bytes and back. PackedValues measures a row with
 * encodedSize, makes room inline or on the heap, and lets encodeInto fill it. Reading goes the
 * other way: decodeField walks the bytes field by field, and ValueRef::toValue makes an owned
 * Value of what it finds. The size pass, the writing pass and the reading pass must agree on the
 * format, so a change to one has to be made in all three.
 */
#include "data/PackedValues.h"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace qb {

namespace {

// Counts the seven-bit groups of the number, at least one: 127 takes one byte, 300 takes two.
std::size_t varintSize(std::uint32_t number)
{
    std::size_t size = 1;
    for (; number >= 0x80; number >>= 7)
        ++size;
    return size;
}

// Writes the low seven bits first, with the high bit set while more follow: 300 becomes 0xAC 0x02.
// Returns the position after the last byte.
std::byte* putVarint(std::byte* out, std::uint32_t number)
{
    for (; number >= 0x80; number >>= 7)
        *out++ = static_cast<std::byte>((number & 0x7F) | 0x80);
    *out++ = static_cast<std::byte>(number);
    return out;
}

// Stops at the first byte with a clear high bit and has no end to check against, so `at` must
// stand on a number written by putVarint.
std::uint32_t getVarint(const std::byte*& at)
{
    std::uint32_t number = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<std::uint8_t>(*at++);
        number |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            return number;
    }
}

// Small negative numbers stay short: 0, -1, 1, -2 ... become 0, 1, 2, 3 ...
std::uint32_t zigzag(std::int32_t number)
{
    // The shift by 31 gives all ones for a negative number, so -2 becomes 0xFFFFFFFC xor
    // 0xFFFFFFFF, which is 3.
    return (static_cast<std::uint32_t>(number) << 1) ^ static_cast<std::uint32_t>(number >> 31);
}

std::int32_t unzigzag(std::uint32_t number)
{
    // The low bit holds the sign: for 3 the mask is all ones, and 1 xor that mask is -2 again.
    return static_cast<std::int32_t>((number >> 1) ^ (~(number & 1) + 1));
}

// Must count exactly the bytes encodeInto writes, as the room is made from this figure. An integer
// 5 takes 2 bytes, a date 9, the text "abc" 5, and a null its kind byte alone.
std::size_t encodedSize(const std::vector<Value>& values)
{
    std::size_t size = 0;
    for (const Value& value : values) {
        const ValueRef ref = refTo(value);
        size += 1;
        if (ref.kind == ValueKind::Integer)
            size += varintSize(zigzag(ref.integer));
        else if (ref.kind == ValueKind::Date)
            size += sizeof ref.days;
        else if (ref.kind == ValueKind::Text) {
            // The length is stored as a 32-bit number; a longer text would lose its upper bits in
            // the cast.
            if (ref.text.size() > UINT32_MAX)
                throw std::length_error("a text too long for a table row");
            size += varintSize(static_cast<std::uint32_t>(ref.text.size())) + ref.text.size();
        }
    }
    return size;
}

void encodeInto(const std::vector<Value>& values, std::byte* out)
{
    for (const Value& value : values) {
        const ValueRef ref = refTo(value);
        *out++ = static_cast<std::byte>(ref.kind);
        if (ref.kind == ValueKind::Integer) {
            out = putVarint(out, zigzag(ref.integer));
        } else if (ref.kind == ValueKind::Date) {
            // Fields follow each other without padding, so the date may lie at an address unfit
            // for a double; copying bytes avoids that.
            std::memcpy(out, &ref.days, sizeof ref.days);
            out += sizeof ref.days;
        } else if (ref.kind == ValueKind::Text) {
            out = putVarint(out, static_cast<std::uint32_t>(ref.text.size()));
            // An empty view may have a null data pointer, which memcpy must not be given.
            if (!ref.text.empty())
                std::memcpy(out, ref.text.data(), ref.text.size());
            out += ref.text.size();
        }
    }
}

// Reads the field at `at` and leaves `at` after it.
ValueRef decodeField(const std::byte*& at)
{
    ValueRef ref;
    ref.kind = static_cast<ValueKind>(*at++);
    if (ref.kind == ValueKind::Integer) {
        ref.integer = unzigzag(getVarint(at));
    } else if (ref.kind == ValueKind::Date) {
        std::memcpy(&ref.days, at, sizeof ref.days);
        at += sizeof ref.days;
    } else if (ref.kind == ValueKind::Text) {
        const std::uint32_t length = getVarint(at);
        // The view points into the packed bytes and is good only until the row is changed, moved
        // or destroyed.
        ref.text = std::string_view(reinterpret_cast<const char*>(at), length);
        at += length;
    }
    return ref;
}

} // namespace

Value ValueRef::toValue() const
{
    switch (kind) {
    case ValueKind::Integer:
        return Value { integer };
    case ValueKind::Text:
        return Value { std::string(text) };
    case ValueKind::Date:
        return Value { DateValue { days } };
    case ValueKind::None:
        break;
    }
    return Value {};
}

// The text of the result is a view of the string inside `value`, so `value` must outlive it.
ValueRef refTo(const Value& value)
{
    ValueRef ref;
    // The variant's index is taken as the kind, so ValueKind must keep the order of Value's
    // alternatives.
    ref.kind = static_cast<ValueKind>(value.index());
    if (const auto* number = std::get_if<std::int32_t>(&value))
        ref.integer = *number;
    else if (const auto* text = std::get_if<std::string>(&value))
        ref.text = *text;
    else if (const auto* date = std::get_if<DateValue>(&value))
        ref.days = date->days;
    return ref;
}

PackedValues::PackedValues(const std::vector<Value>& values)
{
    assign(values);
}

void PackedValues::assign(const std::vector<Value>& values)
{
    // Measured before anything is released, so a row that is too long throws and leaves the old
    // values in place.
    const std::size_t size = encodedSize(values);
    if (size > UINT32_MAX)
        throw std::length_error("a table row too long");
    // A row edited to values of the same packed size keeps its allocation.
    if (size != byteCount()) {
        // reserve overwrites the stored pointer, so the old allocation has to go first.
        release();
        reserve(size);
    }
    encodeInto(values, bytes());
}

PackedValues::PackedValues(const PackedValues& other)
{
    adopt(other.bytes(), other.byteCount());
}

PackedValues::PackedValues(PackedValues&& other) noexcept
{
    std::memcpy(storage_, other.storage_, sizeof storage_);
    inlineSize_ = other.inlineSize_;
    // The bytes taken over may be a heap pointer; marking the source empty keeps its destructor
    // from freeing it too.
    other.inlineSize_ = 0;
}

PackedValues& PackedValues::operator=(const PackedValues& other)
{
    if (this != &other) {
        // The copy is made first, so a failed allocation leaves this object as it was.
        PackedValues copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PackedValues& PackedValues::operator=(PackedValues&& other) noexcept
{
    if (this != &other) {
        release();
        std::memcpy(storage_, other.storage_, sizeof storage_);
        inlineSize_ = other.inlineSize_;
        other.inlineSize_ = 0;
    }
    return *this;
}

PackedValues::~PackedValues()
{
    release();
}

std::byte* PackedValues::bytes()
{
    // Goes through the const overload; without as_const this would call itself.
    return const_cast<std::byte*>(std::as_const(*this).bytes());
}

const std::byte* PackedValues::bytes() const
{
    if (inlineSize_ != onHeap)
        return storage_;
    const std::byte* heap = nullptr;
    std::memcpy(&heap, storage_, sizeof heap);
    return heap;
}

std::size_t PackedValues::byteCount() const
{
    if (inlineSize_ != onHeap)
        return inlineSize_;
    std::uint32_t size = 0;
    // The count lies straight after the pointer, where reserve put it.
    std::memcpy(&size, storage_ + sizeof(std::byte*), sizeof size);
    return size;
}

void PackedValues::adopt(const std::byte* data, std::size_t size)
{
    reserve(size);
    if (size > 0)
        std::memcpy(bytes(), data, size);
}

// Makes room for `size` bytes on an empty object, inline when they fit.
void PackedValues::reserve(std::size_t size)
{
    if (size <= inlineCapacity) {
        inlineSize_ = static_cast<std::uint8_t>(size);
        return;
    }
    auto* heap = new std::byte[size];
    const auto count = static_cast<std::uint32_t>(size);
    std::memcpy(storage_, &heap, sizeof heap);
    std::memcpy(storage_ + sizeof heap, &count, sizeof count);
    // Set last: if the allocation throws, the object still counts as empty.
    inlineSize_ = onHeap;
}

void PackedValues::release()
{
    if (inlineSize_ == onHeap)
        delete[] bytes();
    inlineSize_ = 0;
}

// Fields have no offsets, so the earlier ones are decoded and dropped. A field past the end
// throws.
ValueRef PackedValues::ref(std::size_t field) const
{
    const std::byte* at = bytes();
    const std::byte* end = at + byteCount();
    for (std::size_t i = 0; at < end; ++i) {
        const ValueRef ref = decodeField(at);
        if (i == field)
            return ref;
    }
    throw std::out_of_range("PackedValues::ref");
}

std::vector<Value> PackedValues::unpack() const
{
    std::vector<Value> values;
    unpackInto(values);
    return values;
}

void PackedValues::unpackInto(std::vector<Value>& values) const
{
    const std::byte* end = bytes() + byteCount();
    // A first walk counts the fields, so that the vector grows at most once.
    std::size_t count = 0;
    for (const std::byte* at = bytes(); at < end; ++count)
        decodeField(at);
    values.clear();
    values.reserve(count);
    for (const std::byte* at = bytes(); at < end;)
        values.push_back(decodeField(at).toValue());
}

} // namespace qb
