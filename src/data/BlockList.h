#pragma once

#include "data/PositionIterator.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace qb {

// A sequence kept in blocks of a few hundred elements: reaching the element at a position costs a
// bisection over the blocks, and inserting or erasing one moves at most one block's elements and the
// blocks' start positions, instead of half the sequence.
template <typename T> class BlockList {
public:
    static constexpr std::size_t blockSize = 512;

    using iterator = PositionIterator<BlockList, const T&>;
    using const_iterator = iterator;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    iterator begin() const { return { this, 0 }; }
    iterator end() const { return { this, size_ }; }

    const T& operator[](std::size_t index) const
    {
        const std::size_t block = blockOf(index);
        return blocks_[block][index - starts_[block]];
    }
    T& operator[](std::size_t index)
    {
        const std::size_t block = blockOf(index);
        return blocks_[block][index - starts_[block]];
    }
    const T& at(std::size_t index) const
    {
        if (index >= size_)
            throw std::out_of_range("BlockList::at");
        return (*this)[index];
    }
    const T& front() const { return blocks_.front().front(); }
    const T& back() const { return blocks_.back().back(); }

    void clear()
    {
        blocks_.clear();
        starts_.clear();
        size_ = 0;
    }
    void shrink_to_fit()
    {
        blocks_.shrink_to_fit();
        starts_.shrink_to_fit();
    }

    template <typename Input> void assign(Input first, Input last)
    {
        clear();
        for (; first != last; ++first) {
            if (blocks_.empty() || blocks_.back().size() >= blockSize) {
                starts_.push_back(size_);
                blocks_.emplace_back();
                blocks_.back().reserve(blockSize);
            }
            blocks_.back().push_back(*first);
            ++size_;
        }
    }

    iterator insert(iterator where, const T& value)
    {
        const std::size_t index = where.index();
        // Appending fills blocks to their size and starts a new one, as assign does, so a list built
        // row by row holds no half-empty blocks.
        if (blocks_.empty() || (index >= size_ && blocks_.back().size() >= blockSize)) {
            starts_.push_back(size_);
            blocks_.emplace_back();
            blocks_.back().reserve(blockSize);
        }
        // At the very end the element joins the last block.
        const std::size_t block = index >= size_ ? blocks_.size() - 1 : blockOf(index);
        auto& items = blocks_[block];
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(index - starts_[block]), value);
        ++size_;
        if (items.size() >= 2 * blockSize) {
            std::vector<T> upper(items.begin() + static_cast<std::ptrdiff_t>(blockSize), items.end());
            items.resize(blockSize);
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(upper));
            starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(block) + 1, 0);
        }
        renumberFrom(block);
        return { this, index };
    }

    iterator erase(iterator where)
    {
        const std::size_t index = where.index();
        const std::size_t block = blockOf(index);
        auto& items = blocks_[block];
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(index - starts_[block]));
        --size_;
        if (items.empty()) {
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
            starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(block));
        }
        renumberFrom(block);
        return { this, index };
    }

private:
    std::size_t blockOf(std::size_t index) const
    {
        const auto after = std::upper_bound(starts_.begin(), starts_.end(), index);
        return static_cast<std::size_t>(after - starts_.begin()) - 1;
    }
    void renumberFrom(std::size_t block)
    {
        std::size_t start = block == 0 ? 0 : starts_[block - 1] + blocks_[block - 1].size();
        for (std::size_t b = block; b < blocks_.size(); ++b) {
            starts_[b] = start;
            start += blocks_[b].size();
        }
    }

    std::vector<std::vector<T>> blocks_;
    std::vector<std::size_t> starts_; // position of each block's first element
    std::size_t size_ = 0;
};

} // namespace qb
