#pragma once

#include "app/TMainForm.h"
#include "support/TempFolder.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class QAbstractItemModel;
class QAction;
class QDialog;

namespace qb {

class DbGrid;
class ShapedButton;
class TableModel;

namespace test {

// A control of `window` itself, its dialogs left out, found by object name; a missing one throws,
// so a renamed control fails the test that needs it.
template <class T> T* part(const QObject& window, const QString& name)
{
    for (QObject* child : window.children()) {
        if (child->isWidgetType() && static_cast<QWidget*>(child)->isWindow())
            continue; // a dialog of the window
        if (auto* found = qobject_cast<T*>(child); found && child->objectName() == name)
            return found;
        if (auto* found = child->findChild<T*>(name))
            return found;
    }
    throw std::logic_error("The window has no " + name.toStdString());
}

// The texts of one column of a grid's model, top to bottom.
QStringList columnTexts(const QAbstractItemModel& model, int column);
// A left click in the middle of the button.
void click(ShapedButton* button);
// The mouse entering (or leaving) the widget.
void hover(QWidget* widget, bool enter);
// The colour in the middle of a drawn grid cell.
QColor cellColour(DbGrid* grid, int row, int column);

// What the main window tests share: a window opened in a fresh, empty working folder with its
// message boxes scripted, and its controls and commands found by the names they have in the product
// (MessGrid, DBGrid2, IAeverButton4, ActionInsE...).
class MainWindowTest : public QObject {
protected:
    // The Message column of the message grid and the Action Param column of the action grid.
    static constexpr int MessageColumn = 4;
    static constexpr int ActionParamColumn = 1;

    // Closes any window still open and makes a fresh, empty working folder the current one, for a
    // test to put files in before the window opens.
    void enterFreshFolder();
    // Opens the main window in the folder entered (a fresh one unless entered just before); `load`
    // reads each persistent table's file as it opens.
    TMainForm& openWindow(const Table::Handler& load = {});
    // Closes the window and goes back to the folder that was current before.
    void closeWindow();

    TMainForm& form() const { return *window_; }
    NewsData& data() const { return window_->newsData(); }
    MessageBoxes& boxes() const { return window_->messageBoxes(); }
    // The working folder of the open window.
    QString folder() const { return QString::fromStdString(folder_->path().string()); }

    template <class T = QWidget> T* part(const QString& name) const { return test::part<T>(*window_, name); }
    ShapedButton* button(const QString& name) const;
    DbGrid* messageGrid() const;
    DbGrid* actionGrid() const;
    TableModel* messageModel() const;
    TableModel* actionModel() const;
    // A command of the window, by the object name of its QAction.
    QAction* command(const QString& name) const;
    void trigger(const QString& name) const;
    // The one dialog of that class the window created.
    template <class Dialog> Dialog* dialog() const
    {
        auto* found = window_->findChild<Dialog*>(QString(), Qt::FindDirectChildrenOnly);
        if (!found)
            throw std::logic_error("The window has no such dialog");
        return found;
    }

    QStringList gridMessages() const;
    QStringList actionsShown() const;
    // The texts of every box shown so far.
    QStringList shownTexts() const;
    // Every stored value of the messages and the actions, row by row: equal only for equal tables.
    QString storedTables() const;

private:
    std::unique_ptr<TempFolder> folder_;
    std::unique_ptr<NewsData> data_;
    std::unique_ptr<TMainForm> window_;
    QString previousFolder_;
};

} // namespace test
} // namespace qb
