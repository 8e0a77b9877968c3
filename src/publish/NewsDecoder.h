#pragma once

#include "data/NewsData.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// The catalogue entries and parameter rows an action word can name, as the tables hold them now.
struct InspectionCatalogue {
    struct Entry {
        std::int32_t pk = 0;
        std::int32_t type = 0;
        std::int32_t id = 0;
        std::int32_t group = 0; // NParamGroup
        std::string name; // Windows-1252
    };
    struct Parameter {
        std::int32_t pk = 0;
        std::int32_t group = 0; // NGroup
        std::int32_t val = 0;
        std::string name; // Windows-1252
    };
    std::vector<Entry> entries; // in the catalogue's order
    std::vector<Parameter> parameters; // in the parameter table's order

    // Every catalogue entry and parameter row, whatever the tables' filters hide; no cursor moves.
    static InspectionCatalogue fromTables(const NewsData& data);
};

// One action word of a record, with what it names in the current tables.
struct InspectedAction {
    std::size_t offset = 0; // of the action word in the file
    std::uint8_t code = 0;
    std::uint8_t parameter = 0;
    std::optional<std::uint16_t> price; // the price word after it, for a parameter group 8 entry
    bool priceMissing = false; // a group 8 entry, but the record's words ended before its price
    // The first entry of the record's type whose ID has these low 8 bits; nullopt: unknown.
    std::optional<InspectionCatalogue::Entry> entry;
    // The entry's group takes the action's own number (0 and 5) instead of a parameter row.
    bool ownValue = false;
    // The first row of the entry's group whose Val has these low 8 bits; nullopt: unknown.
    std::optional<InspectionCatalogue::Parameter> parameterRow;
};

// One message record as the device reads it.
struct InspectedRecord {
    std::size_t offset = 0;
    std::size_t size = 0;
    std::uint8_t yearByte = 0;
    std::uint8_t month = 0;
    std::uint8_t type = 0;
    std::uint8_t day = 0;
    std::uint8_t words = 0;
    std::uint8_t textLength = 0;
    double date = 0.0; // the device puts the year in the 2000s
    // A price word is known by its entry's group; after an unknown entry none is assumed.
    std::vector<InspectedAction> actions;
    std::string text; // Windows-1252 bytes
    std::vector<std::string> lines; // the device's line breaks
    std::string bytes; // the whole record
};

// Where and why a damaged file stops being readable.
struct NewsDamage {
    std::size_t offset = 0;
    std::string reason;
};

struct NewsInspection {
    std::size_t size = 0;
    std::size_t recordCount = 0; // every record read before any damage
    std::vector<InspectedRecord> records; // the first of them, at most the `shown` asked for
    std::size_t shownEnd = 0; // the byte after the last record kept
    std::optional<NewsDamage> damage;

    bool allShown() const { return records.size() == recordCount; }
};

// The most a "news" file is read as: a year of a hundred messages a day of the largest record
// (5 header bytes, 255 words, 125 text bytes) is under 24 MiB.
inline constexpr std::size_t MaxNewsFileBytes = 64u << 20;
// What a zip adds around its entries, comment included, at most.
inline constexpr std::size_t MaxZipOverheadBytes = 1u << 20;
// The records a report decodes and lists; the rest are read and counted only.
inline constexpr std::size_t MaxRecordsShown = 2000;

// Decodes the bytes of a "news" file, keeping the first `shown` records and reading the rest only
// as far as their sizes and any damage. Never throws and never reads past the bytes: a truncated
// or damaged file gives the records before the damage and where it stops.
NewsInspection inspectNews(
    std::string_view bytes, const InspectionCatalogue& catalogue, std::size_t shown = MaxRecordsShown);

// The decoded file as text, UTF-8: a block per record, the damage last.
std::string describeInspection(const NewsInspection& inspection);

// How the file differs, record by record, from `now` (what Create would write now), UTF-8.
// Records equal in both are matched first, so a missing or added record shows as one.
std::string describeComparison(const NewsInspection& file, const NewsInspection& now);

// What the news decoder tells of a file, for the window and the command line alike.
struct NewsReport {
    std::string text; // UTF-8
    bool damaged = false;
    bool differs = false; // from what Create would write now; only when compared
};

// Decodes `bytes` with the current tables; with `compare`, also compares them with what Create
// would write now for the period of `data`, which it reads as Create does.
NewsReport reportOnNews(NewsData& data, std::string_view bytes, bool compare);

// The "news" bytes to inspect at `path`: a "news" file itself, a packed output file (zip) holding
// "news", or a folder holding either. Throws FileError naming the file and what is wrong.
std::string readNewsBytes(const std::filesystem::path& path);

// The "news" entry of a zip archive's bytes. Throws FileError when there is none or it is damaged.
std::string newsFromArchive(std::string_view archive, const std::string& archiveName);

} // namespace qb
