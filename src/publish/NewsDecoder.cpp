/*
 * Turns the bytes of a news file back into records and describes them in words, on request against
 * the news the current data would give. readNewsBytes finds the bytes in a folder, a packed output
 * file or a plain file, with newsFromArchive unpacking where needed. reportOnNews then builds a
 * catalogue from the tables, inspectNews walks the bytes with it, and the describe functions turn
 * the result into text. Damage inside the news is kept as data with its byte offset and reported,
 * while a file or archive that cannot be read throws FileError.
 */
#include "publish/NewsDecoder.h"

#include "data/Cp1252Text.h"
#include "data/DateValue.h"
#include "data/FileSystem.h"
#include "data/ScopeGuard.h"
#include "editing/Preview.h"
#include "publish/NewsFile.h"
#include "publish/Packing.h"
#include "publish/PeriodReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>

namespace qb {

namespace {

// Year, type with month, day, word count and text length take one byte each. The action words, two
// bytes each, and then the text follow, so a record with 3 words and 40 text bytes is 5 + 6 + 40 =
// 51 bytes long.
constexpr std::size_t HeaderSize = 5;

// A null cell comes back as nullopt, so the caller can tell it from a stored 0.
std::optional<std::int32_t> integerAt(const Table& table, std::size_t row, int field)
{
    const Value& value = table.valueAt(row, field);
    if (isNull(value))
        return std::nullopt;
    return asInteger(value);
}

std::string stringAt(const Table& table, std::size_t row, int field)
{
    const Value& value = table.valueAt(row, field);
    return isNull(value) ? std::string() : asString(value);
}

// For these groups the parameter byte is itself the value. readRecord then looks up no parameter
// row, and parameterText prints the bare number.
bool takesOwnValue(std::int32_t group)
{
    return group == 0 || group == 5;
}

std::string inQuotes(std::string_view cp1252)
{
    return "\"" + printableUtf8(cp1252) + "\"";
}

const char* typeName(int type)
{
    switch (type) {
    case EconomicMessage:
        return "economic message";
    case ZimbitsMessage:
        return "Zimbits message";
    case HintOfTheDay:
        return "hint of the day";
    default:
        return "unknown type";
    }
}

// Zero takes the plural, as in "0 bytes". The nouns may carry a verb, as "byte is" and "bytes are"
// do in readRecord.
std::string plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Reads the record at `offset`; false with the damage when the bytes do not hold one.
bool readRecord(std::string_view bytes, std::size_t offset, const InspectionCatalogue& catalogue,
    InspectedRecord& record, NewsDamage& damage)
{
    // The caller must pass an offset within the bytes, or this unsigned subtraction wraps round.
    // The loop in inspectNews guarantees it.
    const std::size_t left = bytes.size() - offset;
    // The cast keeps bytes from 0x80 up positive where char is signed; without it they would turn
    // into negative numbers.
    const auto byteAt = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); };
    if (left < HeaderSize) {
        damage = { offset,
            "the file ends " + plural(left, "byte", "bytes") + " into a record header of "
                + std::to_string(HeaderSize) + " bytes" };
        return false;
    }
    record.offset = offset;
    record.yearByte = byteAt(offset);
    // Month and type share one byte, the month in the low half: 0x1C is type 1, month 12. That is
    // why damage to either is reported at offset + 1.
    record.month = byteAt(offset + 1) & 0x0F;
    record.type = byteAt(offset + 1) >> 4;
    record.day = byteAt(offset + 2);
    record.words = byteAt(offset + 3);
    record.textLength = byteAt(offset + 4);
    if (record.type > HintOfTheDay) {
        damage = { offset + 1, "message type " + std::to_string(record.type) + " is none of 0, 1 and 2" };
        return false;
    }
    if (record.month < 1 || record.month > 12) {
        damage = { offset + 1, "month " + std::to_string(record.month) + " is no month" };
        return false;
    }
    // The year byte counts from 2000, so years run from 2000 to 2255. Checking the whole date
    // covers day 0, short months and leap years: 29 February passes with year byte 24 and is
    // refused with 23.
    const std::chrono::year_month_day calendar { std::chrono::year { 2000 + record.yearByte },
        std::chrono::month { record.month }, std::chrono::day { record.day } };
    if (!calendar.ok()) {
        damage = { offset + 2,
            "day " + std::to_string(record.day) + " is no day of month " + std::to_string(record.month) };
        return false;
    }
    record.date = fromCalendarDay(calendar);
    const std::size_t wordBytes = 2u * record.words;
    // The full length is checked before a word or text byte is touched, so the reads below need no
    // bounds checks of their own.
    const std::size_t needed = HeaderSize + wordBytes + record.textLength;
    if (left < needed) {
        const std::size_t wordsEnd = offset + HeaderSize + wordBytes;
        // The damage is placed at the part that is cut off. With 3 words, 40 text bytes and 20
        // bytes left, the words end 11 bytes into the record, so the text is reported as having 9
        // bytes left. With 8 bytes left, the words are reported as having 3.
        damage = bytes.size() < wordsEnd
            ? NewsDamage { offset + HeaderSize,
                  "the record announces " + std::to_string(wordBytes) + " bytes of action words, but "
                      + plural(left - HeaderSize, "byte is", "bytes are") + " left" }
            : NewsDamage { wordsEnd,
                  "the record announces " + std::to_string(record.textLength) + " text bytes, but "
                      + plural(bytes.size() - wordsEnd, "byte is", "bytes are") + " left" };
        return false;
    }

    std::size_t word = 0;
    // The counter moves in words, not actions, because an action takes one word or, with a price,
    // two. A record may therefore hold fewer actions than words.
    while (word < record.words) {
        const std::size_t at = offset + HeaderSize + 2 * word;
        InspectedAction action;
        action.offset = at;
        action.code = byteAt(at);
        action.parameter = byteAt(at + 1);
        ++word;
        // Codes are matched by message type and by the low byte of the ID, since the file has one
        // byte for the code: an ID of 300 matches code 44. If several entries match, the first in
        // table order wins.
        for (const InspectionCatalogue::Entry& entry : catalogue.entries)
            if (entry.type == record.type && static_cast<std::uint8_t>(entry.id) == action.code) {
                action.entry = entry;
                break;
            }
        if (action.entry) {
            const std::int32_t group = action.entry->group;
            action.ownValue = takesOwnValue(group);
            // The parameter is searched within the entry's own group, as the same Val may occur in
            // several groups. Here too the low byte decides, and the first match wins.
            if (!action.ownValue)
                for (const InspectionCatalogue::Parameter& parameter : catalogue.parameters)
                    if (parameter.group == group
                        && static_cast<std::uint8_t>(parameter.val) == action.parameter) {
                        action.parameterRow = parameter;
                        break;
                    }
            // The word after a price action is its price, low byte first: 0x2C 0x01 gives 300. It
            // has to be consumed here, or the next round would read it as an action. An unknown
            // code has no group, so the word after it is read as an action of its own.
            if (group == PriceGroup) {
                if (word < record.words) {
                    const std::size_t priceAt = offset + HeaderSize + 2 * word;
                    action.price = static_cast<std::uint16_t>(byteAt(priceAt) | (byteAt(priceAt + 1) << 8));
                    ++word;
                } else {
                    // The word count ended right after the action. This is noted on the action and
                    // not treated as damage, since the record's length is still sound and the next
                    // record can be found.
                    action.priceMissing = true;
                }
            }
        }
        record.actions.push_back(std::move(action));
    }
    record.text = std::string(bytes.substr(offset + HeaderSize + wordBytes, record.textLength));
    record.lines = PreviewLines(record.text);
    record.size = needed;
    // The raw bytes are kept beside the decoded fields because matchedRecords compares records by
    // them.
    record.bytes = std::string(bytes.substr(offset, needed));
    return true;
}

std::string entryText(const InspectedAction& action)
{
    std::string text = "code " + std::to_string(action.code);
    if (!action.entry)
        return text + " unknown";
    const InspectionCatalogue::Entry& entry = *action.entry;
    return text + " " + inQuotes(entry.name) + " (catalogue PK " + std::to_string(entry.pk) + ", ID "
        + std::to_string(entry.id) + ", group " + std::to_string(entry.group) + ")";
}

// The own value is tested first: readRecord leaves the parameter row empty for those groups, and
// they would otherwise be printed as unknown.
std::string parameterText(const InspectedAction& action)
{
    std::string text = "parameter " + std::to_string(action.parameter);
    if (action.ownValue)
        return text + " (its own number)";
    if (!action.parameterRow)
        return text + " unknown";
    return text + " " + inQuotes(action.parameterRow->name) + " (parameter PK "
        + std::to_string(action.parameterRow->pk) + ", Val " + std::to_string(action.parameterRow->val) + ")";
}

std::string actionText(const InspectedAction& action)
{
    std::string text = entryText(action) + ", " + parameterText(action);
    if (action.price)
        text += ", price " + std::to_string(*action.price);
    if (action.priceMissing)
        text += ", its price word missing";
    return text;
}

// The count is of words, not actions: one action with its price reads "2 words" here, with a
// single action listed below.
std::string recordHeading(const InspectedRecord& record)
{
    return displayDate(record.date) + ", " + typeName(record.type) + " (type " + std::to_string(record.type)
        + "), " + plural(record.words, "word", "words") + ", "
        + plural(record.textLength, "text byte", "text bytes");
}

std::string summary(const InspectedRecord& record)
{
    return displayDate(record.date) + " " + typeName(record.type) + " " + inQuotes(record.text);
}

// What differs between two records, each difference as "what: file value, now value".
std::vector<std::string> differences(const InspectedRecord& file, const InspectedRecord& now)
{
    std::vector<std::string> found;
    const auto differ = [&](const std::string& what, const std::string& inFile, const std::string& inNow) {
        if (inFile != inNow)
            found.push_back(what + " " + inFile + " in the file, " + inNow + " now");
    };
    differ("date", displayDate(file.date), displayDate(now.date));
    differ("type", typeName(file.type), typeName(now.type));
    differ("word count", std::to_string(file.words), std::to_string(now.words));
    // Actions are compared by place. One inserted at the front therefore shows up as a difference
    // at each later place where the neighbours differ, and the last action as present on one side
    // only.
    const std::size_t actions = std::max(file.actions.size(), now.actions.size());
    for (std::size_t i = 0; i < actions; ++i) {
        const std::string which = "action " + std::to_string(i + 1);
        if (i >= file.actions.size())
            found.push_back(which + " only now: " + actionText(now.actions[i]));
        else if (i >= now.actions.size())
            found.push_back(which + " only in the file: " + actionText(file.actions[i]));
        else
            differ(which, actionText(file.actions[i]), actionText(now.actions[i]));
    }
    differ("text", inQuotes(file.text), inQuotes(now.text));
    return found;
}

// Pairs of record indexes equal in both, in order, the longest such run of pairs.
std::vector<std::pair<std::size_t, std::size_t>> matchedRecords(
    const std::vector<InspectedRecord>& file, const std::vector<InspectedRecord>& now)
{
    const std::size_t n = file.size();
    const std::size_t m = now.size();
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // Beyond a few million cells the table costs more than it tells: records are then paired by place.
    if (n * m > 4'000'000) {
        for (std::size_t i = 0; i < std::min(n, m); ++i)
            if (file[i].bytes == now[i].bytes)
                pairs.emplace_back(i, i);
        return pairs;
    }
    // Cell (i, j) holds the length of the longest common sequence of file records from i on and
    // current records from j on. The extra row and column stay 0 and stand for a side that has run
    // out, so the lookups at i + 1 and j + 1 remain inside the table.
    std::vector<std::uint32_t> length((n + 1) * (m + 1), 0);
    const auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
    // The table is filled from the end backwards, because each cell needs its neighbours below and
    // to the right. The test decrements after comparing, which lets an unsigned index reach 0
    // without wrapping in the body.
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            length[at(i, j)] = file[i].bytes == now[j].bytes
                ? length[at(i + 1, j + 1)] + 1
                : std::max(length[at(i + 1, j)], length[at(i, j + 1)]);
    std::size_t i = 0;
    std::size_t j = 0;
    // The walk forward takes equal records and otherwise steps to the side that keeps the longer
    // match, passing over a file record on a tie. For A B C in the file and A C now, it pairs (0,
    // 0), skips B because 1 >= 0, and pairs (2, 1).
    while (i < n && j < m) {
        if (file[i].bytes == now[j].bytes) {
            pairs.emplace_back(i++, j++);
        } else if (length[at(i + 1, j)] >= length[at(i, j + 1)]) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

// Reads up to 4 bytes, lowest first: 50 4B 05 06 in hex gives 0x06054b50. It checks no bounds, so
// the caller must have made sure that at + size lies within the bytes.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Being noreturn, it can end newsFromArchive and its failing branches without a return value.
[[noreturn]] void archiveFailure(const std::string& archiveName, const std::string& reason)
{
    throw FileError("Cannot read the news in " + archiveName + ": " + reason);
}

// The reason is taken from errno, so this must be called directly after the system call that
// failed.
[[noreturn]] void fileFailure(const char* what, const std::filesystem::path& path)
{
    throw FileError(std::string(what) + path.string() + ": " + std::strerror(errno));
}

// A regular file of at most `limit` bytes, read whole. Opened without waiting, so a FIFO or a
// device is refused at once rather than read until it ends or fills the memory.
std::string readRegularFile(const std::filesystem::path& path, std::size_t limit)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0)
        fileFailure("Cannot open file ", path);
    const ScopeGuard closed([file] { ::close(file); });
    struct stat facts { };
    // Type and size are asked of the open descriptor, not of the path, so they describe the very
    // file that is read below even if the path is replaced meanwhile.
    if (::fstat(file, &facts) != 0)
        fileFailure("Cannot read file ", path);
    if (!S_ISREG(facts.st_mode))
        throw FileError("Cannot inspect " + path.string() + ": it is no regular file");
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<unsigned long long>(facts.st_size) > limit)
        throw FileError("Cannot inspect " + path.string() + ": its " + std::to_string(facts.st_size)
            + " bytes are more than a news file can hold (" + std::to_string(limit) + ")");
    std::string bytes(static_cast<std::size_t>(facts.st_size), '\0');
    std::size_t done = 0;
    // A read may return less than was asked or be interrupted by a signal, so it is repeated until
    // the buffer is full. If the file shrank after fstat, read returns 0 and the resize below
    // drops the unfilled tail; bytes added since then are not read.
    while (done < bytes.size()) {
        const ssize_t got = ::read(file, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fileFailure("Cannot read file ", path);
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

std::string readWholeFile(const std::filesystem::path& path)
{
    // A packed output file is smaller than its news, except for the zip's own records.
    return readRegularFile(path, MaxNewsFileBytes + MaxZipOverheadBytes);
}

// Plain news that readRecord accepts cannot start this way: the second byte, 0x4B, would mean type
// 4, and types above 2 are refused. Input shorter than 4 bytes simply compares unequal.
bool isArchive(std::string_view bytes)
{
    return bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

} // namespace

// Rows without a key, type, ID, group or Val that matching needs are left out. An entry with a
// null group is kept as group 0, whose parameter byte counts as its own number. Table order is
// preserved, which matters because readRecord takes the first match.
InspectionCatalogue InspectionCatalogue::fromTables(const NewsData& data)
{
    InspectionCatalogue catalogue;
    const Table& entries = data.ActTable;
    const int entryFields[] = { entries.fieldIndex(KeyField), entries.fieldIndex(ActFields::Type),
        entries.fieldIndex(ActFields::ID), entries.fieldIndex(ActFields::NParamGroup),
        entries.fieldIndex(ActFields::Name) };
    for (std::size_t row = 0; row < entries.rowCount(); ++row) {
        const auto pk = integerAt(entries, row, entryFields[0]);
        const auto type = integerAt(entries, row, entryFields[1]);
        const auto id = integerAt(entries, row, entryFields[2]);
        if (!pk || !type || !id)
            continue;
        catalogue.entries.push_back({ *pk, *type, *id, integerAt(entries, row, entryFields[3]).value_or(0),
            stringAt(entries, row, entryFields[4]) });
    }
    const Table& parameters = data.AllParamTable;
    const int parameterFields[]
        = { parameters.fieldIndex(KeyField), parameters.fieldIndex(ParamFields::NGroup),
              parameters.fieldIndex(ParamFields::Val), parameters.fieldIndex(ParamFields::Name) };
    for (std::size_t row = 0; row < parameters.rowCount(); ++row) {
        const auto pk = integerAt(parameters, row, parameterFields[0]);
        const auto group = integerAt(parameters, row, parameterFields[1]);
        const auto val = integerAt(parameters, row, parameterFields[2]);
        if (!pk || !group || !val)
            continue;
        catalogue.parameters.push_back({ *pk, *group, *val, stringAt(parameters, row, parameterFields[3]) });
    }
    return catalogue;
}

NewsInspection inspectNews(std::string_view bytes, const InspectionCatalogue& catalogue, std::size_t shown)
{
    NewsInspection inspection;
    inspection.size = bytes.size();
    std::size_t offset = 0;
    // A record's length comes from its own header, so after damage there is no telling where the
    // next one starts, and reading stops. An accepted record is at least 5 bytes long, so the
    // offset moves on in each round.
    while (offset < bytes.size()) {
        InspectedRecord record;
        NewsDamage damage;
        if (!readRecord(bytes, offset, catalogue, record, damage)) {
            inspection.damage = std::move(damage);
            break;
        }
        offset += record.size;
        ++inspection.recordCount;
        // Records past the limit are still read and counted, so damage further on is found too.
        // With a limit of 2 and five good records, recordCount is 5, two are kept, and shownEnd is
        // the byte after the second.
        if (inspection.records.size() < shown) {
            inspection.records.push_back(std::move(record));
            inspection.shownEnd = offset;
        }
    }
    return inspection;
}

std::string describeInspection(const NewsInspection& inspection)
{
    std::string text = "news: " + plural(inspection.size, "byte", "bytes") + ", "
        + plural(inspection.recordCount, "record", "records")
        + (inspection.damage ? " before the damage" : "") + "\n";
    // Records and actions are numbered from 1 in the text, while byte offsets count from 0.
    for (std::size_t i = 0; i < inspection.records.size(); ++i) {
        const InspectedRecord& record = inspection.records[i];
        text += "\nRecord " + std::to_string(i + 1) + " at byte " + std::to_string(record.offset) + ": "
            + recordHeading(record) + "\n";
        for (std::size_t a = 0; a < record.actions.size(); ++a)
            text += "  action " + std::to_string(a + 1) + ": " + actionText(record.actions[a]) + "\n";
        text += "  text: " + inQuotes(record.text) + "\n";
        for (const std::string& line : record.lines)
            text += "    | " + printableUtf8(line) + "\n";
    }
    if (!inspection.allShown())
        text += "\nThe other "
            + plural(inspection.recordCount - inspection.records.size(), "record", "records") + ", from byte "
            + std::to_string(inspection.shownEnd) + ", are read but not listed.\n";
    if (inspection.damage) {
        text += "\nDamaged at byte " + std::to_string(inspection.damage->offset) + " of "
            + std::to_string(inspection.size) + ": " + inspection.damage->reason + ".\n"
            + "The file is read up to byte " + std::to_string(inspection.damage->offset) + ".\n";
    }
    return text;
}

std::string describeComparison(const NewsInspection& file, const NewsInspection& now)
{
    std::string text
        = "Compared with what Create would write now: " + plural(file.recordCount, "record", "records")
        + " in the file, " + plural(now.recordCount, "record", "records") + " now.\n";
    if (!file.allShown() || !now.allShown())
        text += "Record by record: the first "
            + std::to_string(std::max(file.records.size(), now.records.size())) + " of each.\n";
    // Matching sees just the records kept in each inspection. Where the lists were cut short,
    // reportOnNews compares the remaining bytes itself.
    const auto pairs = matchedRecords(file.records, now.records);
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t same = 0;
    const auto name = [](std::size_t fileIndex, std::size_t nowIndex) {
        return "Record " + std::to_string(fileIndex + 1) + " of the file, " + std::to_string(nowIndex + 1)
            + " now: ";
    };
    // Between two matched pairs the records left over are changed ones, paired by place, or
    // records only one side has.
    const auto unmatchedUpTo = [&](std::size_t fileEnd, std::size_t nowEnd) {
        while (i < fileEnd && j < nowEnd) {
            text += name(i, j) + "differs:\n";
            for (const std::string& difference : differences(file.records[i], now.records[j]))
                text += "  " + difference + "\n";
            ++i;
            ++j;
        }
        for (; i < fileEnd; ++i)
            text += "Record " + std::to_string(i + 1)
                + " of the file: only in the file: " + summary(file.records[i]) + "\n";
        for (; j < nowEnd; ++j)
            text += "Record " + std::to_string(j + 1) + " now: only now: " + summary(now.records[j]) + "\n";
    };
    // After the call, i and j stand exactly on the matched pair. With pairs (0, 0) and (2, 1), the
    // second round starts at i = 1 and j = 1, reports record 2 as only in the file, and arrives at
    // (2, 1).
    for (const auto& [fileIndex, nowIndex] : pairs) {
        unmatchedUpTo(fileIndex, nowIndex);
        text += name(i, j) + "the same\n";
        ++same;
        ++i;
        ++j;
    }
    // Handles what follows the last matched pair, or the whole of both lists when nothing matched.
    unmatchedUpTo(file.records.size(), now.records.size());
    if (file.damage)
        text += "The file is damaged at byte " + std::to_string(file.damage->offset)
            + ": what follows there is not compared.\n";
    // Equality is claimed only if each listed record was matched on both sides, the file has no
    // damage and neither list was cut short. Two empty sides count as equal.
    if (same == file.records.size() && same == now.records.size() && !file.damage && file.allShown()
        && now.allShown())
        text += "The file is what Create would write now.\n";
    return text;
}

NewsReport reportOnNews(NewsData& data, std::string_view bytes, bool compare)
{
    const InspectionCatalogue catalogue = InspectionCatalogue::fromTables(data);
    const NewsInspection inspection = inspectNews(bytes, catalogue);
    NewsReport report { describeInspection(inspection), inspection.damage.has_value(), false };
    if (!compare)
        return report;
    const std::vector<MessageRead> messages = readPeriod(data);
    const std::string now = newsBytes(messages);
    // The verdict rests on the raw bytes, not on the listed records, so it also covers damaged
    // parts and records past the listing limit.
    report.differs = now != bytes;
    report.text += "\nPeriod " + periodFolderName(data.PeriodFrom(), data.PeriodTo()) + "\n";
    const NewsInspection nowInspected = inspectNews(now, catalogue);
    report.text += describeComparison(inspection, nowInspected);
    // The tails start where each listing stopped, so they can be equal although the listed records
    // differ. The closing sentence therefore depends on the whole-byte verdict and not on
    // restSame.
    if (!inspection.allShown() || !nowInspected.allShown()) {
        const bool restSame
            = bytes.substr(inspection.shownEnd) == std::string_view(now).substr(nowInspected.shownEnd);
        report.text += std::string("The records after those are ") + (restSame ? "the same" : "not the same")
            + " byte for byte.\n";
        if (!report.differs)
            report.text += "The file is what Create would write now.\n";
    }
    // The comparison is made even for a period that would be refused; the refusal is added to the
    // report as a further line.
    if (const std::string refusal = periodRefusal(messages); !refusal.empty())
        report.text += "Create would refuse the period now: " + refusal + "\n";
    return report;
}

std::string newsFromArchive(std::string_view archive, const std::string& archiveName)
{
    constexpr std::size_t EndRecordSize = 22;
    if (archive.size() < EndRecordSize)
        archiveFailure(archiveName, "it is too short for a zip archive");
    // The end record is the last thing in the file, followed only by a comment of up to 64 KiB.
    std::size_t end = std::string_view::npos;
    // A 100000-byte archive is searched from byte 99978 down to 34443, which is 100000 - 22 -
    // 65535. Shorter archives are searched down to byte 0.
    const std::size_t lowest
        = archive.size() > EndRecordSize + 0xFFFF ? archive.size() - EndRecordSize - 0xFFFF : 0;
    // Starting one too high and decrementing in the test makes size - 22 the first place looked at
    // and lowest the last. Each place leaves room for a full end record, so the field reads after
    // the loop stay in range.
    for (std::size_t at = archive.size() - EndRecordSize + 1; at-- > lowest;)
        if (littleEndian(archive, at, 4) == 0x06054b50) {
            end = at;
            break;
        }
    if (end == std::string_view::npos)
        archiveFailure(archiveName, "it has no zip directory");
    const std::size_t entries = littleEndian(archive, end + 10, 2);
    std::size_t entry = littleEndian(archive, end + 16, 4);
    for (std::size_t n = 0; n < entries; ++n) {
        // The offset is compared with the size first, because the subtraction after it would wrap
        // for an offset past the end. 46 bytes is the fixed part of a directory entry.
        if (entry > archive.size() || archive.size() - entry < 46
            || littleEndian(archive, entry, 4) != 0x02014b50)
            archiveFailure(archiveName, "its zip directory is damaged at byte " + std::to_string(entry));
        const std::uint32_t method = littleEndian(archive, entry + 10, 2);
        const std::uint32_t crc = littleEndian(archive, entry + 16, 4);
        // Sizes and checksum are taken from the directory, since a zip writer may leave them zero
        // in the local header and put them after the data.
        const std::size_t packedSize = littleEndian(archive, entry + 20, 4);
        const std::size_t size = littleEndian(archive, entry + 24, 4);
        const std::size_t nameLength = littleEndian(archive, entry + 28, 2);
        const std::size_t extraLength = littleEndian(archive, entry + 30, 2);
        const std::size_t commentLength = littleEndian(archive, entry + 32, 2);
        const std::size_t local = littleEndian(archive, entry + 42, 4);
        if (archive.size() - entry - 46 < nameLength)
            archiveFailure(archiveName, "its zip directory is damaged at byte " + std::to_string(entry));
        const std::string_view name = archive.substr(entry + 46, nameLength);
        // Moves to the next entry before the name is tested, so the continue below cannot loop on
        // the same one. A length that leads past the end is caught by the check at the top of the
        // next round.
        entry += 46 + nameLength + extraLength + commentLength;
        if (name != "news")
            continue;
        if (local > archive.size() || archive.size() - local < 30
            || littleEndian(archive, local, 4) != 0x04034b50)
            archiveFailure(archiveName, "the entry \"news\" is damaged at byte " + std::to_string(local));
        // The local header's own name and extra lengths are used, because its extra field may
        // differ in length from the one in the directory.
        const std::size_t data
            = local + 30 + littleEndian(archive, local + 26, 2) + littleEndian(archive, local + 28, 2);
        if (data > archive.size() || archive.size() - data < packedSize)
            archiveFailure(archiveName, "the entry \"news\" is cut short");
        const std::string_view packed = archive.substr(data, packedSize);
        std::string bytes;
        if (method == 0) {
            bytes = std::string(packed);
        } else if (method == 8) {
            // The claimed size decides how much memory is allocated, so it is checked before the
            // resize.
            if (size > MaxNewsFileBytes)
                archiveFailure(archiveName, "the entry \"news\" claims " + std::to_string(size) + " bytes");
            bytes.resize(size);
            z_stream stream {};
            // Negative window bits select raw deflate data, the form zip entries use, without a
            // zlib header or trailer.
            if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
                archiveFailure(archiveName, "cannot unpack it");
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
            stream.avail_in = static_cast<uInt>(packed.size());
            stream.next_out = reinterpret_cast<Bytef*>(bytes.data());
            stream.avail_out = static_cast<uInt>(bytes.size());
            // One call suffices because the whole input and an output buffer of the announced size
            // are given. Data that unpacks to more does not reach Z_STREAM_END, and data that
            // unpacks to less fails the comparison with size.
            const int status = inflate(&stream, Z_FINISH);
            const std::size_t produced = stream.total_out;
            // The stream is released before the result is judged, since archiveFailure throws and
            // would leave zlib's memory allocated.
            inflateEnd(&stream);
            if (status != Z_STREAM_END || produced != size)
                archiveFailure(archiveName,
                    "the entry \"news\" does not unpack to its " + std::to_string(size) + " bytes");
        } else {
            archiveFailure(archiveName,
                "the entry \"news\" is packed by method " + std::to_string(method)
                    + ", which only stored and deflated entries are read as");
        }
        // This covers both packing methods. For a stored entry it is the one check of the content,
        // as its unpacked size is not compared.
        const auto check = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        if (check != crc)
            archiveFailure(archiveName, "the entry \"news\" fails its checksum");
        return bytes;
    }
    archiveFailure(archiveName, "it holds no entry \"news\"");
}

std::string readNewsBytes(const std::filesystem::path& path)
{
    std::error_code error;
    // If the path cannot be examined, the test yields false and readWholeFile below reports the
    // reason.
    if (std::filesystem::is_directory(path, error)) {
        // A period folder holds the packed output file; a working folder holds "news".
        std::vector<std::filesystem::path> archives;
        for (const auto& item : std::filesystem::directory_iterator(path, error))
            if (item.is_regular_file(error) && item.path().filename() != "news") {
                // Packed files are recognised by their first four bytes, not by name. A file that
                // is shorter or cannot be opened fails the read and is passed over.
                std::ifstream stream(item.path(), std::ios::binary);
                char start[4] = {};
                if (stream.read(start, 4) && isArchive(std::string_view(start, 4)))
                    archives.push_back(item.path());
            }
        // A single packed file takes precedence over "news" in the same folder. With several,
        // "news" is used if it is there, and otherwise the user is asked to name one. The
        // recursion goes one level deep, as the path found is a regular file.
        if (archives.size() == 1)
            return readNewsBytes(archives.front());
        if (std::filesystem::is_regular_file(path / "news", error))
            return readWholeFile(path / "news");
        if (archives.empty())
            throw FileError(
                "Cannot inspect " + path.string() + ": it holds neither a packed output file nor \"news\"");
        throw FileError("Cannot inspect " + path.string() + ": it holds " + std::to_string(archives.size())
            + " packed files; name the one to inspect");
    }
    std::string bytes = readWholeFile(path);
    if (isArchive(bytes))
        return newsFromArchive(bytes, path.string());
    // readWholeFile allows extra room for the zip's own records, so plain news has to be held to
    // the tighter limit here, once it is known not to be an archive.
    if (bytes.size() > MaxNewsFileBytes)
        throw FileError("Cannot inspect " + path.string() + ": its " + std::to_string(bytes.size())
            + " bytes are more than a news file can hold (" + std::to_string(MaxNewsFileBytes) + ")");
    return bytes;
}

} // namespace qb
