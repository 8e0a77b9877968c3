#pragma once

#include "widgets/TableModel.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

namespace qb {

// A data-aware grid over a TableModel: its current row is the table's cursor, its columns take the
// model's widths, and the window can take keys before the grid and draw cells itself.
class DbGrid;
class Cp1252LineEdit;

// Hands the grid's own Ctrl keys from a cell editor to the grid.
class CommandKeysToGrid : public QObject {
    Q_OBJECT
public:
    CommandKeysToGrid(DbGrid* grid, QObject* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DbGrid* grid_;
};

class DbGrid : public QTableView {
    Q_OBJECT
public:
    // Returns true when the key is handled and must not reach the grid.
    using KeyHook = std::function<bool(QKeyEvent* event)>;
    // Returns true when the cell is drawn; false leaves it to the grid's standard drawing.
    using DrawCellHook = std::function<bool(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)>;

    explicit DbGrid(QWidget* parent = nullptr);

    void setTableModel(TableModel* model);
    TableModel* tableModel() const { return model_.data(); }

    void setKeyDownHook(KeyHook hook) { keyDown_ = std::move(hook); }
    void setDrawCellHook(DrawCellHook hook) { drawCell_ = std::move(hook); }
    const DrawCellHook& drawCellHook() const { return drawCell_; }

    // Whole-row selection, no editing, no new row.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }

    // Hands the text of an open cell editor to the table and stores any pending change.
    bool postPendingEdit();
    // The delegate tells which editor is open, so that its text can be posted at the end.
    void editorOpened(QWidget* editor) { openEditor_ = editor; }

signals:
    // While a cell is edited: its text after each change by the editor, before it is stored.
    void cellTextEdited(const QString& text);
    // Why the cell editor refused or changed input.
    void cellInputNote(const QString& note);
    // A cell editor was opened for the cell at `index`.
    void cellEditorOpened(Cp1252LineEdit* editor, const QModelIndex& index);
    // The cell editor has closed, its text stored or dropped: what is shown follows the table again.
    void cellEditEnded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    bool handleNewRowKeys(QKeyEvent* event);
    void followTableCursor(int row);
    bool atLastRow() const;

    QPointer<TableModel> model_;
    KeyHook keyDown_;
    DrawCellHook drawCell_;
    bool readOnly_ = false;
    bool following_ = false;
    QPointer<QWidget> openEditor_;
};

// Draws through the grid's hook first, and edits text columns within the field's size,
// refusing characters that Windows-1252 cannot hold.
class DbGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DbGridDelegate(DbGrid* grid);

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    DbGrid* grid_;
};

} // namespace qb
