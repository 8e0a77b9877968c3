#pragma once

#include "data/NewsData.h"
#include "find/FindOptions.h"
#include "ports/TextMatcher.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qb {

// The editor's extra narrowing of the message grid within the period. It never touches the period
// filter of MessTable, so what is published and saved stays the whole period.
struct MessageFilter {
    bool hints = true;
    bool economic = true;
    bool zimbits = true;
    bool withProblems = false;
    FindOptions text; // an empty pattern takes any text

    // False for the filter that lets every message of the period through.
    bool narrows() const;
    // "Zimbits with problems", "Hints containing \"Harrowgate\"".
    std::string description() const;
};

// "Filter: Zimbits with problems — 12 of 340 messages".
std::string filterStatusText(const MessageFilter& filter, std::size_t shown, std::size_t inPeriod);

// Which rows of MessTable the filter lets the grid show.
class MessageNarrowing {
public:
    // Throws PatternError for a text that is no regular expression.
    MessageNarrowing(
        const Table& messages, MessageFilter filter, std::function<bool(std::int32_t pk)> hasProblem);
    ~MessageNarrowing();

    const MessageFilter& filter() const { return filter_; }
    bool accepts(std::size_t position) const;

private:
    const Table& messages_;
    MessageFilter filter_;
    std::function<bool(std::int32_t)> hasProblem_;
    std::unique_ptr<TextMatcher> matcher_;
    int typeField_ = -1;
    int textField_ = -1;
    int keyField_ = -1;
};

} // namespace qb
