// What issue-free publishing needs of the real window: the live preview while typing, refused
// characters and pastes, the Problems panel with F8, the month calendar, the Val box's note and
// the summary's Cancel before Create.
#include "app/MonthCalendar.h"
#include "app/ProblemsController.h"
#include "app/ProblemsPanel.h"
#include "app/PublishSummaryDialog.h"
#include "app/TFilterForm.h"
#include "app/TForm2.h"
#include "app/TWorkFolderForm.h"
#include "editing/Preview.h"
#include "support/ActionCatalogue.h"
#include "support/RecordingArchiver.h"
#include "support/ScheduleBuilder.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/DbGrid.h"
#include "widgets/TableModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

constexpr double Sep1 = 36770.0; // 01.09.2000, a Friday

// Sends one key press that carries the given text, for characters that have no key code of their
// own. sendEvent delivers at once and does not take ownership, so the event may live on the stack.
// The text may hold two UTF-16 units, as it does for a character beyond U+FFFF.
void typeCharacter(QWidget* widget, const QString& character)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
    QApplication::sendEvent(widget, &press);
}

} // namespace

// Drives the whole main window over a small schedule that init() builds anew for each test and
// cleanup() closes. Tests move the tables or send keys and then read what panel, calendar, preview
// and status show. Modal dialogs are handled by a timer started before the command that opens
// them, since that command does not return until the dialog is closed.
class ProblemsWindowTest : public MainWindowTest {
    Q_OBJECT

    std::int32_t hint1_ = 0;
    // Keys returned by addMessage and addAction in init(), so they are new for each test. Tests
    // compare them with the current row's key to see where the window went.
    std::int32_t economic1_ = 0;
    std::int32_t census_ = 0;
    std::int32_t censusAction_ = 0;

    QLabel* statusLabel(const char* name) const { return part<QLabel>(name); }

    // The cell editor of the Message column of the current row, open.
    QLineEdit* editMessageCell()
    {
        // The row edited is the table's current one, so goToMessage has to come before this call.
        DbGrid* grid = messageGrid();
        grid->setFocus();
        const QModelIndex index = grid->model()->index(messageModel()->currentRow(), MessageColumn);
        grid->setCurrentIndex(index);
        grid->edit(index);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // Opening an editor moves the focus into it, so the focused widget is the editor or
        // nothing was opened. It throws because QVERIFY returns without a value and cannot be used
        // in a function that returns one.
        if (!editor)
            throw std::logic_error("no cell editor opened");
        return editor;
    }

    void goToMessage(std::int32_t key)
    {
        // The result of the search is dereferenced unchecked: the key must belong to a row that is
        // visible in the table, which means one within the current period.
        data().MessTable.moveTo(*data().MessTable.findVisible(MessFields::PK, Value { key }));
    }

    // Lets pending events run. Call it between changing a table and reading the panel, the
    // calendar or the preview.
    void settle() { QCoreApplication::processEvents(); }

private slots:
    // 01.09 a hint and an economic message; 02.09 only a Zimbits census with a value the news file
    // cannot hold; 03.09 nothing.
    void init()
    {
        TMainForm& form = openWindow();
        addCatalogue(data(), StandardCatalogue);
        addCatalogue(data(), { { 1, 0, 43, "Zimbit Census" } });
        data().setPeriod(Sep1, Sep1 + 2);
        economic1_ = addMessage(data().MessTable, Sep1, EconomicMessage, "Short");
        hint1_ = addMessage(data().MessTable, Sep1, HintOfTheDay, "Buy low");
        census_ = addMessage(data().MessTable, Sep1 + 1, ZimbitsMessage, "Census");
        // 1500 does not fit the one byte the news file has for this value: 1500 - 5 * 256 = 220,
        // the number the problem's description names. This is the one problem in the schedule that
        // belongs to an action.
        censusAction_ = addAction(data().ActionTable, census_,
            { .pkAct = Value { std::int32_t { 5 } },
                .param = Value { std::int32_t { 1500 } },
                .shown = "1500" });
        // The insert date carries a time of day as well. Tests that look at the date take its
        // floor or expect the 0.75 to be kept.
        form.setInsertDateValue(Sep1 + 0.75);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Starts each test on a message of 01.09, ahead of the problems, which F8 depends on as it
        // searches from the current message.
        data().MessTable.first();
        settle();
    }

    void cleanup() { closeWindow(); }

    void thePreviewTheHintStripAndTheStatusFollowEachKeystroke()
    {
        goToMessage(economic1_);
        QLineEdit* editor = editMessageCell();
        // Puts the caret behind the text without selecting it, so that the typed characters are
        // appended and do not replace the cell's content.
        editor->end(false);
        QTest::keyClicks(editor, " news");
        QCOMPARE(part<QPlainTextEdit>("OvMemo")->toPlainText(), QString("Short news"));
        QCOMPARE(statusLabel("TypingStatus")->text(), QString("10 of 125 characters"));
        QCOMPARE(data().MessTable.asString(MessFields::Message), std::string("Short")); // not stored yet
        // Drops the edit so that the next cell can be opened with the table unchanged.
        QTest::keyClick(editor, Qt::Key_Escape);

        goToMessage(hint1_);
        editor = editMessageCell();
        editor->end(false);
        // A hint is limited by its drawn width, not by its number of characters. Thirty wide
        // letters after "Buy low" exceed 160 with only 37 characters; the expected figure is taken
        // from TextWidth, the same measure.
        QTest::keyClicks(editor, QString(30, 'W'));
        QCOMPARE(part<QLabel>("Panel5")->text(),
            QString("Hint len = %1").arg(TextWidth("Buy low" + std::string(30, 'W'))));
        QVERIFY(statusLabel("TypingStatus")->text().endsWith("of 160: too wide"));
    }

    void anEditDroppedWithEscLeavesThePreviewOnTheStoredText()
    {
        goToMessage(economic1_);
        QLineEdit* editor = editMessageCell();
        editor->end(false);
        QTest::keyClicks(editor, " news");
        QCOMPARE(part<QPlainTextEdit>("OvMemo")->toPlainText(), QString("Short news"));
        QTest::keyClick(editor, Qt::Key_Escape);
        settle();
        QCOMPARE(data().MessTable.asString(MessFields::Message), std::string("Short"));
        // The preview had already followed the typing, so it must be set back when the edit is
        // dropped; the table alone never changed. "Short" gives the 5 characters in the status.
        QCOMPARE(part<QPlainTextEdit>("OvMemo")->toPlainText(), QString("Short"));
        QCOMPARE(statusLabel("TypingStatus")->text(), QString("5 of 125 characters"));
    }

    void aCharacterTheDeviceCannotHoldIsRefusedWithItsReason()
    {
        goToMessage(economic1_);
        QLineEdit* editor = editMessageCell();
        editor->end(false);
        // The whole character is refused and the text stays as it was. When pasted, the same
        // letter is turned into a plain L instead, as the paste test shows.
        typeCharacter(editor, QString::fromUtf8("\xC5\x81")); // Ł
        QCOMPARE(editor->text(), QString("Short"));
        QVERIFY2(statusLabel("InputNote")
                     ->text()
                     .startsWith(QString::fromUtf8("\"\xC5\x81\" (U+0141) cannot be typed")),
            qPrintable(statusLabel("InputNote")->text()));
        // A character beyond U+FFFF is named in its turn, not left to the note before.
        typeCharacter(editor, QString::fromUtf8("\xF0\x9F\x98\x80"));
        QCOMPARE(editor->text(), QString("Short"));
        QVERIFY2(statusLabel("InputNote")
                     ->text()
                     .startsWith(QString::fromUtf8("\"\xF0\x9F\x98\x80\" (U+1F600) cannot be typed")),
            qPrintable(statusLabel("InputNote")->text()));
        // e and a combining acute are the one letter the device has.
        QTest::keyClicks(editor, " e");
        typeCharacter(editor, QString::fromUtf8("\xCC\x81"));
        QTest::keyClicks(editor, "clair");
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        // The stored text is in the device's one-byte encoding, where the joined letter is E9. The
        // c after it is written as \x63 because a hex escape would otherwise take in the c as a
        // further digit.
        QCOMPARE(data().MessTable.asString(MessFields::Message), std::string("Short \xE9\x63lair"));
    }

    void aPasteKeepsWhatCanBeHeldAndSaysWhatNot()
    {
        goToMessage(economic1_);
        QLineEdit* editor = editMessageCell();
        editor->end(false);
        // The pasted text is a space, a Polish city name and an arrow. The letters with a near
        // equivalent lose their marks, the o with its accent is kept, and the arrow is dropped and
        // named in the note; the space before it remains.
        QApplication::clipboard()->setText(QString::fromUtf8(" \xC5\x81\xC3\xB3\x64\xC5\xBA \xE2\x86\x92"));
        QTest::keySequence(editor, QKeySequence::Paste);
        QCOMPARE(editor->text(), QString::fromUtf8("Short L\xC3\xB3\x64z "));
        QVERIFY(statusLabel("InputNote")->text().contains(QString::fromUtf8("could not keep \xE2\x86\x92")));
        QCOMPARE(part<QPlainTextEdit>("OvMemo")->toPlainText(), QString::fromUtf8("Short L\xC3\xB3\x64z "));
    }

    void theProblemsPanelShowsByDefaultAndF8GoesFromProblemToProblem()
    {
        ProblemsPanel* panel = part<ProblemsPanel>("ProblemsPanel");
        QVERIFY(panel->isVisible());
        QVERIFY(command("ViewProblems")->isChecked());
        const std::vector<Problem>& problems = panel->problems();
        // 02.09: no hint, the census value; 03.09: no message.
        QCOMPARE(problems.size(), std::size_t(3));
        QCOMPARE(problems[1].description, std::string("Zimbit Census: 1500 will be written as 220"));

        messageGrid()->setFocus();
        QTest::keyClick(messageGrid(), Qt::Key_F8);
        QTest::keyClick(messageGrid(), Qt::Key_F8);
        // The first F8 goes to the missing hint, the second to the census value. As that problem
        // belongs to an action, the action becomes current as well and its grid gets the focus.
        QCOMPARE(data().MessTable.asInteger(MessFields::PK), census_);
        QCOMPARE(data().ActionTable.asInteger(ActionFields::PK), censusAction_);
        QCOMPARE(QApplication::focusWidget(), actionGrid());
        QTest::keyClick(messageGrid(), Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(panel->currentProblem(), 0);

        // Enter in the list goes to the problem chosen there; the last is an empty day, which
        // takes the insert date along.
        auto* list = part<QTreeView>("ProblemsList");
        list->setFocus();
        list->setCurrentIndex(list->model()->index(2, 0));
        QTest::keyClick(list, Qt::Key_Return);
        // An empty day has no message to go to, so the insert date shows that the jump took place.
        // floor removes the time of day before the comparison.
        QCOMPARE(std::floor(form().insertDateValue()), Sep1 + 2);

        // A change is followed: an empty text becomes a problem and its row gets the mark.
        goToMessage(economic1_);
        data().MessTable.edit();
        data().MessTable.setString(MessFields::Message, "");
        data().MessTable.post();
        settle();
        QCOMPARE(panel->problems().size(), std::size_t(4));
        QVERIFY(form().problems()->hasProblem(economic1_));
        // goToMessage made economic1_ the current row, so this is the cell of the emptied text.
        // The mark is looked for one pixel inside its top left corner.
        const QModelIndex cell = messageGrid()->model()->index(messageModel()->currentRow(), MessageColumn);
        const QRect rect = messageGrid()->visualRect(cell);
        const QImage shot = messageGrid()->viewport()->grab().toImage();
        QCOMPARE(shot.pixelColor(rect.topLeft() + QPoint(1, 1)), QColor(220, 0, 0));

        command("ViewProblems")->trigger();
        QVERIFY(!panel->isVisible());
    }

    void theCalendarShowsEachDayAndGoesToItsFirstMessage()
    {
        trigger("ViewCalendar");
        auto* window = form().findChild<QWidget*>("MonthCalendarWindow");
        QVERIFY(window && window->isVisible());
        MonthCalendar* calendar = window->findChild<MonthCalendar*>("MonthCalendar");
        QCOMPARE(calendar->month(), 9u);
        QCOMPARE(calendar->dayCell(1)->text(), QString("1\nH E1 Z0"));
        QCOMPARE(calendar->dayCell(2)->text(), QString("2 !\n- E0 Z1"));
        QCOMPARE(calendar->dayCell(3)->text(), QString("3 !\n- E0 Z0"));
        QCOMPARE(calendar->dayCell(4)->text(), QString("4\n- E0 Z0")); // outside the period: no mark

        QTest::mouseClick(calendar->dayCell(2), Qt::LeftButton);
        QCOMPARE(data().MessTable.asInteger(MessFields::PK), census_);

        addMessage(data().MessTable, Sep1 + 1, HintOfTheDay, "A hint");
        settle();
        // The new hint turns the dash into H, but the mark after the 2 stays because the census
        // value is still a problem.
        QCOMPARE(calendar->dayCell(2)->text(), QString("2 !\nH E0 Z1"));
        QTest::keyClick(calendar, Qt::Key_PageDown);
        QCOMPARE(calendar->month(), 10u);
    }

    // F8 goes from the current message: to the first problem after it, Shift+F8 to the last before
    // it; staying on the problem gone to, F8 goes on through the list.
    void f8GoesToTheNextProblemAfterTheCurrentMessage()
    {
        // One more day, and messages on 03.09, leave that day free of problems with one on either
        // side of it. That makes it a starting point from which both directions can be told apart.
        data().setPeriod(Sep1, Sep1 + 3);
        addMessage(data().MessTable, Sep1 + 2, HintOfTheDay, "Sunny");
        const std::int32_t rain = addMessage(data().MessTable, Sep1 + 2, EconomicMessage, "Rain");
        settle();
        ProblemsPanel* panel = part<ProblemsPanel>("ProblemsPanel");
        QStringList found;
        for (const Problem& problem : panel->problems())
            found << QString::fromStdString(displayDate(problem.day) + " " + problem.excerpt);
        // 02.09 has no hint and the census value; 04.09 has no message.
        QCOMPARE(found, QStringList({ "02.09.2000 ", "02.09.2000 Census", "04.09.2000 " }));

        goToMessage(rain); // 03.09, between the problems
        messageGrid()->setFocus();
        QTest::keyClick(messageGrid(), Qt::Key_F8);
        QCOMPARE(panel->currentProblem(), 2);
        // F8 has moved away to the empty 04.09, so the starting message is set again before the
        // other direction is tried.
        goToMessage(rain);
        QTest::keyClick(messageGrid(), Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(panel->currentProblem(), 1);
        QCOMPARE(data().MessTable.asInteger(MessFields::PK), census_);
        // The key goes to whichever widget has the focus, because the jump to an action's problem
        // moves the focus to the action grid. From the census value at 1 the list is followed back
        // to 0, the missing hint of the same day.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8, Qt::ShiftModifier); // still there
        QCOMPARE(panel->currentProblem(), 0);

        goToMessage(economic1_); // before every problem
        QTest::keyClick(messageGrid(), Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(panel->currentProblem(), 2); // round from the end
        goToMessage(economic1_);
        QTest::keyClick(messageGrid(), Qt::Key_F8);
        QCOMPARE(panel->currentProblem(), 0);
        QCOMPARE(data().MessTable.asInteger(MessFields::PK), census_); // the day's first message
    }

    // Docked beside the grid, with the keyboard: a day per arrow, a month per page, Enter to the day's
    // first message, Esc to close and give the keys back to the grid.
    void theCalendarBesideTheGridTakesItsOwnKeys()
    {
        // The macro repeats its expression until it is true. While the window is not active, each
        // round calls activateWindow() and the comma makes the result false, so it is tried again.
        QTRY_VERIFY(form().isActiveWindow() || (form().activateWindow(), false));
        trigger("ViewCalendar");
        auto* dock = form().findChild<QDockWidget*>("MonthCalendarWindow");
        QVERIFY(dock && dock->isVisible() && !dock->isFloating());
        QCOMPARE(form().dockWidgetArea(dock), Qt::RightDockWidgetArea);
        // Both rectangles are mapped into the form's coordinates first; in their own parents'
        // coordinates they could not be compared.
        const QRect grid(messageGrid()->mapTo(&form(), QPoint(0, 0)), messageGrid()->size());
        QVERIFY(!grid.intersects(QRect(dock->mapTo(&form(), QPoint(0, 0)), dock->size())));
        MonthCalendar* calendar = dock->findChild<MonthCalendar*>("MonthCalendar");
        QTRY_COMPARE(QApplication::focusWidget(), calendar);
        QVERIFY(calendar->findChild<QLabel*>("CalendarLegend")->text().contains("H! its hint is too wide"));

        QCOMPARE(calendar->currentDay(), 1u); // the period's first day
        QTest::keyClick(calendar, Qt::Key_Right);
        QTest::keyClick(calendar, Qt::Key_Down);
        // Right goes from 1 to 2, and Down adds a week: 2 + 7 = 9.
        QCOMPARE(calendar->currentDay(), 9u);
        QCOMPARE(calendar->month(), 9u);
        QTest::keyClick(calendar, Qt::Key_Up);
        QTest::keyClick(calendar, Qt::Key_Left);
        QTest::keyClick(calendar, Qt::Key_Left); // over the month's start
        QCOMPARE(calendar->month(), 8u);
        QCOMPARE(calendar->currentDay(), 31u);
        QTest::keyClick(calendar, Qt::Key_PageDown);
        QCOMPARE(calendar->month(), 9u);
        // September has no 31st, so the day is cut to 30. The cut is lasting: the next PageUp
        // gives 30.08, not 31.08, and the three steps to the right start from there.
        QCOMPARE(calendar->currentDay(), 30u);
        QTest::keyClick(calendar, Qt::Key_PageUp);
        QCOMPARE(calendar->currentDay(), 30u);
        for (int day = 0; day < 3; ++day) // 31.08, 01.09, 02.09
            QTest::keyClick(calendar, Qt::Key_Right);
        QCOMPARE(calendar->month(), 9u);
        QCOMPARE(calendar->currentDay(), 2u);

        // Moves the table to 01.09, so that finding it on the census message afterwards can be the
        // work of the Enter key alone.
        goToMessage(economic1_);
        QTest::keyClick(calendar, Qt::Key_Return);
        QCOMPARE(data().MessTable.asInteger(MessFields::PK), census_);
        QCOMPARE(QApplication::focusWidget(), messageGrid());

        calendar->setFocus();
        QTest::keyClick(calendar, Qt::Key_Escape);
        QVERIFY(!dock->isVisible());
        QCOMPARE(QApplication::focusWidget(), messageGrid());

        // Closed by the dock's close button, it gives the keys back to the grid as well.
        trigger("ViewCalendar");
        QTRY_COMPARE(QApplication::focusWidget(), calendar);
        // This is the object name Qt itself gives the close button of a dock widget.
        auto* closeButton = dock->findChild<QAbstractButton*>("qt_dockwidget_closebutton");
        QVERIFY(closeButton && closeButton->isVisible());
        QTest::mouseClick(closeButton, Qt::LeftButton);
        QVERIFY(!dock->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), messageGrid());
    }

    void theValBoxSaysAtOnceWhatTheNewsFileGets()
    {
        goToMessage(census_);
        TForm2* actionsEdit = dialog<TForm2>();
        QString note;
        // ActEdit runs the dialog modally, so typing, reading the note and rejecting are queued
        // first. The note is copied out and compared after the command has returned.
        QTimer::singleShot(0, actionsEdit, [&] {
            actionsEdit->DBEdit1->setText("1400");
            note = actionsEdit->ValNote->text();
            actionsEdit->reject();
        });
        trigger("ActEdit");
        // The same reduction to one byte as in init(): 1400 - 5 * 256 = 120.
        QCOMPARE(note, QString("1400 will be written as 120"));

        // A price too long for the fixed dialog keeps what the device gets in sight.
        const std::int32_t sale = addMessage(data().MessTable, Sep1, EconomicMessage, "Sale");
        // A price has two bytes in the news file, so 70000 becomes 70000 - 65536 = 4464. Nothing
        // is typed this time: the note must already be there when the dialog opens.
        addAction(data().ActionTable, sale,
            { .pkAct = Value { std::int32_t { GrainSale } },
                .pkParam = Value { std::int32_t { Iron } },
                .param = Value { std::int32_t { 70000 } },
                .shown = "Iron Price = 70000" });
        goToMessage(sale);
        bool fits = false;
        QTimer::singleShot(0, actionsEdit, [&] {
            note = actionsEdit->ValNote->text();
            fits = actionsEdit->ValNote->fontMetrics().horizontalAdvance(note)
                <= actionsEdit->ValNote->width();
            actionsEdit->reject();
        });
        trigger("ActEdit");
        QVERIFY2(note.endsWith("will be written as 4464"), qPrintable(note));
        QVERIFY(fits);
    }

    void cancelInThePrePublishSummaryTouchesNothing()
    {
        RecordingArchiver archiver;
        form().setArchiver(&archiver);
        dialog<TWorkFolderForm>()->DirEdit->setText(folder() + "/out");
        QVERIFY(QDir().mkpath(folder() + "/out"));
        // With the dialog switched on, Create1 stops at the summary, which the timer below
        // answers.
        form().publishGate().setShowsDialog(true);
        QStringList facts;
        bool cancelIsDefault = false;
        QTimer::singleShot(0, this, [&] {
            auto* summary = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(summary && summary->objectName() == "PublishSummary");
            facts = summary->findChild<QLabel*>("SummaryFacts")->text().split('\n');
            // The period has days without a hint: Enter must not publish it unseen.
            cancelIsDefault = summary->findChild<QPushButton*>("CancelButton")->isDefault()
                && !summary->findChild<QPushButton*>("PublishButton")->isDefault();
            summary->findChild<QPushButton*>("CancelButton")->click();
        });
        trigger("Create1");
        QVERIFY(cancelIsDefault);
        QCOMPARE(facts.value(0), QString("Period: 01.09.2000 - 03.09.2000"));
        // The three messages are the short text, the hint and the census. value() gives an empty
        // string for a missing line, so a summary with fewer facts fails the comparison instead of
        // reading past the list.
        QCOMPARE(facts.value(1), QString("3 days, 3 messages, 1 action"));
        QVERIFY(facts.value(3).endsWith("/out/01.09.2000-03.09.2000/orvan.news"));
        QVERIFY(!QFileInfo::exists(folder() + "/news"));
        QVERIFY(!QFileInfo::exists(folder() + "/out/01.09.2000-03.09.2000"));
        // Cancel must come before any work: no news folder, no folder for the period, no run of
        // the archiver and no message box.
        QCOMPARE(archiver.runs, 0);
        QVERIFY(boxes().shown().empty());
    }

    // Past the first hundred, the summary counts what it does not list and its button shows the
    // panel, which lists every problem, with the keys on the list.
    void aBigSummaryLeadsToTheProblemsPanelForTheRest()
    {
        data().setPeriod(Sep1, Sep1 + 199); // 02.09 no hint and the census value, 197 empty days
        settle();
        // The panel shows by default, so this command hides it. Its being visible at the end is
        // then owed to the summary's button.
        trigger("ViewProblems");
        ProblemsPanel* panel = part<ProblemsPanel>("ProblemsPanel");
        QVERIFY(!panel->isVisible());
        RecordingArchiver archiver;
        form().setArchiver(&archiver);
        form().publishGate().setShowsDialog(true);
        QString kinds;
        QString unlisted;
        int listed = 0;
        QTimer::singleShot(0, this, [&] {
            auto* summary = qobject_cast<PublishSummaryDialog*>(QApplication::activeModalWidget());
            QVERIFY(summary);
            kinds = summary->findChild<QLabel*>("SummaryKinds")->text();
            unlisted = summary->findChild<QLabel*>("SummaryUnlisted")->text();
            listed = summary->findChild<QListWidget*>("SummaryProblems")->count();
            summary->problemsPanelButton()->click();
        });
        trigger("Create1");
        // Of the 200 days, 01.09 and 02.09 have messages, which leaves 198 empty ones. With the
        // two problems of 02.09 that makes 200, of which 100 are listed and 100 only counted. None
        // of the kinds stops the command, so the counts carry no red.
        QCOMPARE(listed, 100);
        QCOMPARE(unlisted, QString::fromUtf8("\xE2\x80\xA6 and 100 more: see the Problems panel"));
        QCOMPARE(kinds,
            QString("1 day without a hint of the day<br>198 days without a message<br>1 value the news "
                    "file writes otherwise"));
        QCOMPARE(archiver.runs, 0);
        QVERIFY(panel->isVisible());
        QVERIFY(command("ViewProblems")->isChecked());
        QCOMPARE(panel->problems().size(), std::size_t(200));
        // The window's keys go there once it is active again, not home to the grid as after another box.
        settle();
        // Asks the form for its own focus widget, which is known even when the window is not the
        // active one.
        QCOMPARE(form().focusWidget(), part<QTreeView>("ProblemsList"));
    }

    void aNewPeriodWithoutTheInsertDateMovesItToItsFirstDay()
    {
        TFilterForm* period = dialog<TFilterForm>();
        QTimer::singleShot(0, period, [&] {
            period->Calendar1->setSelectedDate(QDate(2000, 10, 2));
            period->Calendar2->setSelectedDate(QDate(2000, 10, 5));
            // Closing the dialog is what applies the two dates.
            period->close();
        });
        trigger("Period1");
        // September has 30 days, so Sep1 + 30 is 01.10 and Sep1 + 31 is 02.10, the new first day.
        // The old insert date lay outside the new period; its time of day is kept.
        QCOMPARE(form().insertDateValue(), Sep1 + 31 + 0.75);
    }
};

QTEST_MAIN(ProblemsWindowTest)
#include "ProblemsWindow_test.moc"
