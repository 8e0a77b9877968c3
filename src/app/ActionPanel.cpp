/*
 * Builds the action tool bar and grid and leads clicks, double clicks and Ctrl keys to the shared
 * commands, so the panel itself changes no actions. Rows reach the grid from the data's
 * ActionSource through a table model, which reports its errors in the message boxes. Buttons and
 * the double click are tied to their commands during construction, while keys pass through a hook
 * on the grid that triggers commands by name. The command list is held by reference and has to
 * outlive the panel.
 */
#include "app/ActionPanel.h"

#include "app/CommandList.h"
#include "app/ToolButtons.h"
#include "data/NewsData.h"
#include "widgets/DbGrid.h"
#include "widgets/MessageBoxes.h"
#include "widgets/ShapedButton.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace qb {

ActionPanel::ActionPanel(
    NewsData& data, const CommandList& commands, MessageBoxes& boxes, QWidget* preview, QWidget* parent)
    : QWidget(parent)
    , commands_(commands)
{
    setObjectName("Panel2");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QFrame(this);
    bar->setObjectName("Panel3");
    bar->setFixedHeight(36);
    bar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    buildActionBar(bar);
    column->addWidget(bar);

    // The row is created without a parent; adding it to the column later hands it and its widgets,
    // the preview among them, to this panel. Only the grid has a stretch factor, so it takes the
    // spare width.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    DBGrid2 = new DbGrid(this);
    DBGrid2->setObjectName("DBGrid2");
    DBGrid2->setReadOnly(true);
    row->addWidget(DBGrid2, 1);
    row->addWidget(preview);
    column->addLayout(row, 1);

    model_ = new TableModel(data.ActionSource,
        { { ActionFields::LookAct, "Action", 384 }, { ActionFields::DysplayParam, "Action Param", 507 } },
        this);
    // The lambda keeps a reference to the message boxes, so they must live as long as the model
    // can report errors.
    model_->setErrorReporter([&boxes](const std::string& text) { boxes.error(text); });
    DBGrid2->setTableModel(model_);
    DBGrid2->setKeyDownHook([this](QKeyEvent* event) { return DBGrid2KeyDown(event); });
    connect(DBGrid2, &QAbstractItemView::doubleClicked, commands["ActEdit"], &QAction::trigger);
}

// The model watches ActionTable's data source, which the window destroys before its child widgets.
ActionPanel::~ActionPanel()
{
    // The model is also a child of this panel. Deleting it here takes it off the list of children,
    // so the base destructor does not delete it a second time.
    delete model_;
}

// Expects a bar without a layout, as the new row installs itself on it. The commands named here
// must already be in the list.
void ActionPanel::buildActionBar(QWidget* bar)
{
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(4);
    ShapedButton* up = triangleButton(bar, "IAeverButton5", false);
    up->setFixedSize(34, 32);
    up->setCommand(commands_["ActionActUo"]);
    ShapedButton* down = triangleButton(bar, "IAeverButton6", true);
    down->setFixedSize(34, 32);
    down->setCommand(commands_["ActionActDown"]);
    // "Insert..." and "Edit..." run their handlers without being linked to a command.
    ShapedButton* insert
        = runOnClick(toolButton(bar, "IAeverButton10", "Insert...", QColor(255, 128, 0), "insert.png"),
            commands_["ActIns"]);
    ShapedButton* edit = runOnClick(
        toolButton(bar, "IAeverButton7", "Edit...", Qt::yellow, "edit.png"), commands_["ActEdit"]);
    ShapedButton* remove
        = toolButton(bar, "IAeverButton12", "Remove", QColor(255, 128, 192), "remove_action.png");
    remove->setCommand(commands_["RemActAction"]);
    // The order of this list is the order on the bar from left to right; the stretch after the
    // loop keeps the buttons together at the left.
    for (ShapedButton* button : { up, down, insert, edit, remove }) {
        bindHover(button);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
}

bool ActionPanel::postPendingEdit()
{
    return DBGrid2->postPendingEdit();
}

// Every key pressed with Ctrl is swallowed, whether it names a command or not.
bool ActionPanel::DBGrid2KeyDown(QKeyEvent* event)
{
    // Only the presence of Ctrl is tested, so Ctrl+Shift+Up moves the action just as Ctrl+Up does.
    // Without Ctrl the key is left to the grid.
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    // These keys repeat the action grid's entries in assignCommandKeys, whose shortcuts do not
    // fire from the grid themselves. A key changed there must be changed here as well, or the menu
    // and tooltip will show one that does nothing.
    switch (event->key()) {
    case Qt::Key_Delete:
        commands_.trigger("RemActAction");
        break;
    case Qt::Key_Up:
        commands_.trigger("ActionActUo");
        break;
    case Qt::Key_Down:
        commands_.trigger("ActionActDown");
        break;
    default:
        break;
    }
    return true;
}

} // namespace qb
