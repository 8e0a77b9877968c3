#pragma once

#include "data/NewsData.h"

#include <cstdint>
#include <optional>

namespace qb::test {

// StartPK renumbered by its rule, the slow way: every message posted once in SortX order, its
// StartPK counted within its run of equal SortX. What the close box's renumbering must equal.
inline void renumberByPostingEveryMessage(NewsData& data)
{
    Table& t = data.MessTable;
    t.setFiltered(false);
    std::optional<std::int32_t> previousKey;
    std::int32_t count = 0;
    for (t.first(); !t.eof(); t.next()) {
        const std::int32_t key = t.asInteger("SortX");
        count = (previousKey && *previousKey == key) ? count + 1 : 0;
        previousKey = key;
        t.edit();
        t.setInteger("StartPK", count);
        t.post();
    }
}

} // namespace qb::test
