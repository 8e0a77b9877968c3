/*
 * Gathers rows of values and sends them to the database as inserts of many rows, saving a round
 * trip per row. Values are added in column order and endRow closes each row; when the batch is
 * full it is sent at once, and flush sends what is left. The destructor sends nothing, so rows not
 * flushed are lost.
 */
#include "publish/OdbcRowBatch.h"

#include "publish/OdbcConnection.h"
#include "publish/OdbcError.h"
#include "publish/OdbcStatement.h"

#include <algorithm>

namespace qb {

namespace {

struct SplitInsert {
    std::string head;
    std::string markers;
};

SplitInsert splitInsert(std::string_view insert)
{
    // The last parentheses are taken because a column list may come before them: "INSERT INTO t
    // (a, b) VALUES (?, ?)" splits before "(?, ?)". The values must therefore hold no parentheses
    // of their own, and text after the last ")" is dropped.
    const std::size_t open = insert.rfind('(');
    const std::size_t close = insert.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        throw odbcError("HY000", "the insert has no list of values",
            std::string("preparing \"") + std::string(insert) + "\"");
    return { std::string(insert.substr(0, open)), std::string(insert.substr(open, close - open + 1)) };
}

// Errors show the single-row insert and a row count, not the long repeated text.
std::string shownAs(std::string_view singleRowInsert, std::size_t rows)
{
    return "\"" + std::string(singleRowInsert) + "\" for " + std::to_string(rows)
        + (rows == 1 ? " row" : " rows");
}

} // namespace

std::string multiRowInsert(std::string_view singleRowInsert, std::size_t rows)
{
    const SplitInsert parts = splitInsert(singleRowInsert);
    std::string text = parts.head;
    // The 2 is for the ", " between rows.
    text.reserve(parts.head.size() + rows * (parts.markers.size() + 2));
    for (std::size_t row = 0; row < rows; ++row) {
        if (row > 0)
            text += ", ";
        text += parts.markers;
    }
    return text;
}

OdbcRowBatch::OdbcRowBatch(
    OdbcConnection& connection, std::string_view singleRowInsert, std::size_t rowsPerStatement)
    : connection_(connection)
    , rowsPerStatement_(std::max<std::size_t>(rowsPerStatement, 1))
{
    SplitInsert parts = splitInsert(singleRowInsert);
    head_ = std::move(parts.head);
    markers_ = std::move(parts.markers);
    // Only markers count as columns: "(?, 1, ?)" takes two values per row.
    columns_ = static_cast<std::size_t>(std::count(markers_.begin(), markers_.end(), '?'));
    cells_.reserve(columns_ * rowsPerStatement_);
}

OdbcRowBatch::~OdbcRowBatch() = default;

void OdbcRowBatch::addDate(double dateValue)
{
    cells_.push_back({ Cell::Kind::Date, dateValue, 0, 0, 0 });
}

void OdbcRowBatch::addText(std::u16string_view text)
{
    // Kept as a position, not a view, because texts_ may move as it grows; send makes the views
    // once it has stopped growing.
    cells_.push_back({ Cell::Kind::Text, 0.0, 0, texts_.size(), text.size() });
    texts_.append(text);
}

void OdbcRowBatch::addInt(std::int32_t value)
{
    cells_.push_back({ Cell::Kind::Int, 0.0, value, 0, 0 });
}

void OdbcRowBatch::endRow()
{
    // A missing value would shift all later ones into wrong columns: 7 values at 3 columns leave 1
    // over and are refused.
    if (cells_.size() % columns_ != 0)
        throw odbcError("07002",
            "a row was ended with " + std::to_string(cells_.size() % columns_) + " of its "
                + std::to_string(columns_) + " values",
            "adding a row to " + shownAs(head_ + markers_, 1));
    if (cells_.size() / columns_ >= rowsPerStatement_)
        send(rowsPerStatement_);
}

// Expects the last row to have been ended; does nothing when no values are waiting.
void OdbcRowBatch::flush()
{
    if (!cells_.empty())
        send(cells_.size() / columns_);
}

void OdbcRowBatch::send(std::size_t rows)
{
    OdbcStatement& statement = statementFor(rows);
    // Markers are numbered from 1 across all rows: with 3 columns, the second row starts at 4.
    SQLUSMALLINT index = 1;
    const std::u16string_view texts = texts_;
    for (const Cell& cell : cells_) {
        switch (cell.kind) {
        case Cell::Kind::Date:
            statement.bindDate(index, cell.date);
            break;
        case Cell::Kind::Text:
            statement.bindText(index, texts.substr(cell.start, cell.length));
            break;
        case Cell::Kind::Int:
            statement.bindInt(index, cell.integer);
            break;
        }
        ++index;
    }
    // Emptied before the hook and the execution, so if either throws, these rows are not sent
    // again with the next batch.
    cells_.clear();
    texts_.clear();
    if (beforeSend_)
        beforeSend_();
    statement.execute();
}

// The full-size statement is prepared once; the last, shorter one when it comes.
OdbcStatement& OdbcRowBatch::statementFor(std::size_t rows)
{
    std::unique_ptr<OdbcStatement>& slot = rows == rowsPerStatement_ ? full_ : rest_;
    // The shorter statement is reused while its row count stays the same; another count needs
    // another number of markers, so it is prepared anew.
    if (!slot || (&slot == &rest_ && restRows_ != rows)) {
        slot.reset();
        slot = std::make_unique<OdbcStatement>(
            connection_, multiRowInsert(head_ + markers_, rows), shownAs(head_ + markers_, rows));
        if (&slot == &rest_)
            restRows_ = rows;
    }
    return *slot;
}

} // namespace qb
