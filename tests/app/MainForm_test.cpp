/*
 * Drives the main window as a user would, with keys, clicks, menu items and the close box, and
 * checks the resulting tables, labels, clipboard, files and dialogs. The fixture opens a new
 * window for each run of a test and fills it with four messages on two days. Input enters through
 * a grid, button or command, and results are read back from the grid's model or straight from the
 * tables. A modal dialog blocks the call that opens it, so tests queue a timer beforehand that
 * acts once the dialog's event loop is running.
 */
#include "app/TAboutBox.h"
#include "app/TFilterForm.h"
#include "app/TForm2.h"
#include "app/TMainForm.h"
#include "app/TWorkFolderForm.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/DbGrid.h"
#include "widgets/ShapedButton.h"
#include "widgets/TableModel.h"

#include "support/RecordingArchiver.h"
#include "support/ScheduleBuilder.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

#include <cstring>

using namespace qb;
using namespace qb::test;

namespace {

// Dates are day counts from 30.12.1899 with the time of day as the fraction, so adding 1 gives the
// same time on the next day.
constexpr double Sep1 = 36770.0; // 01.09.2000

// Sets no PK; tests that need it read it back from the table. StartPK can be given so that a later
// renumbering shows.
void addMessage(NewsData& data, double day, int type, const std::string& text, int startPK = 0)
{
    test::insertRow(data.MessTable,
        { { "Date", DateValue { day } }, { "Type", type }, { "Message", text }, { "StartPK", startPK } });
}

// The action belongs to the message with this PK. Callers refresh ActionTable afterwards, before
// they use the row in the grid.
void addAction(NewsData& data, std::int32_t messagePK, const std::string& shown)
{
    test::addAction(data.ActionTable, messagePK, { .pkAct = Value { 1 }, .shown = shown });
}

// 01.09: two economic messages "first", "second" (one group) and a hint; 02.09: a Zimbits message.
// A new row goes before the rows of its group, so the group is inserted backwards.
void fillSchedule(NewsData& data)
{
    // StartPK 5 is a value that renumbering would not give to such small groups, so a test can
    // tell untouched rows from renumbered ones.
    addMessage(data, Sep1, EconomicMessage, "second", 5);
    addMessage(data, Sep1, EconomicMessage, "first", 5);
    addMessage(data, Sep1, HintOfTheDay, "Hint of the day", 5);
    addMessage(data, Sep1 + 1, ZimbitsMessage, "zimbits", 5);
    // The seven days from 01.09 to 07.09 take in both message days, so the grid shows the four
    // rows.
    data.setPeriod(Sep1, Sep1 + 6);
}

// A separator becomes "-" and a disabled item gets a suffix, so one list comparison covers order,
// grouping and enabled state together.
QStringList menuItems(QMenu* menu)
{
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QString("-")
                                        : action->text() + (action->isEnabled() ? "" : " (disabled)"));
    return items;
}

// The title is compared as stored, ampersand included: "&File" matches and "File" gives null.
// Callers use the result without a check, so the title has to be exact.
QMenu* menuTitled(TMainForm& form, const QString& title)
{
    for (QAction* action : form.menuBar()->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

QStringList toolButtonNames()
{
    QStringList names { "CopyMess" };
    for (int i = 1; i <= 14; ++i)
        names << QString("IAeverButton%1").arg(i);
    return names;
}

} // namespace

// Tests address messages by grid row. After init the order is the hint at 0, "first" at 1,
// "second" at 2 and the Zimbits message at 3, whatever the order of insertion.
class MainFormTest : public MainWindowTest {
    Q_OBJECT

private slots:
    void init()
    {
        // The window comes first, so the rows are inserted into tables that are already connected
        // to it, as they would be during use.
        openWindow();
        fillSchedule(data());
        data().MessTable.first();
    }

    void cleanup() { closeWindow(); }

    // The first column holds the commands' internal names, which must match letter for letter,
    // ActionActUo included; the second is what the user sees.
    void commandsHaveTheirCaptions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("RemAction") << "RemAction"
                                   << "Remove Message";
        QTest::newRow("RemActAction") << "RemActAction"
                                      << "Remove Action";
        QTest::newRow("ActionMessUp") << "ActionMessUp"
                                      << "UP";
        QTest::newRow("ActionMessDown") << "ActionMessDown"
                                        << "DN";
        QTest::newRow("ActionActUo") << "ActionActUo"
                                     << "UP";
        QTest::newRow("ActionActDown") << "ActionActDown"
                                       << "DN";
        QTest::newRow("ActionInsE") << "ActionInsE"
                                    << "Ins. Economic Message";
        QTest::newRow("ActionInsC") << "ActionInsC"
                                    << "Ins. Zimbits Message";
        QTest::newRow("ActionCopy") << "ActionCopy"
                                    << "Copy Message";
        QTest::newRow("ActionInsH") << "ActionInsH"
                                    << "Ins. Hint Of The Day";
    }

    void commandsHaveTheirCaptions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QAction* action = command(name);
        QCOMPARE(action->text(), caption);
        QVERIFY(action->isEnabled());
    }

    // A linked button runs its command and shows the command's caption unless it has its own.
    void toolButtonsRunTheirCommands_data()
    {
        // Where the caption differs from the command's, the button has its own: IAeverButton4
        // shows "Economic" while ActionInsE is "Ins. Economic Message". The UP and DN buttons show
        // the same text as their commands.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::newRow("UP") << "IAeverButton13"
                            << "ActionMessUp"
                            << "UP";
        QTest::newRow("DN") << "IAeverButton14"
                            << "ActionMessDown"
                            << "DN";
        QTest::newRow("Economic") << "IAeverButton4"
                                  << "ActionInsE"
                                  << "Economic";
        QTest::newRow("Zimbits") << "IAeverButton8"
                                 << "ActionInsC"
                                 << "Zimbits";
        QTest::newRow("Copy") << "CopyMess"
                              << "ActionCopy"
                              << "Copy";
        QTest::newRow("Remove message") << "IAeverButton11"
                                        << "RemAction"
                                        << "Remove";
        QTest::newRow("actions UP") << "IAeverButton5"
                                    << "ActionActUo"
                                    << "UP";
        QTest::newRow("actions DN") << "IAeverButton6"
                                    << "ActionActDown"
                                    << "DN";
        QTest::newRow("Remove action") << "IAeverButton12"
                                       << "RemActAction"
                                       << "Remove";
    }

    void toolButtonsRunTheirCommands()
    {
        QFETCH(QString, button);
        QFETCH(QString, command);
        QFETCH(QString, caption);
        // `this->` is needed because the fetched strings `command` and `button` hide the member
        // functions of the same names.
        QSignalSpy runs(this->command(command), &QAction::triggered);
        ShapedButton* shaped = this->button(button);
        QCOMPARE(shaped->text(), caption);
        shaped->click();
        // Exactly one run: zero would mean a button without a link, and two a button connected
        // twice.
        QCOMPARE(runs.count(), 1);
    }

    void menusListTheirItemsInOrder()
    {
        TMainForm& form = this->form();
        QStringList titles;
        for (QAction* action : form.menuBar()->actions())
            titles << action->text();
        QCOMPARE(titles, QStringList({ "&File", "&Edit", "&Options", "Ac&tions", "&View", "&Help" }));
        QCOMPARE(menuItems(menuTitled(form, "&File")),
            QStringList({ "&Save", "Recover Set-Aside Work...", "-", "&Inspect News...", "-", "E&xit" }));
        const QStringList edit = menuItems(menuTitled(form, "&Edit"));
        // Undo and Redo are checked by their first word and the other entries in full, so text may
        // follow these two.
        QCOMPARE(edit.size(), 7);
        QVERIFY(edit[0].startsWith("Undo") && edit[1].startsWith("Redo"));
        QCOMPARE(edit.mid(2), QStringList({ "-", "Find...", "Replace...", "Find Next", "Find Previous" }));
        QCOMPARE(menuItems(menuTitled(form, "&Options")),
            QStringList({ "Create", "Period...", "Folder...", "Preview Database...", "Spelling..." }));
        QCOMPARE(menuItems(menuTitled(form, "Ac&tions")),
            QStringList({ "Copy Message", "Ins. Economic Message", "Ins. Zimbits Message", "Copy Message",
                "Remove Action", "Remove Message", "-", "Make Local Preview", "Update Site (disabled)", "-",
                "Move to Day...", "Copy Days..." }));
        QCOMPARE(menuItems(menuTitled(form, "&View")),
            QStringList({ "&Problems", "&Misspellings", "Month &Calendar", "-", "&Next Problem",
                "P&revious Problem", "Ne&xt Misspelling", "-", "Filter...", "Clear Filter" }));
        QCOMPARE(menuItems(menuTitled(form, "&Help")),
            QStringList({ "&Contents", "&Keyboard Shortcuts", "-", "About" }));
        // The keyboard help is also expected to answer to F1.
        QCOMPARE(command("HelpKey")->shortcut(), QKeySequence(Qt::Key_F1));
    }

    void bothCopyMessageItemsRunTheCopyCommand()
    {
        QSignalSpy copies(command("ActionCopy"), &QAction::triggered);
        const QList<QAction*> items = menuTitled(form(), "Ac&tions")->actions();
        // Positions 0 and 3 are the two "Copy Message" entries in the menu order checked above.
        items[0]->trigger();
        items[3]->trigger();
        QCOMPARE(copies.count(), 2);
    }

    // This button is the exception among the tool buttons: hovering changes its colour and its
    // gradient, and leaving must undo both.
    void hoveringCreateTurnsItYellowWithACircularGradient()
    {
        ShapedButton* create = button("IAeverButton1");
        hover(create, true);
        QCOMPARE(create->buttonColor(), QColor(255, 255, 0));
        QCOMPARE(create->gradientKind(), ShapedButton::gkCircular);
        hover(create, false);
        QCOMPARE(create->buttonColor(), ShapedButton::systemFaceColor());
        QCOMPARE(create->gradientKind(), ShapedButton::gkNone);
    }

    void hoveringAnyOtherButtonOnlySwitchesItsGradient()
    {
        // Goes through the names one by one so that a failure can tell which button is wrong;
        // IAeverButton1 is skipped for its different behaviour.
        for (const QString& name : toolButtonNames()) {
            if (name == "IAeverButton1")
                continue;
            ShapedButton* button = this->button(name);
            hover(button, true);
            QVERIFY2(button->gradientKind() == ShapedButton::gkCircular, qPrintable(name));
            // The colour has to stay at the system's face colour even while the gradient is on.
            QCOMPARE(button->buttonColor(), ShapedButton::systemFaceColor());
            hover(button, false);
            QCOMPARE(button->gradientKind(), ShapedButton::gkNone);
        }
    }

    void ctrlDownInTheMessageGridMovesTheMessageAndNotTheGrid_data()
    {
        // The move stays inside the group of one day and type. "first" changes places with
        // "second" and the cursor goes with it to row 2; "second" is already last, so nothing
        // changes, although the Zimbits row lies below.
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("rowAfter");
        // Row 0 is the hint of 01.09, rows 1 and 2 its economic group, row 3 the Zimbits message.
        QTest::newRow("first of its group")
            << 1 << QStringList { "Hint of the day", "second", "first", "zimbits" } << 2;
        QTest::newRow("last of its group")
            << 2 << QStringList { "Hint of the day", "first", "second", "zimbits" } << 2;
    }

    void ctrlDownInTheMessageGridMovesTheMessageAndNotTheGrid()
    {
        QFETCH(int, startRow);
        QFETCH(QStringList, after);
        QFETCH(int, rowAfter);
        QCOMPARE(gridMessages(), QStringList({ "Hint of the day", "first", "second", "zimbits" }));
        messageModel()->setCurrentRow(startRow);
        QCOMPARE(messageGrid()->currentIndex().row(), startRow);

        QTest::keyClick(messageGrid(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(gridMessages(), after);
        // If the grid also handled Ctrl+Down as a cursor key, its current cell would leave the
        // moved message. View and model must agree on the row.
        QCOMPARE(messageGrid()->currentIndex().row(), rowAfter);
        QCOMPARE(messageModel()->currentRow(), rowAfter);
    }

    void ctrlDeleteInTheMessageGridAsksBeforeRemoving()
    {
        // The one scripted answer is a refusal, so the box must appear once and the four rows must
        // remain.
        boxes().setScriptedAnswers({ false });
        messageModel()->setCurrentRow(1);
        QTest::keyClick(messageGrid(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(boxes().shown().size(), std::size_t(1));
        QCOMPARE(boxes().shown()[0].kind, MessageBoxes::Kind::Confirmation);
        QCOMPARE(gridMessages().size(), 4);
    }

    void ctrlCIsSwallowedByTheActionGridAndReachesTheMessageGrid()
    {
        messageModel()->setCurrentRow(1);
        // The action hangs on the PK of the current message, so the message row has to be selected
        // before this line.
        addAction(data(), data().MessTable.asInteger("PK"), "1400");
        data().ActionTable.refresh();
        QCOMPARE(actionModel()->rowCount(), 1);
        actionGrid()->setCurrentIndex(actionModel()->index(0, 1));
        QCOMPARE(actionGrid()->currentIndex().data().toString(), QString("1400"));

        QClipboard* clipboard = QApplication::clipboard();
        // A known text goes in first, so a copy from the action grid would show up as a change.
        clipboard->setText("untouched");
        QTest::keyClick(actionGrid(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QString("untouched"));

        // The same key in the message grid copies the text of the current cell, which is row 1
        // with "first".
        messageGrid()->setCurrentIndex(messageModel()->index(1, MessageColumn));
        QTest::keyClick(messageGrid(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QString("first"));
    }

    void ctrlDeleteInTheActionGridRemovesTheAction()
    {
        messageModel()->setCurrentRow(1);
        addAction(data(), data().MessTable.asInteger("PK"), "1400");
        data().ActionTable.refresh();
        // The answer is scripted before the key press, because the question is asked while the key
        // is being handled.
        boxes().setScriptedAnswers({ true });
        QTest::keyClick(actionGrid(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(actionModel()->rowCount(), 0);
    }

    void aDoubleClickInTheActionGridEditsTheAction()
    {
        TMainForm& form = this->form();
        messageModel()->setCurrentRow(1);
        addAction(data(), data().MessTable.asInteger("PK"), "1400");
        data().ActionTable.refresh();
        form.show();
        // The click position comes from the laid-out cell, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* edit = dialog<TForm2>();
        int shown = 0;
        // Queued ahead of the double click. It runs inside the dialog's event loop, notes that the
        // dialog is visible and on screen, and rejects it so that the call can return. If no
        // dialog opens, `shown` stays 0.
        QTimer::singleShot(0, edit, [&] {
            shown += edit->isVisible() && edit->isOnScreen();
            edit->reject();
        });
        DbGrid* grid = actionGrid();
        const QPoint cell = grid->visualRect(actionModel()->index(0, 0)).center();
        // A double click is the second press of a click, as the windowing system delivers it.
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell);
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, cell, grid->viewport()->mapToGlobal(cell),
            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers the event directly and returns after the handler is done, so the
        // dialog has been closed again when `shown` is checked.
        QApplication::sendEvent(grid->viewport(), &doubleClick);
        QCOMPARE(shown, 1);
    }

    void theMessageGridColoursDayFlagAndType()
    {
        TMainForm& form = this->form();
        form.resize(989, 720);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Every row was posted with the insert date 30.08.2000, an even day.
        QCOMPARE(cellColour(messageGrid(), 0, 0), QColor(128, 128, 128));
        // In the type column blue is the hint, dark red an economic message and green a Zimbits
        // message.
        QCOMPARE(cellColour(messageGrid(), 0, 1), QColor(0, 0, 255));
        QCOMPARE(cellColour(messageGrid(), 1, 1), QColor(128, 0, 0));
        QCOMPARE(cellColour(messageGrid(), 3, 1), QColor(0, 128, 0));

        // Odd and even go by the day count, not the day of the month: 30.08.2000 is 36768 and
        // even, 02.09.2000 is 36771 and odd, although 30 and 2 are both even numbers.
        form.setInsertDateValue(Sep1 + 1);
        // Editing a row through the model stamps it with the new insert date, which is why the
        // first column of this row turns to the lighter grey.
        QVERIFY(messageModel()->setData(messageModel()->index(3, MessageColumn), "odd day"));
        QCOMPARE(cellColour(messageGrid(), 3, 0), QColor(192, 192, 192));
    }

    void typedTextIsPostedBeforeTheEnd()
    {
        TMainForm& form = this->form();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QModelIndex cell = messageModel()->index(1, MessageColumn);
        messageGrid()->setCurrentIndex(cell);
        messageGrid()->edit(cell);
        // An item view creates its cell editor as a child of the viewport, so that is where to
        // look for it.
        auto* editor = messageGrid()->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText("typed, not posted");
        // The text has so far reached just the editor widget. The call has to take it from there
        // into the record and then post the record, which the two checks below confirm.
        form.PostPendingEdits();
        QCOMPARE(data().MessTable.state(), TableState::Browse);
        QCOMPARE(gridMessages()[1], QString("typed, not posted"));
    }

    void aNewRowThatCannotBeStoredIsToldAndDroppedAtTheEnd()
    {
        QTest::keyClick(messageGrid(), Qt::Key_Insert);
        QVERIFY(messageModel()->hasNewRow());
        // The message is filled in but the date is not, so the new row holds data and still cannot
        // be posted.
        data().MessTable.setString("Message", "no date");
        form().PostPendingEdits();
        QCOMPARE(boxes().shown().back().text, QString("Field 'Date' must have a value"));
        QCOMPARE(data().MessTable.state(), TableState::Browse);
        // Back at the four rows of fillSchedule: the new row was given up after the message, so it
        // cannot hold up the end of the run.
        QCOMPARE(messageModel()->rowCount(), 4);
    }

    void statusPanelsShowTheDayNumberAndThePeriod()
    {
        // Counted from 30.12.1899, the zero day of the table dates. Subtracting 36769 makes
        // 01.09.2000, which is 36770, day 1.
        const qint64 days = QDate(1899, 12, 30).daysTo(QDate::currentDate());
        form().FormShow();
        QCOMPARE(part<QLabel>("StatusPanel1")->text(), QString("Now OvDay is %1").arg(days - 36769));
        // The period has been set in the data since init, yet the panel stays empty until
        // ShowPeriod is called.
        QCOMPARE(part<QLabel>("StatusPanel0")->text(), QString());
        form().ShowPeriod();
        QCOMPARE(part<QLabel>("StatusPanel0")->text(), QString("Period: 01.09.2000 - 07.09.2000"));
    }

    void thePreviewFollowsTheCurrentMessage()
    {
        auto* memo = part<QPlainTextEdit>("OvMemo");
        auto* hintPanel = part<QLabel>("Panel5");
        messageModel()->setCurrentRow(1);
        QCOMPARE(memo->toPlainText(), QString("first"));
        QVERIFY(hintPanel->isHidden());
        // Moving to the hint row has to bring up the panel and label for hints, which an economic
        // message does not use.
        messageModel()->setCurrentRow(0);
        QVERIFY(!hintPanel->isHidden());
        QVERIFY(hintPanel->text().startsWith("Hint len = "));
        QCOMPARE(part<QLabel>("Label5")->text(), QString("Hint of the day"));
        QCOMPARE(actionModel()->rowCount(), 0);

        // A click on this label moves the cursor from the hint to the first economic message, and
        // the memo follows it.
        QTest::mouseClick(part<QLabel>("Label2"), Qt::LeftButton);
        QCOMPARE(messageModel()->currentRow(), 1);
        QCOMPARE(memo->toPlainText(), QString("first"));
    }

    void theCloseBoxRenumbersStartPKAndExitDoesNot_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<QList<int>>("startPKs");
        // The values are in table order: hint, "first", "second", Zimbits. Renumbering counts from
        // 0 within each group of a day and type, so just "second" gets 1. File, Exit leaves the
        // fives from fillSchedule.
        QTest::newRow("close box") << true << QList<int> { 0, 0, 1, 0 };
        QTest::newRow("File, Exit") << false << QList<int> { 5, 5, 5, 5 };
    }

    void theCloseBoxRenumbersStartPKAndExitDoesNot()
    {
        QFETCH(bool, closeBox);
        QFETCH(QList<int>, startPKs);
        TMainForm& form = this->form();
        form.show();
        if (closeBox) {
            form.close();
        } else {
            // File, Exit ends the event loop at once, the window still open.
            QTimer::singleShot(0, &form, [&] { trigger("Exit1"); });
            QCOMPARE(QApplication::exec(), 0);
            QVERIFY(form.isVisible());
        }
        // The flag tells the two ways of ending apart: it is set by File, Exit and stays false for
        // the close box.
        QCOMPARE(form.exitRequested(), !closeBox);

        Table& t = data().MessTable;
        QList<int> found;
        // Read from the table by position and not through the grid, so the stored values are
        // compared.
        const int field = t.fieldIndex("StartPK");
        for (std::size_t position = 0; position < t.rowCount(); ++position)
            found << qb::asInteger(t.valueAt(position, field));
        QCOMPARE(found, startPKs);
    }

    // Closing the main window ends the run at once, as File, Exit does, whatever else is on screen.
    void theCloseBoxEndsTheEventLoopEvenWithAnotherWindowOpen()
    {
        TMainForm& form = this->form();
        form.show();
        // While this second window is open, Qt's own rule of quitting after the last window closes
        // cannot end the loop; the main form has to do it.
        QWidget other;
        other.show();
        bool gaveUp = false;
        QTimer::singleShot(0, &form, [&] { form.close(); });
        // A safety net: if closing does not end the loop, this does so after five seconds with
        // code 1, and the test fails instead of hanging. With the form as context, the timer does
        // not fire once the form is gone.
        QTimer::singleShot(5000, &form, [&] {
            gaveUp = true;
            QCoreApplication::exit(1);
        });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!gaveUp);
        QVERIFY(!form.exitRequested());
        QVERIFY(!form.isVisible());
    }

    void createWritesTheNewsAndHasItPacked()
    {
        // Stands in for the real packer and records the arguments it is given, so the test can
        // check the call.
        test::RecordingArchiver archiver;
        form().setArchiver(&archiver);
        // The output folder is set in the dialog's field without opening the dialog; Create is
        // expected to read it from there.
        dialog<TWorkFolderForm>()->findChild<QLineEdit*>("DirEdit")->setText(folder() + "/out");
        QVERIFY(QDir().mkpath(folder() + "/out"));

        button("IAeverButton1")->click();
        QVERIFY(QFileInfo(folder() + "/news").size() > 0);
        QVERIFY(!archiver.arguments.empty());
        QCOMPARE(archiver.arguments.back(), std::string("main.e"));
        // The success text stays as it is; a line with the archive's full path follows it.
        const QStringList told = boxes().shown().back().text.split('\n');
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], QString(" Creating is succesfully completed "));
        QVERIFY2(
            told[1].startsWith(folder() + "/out/") && told[1].endsWith("/orvan.news"), qPrintable(told[1]));
        // The archiver is a local object, so the form must drop its pointer before the object goes
        // out of scope.
        form().setArchiver(nullptr);
    }

    void pickingAnInsertDateKeepsItsTimeAndWritesRange()
    {
        // Removed first, so that the file read below can only come from the change of date.
        QFile::remove("range");
        part<QDateEdit>("DateTimePicker")->setDate(QDate(2000, 9, 2));
        // Picking a date replaces the day and keeps the time: the bracket is the fraction of the
        // initial insert date, whose day is 36768.
        QCOMPARE(form().insertDateValue(), Sep1 + 1 + (InitialInsertDate - 36768.0));
        QFile range("range");
        QVERIFY(range.open(QIODevice::ReadOnly));
        const QByteArray bytes = range.readAll();
        // Three doubles of 8 bytes: start of the period, end of the period and insert date, in
        // that order.
        QCOMPARE(bytes.size(), 24);
        double values[3];
        // Copied out with memcpy, since a byte array gives no promise of the alignment a double
        // needs.
        std::memcpy(values, bytes.constData(), sizeof values);
        QCOMPARE(values[0], Sep1);
        QCOMPARE(values[1], Sep1 + 6);
        QCOMPARE(values[2], form().insertDateValue());
    }

    void setPeriodShowsThePeriodDialogThenFiltersAndShowsThePeriod()
    {
        auto* period = dialog<TFilterForm>();
        // Runs inside the dialog's event loop; closing the dialog lets the click below return.
        // Both calendars get the same day, which makes a period of one day with only the Zimbits
        // message in it.
        QTimer::singleShot(0, period, [&] {
            period->findChild<QCalendarWidget*>("Calendar1")->setSelectedDate(QDate(2000, 9, 2));
            period->findChild<QCalendarWidget*>("Calendar2")->setSelectedDate(QDate(2000, 9, 2));
            period->close();
        });
        button("IAeverButton3")->click();
        QCOMPARE(data().PeriodFrom(), Sep1 + 1);
        QCOMPARE(gridMessages(), QStringList({ "zimbits" }));
        QCOMPARE(part<QLabel>("StatusPanel0")->text(), QString("Period: 02.09.2000 - 02.09.2000"));
    }

    void theAboutBoxShowsModallyAndClosesWithOk()
    {
        TAboutBox& about = *dialog<TAboutBox>();
        QCOMPARE(about.size(), QSize(300, 150));
        QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(about.CloseButton->text(), QString("CLOSE"));
        QCOMPARE(about.CloseButton->buttonKind(), ShapedButton::Star);
        QCOMPARE(about.CloseButton->peaksNumber(), 8);
        QCOMPARE(about.CloseButton->size(), QSize(68, 68));
        QCOMPARE(about.CloseButton->captionAngle(), 25);
        QCOMPARE(about.CloseButton->buttonColor(), QColor(120, 188, 188));
        QVERIFY(!about.Image1->pixmap().isNull());

        bool wasModal = false;
        bool rotating = false;
        int step = 0;
        // The values are stored here and compared after the dialog is gone. A failing check inside
        // the lambda would leave just the lambda, before the click that closes the dialog, and the
        // modal loop would go on.
        QTimer::singleShot(0, &about, [&] {
            wasModal = about.isVisible() && about.isModal();
            // The click on the picture is what sets the button turning, so its state is read right
            // after it and before CLOSE ends the dialog.
            QTest::mouseClick(about.Image1, Qt::LeftButton);
            rotating = about.CloseButton->isRotating();
            step = about.CloseButton->rotationStep();
            about.CloseButton->click();
        });
        // Does not return until the callback above has pressed CLOSE.
        trigger("About1");
        QVERIFY(wasModal);
        QVERIFY(rotating);
        QCOMPARE(step, -10);
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(MainFormTest)
#include "MainForm_test.moc"
