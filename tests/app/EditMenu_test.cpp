// Undo and redo through the real window, and the grid's pending edit settled before every command.
#include "app/TForm2.h"
#include "app/TMainForm.h"
#include "support/ScheduleBuilder.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/DbGrid.h"
#include "widgets/ShapedButton.h"
#include "widgets/TableModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Drives the main window by keys, button clicks and menu commands, and checks what each leaves in
// the tables, the grid and the undo menu. QtTest runs init before each test and each data row, and
// cleanup after it, so they all start from the same three messages and an empty history. Most undo
// checks take a text snapshot of the stored tables before and after a command, then expect undo to
// give the first and redo the second. The other tests leave a cell editor open while a command
// starts, and check that the typed text is settled before the command acts.
constexpr double Sep1 = 36770.0; // 01.09.2000

} // namespace

// economicB_ holds the key of message B from the latest init, so that a test can give B further
// actions.
class EditMenuTest : public MainWindowTest {
    Q_OBJECT

    std::int32_t economicB_ = 0;

    // Opens a cell editor on the message of `row` and types `text` into it, without storing it.
    QLineEdit* typeInto(int row, const QString& text)
    {
        // The grid gets the focus before the editor opens, because the editor is then found as the
        // widget that has the focus. A null result means that no line edit opened, so callers
        // check it before use.
        const QModelIndex cell = messageModel()->index(row, MessageColumn);
        messageGrid()->setFocus();
        messageGrid()->setCurrentIndex(cell);
        messageGrid()->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor)
            return nullptr;
        // With the old text selected the first key replaces it, so the cell ends up holding
        // exactly `text` and not a mixture.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        return editor;
    }

private slots:
    // The messages go in as B, A, hint, but the grid lists them as "Old hint", "A", "B". The row
    // numbers in the tests rest on this: 0 is the hint, 1 is A, and 2 is B, the one with an
    // action.
    void init()
    {
        TMainForm& form = openWindow();
        data().setPeriod(Sep1, Sep1 + 29);
        economicB_ = test::addMessage(data().MessTable, Sep1, EconomicMessage, "B");
        test::addAction(data().ActionTable, economicB_, { .param = Value { 1 }, .shown = "1" });
        test::addMessage(data().MessTable, Sep1, EconomicMessage, "A");
        test::addMessage(data().MessTable, Sep1, HintOfTheDay, "Old hint");
        // Cleared last, so that no step from the set-up remains and the first undo in a test
        // belongs to that test's own command.
        data().history.clear();
        // Dates count in days, so this is three quarters through 1 September, inside the period
        // that ends on Sep1 + 29, 30 September.
        form.setInsertDateValue(Sep1 + 0.75);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        data().MessTable.first();
    }

    void cleanup() { closeWindow(); }

    void theEditMenuStandsBetweenFileAndOptionsAndIsGreyedWithNothingToUndo()
    {
        // Titles are read in menu bar order, so comparing the first three checks the position of
        // Edit as well as its presence.
        QStringList titles;
        for (QAction* menu : form().menuBar()->actions())
            titles << menu->text();
        QCOMPARE(titles.mid(0, 3), QStringList({ "&File", "&Edit", "&Options" }));
        QCOMPARE(command("Undo1")->text(), QString("Undo"));
        QVERIFY(!command("Undo1")->isEnabled());
        QVERIFY(!command("Redo1")->isEnabled());
    }

    // Each command once through the window: its step is named in the menu, Ctrl+Z takes it back
    // exactly, Ctrl+Y and Ctrl+Shift+Z repeat it.
    void eachCommandIsUndoneAndRedoneByItsKeys_data()
    {
        QTest::addColumn<QString>("commandName");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("undoText");
        // The row is the one made current before the command runs. Moving down starts from A in
        // row 1 and moving up from B in row 2, so both swap the two economic messages and leave
        // the hint in row 0 alone.
        QTest::newRow("economic") << "ActionInsE" << 0 << "Undo Ins. Economic Message";
        QTest::newRow("zimbits") << "ActionInsC" << 0 << "Undo Ins. Zimbits Message";
        QTest::newRow("copy") << "ActionCopy" << 2 << "Undo Copy Message";
        QTest::newRow("remove") << "RemAction" << 2 << "Undo Remove Message";
        QTest::newRow("down") << "ActionMessDown" << 1 << "Undo Move Message Down";
        QTest::newRow("up") << "ActionMessUp" << 2 << "Undo Move Message Up";
        QTest::newRow("remove action") << "RemActAction" << 2 << "Undo Remove Action";
    }
    void eachCommandIsUndoneAndRedoneByItsKeys()
    {
        QFETCH(QString, commandName);
        QFETCH(int, row);
        QFETCH(QString, undoText);
        messageGrid()->setCurrentIndex(messageModel()->index(row, 0));
        const QString before = storedTables();
        // Removing a message asks for confirmation, so a yes is ready; it is set for each data row
        // alike.
        boxes().setScriptedAnswers({ true });
        trigger(commandName);
        const QString after = storedTables();
        // Without this check a command that changed nothing would still satisfy the comparison
        // with `before` after the undo.
        QVERIFY(after != before);
        QCOMPARE(command("Undo1")->text(), undoText);
        messageGrid()->setFocus();
        QTest::keyClick(messageGrid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(storedTables(), before);
        // Dropping the first four letters leaves the step's name with its leading space: "Undo
        // Copy Message" gives " Copy Message", and so "Redo Copy Message".
        QCOMPARE(command("Redo1")->text(), "Redo" + undoText.mid(4));
        QTest::keyClick(messageGrid(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(storedTables(), after);
        // The step is undone a second time only to leave something for Ctrl+Shift+Z to redo.
        QTest::keyClick(messageGrid(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(messageGrid(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(storedTables(), after);
    }

    // The steps that need the dialog or a second action, each undone and redone once.
    void theDialogAndActionStepsAreUndoneAndRedone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("hint") << "Ins. Hint Of The Day";
        QTest::newRow("insert action") << "Insert Action";
        QTest::newRow("edit action") << "Edit Action";
        QTest::newRow("action down") << "Move Action Down";
        QTest::newRow("action up") << "Move Action Up";
    }
    void theDialogAndActionStepsAreUndoneAndRedone()
    {
        QFETCH(QString, name);
        // B now has the actions "1" and "2", since moving an action needs a neighbour to change
        // places with. The history is cleared again so that this addition is no step of its own.
        test::addAction(data().ActionTable, economicB_, { .param = Value { 2 }, .shown = "2" });
        data().history.clear();
        messageGrid()->setCurrentIndex(messageModel()->index(2, 0)); // B, two actions
        // Must be called before the click that opens the dialog. The click does not return until
        // the dialog closes, so the zero timer is left to fire in the dialog's event loop, where
        // it fills in "77" and presses OK.
        const auto pressOk = [this] {
            QTimer::singleShot(0, this, [this] {
                auto* dialog = this->dialog<TForm2>();
                if (auto* value = dialog->findChild<QLineEdit*>("DBEdit1"))
                    value->setText("77");
                if (auto* ok = dialog->findChild<QPushButton*>("Button1"))
                    ok->click();
                else
                    dialog->accept();
            });
        };
        const QString before = storedTables();
        // The set-up already has a hint on Sep1, so the new one is dated a day later.
        if (name == "Ins. Hint Of The Day") {
            form().setInsertDateValue(Sep1 + 1);
            trigger("ActionInsH");
        } else if (name == "Insert Action") {
            pressOk();
            click(button("IAeverButton10"));
        } else if (name == "Edit Action") {
            data().ActionTable.first();
            pressOk();
            click(button("IAeverButton7"));
            // The dialog opens on the action's own entry and OK writes its parameter text afresh.
        } else if (name == "Move Action Down") {
            // The first action can only move down and the last only up, so each branch puts the
            // table on the action that has room to move.
            data().ActionTable.first();
            trigger("ActionActDown");
        } else {
            data().ActionTable.last();
            trigger("ActionActUo");
        }
        const QString after = storedTables();
        QVERIFY(after != before);
        // The data row's name doubles as the step's name in the menu, so renaming a row means
        // changing the branch above and the expected text together.
        QCOMPARE(command("Undo1")->text(), "Undo " + name);
        trigger("Undo1");
        QCOMPARE(storedTables(), before);
        trigger("Redo1");
        QCOMPARE(storedTables(), after);
    }

    // Removing B leaves two rows, so the undo has to bring back row 2 and go to it. The table's
    // record and the grid's cell are checked separately because either could be right without the
    // other, and the last check shows that B's action came back with it.
    void undoPutsTheCursorOnTheRowTheStepConcerned()
    {
        messageGrid()->setCurrentIndex(messageModel()->index(2, 0)); // B, with its action
        boxes().setScriptedAnswers({ true });
        trigger("RemAction");
        QCOMPARE(gridMessages(), QStringList({ "Old hint", "A" }));
        trigger("Undo1");
        QCOMPARE(gridMessages(), QStringList({ "Old hint", "A", "B" }));
        QCOMPARE(data().MessTable.asString("Message"), std::string("B"));
        QCOMPARE(messageGrid()->currentIndex().row(), 2);
        QCOMPARE(actionsShown(), QStringList({ "1" }));
    }

    void aStepOutsideThePeriodIsNamedInTheStatusBar()
    {
        // Sep1 + 40 is 11 October, past the period's end on 30 September. The copy made there has
        // no row in the grid, so the status bar is where its undo is told.
        form().setInsertDateValue(Sep1 + 40);
        messageGrid()->setCurrentIndex(messageModel()->index(1, 0));
        trigger("ActionCopy");
        trigger("Undo1");
        QVERIFY(form().statusBar()->currentMessage().contains("Undone: Copy Message"));
    }

    void afterAStepOutsideThePeriodTheActionListShowsTheCurrentMessage()
    {
        // The two later messages fall on 21 September. Under the new period they fill the grid,
        // hint in row 0 and "Later" in row 1, while the copy of B on 11 October stays outside both
        // periods.
        const std::int32_t laterNews
            = test::addMessage(data().MessTable, Sep1 + 20, EconomicMessage, "Later");
        test::addAction(data().ActionTable, laterNews, { .param = Value { 2 }, .shown = "2" });
        test::addMessage(data().MessTable, Sep1 + 20, HintOfTheDay, "Later hint");
        data().history.clear();
        form().setInsertDateValue(Sep1 + 40);
        messageGrid()->setCurrentIndex(messageModel()->index(2, 0)); // B, with its action
        trigger("ActionCopy");
        // Another period, and another message with actions of its own, before the undo.
        data().setPeriod(Sep1 + 20, Sep1 + 25);
        messageGrid()->setCurrentIndex(messageModel()->index(1, 0));
        QCOMPARE(actionsShown(), QStringList({ "2" }));
        trigger("Undo1");
        const QStringList shownAfterUndo = actionsShown();
        // Which of the two messages is current after the undo is left open. The list must match
        // whichever it is: "2" on "Later", nothing on the hint, and in neither case the "1" that
        // belongs to B.
        const bool onLaterNews = data().MessTable.asInteger("PK") == laterNews;
        QCOMPARE(shownAfterUndo, onLaterNews ? QStringList({ "2" }) : QStringList());
    }

    // Typed text is stored before any command, whatever starts it; the cell's step comes first.
    void aButtonActsOnTheTextStillBeingTyped()
    {
        QVERIFY(typeInto(2, "typed B"));
        // As the focus stays in the editor, the click alone does not end the editing; the command
        // itself has to store "typed B" before it moves the row.
        click(button("IAeverButton13")); // UP, the button takes no focus
        QCOMPARE(gridMessages(), QStringList({ "Old hint", "typed B", "A" }));
        QCOMPARE(command("Undo1")->text(), QString("Undo Move Message Up"));
        // The steps come back in reverse order: first the move, which leaves "Edit Message" next
        // in the menu, then the text.
        trigger("Undo1");
        QCOMPARE(command("Undo1")->text(), QString("Undo Edit Message"));
        trigger("Undo1");
        QCOMPARE(gridMessages(), QStringList({ "Old hint", "A", "B" }));
    }

    void theCellEditorUndoesItsOwnTypingFirst()
    {
        QLineEdit* editor = typeInto(1, "xyz");
        QVERIFY(editor);
        // The editor still holds the keyboard, so Ctrl+Z is its own undo: "xyz" goes and the "A"
        // it replaced returns, with no step in the program's history.
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->text(), QString("A"));
        QVERIFY(!command("Undo1")->isEnabled()); // nothing was stored
        QCOMPARE(gridMessages(), QStringList({ "Old hint", "A", "B" }));
    }

    void anInsertButtonStoresTheTypedTextThenInserts()
    {
        QVERIFY(typeInto(1, "A typed"));
        click(button("IAeverButton4")); // "Economic"
        // The new message has an empty text and stands in row 1, above the message that was being
        // edited. That one moves to row 2 with its typed text kept.
        QCOMPARE(gridMessages(), QStringList({ "Old hint", "", "A typed", "B" }));
        QCOMPARE(messageGrid()->currentIndex().row(), 1);
    }

    // The message keys reach the message even while its cell is being edited.
    void ctrlKeysInTheCellEditorActOnTheMessage()
    {
        QLineEdit* editor = typeInto(2, "B typed");
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Up, Qt::ControlModifier);
        // Polled, because the command need not have finished when the key click returns.
        QTRY_COMPARE(gridMessages(), QStringList({ "Old hint", "B typed", "A" }));
        // B now stands in row 1 after the move, and a new editor is opened there because the
        // earlier pointer may no longer be valid.
        editor = typeInto(1, "B again");
        QVERIFY(editor);
        boxes().setScriptedAnswers({ true });
        QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
        QTRY_COMPARE(gridMessages(), QStringList({ "Old hint", "A" }));
    }

    // A new row of the grid cannot be stored (it has no date): the text stays, the refusal is told.
    void aNewGridRowThatCannotBeStoredKeepsItsText()
    {
        messageGrid()->setFocus();
        messageGrid()->setCurrentIndex(messageModel()->index(1, MessageColumn));
        QTest::keyClick(messageGrid(), Qt::Key_Insert);
        // Insert makes the new row current, so its cell is read from the grid afterwards and not
        // worked out from the old row.
        const QModelIndex cell = messageGrid()->currentIndex();
        messageGrid()->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, "kept text");
        click(button("IAeverButton13")); // any command settles the row first, and is refused
        QVERIFY(shownTexts().join(' ').contains("must have a value"));
        QVERIFY(gridMessages().contains("kept text"));
        // The table is still in its insert state, so the refused row is neither stored nor thrown
        // away, and the user can go on with it.
        QCOMPARE(data().MessTable.state(), TableState::Insert);
    }

    void aNewRowThatCannotBeLeftKeepsTheGridsCellOnIt()
    {
        messageGrid()->setFocus();
        messageGrid()->setCurrentIndex(messageModel()->index(1, MessageColumn));
        QTest::keyClick(messageGrid(), Qt::Key_Insert);
        const int newRow = messageGrid()->currentIndex().row();
        messageGrid()->edit(messageGrid()->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, "no date");
        QTest::keyClick(editor, Qt::Key_Down); // leaving the row stores it, which is refused
        // Lets queued events run first, so that a late move of the cell or selection would show up
        // in the checks below.
        QCoreApplication::processEvents();
        QVERIFY(shownTexts().join(' ').contains("must have a value"));
        // The cell, and what is shown selected, stay on the row the table could not leave.
        QCOMPARE(messageGrid()->currentIndex().row(), newRow);
        // isRowSelected is true only when the whole row is selected, so the message cell of the
        // next row is tested on its own as well.
        QVERIFY(!messageGrid()->selectionModel()->isRowSelected(newRow + 1, QModelIndex())
            && !messageGrid()->selectionModel()->isSelected(
                messageModel()->index(newRow + 1, MessageColumn)));
    }

    void insertActionThenCancelLeavesTheActionsAsTheyWere()
    {
        messageGrid()->setCurrentIndex(messageModel()->index(1, 0));
        QVERIFY(typeInto(1, "A edited"));
        const auto actionsBefore = data().ActionTable.rowCount();
        // Queued before the click, since the dialog holds up the click until it is closed.
        QTimer::singleShot(0, this, [this] { dialog<TForm2>()->reject(); });
        click(button("IAeverButton10")); // "Insert..."
        QCOMPARE(data().ActionTable.rowCount(), actionsBefore);
        QCOMPARE(gridMessages(), QStringList({ "Old hint", "A edited", "B" }));
        // The typed text was stored as a step before the dialog opened. The cancelled insertion
        // must leave none, so the edit is still the step on top.
        QCOMPARE(command("Undo1")->text(), QString("Undo Edit Message"));
    }
};

// Supplies main with a QApplication and runs the private slots. The .moc include below it is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(EditMenuTest)
#include "EditMenu_test.moc"
