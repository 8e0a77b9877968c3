#pragma once

#include <QWidget>

class QKeyEvent;

namespace qb {

class CommandList;
class DbGrid;
class MessageBoxes;
class NewsData;
class TableModel;

// The lower area of the main window ("Panel2"): the action tool bar over the action grid (DBGrid2 on
// ActionTable), with the preview area given to it on the right of the grid.
class ActionPanel : public QWidget {
    Q_OBJECT
public:
    ActionPanel(
        NewsData& data, const CommandList& commands, MessageBoxes& boxes, QWidget* preview, QWidget* parent);
    ~ActionPanel() override;

    // Stores what was typed and not yet posted; false when it could not be stored (and was told).
    bool postPendingEdit();

    bool DBGrid2KeyDown(QKeyEvent* event);

private:
    void buildActionBar(QWidget* bar);

    const CommandList& commands_;
    DbGrid* DBGrid2 = nullptr;
    TableModel* model_ = nullptr;
};

} // namespace qb
