#pragma once

#include "data/NewsData.h"
#include "data/Table.h"

#include <string>

namespace qb::test {

// What every table of the schedule finds wrong with its own indexes, one line each; empty when
// each agrees with its rows. Asked after each step of a random run: a change that left an index
// behind shows at the step that made it, not at the end.
inline std::string bookkeepingFaults(NewsData& data)
{
    std::string faults;
    for (const Table* table : data.openingOrder())
        if (const std::string fault = table->bookkeepingFault(); !fault.empty())
            faults += fault + "\n";
    return faults;
}

} // namespace qb::test
