/*
 * Runs the main window inside a temporary working folder and turns what its grids and tables hold
 * into text that tests can compare. Opening goes from folder to pictures, tables and window, and
 * closing takes the window down before the tables and the folder. The lookups by object name and
 * the text helpers work on the window now open, so openWindow() must come before them.
 */
#include "support/gui/MainWindowTest.h"

#include "app/StartUp.h"
#include "widgets/DbGrid.h"
#include "widgets/ShapedButton.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QtTest>

namespace qb::test {

QStringList columnTexts(const QAbstractItemModel& model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

void click(ShapedButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

void hover(QWidget* widget, bool enter)
{
    if (enter) {
        // The same point serves as local, scene and global position; sendEvent delivers at once,
        // so the widget has reacted when hover() returns.
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &event);
    } else {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }
}

QColor cellColour(DbGrid* grid, int row, int column)
{
    // visualRect() answers in viewport coordinates, so the viewport is grabbed and not the whole
    // grid, whose headers would shift the point.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    const QImage image = grid->viewport()->grab().toImage();
    return image.pixelColor(cell.center());
}

void MainWindowTest::enterFreshFolder()
{
    // Closing first restores the earlier current folder; otherwise previousFolder_ would record
    // the temporary folder that is about to be removed.
    closeWindow();
    folder_ = std::make_unique<TempFolder>("quillbox-window");
    previousFolder_ = QDir::currentPath();
    QDir::setCurrent(folder());
}

TMainForm& MainWindowTest::openWindow(const Table::Handler& load)
{
    // A folder entered with no window open yet is kept, along with the files a test put there.
    if (window_ || !folder_)
        enterFreshFolder();
    // The close-box tests close the last window; no quit may end a later test's modal loop.
    QApplication::setQuitOnLastWindowClosed(false);
    loadPictures();
    // The tables are open before the window is made on them, and outlive it, as in a run.
    data_ = std::make_unique<NewsData>();
    data_->openAll(load);
    window_ = std::make_unique<TMainForm>(*data_);
    // An empty script keeps boxes from blocking the test; a confirmation then gets No.
    window_->messageBoxes().setScriptedAnswers({});
    return *window_;
}

void MainWindowTest::closeWindow()
{
    // The window refers to the tables, so it goes first. The current folder is changed back before
    // the temporary one is deleted.
    window_.reset();
    data_.reset();
    if (folder_) {
        QDir::setCurrent(previousFolder_);
        folder_.reset();
    }
}

ShapedButton* MainWindowTest::button(const QString& name) const
{
    return part<ShapedButton>(name);
}

DbGrid* MainWindowTest::messageGrid() const
{
    return part<DbGrid>("MessGrid");
}

DbGrid* MainWindowTest::actionGrid() const
{
    return part<DbGrid>("DBGrid2");
}

TableModel* MainWindowTest::messageModel() const
{
    return messageGrid()->tableModel();
}

TableModel* MainWindowTest::actionModel() const
{
    return actionGrid()->tableModel();
}

QAction* MainWindowTest::command(const QString& name) const
{
    return part<QAction>(name);
}

void MainWindowTest::trigger(const QString& name) const
{
    command(name)->trigger();
}

QStringList MainWindowTest::gridMessages() const
{
    return columnTexts(*messageModel(), MessageColumn);
}

QStringList MainWindowTest::actionsShown() const
{
    return columnTexts(*actionModel(), ActionParamColumn);
}

QStringList MainWindowTest::shownTexts() const
{
    QStringList texts;
    for (const auto& box : boxes().shown())
        texts << box.text;
    return texts;
}

QString MainWindowTest::storedTables() const
{
    QString state;
    for (Table* table : { &data().MessTable, &data().ActionTable })
        for (std::size_t p = 0; p < table->rowCount(); ++p) {
            // A comma ends each value and a newline each row, messages before actions.
            for (int f = 0; f < static_cast<int>(table->fields().size()); ++f)
                state += QString::fromStdString(asString(table->storedValueAt(p, f))) + ",";
            state += "\n";
        }
    return state;
}

} // namespace qb::test
