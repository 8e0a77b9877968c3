#include "widgets/TableModel.h"

#include "data/Check.h"
#include "widgets/Cp1252.h"

#include <QTimer>

#include <algorithm>
#include <exception>

namespace qb {

TableModel::TableModel(DataSource& source, std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , source_(source)
    , columns_(std::move(columns))
{
    for (const GridColumn& column : columns_)
        fieldIndexes_.push_back(table().fieldIndex(column.field));
    source_.addObserver(this);
    shape_ = currentShape();
    markedRow_ = currentRow();
}

TableModel::~TableModel()
{
    source_.removeObserver(this);
}

bool TableModel::following() const
{
    // Both must hold: while either is off, a new snapshot has no rows and currentRow is -1.
    return source_.Enabled() && table().active();
}

TableModel::Shape TableModel::currentShape() const
{
    Shape shape;
    if (!following())
        return shape;
    Table& t = table();
    shape.visible = t.viewRows();
    if (narrowing_) {
        ViewRows narrowed;
        for (std::size_t row = 0; row < shape.visible.size(); ++row)
            if (narrowing_(shape.visible.at(row)))
                narrowed.positions.push_back(shape.visible.at(row));
        shape.viewSize = shape.visible.size();
        shape.visible = std::move(narrowed);
    } else {
        shape.viewSize = shape.visible.size();
    }
    if (t.state() == TableState::Insert) {
        const ViewRows& rows = shape.visible;
        const std::size_t anchor = t.insertPosition();
        std::size_t before = 0;
        if (rows.slice)
            before = anchor <= rows.first ? 0 : std::min(anchor, rows.last) - rows.first;
        else
            before = static_cast<std::size_t>(
                std::lower_bound(rows.positions.begin(), rows.positions.end(), anchor)
                - rows.positions.begin());
        shape.newRowAt = static_cast<int>(before);
    }
    return shape;
}

void TableModel::tableChanged(Table&, TableChange change)
{
    switch (change) {
    case TableChange::RowChanged: {
        const int row = currentRow();
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        break;
    }
    case TableChange::ViewChanged:
        takeShape(currentShape());
        markedRow_ = currentRow();
        emit headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount() - 1));
        emit currentRowChanged(markedRow_);
        break;
    case TableChange::CursorMoved:
        moveRowMark();
        emit currentRowChanged(markedRow_);
        break;
    }
}

// Only the row that lost the indicator and the one that gained it are repainted: telling the header
// that every row changed costs a pass over all of them at each key press.
void TableModel::moveRowMark()
{
    const int previous = markedRow_;
    markedRow_ = currentRow();
    for (const int row : { previous, markedRow_ }) {
        if (row >= 0 && row < rowCount())
            emit headerDataChanged(Qt::Vertical, row, row);
    }
}

void TableModel::setRowNarrowing(std::function<bool(std::size_t position)> accepts)
{
    narrowing_ = std::move(accepts);
    takeShape(currentShape());
    markedRow_ = currentRow();
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount() - 1));
    emit currentRowChanged(markedRow_);
}

void TableModel::takeShape(Shape shape)
{
    // Equal counts do not mean equal rows: a view sorted anew passes this test too, which is why
    // the full range of cells is announced.
    if (shape.visible.size() == shape_.visible.size() && shape.newRowAt == shape_.newRowAt) {
        // Same rows count: refresh the texts and keep the grid's current cell and open editor.
        shape_ = std::move(shape);
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    // rowCount reads shape_, so the swap has to happen between the two reset calls; views drop
    // their current cell and editors here.
    beginResetModel();
    shape_ = std::move(shape);
    endResetModel();
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return static_cast<int>(shape_.visible.size()) + (hasNewRow() ? 1 : 0);
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

bool TableModel::hasNewRow() const
{
    return shape_.newRowAt >= 0;
}

bool TableModel::isNewRow(int row) const
{
    // The check for a negative row keeps -1 from matching the -1 that stands for no pending
    // insertion.
    return row >= 0 && row == shape_.newRowAt;
}

std::optional<std::size_t> TableModel::positionOf(int row) const
{
    if (row < 0 || isNewRow(row))
        return std::nullopt;
    // Rows below the pending insertion sit one lower in the grid than in the snapshot. With
    // positions 2, 5, 9 and the new row at 1, grid row 2 becomes slot 1 and shows position 5,
    // while grid row 4 becomes slot 3 and shows nothing.
    const int newRow = shape_.newRowAt;
    const auto slot = static_cast<std::size_t>(newRow >= 0 && row > newRow ? row - 1 : row);
    if (slot >= shape_.visible.size())
        return std::nullopt;
    return shape_.visible.at(slot);
}

int TableModel::currentRow() const
{
    if (!following())
        return -1;
    if (hasNewRow())
        return shape_.newRowAt;
    const auto cursor = table().cursorPosition();
    if (!cursor)
        return -1;
    // A cursor on a row that the snapshot leaves out gives -1, as does a table without a cursor.
    const auto row = shape_.visible.rowOf(*cursor);
    return row ? static_cast<int>(*row) : -1;
}

Value TableModel::fieldValue(int row, int fieldIndex) const
{
    if (fieldIndex < 0)
        return {};
    // The pending insertion has no table position yet, so its values are read through the current
    // record.
    if (isNewRow(row))
        return table().value(fieldIndex);
    const auto position = positionOf(row);
    // While the table's controls are detached the cached rows may be stale; never read past the end.
    if (!position || *position >= table().rowCount())
        return {};
    return table().valueAt(*position, fieldIndex);
}

QString TableModel::displayText(int row, int column) const
{
    // setData compares typed text with this result, so changing a format here also changes what
    // counts as an unchanged cell.
    const Value value = fieldValue(row, fieldIndexes_[static_cast<std::size_t>(column)]);
    if (const auto* number = std::get_if<std::int32_t>(&value))
        return QString::number(*number);
    if (const auto* text = std::get_if<std::string>(&value))
        return Cp1252::toQString(*text);
    if (const auto* date = std::get_if<DateValue>(&value))
        return QString::fromStdString(displayDate(date->days));
    return {};
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return displayText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column(index.column()).alignment);
    case FieldValueRole: {
        const Value value = fieldValue(index.row(), fieldIndexes_[static_cast<std::size_t>(index.column())]);
        if (const auto* number = std::get_if<std::int32_t>(&value))
            return *number;
        if (const auto* date = std::get_if<DateValue>(&value))
            return date->days;
        if (const auto* text = std::get_if<std::string>(&value))
            return Cp1252::toQString(*text);
        return {};
    }
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount())
            return {};
        if (role == Qt::DisplayRole)
            return column(section).title;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(
                (column(section).alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        return {};
    }
    // The row indicator: the current row, and whether it is being edited or inserted.
    if (role != Qt::DisplayRole)
        return {};
    // Without a current row, currentRow is -1, no valid section matches, and the table's state is
    // not asked.
    if (section != currentRow())
        return QString();
    switch (table().state()) {
    case TableState::Insert:
        return QStringLiteral("*");
    case TableState::Edit:
        return QStringLiteral("I");
    default:
        return QStringLiteral("\u25B6");
    }
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (column(index.column()).editable)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !column(index.column()).editable)
        return false;
    const auto bytes = Cp1252::fromQString(value.toString());
    if (!bytes)
        return false;
    const int row = index.row();
    if (displayText(row, index.column()) == value.toString())
        return true; // unchanged: an untouched new row stays discardable
    Table& t = table();
    try {
        if (!isNewRow(row)) {
            const auto position = positionOf(row);
            if (!position)
                return false;
            if (t.cursorPosition() != position)
                t.moveTo(*position);
            t.edit();
        }
        t.set(fieldIndexes_[static_cast<std::size_t>(index.column())], Value { *bytes });
        t.post();
    } catch (const std::exception& error) {
        reportUnlessFailure(error, __FILE__, __LINE__); // run by the view: nothing above would catch it
        report(error.what());
        // The edit was stored as the grid left the row; the row stays, so the grid's cell and
        // selection go back to it once the move that closed the editor has been handled.
        QTimer::singleShot(0, this, [this] { emit currentRowChanged(currentRow()); });
        return false;
    }
    return true;
}

void TableModel::setCurrentRow(int row)
{
    if (row == currentRow() || isNewRow(row))
        return;
    const auto position = positionOf(row);
    if (!position)
        return;
    try {
        table().moveTo(*position);
    } catch (const std::exception& error) {
        reportUnlessFailure(error, __FILE__, __LINE__); // run by the view: nothing above would catch it
        report(error.what());
        emit currentRowChanged(currentRow()); // the grid goes back to the row that could not be left
        // The view is still inside the key or click that moved it and selects where it meant to go
        // once that handling returns; once it has, the grid's cell and selection go back again.
        QTimer::singleShot(0, this, [this] { emit currentRowChanged(currentRow()); });
    }
}

void TableModel::beginNewRow(bool atEnd)
{
    if (!following() || hasNewRow())
        return;
    try {
        if (atEnd) {
            table().append();
            // The table tells of the insertion before it moves it to the end.
            takeShape(currentShape());
            emit currentRowChanged(currentRow());
        } else {
            table().insert();
        }
    } catch (const std::exception& error) {
        reportUnlessFailure(error, __FILE__, __LINE__); // run by the view: nothing above would catch it
        report(error.what());
    }
}

void TableModel::cancelPending()
{
    if (table().active())
        table().cancel();
}

bool TableModel::postPending()
{
    try {
        table().settlePending();
    } catch (const std::exception& error) {
        reportUnlessFailure(error, __FILE__, __LINE__); // run by the view: nothing above would catch it
        report(error.what());
        return false;
    }
    return true;
}

void TableModel::report(const std::string& message) const
{
    // Without a reporter the message is dropped, but callers still return false or send the grid
    // back.
    if (reportError_)
        reportError_(message);
}

} // namespace qb
