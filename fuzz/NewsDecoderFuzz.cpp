// Feeds the input as a "news" file, or as a packed output file, to the news decoder, and checks that
// the records it reads cover the file up to where it says the damage is, byte for byte.

#include "data/FileSystem.h"
#include "publish/NewsDecoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "news decoder invariant broken: %s\n", what);
    std::abort();
}

// Entries of every type and group, prices (group 8) and own numbers (0 and 5) among them.
const qb::InspectionCatalogue& catalogue()
{
    static const qb::InspectionCatalogue catalogue = [] {
        qb::InspectionCatalogue made;
        std::int32_t pk = 1;
        for (std::int32_t type = 0; type < 3; ++type)
            for (const std::int32_t group : { 0, 1, 3, 5, 8 })
                made.entries.push_back({ pk++, type, 7 + group * 3 + type, group, "entry" });
        for (const std::int32_t group : { 1, 3, 8 })
            for (std::int32_t val = 0; val < 16; ++val)
                made.parameters.push_back({ pk++, group, val, "value" });
        return made;
    }();
    return catalogue;
}

void checkInspection(std::string_view bytes)
{
    const qb::NewsInspection inspection = qb::inspectNews(bytes, catalogue());
    if (inspection.size != bytes.size())
        broken("size");
    std::size_t offset = 0;
    for (const qb::InspectedRecord& record : inspection.records) {
        if (record.offset != offset || record.size < 5 || record.size > bytes.size() - offset)
            broken("record placement");
        if (record.bytes != bytes.substr(offset, record.size))
            broken("record bytes");
        if (record.text.size() != record.textLength)
            broken("text length");
        offset += record.size;
    }
    if (inspection.damage ? inspection.damage->offset < offset || inspection.damage->offset > bytes.size()
                          : offset != bytes.size())
        broken("damage offset");
    const std::string text = qb::describeInspection(inspection);
    const std::string compared = qb::describeComparison(inspection, inspection);
    if (!inspection.damage && compared.find("The file is what Create would write now.") == std::string::npos)
        broken("a file compared with itself differs");
    (void)text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkInspection(bytes);
    try {
        checkInspection(qb::newsFromArchive(bytes, "fuzz"));
    } catch (const qb::FileError&) {
    }
    return 0;
}
