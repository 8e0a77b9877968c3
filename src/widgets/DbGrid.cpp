/*
 * Keeps a table view's current cell and a TableModel's current row in step, and turns keys and
 * cell edits into operations on the table. A cursor move arrives through currentRowChanged and
 * followTableCursor; a move made in the view goes out through currentChanged, and following_ stops
 * the first from setting off the second. Text typed in a cell goes through an editor made by
 * DbGridDelegate, whose event filter sends some Ctrl keys back to the grid. postPendingEdit
 * settles an open editor and the pending row together.
 */
#include "widgets/DbGrid.h"

#include "widgets/Cp1252.h"
#include "widgets/Cp1252Input.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace qb {

DbGrid::DbGrid(QWidget* parent)
    : QTableView(parent)
{
    // The view does not take ownership of a delegate, so the grid is also its parent and deletes
    // it.
    setItemDelegate(new DbGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(12);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(1); // the mark columns are 7 pixels wide
    horizontalHeader()->setStretchLastSection(false);
}

// The model must not be null and stays owned by the caller. Widths wait until setModel has given
// the header its sections, and the closing call picks up a cursor position set before the
// connection existed.
void DbGrid::setTableModel(TableModel* model)
{
    model_ = model;
    setModel(model);
    for (int column = 0; column < model->columnCount(); ++column)
        setColumnWidth(column, model->column(column).width);
    connect(model, &TableModel::currentRowChanged, this, &DbGrid::followTableCursor);
    followTableCursor(model->currentRow());
}

void DbGrid::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                | QAbstractItemView::AnyKeyPressed);
    setSelectionBehavior(readOnly ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

// The table moved: put the grid's current cell on its row, keeping the column.
void DbGrid::followTableCursor(int row)
{
    if (!model_)
        return;
    following_ = true;
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    } else {
        // Typing goes to the last (text) column of an editable grid; a read-only grid starts at the left.
        const int firstColumn = readOnly_ ? 0 : model_->columnCount() - 1;
        // A model reset leaves no valid current index, so the fallback applies again: with four
        // columns it is 3 when editable and 0 when read-only.
        const int column = currentIndex().isValid() ? currentIndex().column() : firstColumn;
        const QModelIndex target = model_->index(row, column);
        // NoUpdate is zero, so an editable grid selects just the one cell, while Rows widens the
        // selection to the whole row.
        const auto flags = QItemSelectionModel::ClearAndSelect
            | (readOnly_ ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
        selectionModel()->setCurrentIndex(target, flags); // the view scrolls to it
    }
    following_ = false;
}

// A move within the same row leaves the table alone. When the table refuses to leave its row,
// setCurrentRow emits currentRowChanged, which brings the grid back through followTableCursor.
void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (following_ || !model_ || !current.isValid() || current.row() == previous.row())
        return;
    model_->setCurrentRow(current.row());
}

bool DbGrid::atLastRow() const
{
    return model_ && currentIndex().isValid() && currentIndex().row() == model_->rowCount() - 1;
}

// Insert begins a new row before the current one, Down from the last row one after it,
// and Escape drops a pending new row or edit.
bool DbGrid::handleNewRowKeys(QKeyEvent* event)
{
    // Keypad keys carry KeypadModifier, so it is masked out; with Shift, Ctrl or Alt held, or an
    // editor open, the key is left to the view.
    if (readOnly_ || !model_ || state() == QAbstractItemView::EditingState
        || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Insert:
        model_->beginNewRow(false);
        return true;
    case Qt::Key_Down:
        // A new row already pending at the end does not start another; Down then goes to the view.
        if (!atLastRow() || model_->hasNewRow())
            return false;
        model_->beginNewRow(true);
        return true;
    case Qt::Key_Escape:
        if (model_->table().state() == TableState::Browse)
            return false;
        model_->cancelPending();
        return true;
    default:
        return false;
    }
}

void DbGrid::keyPressEvent(QKeyEvent* event)
{
    // The hook comes first and sees keys even in a read-only grid; a key it handles skips the
    // new-row keys.
    if ((keyDown_ && keyDown_(event)) || handleNewRowKeys(event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DbGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    emit cellEditEnded();
}

// Returns false when the table refuses the pending change, which the model has then reported.
bool DbGrid::postPendingEdit()
{
    if (!model_)
        return true;
    // Qt deletes closed editors later, so the pointer can outlive the edit; the state check tells
    // an open editor from one awaiting deletion.
    if (QWidget* editor = openEditor_.data(); editor && state() == QAbstractItemView::EditingState) {
        // Committing must come before closing, since closing with NoHint does not store the text.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    return model_->postPending();
}

// Ctrl+Up, Ctrl+Down and Ctrl+Delete in a cell editor are the grid's commands (move and remove the
// row), not the editor's (Ctrl+Delete deletes a word there): they go to the grid once the editor's
// key handling is over, since the command may close the editor.
CommandKeysToGrid::CommandKeysToGrid(DbGrid* grid, QObject* parent)
    : QObject(parent)
    , grid_(grid)
{
}

bool CommandKeysToGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Other modifiers may be held too, so Ctrl+Shift+Up also counts.
    const bool command = (key->modifiers() & Qt::ControlModifier)
        && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Delete);
    if (!command)
        return QObject::eventFilter(watched, event);
    // Accepting the ShortcutOverride keeps a matching shortcut from taking the key, so it comes
    // back as the KeyPress handled below.
    event->accept();
    if (event->type() == QEvent::KeyPress) {
        // The event is gone by the time the queued call runs, so its key and modifiers are copied,
        // and the guarded pointer covers a grid destroyed meanwhile.
        QPointer<DbGrid> grid = grid_;
        const int code = key->key();
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        QMetaObject::invokeMethod(
            grid_,
            [grid, code, modifiers] {
                if (!grid)
                    return;
                QKeyEvent press(QEvent::KeyPress, code, modifiers);
                QCoreApplication::sendEvent(grid, &press);
            },
            Qt::QueuedConnection);
    }
    return true;
}

DbGridDelegate::DbGridDelegate(DbGrid* grid)
    : QStyledItemDelegate(grid)
    , grid_(grid)
{
}

void DbGridDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // An empty std::function throws when called, hence the test before the call.
    if (grid_->drawCellHook() && grid_->drawCellHook()(painter, option, index))
        return;
    QStyledItemDelegate::paint(painter, option, index);
}

QWidget* DbGridDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new Cp1252LineEdit(parent);
    editor->setFrame(false);
    // A string field of size 30 gives 30; other kinds, or size 0, keep -1, which leaves the
    // editor's own limit unchanged.
    int maxLength = -1;
    if (const TableModel* model = grid_->tableModel()) {
        const FieldDef& field = model->table().field(model->column(index.column()).field);
        if (field.kind == FieldKind::String && field.size > 0)
            maxLength = field.size;
    }
    if (maxLength > 0)
        editor->setMaxLength(maxLength);
    editor->setValidator(new Cp1252Validator(editor, maxLength));
    grid_->editorOpened(editor);
    emit grid_->cellEditorOpened(editor, index);
    // The filter belongs to the editor and is deleted with it.
    editor->installEventFilter(new CommandKeysToGrid(grid_, editor));
    connect(editor, &QLineEdit::textEdited, grid_, &DbGrid::cellTextEdited);
    connect(editor, &Cp1252LineEdit::inputNote, grid_, &DbGrid::cellInputNote);
    return editor;
}

} // namespace qb
