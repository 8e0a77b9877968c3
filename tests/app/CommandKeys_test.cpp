// The daily commands from the keyboard: each tool button's command has a key, shown in its menu
// item and its tooltip, and the key runs it.
#include "app/KeyboardShortcutsDialog.h"
#include "app/TMainForm.h"
#include "support/ScheduleBuilder.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/DbGrid.h"
#include "widgets/ShapedButton.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Checks that the window's commands can be reached by keys, by sending keys to real widgets and
// windows and looking at the messages, popups and dialogs that follow. Each test starts from
// init(), which opens and shows the window with one message, "A", in the period
// 01.09.2000-30.09.2000, because focus, mnemonics and popups need a window on the screen. Tests
// that send Alt keys first make the window active and wait for it. Tooltips and shortcuts are
// compared directly, while the shortcuts dialog is read through its rows and then measured for cut
// text.
constexpr double Sep1 = 36770.0; // 01.09.2000

} // namespace

class CommandKeysTest : public MainWindowTest {
    Q_OBJECT

private slots:
    void init()
    {
        TMainForm& form = openWindow();
        data().setPeriod(Sep1, Sep1 + 29);
        test::addMessage(data().MessTable, Sep1, EconomicMessage, "A");
        form.setInsertDateValue(Sep1 + 0.75);
        form.show();
        // Waits until the window system has shown the window; keys and focus given earlier could
        // be lost. A failure here ends init(), and Qt Test skips the test function.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        data().MessTable.first();
    }

    void cleanup() { closeWindow(); }

    void everyToolButtonNamesTheKeyOfItsCommand_data()
    {
        // The key column holds the words the tooltip puts in its closing brackets, so keys that
        // work in one grid also name that grid: "Ctrl+Up" stands for two commands and needs the
        // addition.
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("commandName");
        QTest::addColumn<QString>("key");
        QTest::newRow("UP") << "IAeverButton13"
                            << "ActionMessUp"
                            << "Ctrl+Up in the message grid";
        QTest::newRow("DN") << "IAeverButton14"
                            << "ActionMessDown"
                            << "Ctrl+Down in the message grid";
        QTest::newRow("Economic") << "IAeverButton4"
                                  << "ActionInsE"
                                  << "Ctrl+1";
        QTest::newRow("Zimbits") << "IAeverButton8"
                                 << "ActionInsC"
                                 << "Ctrl+2";
        QTest::newRow("Copy") << "CopyMess"
                              << "ActionCopy"
                              << "Ctrl+D";
        QTest::newRow("Remove") << "IAeverButton11"
                                << "RemAction"
                                << "Ctrl+Del in the message grid";
        QTest::newRow("action UP") << "IAeverButton5"
                                   << "ActionActUo"
                                   << "Ctrl+Up in the action grid";
        QTest::newRow("action DN") << "IAeverButton6"
                                   << "ActionActDown"
                                   << "Ctrl+Down in the action grid";
        QTest::newRow("action Remove") << "IAeverButton12"
                                       << "RemActAction"
                                       << "Ctrl+Del in the action grid";
        // The buttons with a caption of their own, which run their command on a click.
        QTest::newRow("CREATE") << "IAeverButton1"
                                << "Create1"
                                << "F9";
        QTest::newRow("Out folder") << "IAeverButton2"
                                    << "Folder1"
                                    << "Ctrl+Shift+O";
        QTest::newRow("Period") << "IAeverButton3"
                                << "Period1"
                                << "Ctrl+P";
        QTest::newRow("Hint") << "IAeverButton9"
                              << "ActionInsH"
                              << "Ctrl+3";
        QTest::newRow("Insert") << "IAeverButton10"
                                << "ActIns"
                                << "Ctrl+I";
        QTest::newRow("Edit") << "IAeverButton7"
                              << "ActEdit"
                              << "Ctrl+E";
    }

    void everyToolButtonNamesTheKeyOfItsCommand()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, commandName);
        QFETCH(QString, key);
        // For ActionInsE the tooltip has to end with "(Ctrl+1)"; the text before it is left open
        // and printed when the check fails.
        QVERIFY2(button(buttonName)->toolTip().endsWith("(" + key + ")"),
            qPrintable(button(buttonName)->toolTip()));
        // The menu item shows the key beside its unchanged caption.
        QVERIFY(!command(commandName)->shortcut().isEmpty());
    }

    void buttonsThatRunAHandlerDirectlyNameTheirKeysToo()
    {
        QCOMPARE(command("ActionInsH")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
        QCOMPARE(command("ActIns")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
        QCOMPARE(command("ActEdit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        QCOMPARE(command("Create1")->shortcut(), QKeySequence(Qt::Key_F9));
        QCOMPARE(command("Period1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        QCOMPARE(command("Folder1")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
        // The captions the menus show stay as they are.
        QCOMPARE(command("ActionInsE")->text(), QString("Ins. Economic Message"));
        QCOMPARE(command("RemAction")->text(), QString("Remove Message"));
    }

    void theKeysRunTheirCommandsFromAnywhereInTheWindow()
    {
        messageGrid()->setFocus();
        // Each of the two keys inserts a message without text before "A", which gives "", "", "A".
        // The third key is sent from the action grid and brings the count to four, which shows
        // that these shortcuts don't depend on the focused grid.
        QTest::keyClick(messageGrid(), Qt::Key_1, Qt::ControlModifier);
        QTest::keyClick(messageGrid(), Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(gridMessages(), QStringList({ "", "", "A" }));
        actionGrid()->setFocus();
        QTest::keyClick(actionGrid(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(gridMessages().size(), 4);
    }

    // Help, "Keyboard Shortcuts" (Alt+H, K) lists the keys as the commands have them, by window, with
    // the keys of the grids, the calendar and the dialogs; a key given to a command later, or to an
    // action another part of the window makes, is listed too, and a dialog's own under its title.
    void theKeyboardShortcutsListEveryKeyByWindow()
    {
        // Two keys on one command must come out as one row, with the keys joined by "or": "Ctrl+D
        // or F12".
        command("ActionCopy")
            ->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_D), QKeySequence(Qt::Key_F12) });
        // Owned by the grid and added to it, yet expected under "Main window", as the row "Ctrl+F:
        // Find..." below shows; the "&" of the caption is dropped there.
        auto* find = new QAction("&Find...", messageGrid());
        find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        messageGrid()->addAction(find);
        // Has no parent and lives on the stack: its destructor takes it off the window at the end
        // of the test, so the form is not left with a dead pointer.
        QAction spelling("&Spelling...");
        spelling.setShortcut(QKeySequence(Qt::Key_F7));
        form().addAction(&spelling);
        auto* dialogOwn = new QAction("A dialog's own", form().findChild<QDialog*>("FilterForm"));
        dialogOwn->setShortcut(QKeySequence(Qt::Key_F11));

        form().activateWindow();
        QTRY_VERIFY(form().isActiveWindow());
        messageGrid()->setFocus();
        // Alt+H is sent to the top-level window and K to the window of the popup it opened, the
        // way keys arrive from the window system.
        QWindow* window = form().windowHandle();
        QTest::keyClick(window, Qt::Key_H, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget()->windowHandle(), Qt::Key_K);
        // Looked up once, so the dialog has to exist when the click on K returns; the wait after
        // it is for its becoming visible.
        auto* shortcuts = form().findChild<KeyboardShortcutsDialog*>("KeyboardShortcuts");
        QTRY_VERIFY(shortcuts && shortcuts->isVisible());
        QCOMPARE(shortcuts->windowTitle(), QString("Keyboard Shortcuts"));
        // A row reads "window: keys: text". The last loop's pattern relies on this and lets a key
        // stand alone or beside "or", so F12 is found in "Main window: Ctrl+D or F12: ...".
        const QStringList rows = shortcuts->rows();
        for (const char* row : { "Main window: Ctrl+3: Insert the hint of the day",
                 "Main window: Ctrl+I: Insert an action", "Main window: Ctrl+E: Edit the action",
                 "Main window: F1: Contents", "Main window: F8: Next Problem",
                 "Main window: Ctrl+D or F12: Copy the message and its actions onto the insert date",
                 "Main window: Ctrl+F: Find...", "Main window: F7: Spelling...",
                 "Message grid: Ctrl+Del: Remove the message and its actions",
                 "Action grid: Ctrl+Del: Remove the action", "Month Calendar: Esc: Close the calendar",
                 "Every dialog: F1: The help of the dialog" })
            QVERIFY2(rows.contains(row), qPrintable(row + QString(" not in:\n") + rows.join('\n')));
        // filter() looks for the text anywhere in a row, so this also proves that F11 stands in
        // one row and nowhere else, the main window's rows included.
        QVERIFY2(rows.filter("F11") == QStringList({ "Publication Period: F11: A dialog's own" }),
            qPrintable(rows.join('\n')));
        // Every key and text is shown whole, none cut short.
        auto* list = shortcuts->findChild<QTreeWidget*>("ShortcutList");
        QTRY_VERIFY(QTest::qWaitForWindowExposed(shortcuts));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            // Rows whose first column spans the list have no key and text columns to measure, so
            // they are passed over.
            for (int column = 0; column < 2 && !item->isFirstColumnSpanned(); ++column) {
                const QRect cell = list->visualItemRect(item);
                // The style keeps a focus margin on both sides of a cell's text, so it is taken
                // off twice: a 100 pixel column with a margin of 3 leaves 94 for the text.
                const int room = list->columnWidth(column)
                    - 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
                // The text has to fit its column, and the column has to end inside the viewport,
                // since a wide enough column could still run out of sight to the right.
                QVERIFY2(list->fontMetrics().horizontalAdvance(item->text(column)) < room
                        && list->header()->sectionViewportPosition(column) + list->columnWidth(column)
                            <= list->viewport()->width()
                        && cell.isValid(),
                    qPrintable(item->text(column)));
            }
        }
        // Every command with a key is there.
        for (const QAction* action : form().findChildren<QAction*>(Qt::FindDirectChildrenOnly))
            for (const QKeySequence& key : action->shortcuts())
                QVERIFY2(!rows.filter(QRegularExpression("^[^:]*: (.* or )?"
                                          + QRegularExpression::escape(key.toString(QKeySequence::NativeText))
                                          + "( or .*)?: "))
                              .isEmpty(),
                    qPrintable(action->objectName()));
        QTest::keyClick(shortcuts, Qt::Key_Escape);
        QVERIFY(!shortcuts->isVisible());
    }

    // The menus without a mnemonic before have one now, and Inspect News... within File.
    void theMenusOpenFromTheKeyboard_data()
    {
        // The title column keeps the "&", because QMenu::title() gives back the mnemonic mark too;
        // the letter after it is the key pressed with Alt.
        QTest::addColumn<int>("menuKey");
        QTest::addColumn<QString>("menuTitle");
        QTest::newRow("Actions") << int(Qt::Key_T) << "Ac&tions";
        QTest::newRow("Help") << int(Qt::Key_H) << "&Help";
        QTest::newRow("View") << int(Qt::Key_V) << "&View";
    }

    void theMenusOpenFromTheKeyboard()
    {
        QFETCH(int, menuKey);
        QFETCH(QString, menuTitle);
        form().activateWindow();
        QTRY_VERIFY(form().isActiveWindow());
        messageGrid()->setFocus();
        QTest::keyClick(form().windowHandle(), Qt::Key(menuKey), Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->title(), menuTitle);
        QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    void altFThenIOpensInspectNews()
    {
        form().activateWindow();
        QTRY_VERIFY(form().isActiveWindow());
        messageGrid()->setFocus();
        QSignalSpy inspections(command("InspectNews1"), &QAction::triggered);
        // The dialog it opens is modal: answered at once, so that the test goes on.
        QTimer::singleShot(0, &form(), [this] {
            // Polls every 10 ms, because the key that opens the dialog may not return until the
            // dialog closes, and timers still run in the dialog's own event loop. Its parent is
            // the window, so it goes with it if no dialog ever comes.
            auto* poll = new QTimer(&form());
            connect(poll, &QTimer::timeout, poll, [poll] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    QTest::keyClick(modal, Qt::Key_Escape);
                    // Deleted later and not here, since this code runs inside the timer's own
                    // signal.
                    poll->deleteLater();
                }
            });
            poll->start(10);
        });
        QTest::keyClick(form().windowHandle(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget()->windowHandle(), Qt::Key_I);
        QTRY_COMPARE(inspections.count(), 1);
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    void ctrlUpKeepsActingOnTheGridThatHasTheFocus()
    {
        test::addMessage(data().MessTable, Sep1, EconomicMessage, "B");
        data().MessTable.first();
        // The new message "B" stands before "A", so one step past the first record makes "A" the
        // current one; Ctrl+Up in the message grid must then move it above "B".
        data().MessTable.next();
        QCOMPARE(gridMessages(), QStringList({ "B", "A" }));
        // In the action grid Ctrl+Up moves actions; the messages stay as they are.
        actionGrid()->setFocus();
        QTest::keyClick(actionGrid(), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(gridMessages(), QStringList({ "B", "A" }));
        messageGrid()->setFocus();
        QTest::keyClick(messageGrid(), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(gridMessages(), QStringList({ "A", "B" }));
    }
};

QTEST_MAIN(CommandKeysTest)
#include "CommandKeys_test.moc"
