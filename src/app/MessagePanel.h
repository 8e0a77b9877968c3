#pragma once

#include <QWidget>

#include <QPoint>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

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
    TableModel* model() const { return model_; }
    // A bar or list shown under the grid (the find bar).
    void addBelowGrid(QWidget* widget);
    // Narrows the rows the grid shows within the period; none shows them all. Re-applied when the
    // problem marks change, as a filter may ask for messages with a problem.
    void setRowNarrowing(std::function<bool(std::size_t position)> accepts);

    // The messages the commands act on: the marked rows when several are marked (Shift+click,
    // Ctrl+click, Shift+arrows), else the current row's alone.
    std::vector<std::int32_t> selectedKeys() const;
    // Marks the rows of these messages; with fewer than two the current row alone is the selection.
    void markRows(const std::vector<std::int32_t>& keys);
    bool isMarked(int row) const;

    bool MessGridKeyDown(QKeyEvent* event);
    bool MessGridDrawColumnCell(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<std::int32_t> keyOfRow(int row) const;
    int currentRow() const;
    void markRange(int fromRow, int toRow);
    void toggleMark(int row);
    void clearMarks();
    bool extendByKey(int step);
    bool mousePressed(const QPoint& point, Qt::KeyboardModifiers modifiers);
    void startDrag();
    QStyledItemDelegate& standardCells();
    bool drawMarked(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    bool drawMarks(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

    NewsData& data_;
    const CommandList& commands_;
    DbGrid* MessGrid = nullptr;
    TableModel* model_ = nullptr;
    std::function<bool(std::int32_t)> hasProblem_;
    std::function<bool(std::int32_t)> hasMisspelling_;
    std::function<bool(std::size_t)> narrowing_;
    QStyledItemDelegate* standardCells_ = nullptr;
    std::set<std::int32_t> marks_;
    int anchorRow_ = -1; // where Shift+click and Shift+arrows extend from
    QPoint pressedAt_;
    int pressedRow_ = -1; // the row a drag would start from
};

} // namespace qb
