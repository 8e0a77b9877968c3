#pragma once

#include "data/NewsData.h"
#include "data/TableFile.h"
#include "support/MemoryFileSystem.h"

#include <string>

namespace qb::test {

// What the end of the run would write for the two tables the editor changes.
inline std::string savedBytes(NewsData& data)
{
    fakes::MemoryFileSystem disk;
    std::string bytes;
    for (Table* table : { &data.MessTable, &data.ActionTable }) {
        SaveToFile(*table, "T.CSV", table->persistence.PersistentSaveOptions, disk);
        bytes += disk.files["T.CSV"] + "\n--\n";
    }
    return bytes;
}

} // namespace qb::test
