#pragma once

#include <compare>
#include <cstddef>
#include <iterator>
#include <type_traits>

namespace qb {

// A random-access iterator over any list read by position (`list[index]`): the position is all it
// holds, so inserting into the list moves no iterator's meaning but its element. `Reference` is
// what reading gives: a reference to the element, or a value made from it.
template <typename List, typename Reference> class PositionIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::remove_cvref_t<Reference>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Reference;

    PositionIterator() = default;
    PositionIterator(const List* list, std::size_t index)
        : list_(list)
        , index_(index)
    {
    }
    Reference operator*() const { return (*list_)[index_]; }
    Reference operator[](difference_type n) const { return (*list_)[index_ + static_cast<std::size_t>(n)]; }
    PositionIterator& operator++()
    {
        ++index_;
        return *this;
    }
    PositionIterator operator++(int)
    {
        PositionIterator old = *this;
        ++index_;
        return old;
    }
    PositionIterator& operator--()
    {
        --index_;
        return *this;
    }
    PositionIterator operator--(int)
    {
        PositionIterator old = *this;
        --index_;
        return old;
    }
    PositionIterator& operator+=(difference_type n)
    {
        index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
        return *this;
    }
    PositionIterator& operator-=(difference_type n) { return *this += -n; }
    friend PositionIterator operator+(PositionIterator it, difference_type n) { return it += n; }
    friend PositionIterator operator+(difference_type n, PositionIterator it) { return it += n; }
    friend PositionIterator operator-(PositionIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const PositionIterator& a, const PositionIterator& b)
    {
        return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const PositionIterator& a, const PositionIterator& b)
    {
        return a.index_ == b.index_;
    }
    friend auto operator<=>(const PositionIterator& a, const PositionIterator& b)
    {
        return a.index_ <=> b.index_;
    }
    std::size_t index() const { return index_; }

private:
    const List* list_ = nullptr;
    std::size_t index_ = 0;
};

} // namespace qb
