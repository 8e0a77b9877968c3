#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class OdbcConnection;
class OdbcStatement;

// Rows for one table, sent as multi-row inserts ("values (?, ?), (?, ?), ..."), still one
// parameter per value: a round trip per row, not per value, is what made the run slow. The rows
// reach the table in the order they were added.
class OdbcRowBatch {
public:
    // `singleRowInsert` ends with its one parenthesised list of markers, which is repeated.
    OdbcRowBatch(OdbcConnection& connection, std::string_view singleRowInsert, std::size_t rowsPerStatement);
    ~OdbcRowBatch();
    OdbcRowBatch(const OdbcRowBatch&) = delete;
    OdbcRowBatch& operator=(const OdbcRowBatch&) = delete;

    // The next values of the row being added, in column order.
    void addDate(double dateValue);
    void addText(std::u16string_view text);
    void addInt(std::int32_t value);
    // Ends the row; sends a full statement's worth.
    void endRow();
    // Sends the rows not yet sent.
    void flush();

    std::size_t columns() const noexcept { return columns_; }

    // Runs before each statement the batch sends.
    void setBeforeSend(std::function<void()> beforeSend) { beforeSend_ = std::move(beforeSend); }

private:
    // A text cell's characters are in texts_, `length` of them from `start` on.
    struct Cell {
        enum class Kind { Date, Text, Int } kind;
        double date = 0.0;
        std::int32_t integer = 0;
        std::size_t start = 0;
        std::size_t length = 0;
    };

    void send(std::size_t rows);
    OdbcStatement& statementFor(std::size_t rows);

    OdbcConnection& connection_;
    std::string head_; // up to the list of markers
    std::string markers_; // "(?, ?, ?)"
    std::size_t columns_;
    std::size_t rowsPerStatement_;
    std::vector<Cell> cells_;
    std::u16string texts_; // the texts of the rows not yet sent, one after the other
    std::unique_ptr<OdbcStatement> full_;
    std::unique_ptr<OdbcStatement> rest_;
    std::size_t restRows_ = 0;
    std::function<void()> beforeSend_;
};

// The insert with its list of markers repeated for `rows` rows.
std::string multiRowInsert(std::string_view singleRowInsert, std::size_t rows);

} // namespace qb
