#include "app/MessagePanel.h"

#include "app/CommandList.h"
#include "data/NewsData.h"
#include "widgets/DbGrid.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TableModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

namespace {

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
    model_->setErrorReporter([&boxes](const std::string& text) { boxes.error(text); });
    MessGrid->setTableModel(model_);
    MessGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    MessGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    MessGrid->setKeyDownHook([this](QKeyEvent* event) { return MessGridKeyDown(event); });
    MessGrid->setDrawCellHook(
        [this](QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
            return MessGridDrawColumnCell(painter, option, index);
        });
}

// The model watches MessTable's data source, which the window destroys before its child widgets.
MessagePanel::~MessagePanel()
{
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

bool MessagePanel::MessGridKeyDown(QKeyEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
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

bool MessagePanel::MessGridDrawColumnCell(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (data_.MessTable.isEmpty())
        return true;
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
    case 4:
        return drawProblemMark(painter, option, index);
    default:
        return false;
    }
}

void MessagePanel::addBelowGrid(QWidget* widget)
{
    layout()->addWidget(widget);
}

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

// The cell as the grid draws it, with a red corner when its message has a problem.
bool MessagePanel::drawProblemMark(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!hasProblem_)
        return false;
    const std::optional<std::size_t> position = model_->tablePositionOf(index.row());
    if (!position)
        return false;
    const Table& messages = data_.MessTable;
    const Value key = messages.valueAt(*position, messages.fieldIndex(MessFields::PK));
    if (isNull(key) || !hasProblem_(asInteger(key)))
        return false;
    if (!standardCells_)
        standardCells_ = new QStyledItemDelegate(this);
    standardCells_->paint(painter, option, index);
    const QRect cell = option.rect;
    const int size = std::min(cell.height() - 2, 9);
    const QPoint corner[]
        = { cell.topLeft(), cell.topLeft() + QPoint(size, 0), cell.topLeft() + QPoint(0, size) };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(220, 0, 0));
    painter->drawPolygon(corner, 3);
    painter->restore();
    return true;
}

} // namespace qb
