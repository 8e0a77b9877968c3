#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QKeyEvent;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QStyledItemDelegate;

namespace qb {

class CommandList;
class DbGrid;
class MessageBoxes;
class NewsData;
class TableModel;

// The message grid of the main window (MessGrid on MessTable): its colour marks and its Ctrl keys.
class MessagePanel : public QWidget {
    Q_OBJECT
public:
    MessagePanel(NewsData& data, const CommandList& commands, MessageBoxes& boxes, QWidget* parent);
    ~MessagePanel() override;

    // The grid, for the message boxes to give it the focus.
    QWidget* grid() const;
    // Stores what was typed and not yet posted; false when it could not be stored (and was told).
    bool postPendingEdit();

    // Marks the rows of messages with a problem: a red corner in the Message cell.
    void setProblemMark(std::function<bool(std::int32_t messagePK)> hasProblem);
    DbGrid* messageGrid() const { return MessGrid; }
    TableModel* model() const { return model_; }
    // A bar or list shown under the grid (the find bar).
    void addBelowGrid(QWidget* widget);
    // Narrows the rows the grid shows within the period; none shows them all. Re-applied when the
    // problem marks change, as a filter may ask for messages with a problem.
    void setRowNarrowing(std::function<bool(std::size_t position)> accepts);

    bool MessGridKeyDown(QKeyEvent* event);
    bool MessGridDrawColumnCell(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

private:
    bool drawProblemMark(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

    NewsData& data_;
    const CommandList& commands_;
    DbGrid* MessGrid = nullptr;
    TableModel* model_ = nullptr;
    std::function<bool(std::int32_t)> hasProblem_;
    std::function<bool(std::size_t)> narrowing_;
    QStyledItemDelegate* standardCells_ = nullptr;
};

} // namespace qb
