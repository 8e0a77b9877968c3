/*
 * Keeps the changes of a run on disk as they happen, so that a later start can read back the
 * completed commands. Each record is framed by a mark, a length and a checksum, and a command
 * counts only when its commit record follows its changes. On the writing side, payloads gather in
 * a pending buffer that is written and synced at a commit; the first failure ends the journaling
 * and is reported once. On the reading side, a scanner finds good frames and an assembler joins
 * them into commands or counts them as lost. A wrapping file system records the fingerprint of a
 * saved table file before the rename that puts it in place.
 */
#include "data/ChangeJournal.h"

#include "data/Check.h"
#include "data/DateValue.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <string_view>

namespace qb {

namespace {

// These FNV values shape both the stored fingerprints and the journal's file name, so with other
// values existing journals would not be found and their fingerprints would not match.
constexpr std::uint64_t fnvOffset = 14695981039346656037ull;
constexpr std::uint64_t fnvPrime = 1099511628211ull;

// Continues FNV-1a from the given hash, so hashing a file piece by piece gives the same result as
// hashing it whole. A size of zero returns the hash unchanged and never touches the data pointer.
std::uint64_t fnv(std::uint64_t hash, const char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= fnvPrime;
    }
    return hash;
}

const std::array<std::uint32_t, 256>& crcTable()
{
    // Built once, at the first call; each entry is the CRC-32 remainder of one byte value, worked
    // out bit by bit.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// The first xor undoes the last one of an earlier call, so passing that call's result as crc
// continues it: the checksum of "ab" equals that of "b" started from the checksum of "a". Framing
// relies on this to cover the length and the payload but not the checksum field between them.
std::uint32_t crc32(const char* data, std::size_t size, std::uint32_t crc = 0)
{
    const auto& table = crcTable();
    std::uint32_t c = crc ^ 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Little-endian fields, whatever the machine.
class Encoder {
public:
    std::string bytes;
    void u8(std::uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The length goes first and no terminator follows, so a text may hold zero bytes: "abc" takes
    // 7 bytes, 3 0 0 0 and then the letters.
    void text(const std::string& t)
    {
        u32(static_cast<std::uint32_t>(t.size()));
        bytes += t;
    }
    void fingerprint(const FileFingerprint& f)
    {
        u8(f.present ? 1 : 0);
        u64(f.size);
        u64(f.hash);
    }
    // A count, then a kind byte before each value: 1 a number, 2 a text, 3 a date, 0 for what is
    // none of these. The kinds are spelled out here and in Decoder::values, so the order of types
    // inside Value does not matter to the file.
    void values(const std::vector<Value>& row)
    {
        u32(static_cast<std::uint32_t>(row.size()));
        for (const Value& value : row) {
            if (const auto* number = std::get_if<std::int32_t>(&value)) {
                u8(1);
                u32(static_cast<std::uint32_t>(*number));
            } else if (const auto* string = std::get_if<std::string>(&value)) {
                u8(2);
                text(*string);
            } else if (const auto* date = std::get_if<DateValue>(&value)) {
                u8(3);
                // The bit pattern is stored, not a rounded text, so the date comes back exactly as
                // it was.
                u64(std::bit_cast<std::uint64_t>(date->days));
            } else {
                u8(0);
            }
        }
    }
    void place(const RowPlace& p)
    {
        u32(p.rowOrder);
        u32(p.current);
    }
};

// Reads the fields in the order Encoder wrote them. Every read goes through need, so a short
// record throws JournalError instead of running past its end. Only a reference to the bytes is
// held, so they must outlive the decoder.
class Decoder {
public:
    Decoder(const std::string& bytes)
        : bytes_(bytes)
    {
    }
    bool done() const { return at_ == bytes_.size(); }
    std::uint8_t u8()
    {
        need(1);
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    std::uint64_t u64()
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(u8()) << (8 * i);
        return v;
    }
    std::string text()
    {
        const std::uint32_t size = u32();
        // Without this test substr would quietly return a shorter text when the record ends early.
        need(size);
        std::string t = bytes_.substr(at_, size);
        at_ += size;
        return t;
    }
    FileFingerprint fingerprint()
    {
        FileFingerprint f;
        f.present = u8() != 0;
        f.size = u64();
        f.hash = u64();
        return f;
    }
    std::vector<Value> values()
    {
        // A damaged count could reach four thousand million; testing it against the bytes left
        // keeps reserve from asking for that much memory.
        const std::uint32_t count = u32();
        need(count); // at least one byte each
        std::vector<Value> row;
        row.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            switch (u8()) {
            case 0:
                row.emplace_back();
                break;
            case 1:
                row.emplace_back(static_cast<std::int32_t>(u32()));
                break;
            case 2:
                row.emplace_back(text());
                break;
            case 3:
                row.emplace_back(DateValue { std::bit_cast<double>(u64()) });
                break;
            default:
                throw JournalError("unknown value kind");
            }
        }
        return row;
    }
    RowPlace place()
    {
        RowPlace p;
        p.rowOrder = u32();
        p.current = u32();
        return p;
    }

private:
    // The position moves on only after this test has passed, so the subtraction cannot wrap, while
    // adding count to the position might.
    void need(std::size_t count) const
    {
        if (bytes_.size() - at_ < count)
            throw JournalError("record ends early");
    }
    const std::string& bytes_;
    std::size_t at_ = 0;
};

constexpr char headerRecord = 'H';
constexpr char beginRecord = 'B';
constexpr char changeRecord = 'C';
constexpr char commitRecord = 'M';
constexpr char saveRecord = 'S';
constexpr char draftRecord = 'T'; // an empty field: the draft ended
// Reading accepts exactly this number, so a change to the layout of a record needs a new one, or
// old journals would be misread.
constexpr std::uint32_t journalVersion = 2;
// Every record starts with these bytes, so that a reader past damage finds the next one by a plain
// search instead of trying a checksum at every byte.
constexpr std::string_view recordMark { "\x1eQBr", 4 };
constexpr std::size_t recordHead = 12; // mark, length, checksum of length and payload
// 64 MiB. A longer length is taken for damage, not for a record whose end was cut off.
constexpr std::uint32_t largestRecord = 64u << 20;

std::string headerPayload(const JournalHeader& header)
{
    Encoder e;
    e.u8(headerRecord);
    e.bytes += "QBJ";
    e.u32(journalVersion);
    e.text(header.workingFolder);
    e.u64(static_cast<std::uint64_t>(header.started));
    e.u32(static_cast<std::uint32_t>(header.files.size()));
    for (std::size_t i = 0; i < header.files.size(); ++i) {
        e.text(header.files[i]);
        // A file with no base given gets the same default fingerprint that fingerprintOf returns
        // for a missing file, so names and fingerprints stay paired.
        e.fingerprint(i < header.base.size() ? header.base[i] : FileFingerprint {});
    }
    return e.bytes;
}

// An insert has no row before it and a delete none after, so only the side that exists is written.
// decodeChange makes the same two tests, and both must change together.
std::string changePayload(std::time_t time, std::uint8_t table, const RowChange& change)
{
    Encoder e;
    e.u8(changeRecord);
    e.u64(static_cast<std::uint64_t>(time));
    e.u8(table);
    e.u8(static_cast<std::uint8_t>(change.kind));
    if (change.kind != RowChangeKind::Insert) {
        e.place(change.placeBefore);
        e.values(change.before);
    }
    if (change.kind != RowChangeKind::Delete) {
        e.place(change.placeAfter);
        e.values(change.after);
    }
    return e.bytes;
}

// No draft is written as an empty field name and nothing more. decodeDraft stops at that, so a
// draft whose field name is empty would read as an ended one.
std::string draftPayload(const std::optional<JournalDraft>& draft)
{
    Encoder e;
    e.u8(draftRecord);
    if (!draft) {
        e.text({});
        return e.bytes;
    }
    e.text(draft->field);
    e.u64(static_cast<std::uint64_t>(draft->time));
    e.u8(draft->table);
    // Written as a row of one value, so the key keeps its kind; decodeDraft refuses any other
    // count.
    e.values({ draft->key });
    e.text(draft->text);
    e.text(draft->where);
    return e.bytes;
}

std::string namedPayload(char type, const std::string& name)
{
    Encoder e;
    e.u8(static_cast<std::uint8_t>(type));
    e.text(name);
    return e.bytes;
}

// The checksum covers the length as well, so a damaged length is noticed too. A commit record,
// with its payload of one byte, takes 13 bytes: 4 of mark, 4 of length, 4 of checksum and the
// type.
std::string framed(const std::string& payload)
{
    Encoder length;
    length.u32(static_cast<std::uint32_t>(payload.size()));
    Encoder e;
    e.bytes = recordMark;
    e.bytes += length.bytes;
    e.u32(crc32(payload.data(), payload.size(), crc32(length.bytes.data(), 4)));
    return e.bytes + payload;
}

// Produces the same sequence of records as a live command does through changeStored and commit, so
// a rewritten journal reads like any other.
std::string framedCommand(const JournalCommand& command)
{
    std::string bytes = framed(namedPayload(beginRecord, command.name));
    for (const JournalChange& record : command.changes)
        bytes += framed(changePayload(record.time, record.table, record.change));
    return bytes + framed(std::string(1, commitRecord));
}

// The caller has already read the type byte. The version is tested before the other fields,
// because their layout is known only for that version.
JournalHeader decodeHeader(Decoder& d)
{
    if (d.u8() != 'Q' || d.u8() != 'B' || d.u8() != 'J')
        throw JournalError("not a Quillbox journal");
    if (d.u32() != journalVersion)
        throw JournalError("a journal of another version");
    JournalHeader header;
    header.workingFolder = d.text();
    header.started = static_cast<std::time_t>(d.u64());
    // The count needs no limit of its own: each turn reads at least one length, so a false count
    // soon runs out of bytes and throws.
    const std::uint32_t count = d.u32();
    for (std::uint32_t i = 0; i < count; ++i) {
        header.files.push_back(d.text());
        header.base.push_back(d.fingerprint());
    }
    return header;
}

std::optional<JournalDraft> decodeDraft(Decoder& d)
{
    JournalDraft draft;
    draft.field = d.text();
    if (draft.field.empty())
        return std::nullopt;
    draft.time = static_cast<std::time_t>(d.u64());
    draft.table = d.u8();
    const std::vector<Value> key = d.values();
    if (key.size() != 1)
        throw JournalError("a draft without its row's key");
    draft.key = key.front();
    draft.text = d.text();
    draft.where = d.text();
    return draft;
}

JournalChange decodeChange(Decoder& d)
{
    JournalChange record;
    record.time = static_cast<std::time_t>(d.u64());
    record.table = d.u8();
    const std::uint8_t kind = d.u8();
    // Tested before the cast, so that no number from the file becomes a kind outside the
    // enumeration.
    if (kind < 1 || kind > 3)
        throw JournalError("unknown change kind");
    record.change.kind = static_cast<RowChangeKind>(kind);
    if (record.change.kind != RowChangeKind::Insert) {
        record.change.placeBefore = d.place();
        record.change.before = d.values();
    }
    if (record.change.kind != RowChangeKind::Delete) {
        record.change.placeAfter = d.place();
        record.change.after = d.values();
    }
    return record;
}

// The caller makes sure that four bytes are there. The cast through unsigned char matters where
// char is signed: 0xFF would otherwise widen to -1 and set all the higher bits.
std::uint32_t readU32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]))
            << (8 * i);
    return v;
}

// Fills sixteen digits from the right, leading zeros kept, so journal names have one length: 255
// gives fourteen zeros and then ff.
std::string hex(std::uint64_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = digits[value & 15];
    return text;
}

} // namespace

FileFingerprint fingerprintOfBytes(const char* data, std::size_t size)
{
    return { true, size, fnv(fnvOffset, data, size) };
}

// Reads 64 KiB at a time and gives what fingerprintOfBytes would give for the whole contents. A
// missing file gives the default fingerprint; an empty one is marked present, with size 0 and the
// hash's starting value.
FileFingerprint fingerprintOf(FileSystem& files, const std::filesystem::path& path)
{
    if (!files.exists(path))
        return {};
    auto file = files.openRead(path);
    FileFingerprint result { true, 0, fnvOffset };
    std::vector<char> buffer(1 << 16);
    for (std::size_t count; (count = file->read(buffer.data(), buffer.size())) > 0;) {
        result.hash = fnv(result.hash, buffer.data(), count);
        result.size += count;
    }
    return result;
}

std::size_t JournalContents::changeCount() const
{
    std::size_t count = 0;
    for (const JournalCommand& command : commands)
        count += command.changes.size();
    return count;
}

namespace {

// Cut means that the bytes end before the record does, as after an interrupted write; Bad is
// everything else that is not a good record.
enum class FrameCheck { Good, Cut, Bad };

// Reads the records of a journal's bytes one after the other; past damage it finds the next good
// record in one pass over the bytes.
class RecordScanner {
public:
    explicit RecordScanner(const std::string& bytes)
        : bytes_(bytes)
    {
    }

    // Whether a whole record with a good checksum begins at `at`; its payload's length when so.
    FrameCheck check(std::size_t at, std::uint32_t& length)
    {
        const std::size_t left = bytes_.size() - at;
        if (left < recordHead) {
            // With 3 bytes left, only the first 3 of the mark can be compared. A match is the
            // start of a record whose head was not finished.
            const std::size_t marked = std::min(left, recordMark.size());
            return bytes_.compare(at, marked, recordMark.substr(0, marked)) == 0 ? FrameCheck::Cut
                                                                                 : FrameCheck::Bad;
        }
        if (bytes_.compare(at, recordMark.size(), recordMark) != 0)
            return FrameCheck::Bad;
        length = readU32(bytes_, at + 4);
        // Each payload has at least its type byte, so a length of zero cannot come from framed.
        if (length == 0 || length > largestRecord)
            return FrameCheck::Bad;
        if (length > left - recordHead)
            return FrameCheck::Cut;
        // Failed checksums count as well, since they cost the same reading; next stops by this
        // sum.
        checked_ += length;
        const std::uint32_t crc
            = crc32(bytes_.data() + at + recordHead, length, crc32(bytes_.data() + at + 4, 4));
        return crc == readU32(bytes_, at + 8) ? FrameCheck::Good : FrameCheck::Bad;
    }

    // The next good record after `from`. Each candidate's checksum is tried once, and no more than
    // a few times the file's size is checked in all, so a hostile tail cannot make it quadratic.
    std::optional<std::size_t> next(std::size_t from)
    {
        for (std::size_t at = bytes_.find(recordMark, from); at != std::string::npos;
             at = bytes_.find(recordMark, at + 1)) {
            // The limit is four times the file plus 1 MiB, so 41 MiB for a journal of 10 MiB. Once
            // it is passed, the search ends as if no good record followed.
            if (checked_ > 4 * bytes_.size() + (1u << 20))
                return std::nullopt;
            std::uint32_t length = 0;
            if (check(at, length) == FrameCheck::Good)
                return at;
        }
        return std::nullopt;
    }

    // A crash can leave a file with its new length but zeros where the data never reached the
    // disk; readJournal counts such a tail as cut, not damaged.
    bool zerosFrom(std::size_t at) const { return bytes_.find_first_not_of('\0', at) == std::string::npos; }

private:
    const std::string& bytes_;
    std::uint64_t checked_ = 0;
};

// Gathers the records into whole commands; what is not part of one is counted in the loss.
class JournalAssembler {
public:
    explicit JournalAssembler(JournalContents& contents)
        : contents_(contents)
    {
    }

    // One good record's payload; throws JournalError when its contents make no sense where it is.
    void take(const std::string& payload, std::size_t at)
    {
        Decoder d(payload);
        const char type = static_cast<char>(d.u8());
        if (type == saveRecord) {
            // Handled before the test for a loss, so saves past damage are kept too, and an open
            // command stays open.
            JournalSave save;
            save.file = d.text();
            save.fingerprint = d.fingerprint();
            contents_.saves.push_back(save); // a saved file holds the run's end, whatever came before
            return;
        }
        if (type == draftRecord) {
            // Keyed by its row, a draft stands on its own, inside a command or past damage.
            contents_.draft = decodeDraft(d);
            return;
        }
        // After a loss, commands are only counted: a later one with three changes adds 3 to
        // changes and 1 to laterCommands. Its commit record adds nothing.
        if (lost_) {
            contents_.loss.changes += type == changeRecord ? 1 : 0;
            contents_.loss.laterCommands += type == beginRecord ? 1 : 0;
            return;
        }
        if (type == beginRecord) {
            // The throw makes readJournal report a loss here, which drops the command still open
            // as well.
            if (open_)
                throw JournalError("a command begins inside another");
            open_ = JournalCommand { d.text(), {} };
            openAt_ = at;
        } else if (type == changeRecord) {
            if (!open_)
                throw JournalError("a change outside a command");
            open_->changes.push_back(decodeChange(d));
        } else if (type == commitRecord) {
            if (!open_)
                throw JournalError("a commit mark outside a command");
            // The only place where a command joins the contents, so one without its commit record
            // never gets there.
            contents_.commands.push_back(std::move(*open_));
            // Moving out of the optional does not empty it; without the reset the next begin would
            // seem nested.
            open_.reset();
        } else {
            throw JournalError("unknown record");
        }
    }

    // Nothing from `at` on is replayed: the open command is dropped whole.
    void lose(std::size_t at, JournalLoss::Kind kind)
    {
        // A second loss means that good records were found after the first, so it was no mere cut
        // at the end. The first place and command stay as reported.
        if (lost_) {
            contents_.loss.kind = JournalLoss::Kind::Damaged;
            return;
        }
        lost_ = true;
        JournalLoss& loss = contents_.loss;
        loss.kind = kind;
        loss.at = at;
        if (open_) {
            // The loss begins where its command began: with a begin at 200 and damage at 500 after
            // two changes, the place is 200 and 2 is added to the changes.
            loss.at = openAt_;
            loss.command = open_->name;
            loss.changes += open_->changes.size();
            open_.reset();
        }
    }

    // The file has ended: a command without its commit mark was cut off.
    void end(std::size_t size)
    {
        if (open_)
            lose(size, JournalLoss::Kind::Cut);
    }

private:
    JournalContents& contents_;
    std::optional<JournalCommand> open_;
    // Where the open command's begin record starts; it has a meaning only while open_ holds a
    // command.
    std::size_t openAt_ = 0;
    bool lost_ = false;
};

} // namespace

// Throws when the file is empty or its header is unusable, since nothing after it could be placed.
// Damage further on does not throw: the commands before it are returned and the rest is described
// in the loss.
JournalContents readJournal(FileSystem& files, const std::filesystem::path& path)
{
    const std::string bytes = files.readWhole(path);
    JournalContents contents;
    RecordScanner scanner(bytes);
    std::uint32_t length = 0;
    if (bytes.empty())
        throw JournalError("the journal is empty");
    if (scanner.check(0, length) != FrameCheck::Good)
        throw JournalError("the journal's first record is damaged or incomplete");
    {
        const std::string payload = bytes.substr(recordHead, length);
        Decoder d(payload);
        if (static_cast<char>(d.u8()) != headerRecord)
            throw JournalError("the journal does not begin with its header");
        contents.header = decodeHeader(d);
    }
    JournalAssembler assembler(contents);
    std::size_t at = recordHead + length;
    while (at < bytes.size()) {
        FrameCheck check = scanner.check(at, length);
        if (check == FrameCheck::Good) {
            try {
                assembler.take(bytes.substr(at + recordHead, length), at);
                // Reached only when take did not throw, so a refused record leaves the position at
                // its own start for the loss below.
                at += recordHead + length;
                continue;
            } catch (const JournalError&) {
                check = FrameCheck::Bad; // a good checksum over contents that make no sense
            }
        }
        // One byte on, so that the refused record is not found again, while a good one starting
        // inside its claimed length still is.
        const std::optional<std::size_t> next = scanner.next(at + 1);
        // A cut is assumed only when no good record follows and the rest is an unfinished record
        // or all zeros.
        const bool cut = !next && (check == FrameCheck::Cut || scanner.zerosFrom(at));
        assembler.lose(at, cut ? JournalLoss::Kind::Cut : JournalLoss::Kind::Damaged);
        // Counts the bytes skipped: damage at 500 with the next good record at 620 adds 120; with
        // none in a file of 900 bytes it adds 400.
        contents.loss.unreadBytes += (next ? *next : bytes.size()) - at;
        if (!next)
            break;
        at = *next;
    }
    assembler.end(bytes.size());
    return contents;
}

// The name comes from the folder's path as text, so the same folder must be spelled the same way
// each time; a slash added at its end would lead to another journal.
std::filesystem::path journalPathFor(const std::filesystem::path& stateFolder, const std::string& realFolder)
{
    return stateFolder / ("journal-" + hex(fnv(fnvOffset, realFolder.data(), realFolder.size())) + ".qbj");
}

std::filesystem::path rewritePathFor(const std::filesystem::path& journal)
{
    return journal.parent_path() / (journal.filename().string() + ".rewriting");
}

// A file under this name means that startWith was cut short after moving the old journal away. The
// old one takes its name back, in place of a new one that may be incomplete; this has to come
// before the journal is read.
bool takeBackRewrite(FileSystem& files, const std::filesystem::path& journal)
{
    const std::filesystem::path left = rewritePathFor(journal);
    if (!files.exists(left))
        return false;
    files.rename(left, journal);
    files.syncFolder(journal.parent_path());
    return true;
}

// Two journals set aside within the same time text get different names: the second ends in -2, the
// next in -3.
std::filesystem::path setAsidePathFor(FileSystem& files, const std::filesystem::path& journal)
{
    const std::string base = journal.stem().string() + "-" + localTimeText(files.now(), DatedCopyTimeFormat);
    std::filesystem::path path = journal.parent_path() / (base + ".qbj");
    for (int copy = 2; files.exists(path); ++copy)
        path = journal.parent_path() / (base + "-" + std::to_string(copy) + ".qbj");
    return path;
}

ChangeJournal::ChangeJournal(FileSystem& files, std::filesystem::path path, JournalHeader header)
    : files_(files)
    , path_(std::move(path))
    , header_(std::move(header))
{
}

// Writes what is pending but adds no commit record, so a command still open here is dropped by the
// next reader.
ChangeJournal::~ChangeJournal()
{
    if (file_) {
        try {
            flush();
            // The flush may have failed and let go of the file, so it is tested again.
            if (file_)
                file_->close();
        } catch (const Error&) {
            // What was written stays; a close error loses nothing already synced.
        } catch (const std::exception& bug) {
            reportUnexpectedException(bug, __FILE__, __LINE__); // out of a destructor it would end the run
        }
    }
}

// Keeps only the first reason. With it set, append and startWith return at once, so callers can go
// on without checking. The callback comes last, when the journal is already in its failed state.
void ChangeJournal::failed(const std::string& reason)
{
    if (!failure_.empty())
        return;
    failure_ = "The change journal " + path_.string() + " could not be written: " + reason
        + "\nChanges from now on are kept only in memory until the tables are saved at the end of the run.";
    file_.reset();
    if (onFailure)
        onFailure(failure_);
}

// Writes a new journal holding the header, the replayed commands and the current draft. Returns
// where the old journal was kept, or an empty path when there was none or it was removed.
std::filesystem::path ChangeJournal::startWith(const std::vector<JournalCommand>& replayed, bool keepOld)
{
    std::filesystem::path kept;
    if (!failure_.empty())
        return kept;
    try {
        files_.createFolders(path_.parent_path());
        // The old journal steps aside first, so that no moment is without one, under a name the
        // next start looks for should this be cut short.
        if (files_.exists(path_)) {
            kept = rewritePathFor(path_);
            files_.rename(path_, kept);
        }
        auto file = files_.create(path_);
        std::string bytes = framed(headerPayload(header_));
        std::size_t changes = 0;
        for (const JournalCommand& command : replayed) {
            bytes += framedCommand(command);
            changes += command.changes.size();
        }
        // The draft is carried over, or a journal rewritten while one is being typed would lose
        // it.
        if (draft_)
            bytes += framed(draftPayload(draft_));
        file->write(bytes.data(), bytes.size());
        file->sync();
        // Syncing the file secures its contents; its name in the folder needs a sync of its own.
        // Both come before the old journal is removed.
        files_.syncFolder(path_.parent_path());
        // Taken over only once everything is synced, so after an error there is no half-made
        // journal to append to.
        file_ = std::move(file);
        written_ = changes;
        unsynced_ = false;
        if (!kept.empty() && !keepOld) {
            files_.remove(kept);
            kept.clear();
        } else if (!kept.empty()) {
            // A dated name, so that takeBackRewrite does not mistake the kept journal for an
            // interrupted rewrite.
            const std::filesystem::path dated = setAsidePathFor(files_, path_);
            files_.rename(kept, dated);
            kept = dated;
        }
        if (!kept.empty() || !replayed.empty())
            files_.syncFolder(path_.parent_path());
    } catch (const Error& error) {
        failed(error.what());
    }
    return kept;
}

// Without an earlier startWith the file is made at the first record, so a run that records nothing
// leaves no journal. One already at the path is set aside, not erased.
void ChangeJournal::ensureOpen()
{
    if (!file_)
        startWith({}, true);
}

void ChangeJournal::append(const std::string& payload)
{
    if (!failure_.empty())
        return;
    ensureOpen();
    if (!file_)
        return;
    // A command's records go out together when it ends; a long one's every so often.
    pending_ += framed(payload);
    unsynced_ = true;
    // From 64 KiB on, the records are written but not synced. A long command may so be partly in
    // the file before its commit, and the reader drops it if that never comes.
    if (pending_.size() >= 64 * 1024)
        flush();
}

// Only hands the bytes to the file; making them last is the sync in commit.
void ChangeJournal::flush()
{
    if (pending_.empty() || !file_)
        return;
    try {
        file_->write(pending_.data(), pending_.size());
        pending_.clear();
    } catch (const Error& error) {
        failed(error.what());
    }
}

// Writes nothing yet, so a command that changes no row leaves no record. An open command is
// committed first, because the reader refuses nested ones, and before the name is set, because
// commit clears it.
void ChangeJournal::beginCommand(const std::string& name)
{
    if (commandOpen_)
        commit();
    commandName_ = name;
}

void ChangeJournal::changeStored(std::uint8_t table, const RowChange& change)
{
    if (!commandOpen_) {
        append(namedPayload(beginRecord, commandName_.empty() ? "Change" : commandName_));
        commandOpen_ = true;
    }
    append(changePayload(files_.now(), table, change));
    // Counts changes accepted into the journal, which may still be waiting in the buffer.
    if (failure_.empty())
        ++written_;
}

void ChangeJournal::commit()
{
    if (commandOpen_) {
        commandOpen_ = false;
        commandName_.clear();
        append(std::string(1, commitRecord));
    }
    // With nothing added since the last sync there is nothing to do, so repeated commits cost one
    // sync.
    if (!unsynced_ || !file_)
        return;
    flush();
    if (!file_)
        return;
    try {
        file_->sync();
        unsynced_ = false;
    } catch (const Error& error) {
        failed(error.what());
    }
}

void ChangeJournal::draftTyped(const JournalDraft& draft)
{
    draft_ = draft;
    append(draftPayload(draft_));
    // Outside a command this writes no commit record and only flushes and syncs. Inside one, the
    // draft waits for the command's own commit.
    if (!commandOpen_)
        commit();
}

void ChangeJournal::draftEnded()
{
    if (!draft_)
        return;
    // Emptied first, so that draftPayload writes the empty field name that tells the reader the
    // draft has ended.
    draft_.reset();
    if (!file_)
        return;
    append(draftPayload(draft_));
    if (!commandOpen_)
        commit();
}

void ChangeJournal::fileSaving(const std::string& file, const FileFingerprint& fingerprint)
{
    if (!file_)
        return; // nothing was changed this run: any file of the set is as good as the next
    Encoder e;
    e.u8(saveRecord);
    e.text(file);
    e.fingerprint(fingerprint);
    append(e.bytes);
    // Syncs before returning, so the fingerprint is on disk before the rename that follows. An
    // open command is ended too, with the save record just before its commit record.
    commit();
}

void ChangeJournal::discard()
{
    // Cleared first, so that these records cannot end up in a journal started later.
    pending_.clear();
    try {
        if (file_) {
            file_->close();
            file_.reset();
        }
        if (files_.exists(path_)) {
            files_.remove(path_);
            files_.syncFolder(path_.parent_path());
        }
    } catch (const Error& error) {
        failed(error.what());
    }
}

namespace {

// Passes the bytes on and keeps their fingerprint for the rename that follows.
class FingerprintingFile : public WritableFile {
public:
    using Written = std::vector<std::pair<std::filesystem::path, FileFingerprint>>;
    FingerprintingFile(
        std::unique_ptr<WritableFile> inner, std::filesystem::path path, std::shared_ptr<Written> written)
        : inner_(std::move(inner))
        , path_(std::move(path))
        , written_(std::move(written))
        , fingerprint_ { true, 0, fnvOffset }
    {
    }
    void write(const char* data, std::size_t size) override
    {
        // Written first: if this throws, the fingerprint still describes only what was passed on
        // without error.
        inner_->write(data, size);
        fingerprint_.hash = fnv(fingerprint_.hash, data, size);
        fingerprint_.size += size;
        // Noted after each write and not at the close, so the list is up to date whenever the
        // rename comes.
        record();
    }
    void sync() override { inner_->sync(); }
    void close() override { inner_->close(); }

private:
    void record()
    {
        for (auto& [path, fingerprint] : *written_) {
            if (path == path_) {
                fingerprint = fingerprint_;
                return;
            }
        }
        written_->emplace_back(path_, fingerprint_);
    }

    std::unique_ptr<WritableFile> inner_;
    std::filesystem::path path_;
    // Shared with the file system object, so the list lives as long as either of them needs it.
    std::shared_ptr<Written> written_;
    FileFingerprint fingerprint_;
};

} // namespace

SaveRecordingFileSystem::SaveRecordingFileSystem(FileSystem& inner, ChangeJournal& journal)
    : ForwardingFileSystem(inner)
    , journal_(journal)
    , written_(std::make_shared<std::vector<std::pair<std::filesystem::path, FileFingerprint>>>())
{
}

std::unique_ptr<WritableFile> SaveRecordingFileSystem::create(const std::filesystem::path& path)
{
    auto file = target().create(path);
    // A path created again starts over, or the rename could find the fingerprint of its earlier
    // contents.
    std::erase_if(*written_, [&](const auto& entry) { return entry.first == path; });
    // Entered at once, so a file that is never written to still has the fingerprint of an empty
    // one.
    written_->emplace_back(path, fingerprintOfBytes(nullptr, 0));
    return std::make_unique<FingerprintingFile>(std::move(file), path, written_);
}

// Saving writes a file under one name and renames it to the table's. When the new name is one of
// the journal's files and the old path was created through this object, the fingerprint is
// recorded before the rename. Only the file name is compared, not its folder.
void SaveRecordingFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const std::string name = to.filename().string();
    for (const std::string& file : journal_.header().files) {
        if (file != name)
            continue;
        for (const auto& [path, fingerprint] : *written_)
            if (path == from)
                journal_.fileSaving(name, fingerprint);
    }
    target().rename(from, to);
}

} // namespace qb
