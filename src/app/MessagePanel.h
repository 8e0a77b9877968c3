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
    // Marks the rows of messages with a misspelt word: a wavy orange line at the cell's far end.
    void setSpellingMark(std::function<bool(std::int32_t messagePK)> hasMisspelling);
    DbGrid* messageGrid() const { return MessGrid; }

    bool MessGridKeyDown(QKeyEvent* event);
    bool MessGridDrawColumnCell(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

private:
    bool drawMarks(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

    NewsData& data_;
    const CommandList& commands_;
    DbGrid* MessGrid = nullptr;
    TableModel* model_ = nullptr;
    std::function<bool(std::int32_t)> hasProblem_;
    std::function<bool(std::int32_t)> hasMisspelling_;
    QStyledItemDelegate* standardCells_ = nullptr;
};

} // namespace qb
