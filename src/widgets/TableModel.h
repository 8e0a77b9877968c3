#pragma once

// moc cannot parse the std concepts that the data headers pull in.
#ifndef Q_MOC_RUN
#include "data/DataSource.h"
#endif

#include <QAbstractTableModel>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// A column of a data-aware grid: which field it shows and how.
struct GridColumn {
    std::string field;
    QString title;
    int width = 64;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool editable = false;
};

// The rows of a table's view (current order, filter applied) as a Qt model. It follows the table's
// cursor both ways, shows a pending insertion as an extra row, and edits text as Windows-1252.
class TableModel : public QAbstractTableModel, private TableObserver {
    Q_OBJECT
public:
    // The field's own value (number, date as a day count, text) rather than its display text.
    static constexpr int FieldValueRole = Qt::UserRole + 1;

    TableModel(DataSource& source, std::vector<GridColumn> columns, QObject* parent = nullptr);
    ~TableModel() override;

    DataSource& source() const { return source_; }
    Table& table() const { return source_.table(); }
    const GridColumn& column(int column) const { return columns_.at(static_cast<std::size_t>(column)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Stores typed text: edits the row, sets the field and posts it.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The grid row of the table's cursor (the pending insertion while there is one); -1 for none.
    int currentRow() const;
    // Makes the table's row at grid row `row` current; a failed store of a pending change is reported.
    void setCurrentRow(int row);
    bool isNewRow(int row) const;
    bool hasNewRow() const;
    // The table position that grid row `row` shows; nullopt for the pending insertion or no row.
    std::optional<std::size_t> tablePositionOf(int row) const { return positionOf(row); }

    // The grid's new row: insert before the current row, or append after the last one.
    void beginNewRow(bool atEnd);
    // Drops the pending insertion or edit.
    void cancelPending();
    // Stores a pending insertion or edit that holds changes; false (and reported) when it cannot be stored.
    bool postPending();

    // An extra narrowing of the rows shown, by table position, on top of the table's own filter; none
    // shows the whole view. The grid is re-read at once, and whenever the view changes.
    void setRowNarrowing(std::function<bool(std::size_t position)> accepts);
    bool isNarrowed() const { return static_cast<bool>(narrowing_); }
    // The rows the table's own view holds, before the narrowing.
    std::size_t viewSize() const { return shape_.viewSize; }

    // Where refusals of the table (a required field, a duplicate key) are told.
    void setErrorReporter(std::function<void(const std::string&)> reporter)
    {
        reportError_ = std::move(reporter);
    }

signals:
    // The table's cursor now stands on grid row `row` (-1: no row).
    void currentRowChanged(int row);

private:
    void tableChanged(Table& table, TableChange change) override;
    // The rows shown: positions in the table's current order that pass the filter, and where the
    // pending insertion stands among them (-1: none).
    struct Shape {
        ViewRows visible;
        int newRowAt = -1;
        std::size_t viewSize = 0;
    };
    Shape currentShape() const;
    void takeShape(Shape shape);
    void moveRowMark();
    std::optional<std::size_t> positionOf(int row) const;
    Value fieldValue(int row, int fieldIndex) const;
    QString displayText(int row, int column) const;
    bool following() const;
    void report(const std::string& message) const;

    DataSource& source_;
    std::vector<GridColumn> columns_;
    std::vector<int> fieldIndexes_;
    Shape shape_;
    int markedRow_ = -1; // the row whose header shows the indicator
    std::function<void(const std::string&)> reportError_;
    std::function<bool(std::size_t)> narrowing_;
};

} // namespace qb
