/*
 * Checks that news bytes are read back into records, described as text and compared with what the
 * tables would give now, and that the bytes are found in a plain file, a folder or a zip archive.
 * One 21-byte record is the shared sample: the fixture fills tables whose news is exactly those
 * bytes, so its words can be matched to catalogue and parameter rows. The tests cut the sample
 * short, put a bad header after it, or change the tables once the bytes are taken. For the archive
 * tests, helpers assemble zip files field by field with zlib.
 */
#include "publish/NewsDecoder.h"

#include "PublishTesting.h"
#include "data/FileSystem.h"
#include "publish/NewsFile.h"
#include "publish/PeriodReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace qb::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The record of a Zimbits message of 7 March 2002, "Sale today", with two actions: code 12 with
// parameter 5, and code 20 with parameter 2 and price 1500.
const std::string WorkedExample { "\x02\x13\x07\x03\x0A"
                                  "\x0C\x05"
                                  "\x14\x02\xDC\x05"
                                  "Sale today",
    21 };

// The tables behind the worked example, so that its words name rows.
class NewsDecoding : public NewsTables {
protected:
    // The rows come before the actions, since addAction needs the keys that the earlier calls
    // return. ID 12 is in group 3 and takes a parameter only, while ID 20 goes with a row of group
    // 8, which brings a price word as well. The two actions therefore take 1 + 2 = 3 words.
    NewsDecoding()
    {
        census_ = addCatalogueEntry(ZimbitsMessage, 12, 3);
        price_ = addCatalogueEntry(ZimbitsMessage, 20, 8);
        five_ = addParameter(3, 5);
        two_ = addParameter(8, 2);
        setPeriod(calendarDay(2002, 3, 1), calendarDay(2002, 3, 31));
        message_ = addMessage(calendarDay(2002, 3, 7), ZimbitsMessage, "Sale today");
        // The action grid lists the newest first.
        addAction(message_, price_, two_, 1500);
        addAction(message_, census_, five_);
    }

    // The catalogue is taken from the tables at each call, so a row that a test adds beforehand is
    // known to the decoder.
    NewsInspection inspect(std::string_view bytes)
    {
        return inspectNews(bytes, InspectionCatalogue::fromTables(data));
    }

    static std::string key(std::int32_t pk) { return std::to_string(pk); }

    // These are keys of table rows, not numbers found in the bytes: census_ is the key of the
    // entry with ID 12, price_ of the one with ID 20, and five_ and two_ of the rows with Val 5
    // and 2.
    std::int32_t census_ = 0;
    std::int32_t price_ = 0;
    std::int32_t five_ = 0;
    std::int32_t two_ = 0;
    std::int32_t message_ = 0;
};

TEST_F(NewsDecoding, ReadsTheWorkedExampleAsTheDeviceDoes)
{
    ASSERT_EQ(newsBytes(readPeriod(data)), WorkedExample);
    const NewsInspection inspection = inspect(WorkedExample);
    ASSERT_FALSE(inspection.damage);
    ASSERT_EQ(inspection.records.size(), 1u);
    const InspectedRecord& record = inspection.records[0];
    // In the header, 02 is the year 2002, 13 holds type 1 in the high four bits and month 3 in the
    // low four, 07 is the day, 03 the number of words and 0A the text length.
    EXPECT_EQ(displayDate(record.date), "07.03.2002");
    EXPECT_EQ(record.type, ZimbitsMessage);
    EXPECT_EQ(record.words, 3);
    EXPECT_EQ(record.text, "Sale today");
    EXPECT_EQ(record.lines, std::vector<std::string> { "Sale today" });
    ASSERT_EQ(record.actions.size(), 2u);
    const InspectedAction& first = record.actions[0];
    // The first action follows the five header bytes. The second starts two bytes later, because
    // the first has no price word.
    EXPECT_EQ(first.offset, 5u);
    ASSERT_TRUE(first.entry);
    EXPECT_EQ(first.entry->id, 12);
    EXPECT_EQ(first.entry->name, "entry 12");
    ASSERT_TRUE(first.parameterRow);
    EXPECT_EQ(first.parameterRow->name, "value 5");
    EXPECT_FALSE(first.price);
    const InspectedAction& second = record.actions[1];
    EXPECT_EQ(second.offset, 7u);
    EXPECT_EQ(second.entry->id, 20);
    EXPECT_EQ(second.parameterRow->name, "value 2");
    // The price is stored low byte first: DC 05 is 0x05DC, which is 1500.
    EXPECT_EQ(second.price, std::optional<std::uint16_t>(1500));

    const std::string text = describeInspection(inspection);
    EXPECT_THAT(text, HasSubstr("news: 21 bytes, 1 record\n"));
    EXPECT_THAT(
        text, HasSubstr("Record 1 at byte 0: 07.03.2002, Zimbits message (type 1), 3 words, 10 text bytes"));
    EXPECT_THAT(text,
        HasSubstr("action 2: code 20 \"entry 20\" (catalogue PK " + key(price_)
            + ", ID 20, group 8), parameter 2 " + "\"value 2\" (parameter PK " + key(two_)
            + ", Val 2), price 1500"));
    EXPECT_THAT(text, HasSubstr("    | Sale today\n"));
    EXPECT_THAT(text, Not(HasSubstr("Damaged")));
}

TEST_F(NewsDecoding, NamesWhatTheTablesDoNotHoldUnknown)
{
    // Code 99 is in no entry of the Zimbits type, and no row of group 3 has Val 9; code 12 of a hint
    // is no Zimbits entry either.
    const std::string bytes { "\x02\x13\x07\x02\x00"
                              "\x63\x01"
                              "\x0C\x09"
                              "\x02\x23\x07\x00\x00",
        14 };
    const NewsInspection inspection = inspect(bytes);
    // An unknown code does not stop the reading. The word count of 2 covers both pairs, so the
    // hint after them is still found at byte 9.
    ASSERT_EQ(inspection.records.size(), 2u);
    EXPECT_FALSE(inspection.records[0].actions[0].entry);
    EXPECT_TRUE(inspection.records[0].actions[1].entry);
    EXPECT_FALSE(inspection.records[0].actions[1].parameterRow);
    const std::string text = describeInspection(inspection);
    EXPECT_THAT(text, HasSubstr("action 1: code 99 unknown, parameter 1 unknown"));
    EXPECT_THAT(text,
        HasSubstr("action 2: code 12 \"entry 12\" (catalogue PK " + key(census_)
            + ", ID 12, group 3), parameter 9 unknown"));
}

// An entry of group 0 takes the parameter byte as a plain number and not as the Val of a row. ID
// 41 is 0x29 in the bytes, and its 6 is therefore shown as a number instead of as unknown.
TEST_F(NewsDecoding, TheOwnNumberOfGroupsZeroAndFive)
{
    addCatalogueEntry(EconomicMessage, 41, 0);
    const NewsInspection inspection = inspect(std::string("\x02\x03\x07\x01\x00\x29\x06", 7));
    ASSERT_EQ(inspection.records.size(), 1u);
    EXPECT_TRUE(inspection.records[0].actions[0].ownValue);
    EXPECT_THAT(describeInspection(inspection), HasSubstr("parameter 6 (its own number)"));
}

struct Cut {
    std::size_t length;
    // The start of the part that is incomplete, not the end of the data: with 10 bytes kept, the
    // words that begin at byte 5 are cut, so the answer is 5.
    std::size_t stopsAt;
    const char* reason;
};

class TruncatedWorkedExample : public NewsDecoding, public ::testing::WithParamInterface<Cut> { };

TEST_P(TruncatedWorkedExample, ShowsWhereTheFileStops)
{
    const Cut cut = GetParam();
    const NewsInspection inspection = inspect(std::string_view(WorkedExample).substr(0, cut.length));
    // A record that is read in part is not listed, and the sample holds just one.
    EXPECT_TRUE(inspection.records.empty());
    ASSERT_TRUE(inspection.damage);
    EXPECT_EQ(inspection.damage->offset, cut.stopsAt);
    EXPECT_THAT(inspection.damage->reason, HasSubstr(cut.reason));
    EXPECT_THAT(describeInspection(inspection),
        HasSubstr("The file is read up to byte " + std::to_string(cut.stopsAt) + "."));
}

// 5 header bytes, 6 bytes of words from byte 5, 10 text bytes from byte 11.
INSTANTIATE_TEST_SUITE_P(EveryPlace, TruncatedWorkedExample,
    ::testing::Values(Cut { 1, 0, "the file ends 1 byte into a record header" },
        Cut { 4, 0, "the file ends 4 bytes into a record header" },
        Cut { 5, 5, "6 bytes of action words, but 0 bytes are left" },
        Cut { 10, 5, "6 bytes of action words, but 5 bytes are left" },
        Cut { 11, 11, "10 text bytes, but 0 bytes are left" },
        Cut { 20, 11, "10 text bytes, but 9 bytes are left" }));

// Each bad header stands between two whole samples. The record before it is kept and the one after
// it is not read, so the count stays 1.
TEST_F(NewsDecoding, ADamagedHeaderStopsTheReadingAfterTheRecordsBefore)
{
    // The offset names the bad byte itself: the header starts at 21, type and month share byte 22,
    // and the day is byte 23. Day 29 is refused for month 2 because the year byte 01 means 2001,
    // which is no leap year.
    const struct {
        std::string header;
        std::size_t stopsAt;
        const char* reason;
    } cases[] = {
        { std::string("\x02\x10\x07\x00\x00", 5), 22, "month 0 is no month" },
        { std::string("\x02\x1D\x07\x00\x00", 5), 22, "month 13 is no month" },
        { std::string("\x02\x33\x07\x00\x00", 5), 22, "message type 3 is none of 0, 1 and 2" },
        { std::string("\x01\x02\x1D\x00\x00", 5), 23, "day 29 is no day of month 2" },
        { std::string("\x02\x04\x00\x00\x00", 5), 23, "day 0 is no day of month 4" },
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.reason);
        const NewsInspection inspection = inspect(WorkedExample + damaged.header + WorkedExample);
        ASSERT_EQ(inspection.records.size(), 1u);
        ASSERT_TRUE(inspection.damage);
        EXPECT_EQ(inspection.damage->offset, damaged.stopsAt);
        EXPECT_EQ(inspection.damage->reason, damaged.reason);
    }
}

TEST_F(NewsDecoding, ComparesRecordByRecordWithWhatCreateWouldWriteNow)
{
    const std::string written = newsBytes(readPeriod(data));
    // Since then: the text was changed, and a hint was added on the 8th.
    data.MessTable.first();
    data.MessTable.edit();
    data.MessTable.setString("Message", "Sale tomorrow");
    data.MessTable.post();
    // Being dated after the 7th, the hint comes second, so the changed message is still paired
    // with its older self.
    addMessage(calendarDay(2002, 3, 8), HintOfTheDay, "Buy now.");

    const NewsReport report = reportOnNews(data, written, true);
    EXPECT_TRUE(report.differs);
    EXPECT_FALSE(report.damaged);
    EXPECT_THAT(report.text, HasSubstr("Period 01.03.2002-31.03.2002\n"));
    EXPECT_THAT(report.text, HasSubstr("1 record in the file, 2 records now."));
    EXPECT_THAT(report.text,
        HasSubstr("Record 1 of the file, 1 now: differs:\n"
                  "  text \"Sale today\" in the file, \"Sale tomorrow\" now\n"));
    EXPECT_THAT(report.text, HasSubstr("Record 2 now: only now: 08.03.2002 hint of the day \"Buy now.\""));
}

TEST_F(NewsDecoding, AFileOfAnotherPeriodSharesNoRecordWithThisOne)
{
    // The bytes must be taken while March is the period, since after setPeriod the tables give the
    // April message instead.
    const std::string march = newsBytes(readPeriod(data));
    addMessage(calendarDay(2002, 4, 2), HintOfTheDay, "April showers.");
    setPeriod(calendarDay(2002, 4, 1), calendarDay(2002, 4, 30));
    const NewsReport report = reportOnNews(data, march, true);
    EXPECT_TRUE(report.differs);
    EXPECT_THAT(report.text, HasSubstr("Period 01.04.2002-30.04.2002\n"));
    // Paired by place, the one record of each differs in its date, type, words and text.
    EXPECT_THAT(report.text,
        HasSubstr("Record 1 of the file, 1 now: differs:\n  date 07.03.2002 in the file, "
                  "02.04.2002 now\n  type Zimbits message in the file, hint of the day now\n"));
    EXPECT_THAT(report.text, HasSubstr("action 1 only in the file: code 12"));
    EXPECT_THAT(report.text, Not(HasSubstr("the same")));
}

TEST_F(NewsDecoding, AFileThatIsWhatCreateWritesIsSaidToBe)
{
    const NewsReport report = reportOnNews(data, newsBytes(readPeriod(data)), true);
    EXPECT_FALSE(report.differs);
    EXPECT_THAT(report.text, HasSubstr("Record 1 of the file, 1 now: the same\n"));
    EXPECT_THAT(report.text, HasSubstr("The file is what Create would write now."));
}

// No bytes at all is a whole file, as a period without messages gives it, and so it is not damage.
TEST_F(NewsDecoding, AnEmptyFileHasNoRecords)
{
    const NewsInspection inspection = inspect("");
    EXPECT_TRUE(inspection.records.empty());
    EXPECT_FALSE(inspection.damage);
    EXPECT_EQ(describeInspection(inspection), "news: 0 bytes, 0 records\n");
}

std::uint32_t checksum(const std::string& bytes)
{
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Zip fields store their low byte first, so 20 in two bytes becomes 14 00. The size may be at most
// 4, as value has 32 bits.
void appendLittleEndian(std::string& out, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The negative window size makes zlib leave out its own header and trailer, which a zip entry does
// not have. deflateBound gives room for the worst case, so one deflate call with Z_FINISH can take
// all the input and end the stream.
std::string rawDeflate(const std::string& bytes)
{
    z_stream stream {};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string packed(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    // Without this cut the unused rest of the buffer would count as packed data.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

// A zip archive of the named files, each stored or deflated, as an archiver writes it.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& files, bool deflated)
{
    std::string archive;
    std::string directory;
    for (const auto& [name, bytes] : files) {
        const std::string packed = deflated ? rawDeflate(bytes) : bytes;
        // This must be read before the local header is appended, as the directory entry points
        // back to where that header starts.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        // These 22 bytes are the same in the local header and the directory entry, from the method
        // (8 for deflated, 0 for stored) to the length of the extra field. The checksum and the
        // second size belong to the unpacked bytes.
        const auto field = [&](std::string& out) {
            appendLittleEndian(out, deflated ? 8 : 0, 2);
            appendLittleEndian(out, 0, 4); // time and date
            appendLittleEndian(out, checksum(bytes), 4);
            appendLittleEndian(out, static_cast<std::uint32_t>(packed.size()), 4);
            appendLittleEndian(out, static_cast<std::uint32_t>(bytes.size()), 4);
            appendLittleEndian(out, static_cast<std::uint32_t>(name.size()), 2);
            appendLittleEndian(out, 0, 2);
        };
        appendLittleEndian(archive, 0x04034b50, 4);
        appendLittleEndian(archive, 20, 2);
        appendLittleEndian(archive, 0, 2);
        field(archive);
        archive += name + packed;
        appendLittleEndian(directory, 0x02014b50, 4);
        appendLittleEndian(directory, 20, 2);
        appendLittleEndian(directory, 20, 2);
        appendLittleEndian(directory, 0, 2);
        field(directory);
        appendLittleEndian(directory, 0, 2); // comment
        appendLittleEndian(directory, 0, 2); // disk
        appendLittleEndian(directory, 0, 2);
        appendLittleEndian(directory, 0, 4);
        appendLittleEndian(directory, offset, 4);
        directory += name;
    }
    // Noted before the directory is appended, because the end record gives the position where the
    // directory starts.
    const auto directoryAt = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    appendLittleEndian(archive, 0x06054b50, 4);
    appendLittleEndian(archive, 0, 4);
    appendLittleEndian(archive, static_cast<std::uint32_t>(files.size()), 2);
    appendLittleEndian(archive, static_cast<std::uint32_t>(files.size()), 2);
    appendLittleEndian(archive, static_cast<std::uint32_t>(directory.size()), 4);
    appendLittleEndian(archive, directoryAt, 4);
    appendLittleEndian(archive, 0, 2);
    return archive;
}

TEST(NewsArchive, TheNewsComesOutOfAStoredOrDeflatedArchive)
{
    const std::string news = WorkedExample + WorkedExample;
    for (const bool deflated : { false, true }) {
        SCOPED_TRACE(deflated ? "deflated" : "stored");
        // The news is the second entry, so it has to be found by its name and not taken from the
        // front.
        const std::string archive = zipOf({ { "main.e", "device data" }, { "news", news } }, deflated);
        EXPECT_EQ(newsFromArchive(archive, "orvan.news"), news);

        TempFolder folder;
        writeFileBytes(folder.path() / "orvan.news", archive);
        EXPECT_EQ(readNewsBytes(folder.path() / "orvan.news"), news);
        // The period folder that holds it names it too.
        EXPECT_EQ(readNewsBytes(folder.path()), news);
    }
}

TEST(NewsArchive, ADamagedArchiveIsToldWithItsName)
{
    const std::string good = zipOf({ { "news", WorkedExample } }, true);
    // Stored and not deflated, so that the flipped bit lies in the news itself: 30 header bytes
    // and 4 name bytes put index 37 on its fourth byte. The checksum in the archive still belongs
    // to the unflipped news.
    std::string badChecksum = zipOf({ { "news", WorkedExample } }, false);
    badChecksum[30 + 4 + 3] ^= 0x01; // a byte of the stored news
    // Cutting 30 bytes takes away the 22-byte end record and 8 bytes of the directory. Four bytes
    // alone are fewer than an end record needs.
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        { zipOf({ { "main.e", "x" } }, false), "holds no entry \"news\"" },
        { badChecksum, "fails its checksum" },
        { good.substr(0, good.size() - 30), "has no zip directory" },
        { std::string("PK\x03\x04", 4), "too short for a zip archive" },
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.reason);
        try {
            newsFromArchive(damaged.bytes, "out/orvan.news");
            // Without this line a call that returns normally would pass the test.
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_THAT(error.what(), HasSubstr("out/orvan.news"));
            EXPECT_THAT(error.what(), HasSubstr(damaged.reason));
        }
    }
}

// An empty folder is an error. Once it holds a plain file named "news", those bytes are returned
// as they are, with no archive around them.
TEST(NewsArchive, AFolderWithoutNewsIsToldSo)
{
    TempFolder folder;
    EXPECT_THROW(readNewsBytes(folder.path()), FileError);
    writeFileBytes(folder.path() / "news", WorkedExample);
    EXPECT_EQ(readNewsBytes(folder.path()), WorkedExample);
}

} // namespace
} // namespace qb::test
