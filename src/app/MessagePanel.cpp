/*
 * Shows messages in a grid over a data table and adds marking of several rows, dragging, command
 * keys and painted cells. The grid's key and paint hooks and an event filter on its viewport lead
 * here. They share one set of marked message keys: keys and clicks change it, while painting,
 * dragging and selectedKeys() read it. Since marks are message keys, they follow a message whose
 * row moves, whereas the anchor and the pressed row are plain row numbers. Typing not yet posted
 * is posted before a drag begins.
 */
#include "app/MessagePanel.h"

#include "app/CommandList.h"
#include "app/MessageDrag.h"
#include "data/NewsData.h"
#include "widgets/DbGrid.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TableModel.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

namespace {

constexpr int MessageColumn = 4; // the text, where typing goes

// A type not listed gives an invalid QColor, so the caller has to test isValid() before it paints
// with the result.
QColor typeColour(int type)
{
    switch (type) {
    case EconomicMessage:
        return QColor(128, 0, 0);
    case ZimbitsMessage:
        return QColor(0, 128, 0);
    case HintOfTheDay:
        return QColor(0, 0, 255);
    default:
        return {};
    }
}

// The order matters: painting treats columns 0 and 1 as colour strips, the constructor fixes the
// width of these two, and MessageColumn is the position of the last entry. Moving a column here
// means changing those places too.
std::vector<GridColumn> messageColumns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    return {
        { MessFields::DayFlag, ".", 7, left, false },
        { MessFields::Type, ".", 7, left, false },
        { MessFields::CalcOvDay, "OvDay", 38, Qt::AlignCenter, false },
        { MessFields::Date, "Date", 69, Qt::AlignCenter, false },
        { MessFields::Message, "Message", 806, left, true },
    };
}

} // namespace

MessagePanel::MessagePanel(NewsData& data, const CommandList& commands, MessageBoxes& boxes, QWidget* parent)
    : QWidget(parent)
    , data_(data)
    , commands_(commands)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    MessGrid = new DbGrid(this);
    MessGrid->setObjectName("MessGrid");
    layout->addWidget(MessGrid);

    model_ = new TableModel(data.MessSource, messageColumns(), this);
    // boxes is captured by reference, so it must outlive model_.
    model_->setErrorReporter([&boxes](const std::string& text) { boxes.error(text); });
    MessGrid->setTableModel(model_);
    // Fixed keeps the user from resizing the two colour strips.
    MessGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    MessGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    // A scroll area gets its mouse events through its viewport, so the filter goes there and not
    // on the grid itself.
    MessGrid->viewport()->installEventFilter(this);
    MessGrid->setKeyDownHook([this](QKeyEvent* event) { return MessGridKeyDown(event); });
    MessGrid->setDrawCellHook(
        [this](QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
            return MessGridDrawColumnCell(painter, option, index);
        });
}

// The model watches MessTable's data source, which the window destroys before its child widgets.
MessagePanel::~MessagePanel()
{
    // Deleting a child also takes it off its parent's list, so the QWidget destructor does not
    // delete it again.
    delete model_;
}

QWidget* MessagePanel::grid() const
{
    return MessGrid;
}

bool MessagePanel::postPendingEdit()
{
    return MessGrid->postPendingEdit();
}

// Returns true for a key dealt with here and false for one left to the grid.
bool MessagePanel::MessGridKeyDown(QKeyEvent* event)
{
    // Keys of the number pad carry KeypadModifier; if it stayed in, Shift with such an arrow would
    // fail the exact comparison below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ShiftModifier && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down))
        return extendByKey(event->key() == Qt::Key_Up ? -1 : 1);
    // Only Shift by itself was taken above, so Ctrl+Shift+Up still reaches the commands and
    // triggers ActionMessUp.
    if (!(modifiers & Qt::ControlModifier)) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Escape:
            clearMarks(); // a plain move goes back to one row
            break;
        default:
            break;
        }
        // The marks may be gone by now, but the key itself still has to do its usual work in the
        // grid.
        return false;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
        commands_.trigger("RemAction");
        return true;
    case Qt::Key_Up:
        commands_.trigger("ActionMessUp");
        return true;
    case Qt::Key_Down:
        commands_.trigger("ActionMessDown");
        return true;
    default:
        return false;
    }
}

// Goes from grid row to table position to key. There is no result when the row has no position in
// the table or its key is null, so callers simply skip such rows.
std::optional<std::int32_t> MessagePanel::keyOfRow(int row) const
{
    const std::optional<std::size_t> position = model_->tablePositionOf(row);
    if (!position)
        return std::nullopt;
    const Table& messages = data_.MessTable;
    const Value key = messages.valueAt(*position, messages.fieldIndex(MessFields::PK));
    if (isNull(key))
        return std::nullopt;
    return asInteger(key);
}

// The view's current index comes first; the model's row stands in while the view has none.
int MessagePanel::currentRow() const
{
    return MessGrid->currentIndex().isValid() ? MessGrid->currentIndex().row() : model_->currentRow();
}

// Marks can outlast the visibility of their rows, so each key is looked up again. With marks 7, 12
// and 30, and 30 no longer visible, the result is 7 and 12, in ascending key order and not in grid
// order. With marks 7 and 30 only one is left, and the current row is used instead.
std::vector<std::int32_t> MessagePanel::selectedKeys() const
{
    std::vector<std::int32_t> keys;
    const Table& messages = data_.MessTable;
    for (const std::int32_t key : marks_)
        if (messages.findVisible(MessFields::PK, Value { key }))
            keys.push_back(key);
    if (keys.size() > 1)
        return keys;
    keys.clear();
    // With no visible current row, or one without a key, the result is empty, and callers have to
    // allow for that.
    if (messages.currentRowVisible() && !isNull(messages.value(MessFields::PK)))
        keys.push_back(messages.asInteger(MessFields::PK));
    return keys;
}

void MessagePanel::markRows(const std::vector<std::int32_t>& keys)
{
    marks_.clear();
    if (keys.size() > 1)
        marks_.insert(keys.begin(), keys.end());
    // The anchor is the current row at the time of the call, so a caller that also moves the
    // current row should do that first.
    anchorRow_ = marks_.empty() ? -1 : currentRow();
    MessGrid->viewport()->update();
}

bool MessagePanel::isMarked(int row) const
{
    // Painting asks this for many cells, so the usual case of no marks ends before any key is
    // looked up.
    if (marks_.empty())
        return false;
    const auto key = keyOfRow(row);
    return key && marks_.count(*key) > 0;
}

void MessagePanel::clearMarks()
{
    // Reset even when there are no marks, because a Ctrl+click that unmarks the last row leaves an
    // anchor behind.
    anchorRow_ = -1;
    if (marks_.empty())
        return;
    marks_.clear();
    MessGrid->viewport()->update();
}

// Builds the marks anew, so a range can shrink as well as grow: with the anchor at row 4, going to
// row 6 marks 4 to 6, and going back to row 5 leaves 4 and 5. The ends may come in either order.
void MessagePanel::markRange(int fromRow, int toRow)
{
    marks_.clear();
    for (int row = std::min(fromRow, toRow); row <= std::max(fromRow, toRow); ++row)
        if (const auto key = keyOfRow(row))
            marks_.insert(*key);
    MessGrid->viewport()->update();
}

void MessagePanel::toggleMark(int row)
{
    // The current row looks selected before anything is marked, so the first Ctrl+click takes it
    // along: with row 3 current, Ctrl+click on row 5 marks both.
    if (marks_.empty())
        if (const auto current = keyOfRow(currentRow()))
            marks_.insert(*current);
    // erase() returns 0 when the key was not marked, and only then is it inserted.
    if (const auto key = keyOfRow(row); key && !marks_.erase(*key))
        marks_.insert(*key);
    MessGrid->viewport()->update();
}

// Shift+Up and Shift+Down: the current row moves and the marks reach from the anchor to it.
bool MessagePanel::extendByKey(int step)
{
    const int row = currentRow();
    if (row < 0)
        return true;
    // The anchor is set once, before the current row moves, and then stays while further steps
    // extend from it.
    if (marks_.empty() || anchorRow_ < 0)
        anchorRow_ = row;
    // At the first or last row the target stays where it is, so the range does not run off the
    // grid.
    const int target = std::clamp(row + step, 0, model_->rowCount() - 1);
    // Keeps the column the user is in, so extending the marks does not shift the view sideways to
    // another cell.
    const int column = MessGrid->currentIndex().isValid() ? MessGrid->currentIndex().column() : MessageColumn;
    MessGrid->setCurrentIndex(model_->index(target, column));
    markRange(anchorRow_, target);
    return true;
}

bool MessagePanel::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true from here swallows the event, so the grid never sees it; all other events go
    // on as usual.
    if (watched != MessGrid->viewport())
        return QWidget::eventFilter(watched, event);
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event); // only mouse events from here on
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton)
            return mousePressed(mouse->position().toPoint(), mouse->modifiers());
        break;
    case QEvent::MouseMove:
        // A press becomes a drag only after the platform's drag distance, so a slightly shaky
        // click remains a click.
        if (pressedRow_ >= 0 && (mouse->buttons() & Qt::LeftButton)
            && (mouse->position().toPoint() - pressedAt_).manhattanLength()
                >= QApplication::startDragDistance()) {
            startDrag();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // A click on a marked row that did not become a drag goes back to that row alone.
        if (pressedRow_ >= 0 && isMarked(pressedRow_))
            clearMarks();
        pressedRow_ = -1;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Ctrl+click marks or unmarks a row, Shift+click marks from the anchor to it; a plain click on a row
// that is not marked goes back to one row. The grid still makes the clicked row current.
bool MessagePanel::mousePressed(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    const int row = MessGrid->rowAt(point.y());
    // Forgets an earlier press first, so a Ctrl or Shift click, or one below the last row, cannot
    // start a drag.
    pressedRow_ = -1;
    if (row < 0)
        return false;
    if (modifiers & Qt::ControlModifier) {
        toggleMark(row);
        anchorRow_ = row;
        // One mark left is a selection of one: that row becomes the current one, which the commands
        // act on, rather than the row just unmarked.
        if (marks_.size() == 1) {
            // Copied out before clearMarks() empties the set it comes from.
            const std::int32_t left = *marks_.begin();
            clearMarks();
            if (const auto position = data_.MessTable.findVisible(MessFields::PK, Value { left });
                position && postPendingEdit())
                data_.MessTable.moveTo(*position);
            // The press stops here; passed on, it would make the clicked row current again, which
            // is the one just unmarked.
            return true;
        }
    } else if (modifiers & Qt::ShiftModifier) {
        if (anchorRow_ < 0)
            anchorRow_ = currentRow();
        markRange(anchorRow_, row);
    } else {
        // A press on a marked row keeps the marks, since it may be the start of dragging them all;
        // the release clears them if no drag came of it.
        if (!isMarked(row))
            clearMarks();
        pressedAt_ = point;
        pressedRow_ = row;
    }
    return false;
}

// The marked rows when the drag starts on one of them, else the row it starts on.
void MessagePanel::startDrag()
{
    std::vector<std::int32_t> keys;
    if (isMarked(pressedRow_))
        keys = selectedKeys();
    else if (const auto key = keyOfRow(pressedRow_))
        keys.push_back(*key);
    // Reset before the drag, because exec() runs its own event loop: later mouse events then
    // neither start a second drag nor clear the marks.
    pressedRow_ = -1;
    if (keys.empty() || !postPendingEdit())
        return;
    auto* payload = new QMimeData;
    payload->setData(MessageKeysMime, encodeMessageKeys(keys));
    payload->setText(QString::number(keys.size()) + (keys.size() == 1 ? " message" : " messages"));
    auto* drag = new QDrag(MessGrid);
    // The drag takes ownership of the payload, so it is not deleted here.
    drag->setMimeData(payload);
    // Moving is the default action. The result is not used: the panel itself changes no rows after
    // a drop.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// Returns true when nothing is left to draw and false when the grid should draw the cell in its
// own way.
bool MessagePanel::MessGridDrawColumnCell(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (data_.MessTable.isEmpty())
        return true;
    // Columns 0 and 1 are left out, so a marked row still shows its day and type colours.
    if (index.column() >= 2 && isMarked(index.row()))
        return drawMarked(painter, option, index);
    const int value = index.data(TableModel::FieldValueRole).toInt();
    switch (index.column()) {
    case 0:
        painter->fillRect(option.rect, value != 0 ? QColor(192, 192, 192) : QColor(128, 128, 128));
        return true;
    case 1: {
        // An unknown type keeps the cell's own colour.
        const QColor colour = typeColour(value);
        painter->fillRect(option.rect, colour.isValid() ? colour : option.palette.color(QPalette::Base));
        return true;
    }
    case MessageColumn:
        return drawMarks(painter, option, index);
    default:
        return false;
    }
}

// Created on first use and owned by the panel, which deletes it as its child.
QStyledItemDelegate& MessagePanel::standardCells()
{
    if (!standardCells_)
        standardCells_ = new QStyledItemDelegate(this);
    return *standardCells_;
}

// A marked row is drawn as a selected one, its problem mark kept.
bool MessagePanel::drawMarked(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    QStyleOptionViewItem marked(option);
    // State_Active gives the marks the colours of an active selection even when the grid does not
    // have the focus.
    marked.state |= QStyle::State_Selected | QStyle::State_Active;
    // drawMarks() paints the whole cell when it returns true, so the cell is painted once either
    // way.
    if (index.column() == MessageColumn && drawMarks(painter, marked, index))
        return true;
    standardCells().paint(painter, marked, index);
    return true;
}

void MessagePanel::addBelowGrid(QWidget* widget)
{
    layout()->addWidget(widget);
}

// The function is kept as well as passed on, so that setProblemMark() can apply it again.
void MessagePanel::setRowNarrowing(std::function<bool(std::size_t position)> accepts)
{
    narrowing_ = std::move(accepts);
    model_->setRowNarrowing(narrowing_);
}

void MessagePanel::setProblemMark(std::function<bool(std::int32_t messagePK)> hasProblem)
{
    hasProblem_ = std::move(hasProblem);
    if (narrowing_)
        model_->setRowNarrowing(narrowing_);
    MessGrid->viewport()->update();
}

void MessagePanel::setSpellingMark(std::function<bool(std::int32_t messagePK)> hasMisspelling)
{
    hasMisspelling_ = std::move(hasMisspelling);
    MessGrid->viewport()->update();
}

// The cell as the grid draws it, with a red corner when its message has a problem and a wavy
// orange line at the foot of its far end when it has a misspelt word.
bool MessagePanel::drawMarks(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!hasProblem_ && !hasMisspelling_)
        return false;
    const std::optional<std::size_t> position = model_->tablePositionOf(index.row());
    if (!position)
        return false;
    const Table& messages = data_.MessTable;
    const Value key = messages.valueAt(*position, messages.fieldIndex(MessFields::PK));
    if (isNull(key))
        return false;
    // An empty std::function throws when called, so each is tested first; either mark works
    // without the other.
    const bool problem = hasProblem_ && hasProblem_(asInteger(key));
    const bool misspelt = hasMisspelling_ && hasMisspelling_(asInteger(key));
    if (!problem && !misspelt)
        return false;
    // The normal cell goes first, since its background would cover the marks.
    standardCells().paint(painter, option, index);
    const QRect cell = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (problem) {
        // The corner is at most 9 pixels and shrinks in low rows: a height of 8 gives 6.
        const int size = std::min(cell.height() - 2, 9);
        const QPoint corner[]
            = { cell.topLeft(), cell.topLeft() + QPoint(size, 0), cell.topLeft() + QPoint(0, size) };
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(220, 0, 0));
        painter->drawPolygon(corner, 3);
    }
    if (misspelt) {
        // At the cell's far end, where no text runs, so that it reads as a mark, not an underline.
        QPainterPath wave;
        const int foot = cell.bottom() - 3;
        const int start = cell.right() - 22;
        wave.moveTo(start, foot);
        // Zigzags in steps of 3 pixels. With cell.right() at 200 it runs from 178 to 196 in six
        // strokes, alternating between 3 pixels above the foot and the foot itself.
        for (int x = start, up = 1; x < cell.right() - 4; x += 3, up = -up)
            wave.lineTo(x + 3, foot - (up > 0 ? 3 : 0));
        painter->setPen(QPen(QColor(230, 120, 0), 1.2));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(wave);
    }
    // The grid uses the same painter for other cells, so pen, brush and antialiasing must not leak
    // into them.
    painter->restore();
    return true;
}

} // namespace qb
