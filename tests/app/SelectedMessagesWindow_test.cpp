// Several messages at once through the real window: rows marked with Shift+arrows, Shift+click and
// Ctrl+click, then Remove, UP, DN, Copy and Move to Day on all of them, Copy Days and a drop on the
// month calendar; each one step that Ctrl+Z takes back and Ctrl+Y repeats exactly.
#include "app/MessageDrag.h"
#include "app/MessagePanel.h"
#include "app/MonthCalendar.h"
#include "app/ProblemsController.h"
#include "app/TMainForm.h"
#include "support/ScheduleBuilder.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/DbGrid.h"
#include "widgets/TableModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

constexpr double Sep1 = 36770.0; // 01.09.2000

} // namespace

class SelectedMessagesWindowTest : public MainWindowTest {
    Q_OBJECT

    // Ctrl+Z gives back `before`, Ctrl+Y `after`.
    void expectUndoAndRedo(const QString& before, const QString& after, const QString& undoText)
    {
        QCOMPARE(command("Undo1")->text(), undoText);
        QCOMPARE(data().history.undoCount(), std::size_t(1));
        // The keys go to the window the editor works in, which a closed dialog hands back (a window
        // manager does; the offscreen platform leaves the hidden dialog active).
        QApplication::setActiveWindow(&form());
        messageGrid()->setFocus();
        QTest::keyClick(messageGrid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(storedTables(), before);
        QTest::keyClick(messageGrid(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(storedTables(), after);
    }

    void goToRow(int row)
    {
        messageGrid()->setFocus();
        messageGrid()->setCurrentIndex(messageModel()->index(row, MessageColumn));
    }

    QPoint rowCentre(int row) const
    {
        return messageGrid()->visualRect(messageModel()->index(row, MessageColumn)).center();
    }

    void clickRow(int row, Qt::KeyboardModifiers modifiers)
    {
        QTest::mouseClick(messageGrid()->viewport(), Qt::LeftButton, modifiers, rowCentre(row));
    }

    // Runs `inDialog` on the modal dialog the next command opens.
    void whenTheDialogShows(const std::function<void(QWidget*)>& inDialog)
    {
        QTimer::singleShot(0, this, [inDialog] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            inDialog(dialog);
        });
    }

private slots:
    // 01.09: a hint, economic A, B, C (each with an action), Zimbits Z; 02.09: a hint and D; 08.09: E.
    void init()
    {
        TMainForm& form = openWindow();
        data().setPeriod(Sep1, Sep1 + 29);
        ScheduleBuilder add(data());
        add.message(Sep1 + 7, EconomicMessage, "E");
        add.message(Sep1 + 1, EconomicMessage, "D");
        add.message(Sep1 + 1, HintOfTheDay, "Hint 2");
        add.message(Sep1, ZimbitsMessage, "Z");
        int param = 0;
        for (const char* text : { "C", "B", "A" })
            add.action(add.message(Sep1, EconomicMessage, text),
                { .param = Value { ++param }, .shown = std::to_string(param) });
        add.message(Sep1, HintOfTheDay, "Hint 1");
        data().history.clear();
        form.setInsertDateValue(Sep1 + 7);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        data().MessTable.first();
    }

    void cleanup() { closeWindow(); }

    void shiftArrowsMarkRowsAndCtrlDeleteRemovesThemAfterOneQuestion()
    {
        goToRow(1); // A
        QTest::keyClick(messageGrid(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(messageGrid(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(messageGrid()->currentIndex().row(), 3);
        const QString before = storedTables();
        boxes().setScriptedAnswers({ true });
        QTest::keyClick(messageGrid(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(shownTexts(), QStringList({ "Remove 3 messages?" }));
        QCOMPARE(gridMessages(), QStringList({ "Hint 1", "Z", "Hint 2", "D", "E" }));
        data().ActionTable.setFiltered(false);
        QCOMPARE(data().ActionTable.GetRecordCount(), 0);
        data().ActionTable.setFiltered(true);
        expectUndoAndRedo(before, storedTables(), "Undo Remove 3 Messages");
    }

    void aPlainMoveGoesBackToOneRowAsBefore()
    {
        goToRow(1);
        QTest::keyClick(messageGrid(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(messageGrid(), Qt::Key_Down); // C alone now
        boxes().setScriptedAnswers({ true });
        QTest::keyClick(messageGrid(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(shownTexts(), QStringList({ "Remove message?" }));
        QCOMPARE(gridMessages(), QStringList({ "Hint 1", "A", "B", "Z", "Hint 2", "D", "E" }));
        QCOMPARE(command("Undo1")->text(), QString("Undo Remove Message"));
    }

    void ctrlClickAndShiftClickMarkRowsThatUpAndDownMoveTogether()
    {
        goToRow(1);
        clickRow(2, Qt::ControlModifier); // A and B
        const QString before = storedTables();
        QTest::keyClick(messageGrid(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(gridMessages(), QStringList({ "Hint 1", "C", "A", "B", "Z", "Hint 2", "D", "E" }));
        QCOMPARE(actionsShown(), QStringList({ "3" })); // A, current, keeps its action
        expectUndoAndRedo(before, storedTables(), "Undo Move 2 Messages Down");
        QTest::keyClick(messageGrid(), Qt::Key_Up, Qt::ControlModifier); // still marked: back up
        QCOMPARE(gridMessages(), QStringList({ "Hint 1", "A", "B", "C", "Z", "Hint 2", "D", "E" }));
        clickRow(0, Qt::NoModifier);
        clickRow(3, Qt::ShiftModifier); // from the hint to C
        QCOMPARE(form().findChild<MessagePanel*>()->selectedKeys().size(), std::size_t(4));
    }

    // Ctrl+click that leaves one row marked leaves a selection of that row: it is current and is the
    // one a command acts on, not the row just unmarked.
    void ctrlClickDownToOneRowMakesThatRowTheCurrentOne()
    {
        goToRow(1); // A
        clickRow(2, Qt::ControlModifier); // and B
        clickRow(2, Qt::ControlModifier); // B again: A alone
        QCOMPARE(messageGrid()->currentIndex().row(), 1);
        QCOMPARE(form().findChild<MessagePanel*>()->selectedKeys().size(), std::size_t(1));
        boxes().setScriptedAnswers({ true });
        QTest::keyClick(messageGrid(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(shownTexts(), QStringList({ "Remove message?" }));
        QCOMPARE(gridMessages(), QStringList({ "Hint 1", "B", "C", "Z", "Hint 2", "D", "E" }));
    }

    void ctrlMMovesTheMarkedMessagesToThePickedDayFirstInTheirGroups()
    {
        goToRow(2); // B
        clickRow(6, Qt::ControlModifier); // and D
        const QString before = storedTables();
        whenTheDialogShows([](QWidget* dialog) {
            auto* calendar = dialog->findChild<QCalendarWidget*>("DayCalendar");
            QCOMPARE(calendar->selectedDate(), QDate(2000, 9, 8)); // the insert date
            // The keys go to the day table inside the calendar, as the focus would have them.
            auto* days = calendar->findChild<QAbstractItemView*>();
            QTest::keyClick(days, Qt::Key_Left);
            QTest::keyClick(days, Qt::Key_Return);
        });
        QTest::keyClick(messageGrid(), Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(gridMessages(), QStringList({ "Hint 1", "A", "C", "Z", "Hint 2", "B", "D", "E" }));
        QCOMPARE(columnTexts(*messageModel(), 3).mid(5, 2), QStringList({ "07.09.2000", "07.09.2000" }));
        QCOMPARE(data().MessTable.asString("Message"), std::string("B"));
        QCOMPARE(actionsShown(), QStringList({ "2" }));
        expectUndoAndRedo(before, storedTables(), "Undo Move 2 Messages to Day");
    }

    void moveToDayOfOneOutsideThePeriodIsSaid()
    {
        goToRow(7); // E
        whenTheDialogShows([](QWidget* dialog) {
            auto* calendar = dialog->findChild<QCalendarWidget*>("DayCalendar");
            calendar->setSelectedDate(QDate(2000, 10, 2));
            QTest::keyClick(calendar, Qt::Key_Return);
        });
        trigger("MoveToDay1");
        QCOMPARE(shownTexts(),
            QStringList({ "Message moved to 02.10.2000, outside the period: it is not in the list." }));
        QCOMPARE(gridMessages().size(), 7);
        QCOMPARE(command("Undo1")->text(), QString("Undo Move Message to Day"));
    }

    void copyOfMarkedRowsGoesToTheInsertDateInTheirOrder()
    {
        goToRow(1);
        clickRow(3, Qt::ShiftModifier); // A, B, C
        const QString before = storedTables();
        QTest::keyClick(messageGrid(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(gridMessages().mid(7), QStringList({ "A", "B", "C", "E" }));
        expectUndoAndRedo(before, storedTables(), "Undo Copy 3 Messages");
    }

    void copyDaysShowsWhatItWillMakeAndKeepsTheDaysOwnHint()
    {
        const QString before = storedTables();
        whenTheDialogShows([](QWidget* dialog) {
            auto* from = dialog->findChild<QDateEdit*>("FromDay");
            auto* to = dialog->findChild<QDateEdit*>("ToDay");
            auto* onto = dialog->findChild<QDateEdit*>("OntoDay");
            QCOMPARE(from->date(), QDate(2000, 9, 1));
            QCOMPARE(onto->date(), QDate(2000, 9, 8));
            to->setFocus();
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(to, Qt::Key_Down); // 07.09 to 02.09
            onto->setFocus();
            QTest::keyClick(onto, Qt::Key_Down); // 07.09: the second day goes onto the 8th
            const QString plan = dialog->findChild<QLabel*>("CopyPlan")->text();
            QVERIFY2(plan.contains("New: 7 messages with 3 actions."), qPrintable(plan));
            QVERIFY2(!plan.contains("has a hint already"), qPrintable(plan));
            QTest::keyClick(onto, Qt::Key_Up); // 08.09: the second day's hint would land on the 9th
            QTest::keyClick(onto, Qt::Key_Down);
            QTest::keyClick(onto, Qt::Key_Return);
        });
        trigger("CopyDays1");
        QCOMPARE(gridMessages(),
            QStringList({ "Hint 1", "A", "B", "C", "Z", "Hint 2", "D", "Hint 1", "A", "B", "C", "Z", "Hint 2",
                "D", "E" }));
        expectUndoAndRedo(before, storedTables(), "Undo Copy Days");
    }

    // An insert date inside the week offered would copy the week onto itself: the week after is
    // offered instead, and Escape leaves everything as it was.
    void copyDaysOffersTheWeekAfterWhenTheInsertDateIsInTheWeek()
    {
        form().setInsertDateValue(Sep1 + 2);
        const QString before = storedTables();
        QDate from;
        QDate onto;
        whenTheDialogShows([&](QWidget* dialog) {
            from = dialog->findChild<QDateEdit*>("FromDay")->date();
            onto = dialog->findChild<QDateEdit*>("OntoDay")->date();
            QTest::keyClick(dialog->findChild<QDateEdit*>("ToDay"), Qt::Key_Escape);
        });
        trigger("CopyDays1");
        QCOMPARE(from, QDate(2000, 9, 1));
        QCOMPARE(onto, QDate(2000, 9, 8));
        QCOMPARE(storedTables(), before);
        QVERIFY(!data().history.canUndo());
    }

    void copyDaysKeepsAHintAlreadyThere()
    {
        whenTheDialogShows([](QWidget* dialog) {
            auto* to = dialog->findChild<QDateEdit*>("ToDay");
            to->setDate(QDate(2000, 9, 2));
            dialog->findChild<QDateEdit*>("OntoDay")->setDate(QDate(2000, 9, 2));
            const QString plan = dialog->findChild<QLabel*>("CopyPlan")->text();
            QVERIFY2(
                plan.contains(
                    "02.09.2000 has a hint already: it keeps it, and the hint of 01.09.2000 is not copied."),
                qPrintable(plan));
            QTest::keyClick(to, Qt::Key_Return);
        });
        trigger("CopyDays1");
        QCOMPARE(gridMessages(),
            QStringList(
                { "Hint 1", "A", "B", "C", "Z", "Hint 2", "A", "B", "C", "D", "Z", "Hint 2", "D", "E" }));
    }

    // A drop on a day of the month calendar moves the messages there, with Ctrl held copies them.
    void aDropOnTheMonthCalendarMovesOrCopies()
    {
        trigger("ViewCalendar");
        MonthCalendar* calendar = form().problems()->calendar();
        QVERIFY(calendar);
        const std::vector<std::int32_t> keys { data().MessTable.asInteger("PK") }; // Hint 1
        goToRow(1);
        const std::int32_t a = data().MessTable.asInteger("PK");
        const auto drop = [&](const QByteArray& dragged, unsigned day, Qt::KeyboardModifiers modifiers) {
            QMimeData payload;
            payload.setData(MessageKeysMime, dragged);
            QToolButton* cell = calendar->dayCell(day);
            const QPointF at = cell->mapTo(calendar, cell->rect().center());
            QDragEnterEvent enter(
                at.toPoint(), Qt::MoveAction | Qt::CopyAction, &payload, Qt::LeftButton, modifiers);
            QApplication::sendEvent(calendar, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent event(at, Qt::MoveAction | Qt::CopyAction, &payload, Qt::LeftButton, modifiers);
            QApplication::sendEvent(calendar, &event);
        };
        const QString before = storedTables();
        drop(encodeMessageKeys({ a }), 3, Qt::NoModifier);
        QCOMPARE(gridMessages(), QStringList({ "Hint 1", "B", "C", "Z", "Hint 2", "D", "A", "E" }));
        expectUndoAndRedo(before, storedTables(), "Undo Move Message to Day");
        drop(encodeMessageKeys(keys), 2, Qt::NoModifier); // a second hint on the 2nd
        QCOMPARE(shownTexts(), QStringList({ "One day may have only one hint!" }));
        drop(encodeMessageKeys({ a, keys.front() }), 5, Qt::ControlModifier);
        QCOMPARE(gridMessages().mid(7), QStringList({ "Hint 1", "A", "E" }));
        QCOMPARE(command("Undo1")->text(), QString("Undo Copy 2 Messages"));
        // Keys another program put in a drag name another folder's messages: nothing happens.
        const QString copied = storedTables();
        drop("1:" + QByteArray::number(a), 6, Qt::NoModifier);
        QCOMPARE(storedTables(), copied);
    }
};

QTEST_MAIN(SelectedMessagesWindowTest)
#include "SelectedMessagesWindow_test.moc"
