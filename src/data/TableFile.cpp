#include "data/TableFile.h"

#include "data/Check.h"
#include "data/ScopeGuard.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qb {

namespace {

constexpr std::size_t readBlockSize = 8192;
constexpr std::size_t writeFlushSize = 1 << 16;

std::string withLine(
    const std::string& file, std::size_t line, const std::string& message, const std::string& detail)
{
    std::string text = file;
    if (line > 0)
        text += ", line " + std::to_string(line);
    text += ": " + message;
    if (!detail.empty())
        text += " (" + detail + ")";
    return text;
}

// The system's reason from a FileError of the seam, whose text is "<what> <path>: <reason>".
std::string reasonAfter(const std::string& prefix, const std::string& text)
{
    if (text.starts_with(prefix + ": "))
        return text.substr(prefix.size() + 2);
    return text == prefix ? std::string {} : text;
}

bool isDataField(const FieldDef& field)
{
    return field.role == FieldRole::Data;
}

// ---- writing ----

// Fields the writer gives a cell; the options decide about the rest.
bool isWritten(const FieldDef& field, SaveOptionSet options)
{
    return isDataField(field) && (options & mtfSaveData) != 0;
}

void appendQuoted(std::string& out, std::string_view text, char quote)
{
    out += quote;
    for (char c : text) {
        if (c == quote)
            out += quote;
        out += c;
    }
    out += quote;
}

const char* escapeOf(char c)
{
    switch (c) {
    case '\0':
        return "%0";
    case '\n':
        return "%n";
    case '\r':
        return "%c";
    case '%':
        return "%%";
    default:
        return nullptr;
    }
}

// Escapes line breaks, zero bytes and "%" so that a value never breaks a line of the file.
void appendEscapedQuoted(std::string& out, std::string_view text, char quote)
{
    out += quote;
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* escape = escapeOf(c);
        if (!escape && c != quote)
            continue;
        out.append(text.substr(from, i - from));
        if (escape) {
            out += escape;
        } else {
            out += quote;
            out += quote;
        }
        from = i + 1;
    }
    out.append(text.substr(from));
    out += quote;
}

void appendInteger(std::string& out, std::int32_t number, char quote)
{
    std::array<char, 16> digits {};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    out += quote;
    out.append(digits.data(), result.ptr);
    out += quote;
}

void appendValue(std::string& out, const FieldDef& field, const Value& value, char quote)
{
    if (isNull(value))
        return;
    switch (field.kind) {
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        appendInteger(out, asInteger(value), quote);
        return;
    case FieldKind::Date:
        appendQuoted(out, fileDate(asDate(value)), quote);
        return;
    case FieldKind::String:
        if (const auto* text = std::get_if<std::string>(&value))
            appendEscapedQuoted(out, *text, quote);
        else
            appendEscapedQuoted(out, asString(value), quote);
        return;
    }
}

void appendLineEnd(std::string& out, const PersistenceSettings& settings)
{
    out += settings.CSVRecordDelimiter;
    out += "\r\n";
}

void appendHeader(std::string& out, const Table& table, SaveOptionSet options)
{
    const auto& fields = table.fields();
    const auto& settings = table.persistence;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!isWritten(fields[i], options) && (options & mtfSkipRest) != 0)
            continue;
        appendQuoted(out, fields[i].displayName(), settings.CSVQuote);
        // The last field by position gets no comma even when it has no cell: MESS.CSV ends ",,".
        if (i + 1 < fields.size())
            out += settings.CSVFieldDelimiter;
    }
    appendLineEnd(out, settings);
}

void appendRow(std::string& out, const Table& table, std::size_t position, SaveOptionSet options)
{
    const auto& fields = table.fields();
    const auto& settings = table.persistence;
    bool delimiterPending = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const bool written = isWritten(fields[i], options);
        if (!written && (options & mtfSkipRest) != 0)
            continue;
        if (delimiterPending)
            out += settings.CSVFieldDelimiter;
        if (written)
            appendValue(
                out, fields[i], table.storedValueAt(position, static_cast<int>(i)), settings.CSVQuote);
        delimiterPending = true;
    }
    appendLineEnd(out, settings);
}

// The header and every row; the caller syncs and closes the file.
void writeRows(Table& table, WritableFile& file, SaveOptionSet options)
{
    // The store's positional access ignores the filter, so every row is written (mtfSaveFiltered);
    // the table has no range or master link to lift.
    ControlsDetached detached(table);
    std::string out;
    out.reserve(writeFlushSize + 4096);
    appendHeader(out, table, options);
    for (std::size_t position = 0; position < table.rowCount(); ++position) {
        appendRow(out, table, position, options);
        if (out.size() >= writeFlushSize) {
            file.write(out.data(), out.size());
            out.clear();
        }
    }
    file.write(out.data(), out.size());
}

// ---- reading ----

constexpr std::array<bool, 256> breakTable()
{
    std::array<bool, 256> table {};
    table['\0'] = table['\r'] = table['\n'] = true;
    return table;
}
constexpr std::array<bool, 256> isBreakByte = breakTable();

bool isBreak(char c)
{
    return isBreakByte[static_cast<unsigned char>(c)];
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool allBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), isBlank);
}

constexpr const char* foreignFileHint
    = "Saved by another program? Quillbox reads a table file only in the form it writes itself: "
      "Windows-1252 text, every value in double quotes, each key once. Put back the file as Quillbox "
      "wrote it, or save it again in that form.";

// A refusal found while reading, before the line is known.
class RoundTripError : public TableError {
public:
    using TableError::TableError;
};

// Hands out the lines of a file read in blocks. A run of CR, LF and zero bytes is one break, so
// blank lines never show; a line and the breaks after it may span blocks. Lines are numbered as a
// text editor shows them: a zero byte ends a line for the reader but starts no new one.
class LineReader {
public:
    explicit LineReader(ReadableFile& file)
        : file_(file)
    {
    }

    // The next non-blank line, valid until the next call; false at the end of the file.
    bool next(std::string_view& line)
    {
        if (!skipBreaks())
            return false;
        lineNumber_ = textLine_;
        carry_.clear();
        for (;;) {
            const char* start = block_.data() + position_;
            const char* end = block_.data() + end_;
            const char* stop = start;
            while (stop != end && !isBreak(*stop))
                ++stop;
            position_ = static_cast<std::size_t>(stop - block_.data());
            if (stop != end) {
                if (*stop == '\0' && zeroByteLine_ == 0)
                    zeroByteLine_ = lineNumber_;
                line = carry_.empty() ? std::string_view(start, static_cast<std::size_t>(stop - start))
                                      : std::string_view(carry_.append(start, stop));
                return true;
            }
            carry_.append(start, stop);
            if (!refill()) {
                line = carry_; // a last line without a break
                return true;
            }
        }
    }

    // The 1-based line of the file where the last line handed out stands.
    std::size_t lineNumber() const { return lineNumber_; }
    // The line of the first zero byte read so far; 0 while there was none.
    std::size_t zeroByteLine() const { return zeroByteLine_; }

private:
    bool refill()
    {
        position_ = 0;
        end_ = file_.read(block_.data(), block_.size());
        return end_ > 0;
    }

    // Moves past a run of breaks, counting the lines they end as a text editor would.
    bool skipBreaks()
    {
        for (;;) {
            if (position_ == end_ && !refill())
                return false;
            const char c = block_[position_];
            if (!isBreak(c))
                break;
            if (c == '\0') {
                if (zeroByteLine_ == 0)
                    zeroByteLine_ = textLine_;
            } else {
                if (c == '\r' || !afterCarriageReturn_)
                    ++textLine_;
                afterCarriageReturn_ = c == '\r';
            }
            ++position_;
        }
        afterCarriageReturn_ = false;
        return true;
    }

    ReadableFile& file_;
    std::array<char, readBlockSize> block_ {};
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    std::string carry_;
    bool afterCarriageReturn_ = false;
    std::size_t textLine_ = 1;
    std::size_t lineNumber_ = 0;
    std::size_t zeroByteLine_ = 0;
};

// Walks the cells of one line. A cell in quotes has a value; any other cell has none. With
// `strict` set, a cell that would not come back the same from the writer is refused.
class CellCursor {
public:
    CellCursor(std::string_view line, const PersistenceSettings& settings, bool strict)
        : line_(line)
        , quote_(settings.CSVQuote)
        , delimiter_(settings.CSVFieldDelimiter)
        , strict_(strict)
    {
    }

    // Once the cursor reaches the line's last character no further field is assigned.
    bool atLastCharacter() const { return position_ + 1 >= line_.size(); }

    // The cell's text with doubled quotes undone, or nullopt for a cell without a value.
    std::optional<std::string_view> readCell()
    {
        const std::size_t from = position_;
        while (position_ + 1 < line_.size() && line_[position_] != quote_ && line_[position_] != delimiter_)
            ++position_;
        if (position_ >= line_.size())
            return std::nullopt;
        const char c = line_[position_];
        if (c == delimiter_) {
            refuseUnquoted(from, position_);
            ++position_;
            return std::nullopt;
        }
        if (c != quote_) {
            refuseUnquoted(from, line_.size());
            position_ = line_.size();
            return std::nullopt;
        }
        refuseUnquoted(from, position_);
        return readQuoted();
    }

    // After the walk: what is left of the line must hold no value the reader drops. When the walk
    // stopped on the line's last character with fields to go, that character is a cell of its own.
    void checkRest(std::size_t columns, bool fieldsLeft) const
    {
        if (!strict_ || position_ >= line_.size())
            return;
        if (fieldsLeft) {
            if (line_[position_] != quote_ && line_[position_] != delimiter_)
                refuseUnquoted(position_, line_.size());
            return;
        }
        const std::string_view rest = line_.substr(position_);
        std::size_t start = 0;
        while (start < rest.size()) {
            std::size_t end = rest.find(delimiter_, start);
            if (end == std::string_view::npos)
                end = rest.size();
            const std::string_view cell = rest.substr(start, end - start);
            if (!allBlank(cell))
                throw RoundTripError("the cell " + quotedValue(cell) + " lies beyond the table's "
                    + std::to_string(columns) + " columns and would be lost");
            start = end + 1;
        }
    }

private:
    void refuseUnquoted(std::size_t from, std::size_t to) const
    {
        if (!strict_ || to <= from)
            return;
        const std::string_view text = line_.substr(from, to - from);
        if (!allBlank(text))
            throw RoundTripError("the cell " + quotedValue(text)
                + " is not in double quotes, so it reads as no value and would be written back empty");
    }

    std::optional<std::string_view> readQuoted()
    {
        std::size_t from = position_ + 1;
        bool copied = false;
        text_.clear();
        for (;;) {
            const std::size_t close = line_.find(quote_, from);
            if (close == std::string_view::npos) {
                // A quote left open takes the rest of the line, so no text is lost.
                position_ = line_.size();
                return collected(from, line_.size(), copied);
            }
            if (close + 1 < line_.size() && line_[close + 1] == quote_) {
                text_.append(line_.substr(from, close + 1 - from));
                copied = true;
                from = close + 2;
                continue;
            }
            if (strict_ && close + 1 < line_.size() && line_[close + 1] != delimiter_) {
                std::size_t end = line_.find(delimiter_, close + 1);
                if (end == std::string_view::npos)
                    end = line_.size();
                // Even a space there would shift the following cells by one.
                throw RoundTripError("the text " + quotedValue(line_.substr(close + 1, end - close - 1))
                    + " after the closing quote of a cell would be lost");
            }
            position_ = std::min(close + 2, line_.size());
            return collected(from, close, copied);
        }
    }

    std::string_view collected(std::size_t from, std::size_t to, bool copied)
    {
        if (!copied)
            return line_.substr(from, to - from);
        text_.append(line_.substr(from, to - from));
        return text_;
    }

    std::string_view line_;
    char quote_;
    char delimiter_;
    bool strict_;
    std::size_t position_ = 0;
    std::string text_;
};

// "%%", "%0", "%c", "%n" back to their characters; a "%" before anything else, or last, is kept
// with what follows, so a hand-edited text loses nothing.
std::string unescaped(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (;;) {
        const std::size_t percent = text.find('%', from);
        if (percent == std::string_view::npos || percent + 1 == text.size()) {
            result.append(text.substr(from));
            return result;
        }
        result.append(text.substr(from, percent - from));
        from = percent + 2;
        switch (text[percent + 1]) {
        case '%':
            result += '%';
            break;
        case '0':
            result += '\0';
            break;
        case 'c':
            result += '\r';
            break;
        case 'n':
            result += '\n';
            break;
        default:
            result += '%';
            from = percent + 1;
        }
    }
}

std::optional<std::int32_t> parseInteger(std::string_view text)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    std::int32_t number = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc {} || next != end)
        return std::nullopt;
    return number;
}

// A cell's text as the field's value; an empty quoted cell clears a number or a date.
Value fieldValue(const FieldDef& field, std::string_view text)
{
    switch (field.kind) {
    case FieldKind::String:
        if (text.find('%') == std::string_view::npos)
            return Value { std::string(text) };
        return Value { unescaped(text) };
    case FieldKind::Integer:
    case FieldKind::AutoInc: {
        if (text.empty())
            return {};
        if (const auto number = parseInteger(text))
            return Value { *number };
        throw TableError(
            quotedValue(text) + " is not a valid integer value for field '" + field.displayName() + "'");
    }
    case FieldKind::Date: {
        if (text.empty())
            return {};
        if (const auto days = parseFileDate(text))
            return Value { DateValue { *days } };
        throw TableError(quotedValue(text) + " is not a valid date");
    }
    }
    return {};
}

bool cutToSize(const FieldDef& field, const Value& value)
{
    const auto* text = std::get_if<std::string>(&value);
    return field.kind == FieldKind::String && text && field.size > 0
        && text->size() > static_cast<std::size_t>(field.size);
}

std::unique_ptr<ReadableFile> openForLoading(const std::filesystem::path& path, FileSystem& fileSystem)
{
    try {
        return fileSystem.openRead(path);
    } catch (const FileError& error) {
        const std::string message = "Cannot open file " + path.string();
        throw TableLoadError(path.string(), 0, message, reasonAfter(message, error.what()));
    }
}

// Reads the rows of one file into a table, line by line, keeping what a refusal needs to name.
class FileLoader {
public:
    FileLoader(Table& table, ReadableFile& file, std::string name, LoadCheck check, LoadNotes* notes)
        : table_(table)
        , lines_(file)
        , name_(std::move(name))
        , strict_(check == LoadCheck::RoundTrip)
        , notes_(notes)
    {
        const auto& fields = table_.fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (isDataField(fields[i])) {
                ++columns_;
                if (fields[i].kind == FieldKind::AutoInc && keyField_ < 0)
                    keyField_ = static_cast<int>(i);
            }
        }
    }

    void readRows()
    {
        std::string_view line;
        try {
            // The header is skipped unread, cells going to fields by position. Breaks before it
            // are skipped like any blank line, so a file beginning with a line break loses no row.
            const bool hasHeader = lines_.next(line);
            if (strict_ && hasHeader)
                checkHeader(line);
            checkZeroBytes();
            if (!hasHeader)
                return;
            while (lines_.next(line)) {
                checkZeroBytes();
                loadRow(line);
            }
            checkZeroBytes();
        } catch (const TableLoadError&) {
            throw;
        } catch (const RoundTripError& error) {
            throw TableLoadError(name_, lines_.lineNumber(), error.what(), {}, foreignFileHint);
        } catch (const TableError& error) {
            throw TableLoadError(name_, lines_.lineNumber(), error.what());
        } catch (const FileError& error) {
            throw TableLoadError(name_, lines_.lineNumber(), error.what());
        }
    }

    // Two rows with one key would share their related rows; the unique indexes check the rest. Sorting
    // the keys costs less memory than a hash of them, which matters with the biggest table just loaded.
    // The repeat reported is the first in the file: the earliest second line among the repeated keys.
    void checkKeys()
    {
        if (!strict_ || keyField_ < 0)
            return;
        std::sort(keyLines_.begin(), keyLines_.end());
        const KeyLine* repeat = nullptr;
        for (std::size_t i = 1; i < keyLines_.size(); ++i) {
            const KeyLine& line = keyLines_[i];
            if (line.first == keyLines_[i - 1].first && (i < 2 || keyLines_[i - 2].first != line.first)
                && (!repeat || line.second < repeat->second))
                repeat = &line;
        }
        if (!repeat)
            return;
        throw TableLoadError(name_, repeat->second,
            table_.fields()[static_cast<std::size_t>(keyField_)].displayName() + " "
                + std::to_string(repeat->first) + " is repeated: line " + std::to_string((repeat - 1)->second)
                + " has it too",
            {}, foreignFileHint);
    }

private:
    void checkHeader(std::string_view header) const
    {
        if (header.starts_with("\xFF\xFE") || header.starts_with("\xFE\xFF"))
            throw TableLoadError(name_, lines_.lineNumber(),
                "the file is UTF-16 text, which would read as rows without values", {}, foreignFileHint);
        if (header.starts_with("\xEF\xBB\xBF"))
            throw TableLoadError(name_, lines_.lineNumber(),
                "the file begins with a UTF-8 byte order mark, which would be lost", {}, foreignFileHint);
    }

    void checkZeroBytes() const
    {
        if (strict_ && lines_.zeroByteLine() != 0)
            throw TableLoadError(name_, lines_.zeroByteLine(),
                "a zero byte, which would be lost (Quillbox writes one inside a text as %0; a file saved "
                "as UTF-16 has one in every other byte)",
                {}, foreignFileHint);
    }

    void loadRow(std::string_view line)
    {
        table_.append();
        CellCursor cursor(line, table_.persistence, strict_);
        const auto& fields = table_.fields();
        bool changed = false;
        std::size_t i = 0;
        for (; i < fields.size(); ++i) {
            if (!isDataField(fields[i]))
                continue;
            if (cursor.atLastCharacter())
                break;
            const auto text = cursor.readCell();
            Value value = text ? fieldValue(fields[i], *text) : Value {};
            changed = changed || cutToSize(fields[i], value);
            table_.set(static_cast<int>(i), std::move(value));
        }
        // Fields the walk did not come to keep their new-row values.
        const bool fieldsLeft = i < fields.size();
        for (; i < fields.size(); ++i)
            changed = changed || (isDataField(fields[i]) && !isNull(table_.value(static_cast<int>(i))));
        cursor.checkRest(columns_, fieldsLeft);
        // The key as the line gives it, read from the row before it is stored, where it costs no search.
        if (strict_ && keyField_ >= 0) {
            const Value key = table_.value(keyField_);
            if (!isNull(key))
                keyLines_.emplace_back(asInteger(key), static_cast<std::uint32_t>(lines_.lineNumber()));
        }
        table_.post();
        if (changed && notes_) {
            if (notes_->changedRows++ == 0)
                notes_->firstChangedLine = lines_.lineNumber();
        }
    }

    Table& table_;
    LineReader lines_;
    std::string name_;
    bool strict_;
    LoadNotes* notes_;
    std::size_t columns_ = 0;
    int keyField_ = -1;
    // Each key read with its line; a line number fits 32 bits in any file the tables could hold.
    using KeyLine = std::pair<std::int32_t, std::uint32_t>;
    std::vector<KeyLine> keyLines_;
};

// The ".$$$" file replaces the table's file only once it is whole and on the disk.
void writeThroughTemporary(Table& table, const std::filesystem::path& file, FileSystem& fileSystem)
{
    FileReplacement replacement(fileSystem, file);
    try {
        writeRows(table, replacement.file(), table.persistence.PersistentSaveOptions);
    } catch (const Error& error) {
        throw FileError("Stream write error: " + std::string(error.what()));
    }
    try {
        replacement.commit();
    } catch (const FileReplaceError&) {
        throw;
    } catch (const Error& error) {
        throw FileError("Stream write error: " + std::string(error.what()));
    }
}

// A byte of a quoted value as message text, which is UTF-8: Latin-1 letters as themselves,
// control bytes and the Windows-1252 punctuation range escaped.
void appendShown(std::string& out, unsigned char byte)
{
    if (byte >= 0x20 && byte < 0x7F) {
        out += static_cast<char>(byte);
    } else if (byte >= 0xA0) {
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
    } else {
        static constexpr char digits[] = "0123456789ABCDEF";
        out += "\\x";
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
}

} // namespace

std::string quotedValue(std::string_view value)
{
    constexpr std::size_t shownBytes = 40;
    std::string out = "'";
    for (std::size_t i = 0; i < value.size() && i < shownBytes; ++i)
        appendShown(out, static_cast<unsigned char>(value[i]));
    if (value.size() > shownBytes)
        return out + "...' (" + std::to_string(value.size()) + " characters)";
    return out + "'";
}

std::string describeLoadNotes(const std::string& file, const LoadNotes& notes)
{
    if (notes.changedRows == 0)
        return {};
    const std::string rows = notes.changedRows == 1 ? "1 row" : std::to_string(notes.changedRows) + " rows";
    return file + ": " + rows + " (the first on line " + std::to_string(notes.firstChangedLine)
        + ") changed as they loaded: a text longer than its column was cut, or a missing cell took "
          "its default. They are saved that way at the end.";
}

TableLoadError::TableLoadError(
    std::string file, std::size_t line, std::string message, std::string detail, std::string hint)
    : TableError(withLine(file, line, message, detail) + (hint.empty() ? std::string {} : "\n" + hint))
    , file_(std::move(file))
    , line_(line)
    , message_(std::move(message))
    , detail_(std::move(detail))
    , hint_(std::move(hint))
{
}

std::filesystem::path temporaryFileFor(const std::filesystem::path& file)
{
    return FileReplacement::temporaryFor(file);
}

namespace {

// Reporting the write failure matters more than the part-written file left behind.
void removeLeftover(const std::filesystem::path& path, FileSystem& fileSystem)
{
    try {
        fileSystem.remove(path);
    } catch (const Error&) {
    }
}

} // namespace

void SaveToFile(
    Table& table, const std::filesystem::path& path, SaveOptionSet options, FileSystem& fileSystem)
{
    auto file = fileSystem.create(path);
    try {
        writeRows(table, *file, options);
        file->sync();
        file->close();
    } catch (const Error& error) {
        file.reset();
        removeLeftover(path, fileSystem);
        throw FileError("Stream write error: " + std::string(error.what()));
    } catch (...) {
        file.reset();
        removeLeftover(path, fileSystem);
        throw;
    }
}

void LoadFromFile(Table& table, const std::filesystem::path& path, FileSystem& fileSystem, LoadCheck check,
    LoadNotes* notes)
{
    const auto file = openForLoading(path, fileSystem);
    ControlsDetached detached(table);
    // Index maintenance stays suspended for the load and resumes on every path; after a failure
    // the error that ended the load is the one reported.
    table.beginLoad();
    ScopeGuard unfinished([&table] {
        try {
            table.cancel();
            table.endLoad();
        } catch (const Error&) {
        } catch (const std::exception& bug) {
            reportUnexpectedException(bug, __FILE__, __LINE__); // out of a destructor it would end the run
        }
    });
    table.resetAutoIncrement();
    FileLoader loader(table, *file, path.string(), check, notes);
    loader.readRows();
    unfinished.dismiss();
    try {
        table.endLoad();
    } catch (const TableError& error) {
        throw TableLoadError(path.string(), 0, error.what());
    }
    loader.checkKeys();
}

void SavePersistent(Table& table, FileSystem& fileSystem)
{
    const PersistenceSettings& settings = table.persistence;
    if (table.persistentSaved || !settings.Persistent || settings.PersistentFile.empty() || !table.active()
        || table.persistentLoadFailed)
        return;
    const std::filesystem::path file = settings.PersistentFile;
    writeThroughTemporary(table, file, fileSystem);
    table.persistentSaved = true;
}

void LoadPersistent(Table& table, FileSystem& fileSystem, LoadNotes* notes)
{
    const PersistenceSettings& settings = table.persistence;
    table.persistentSaved = false;
    table.persistentLoadFailed = false;
    if (!settings.Persistent || settings.PersistentFile.empty()
        || !fileSystem.exists(settings.PersistentFile))
        return;
    try {
        LoadFromFile(table, settings.PersistentFile, fileSystem, LoadCheck::RoundTrip, notes);
    } catch (...) {
        table.persistentLoadFailed = true;
        throw;
    }
    table.first();
}

} // namespace qb
