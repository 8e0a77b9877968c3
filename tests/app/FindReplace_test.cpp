// Find, replace and filter through the real window, with real keys.
#include "app/FindController.h"
#include "app/TMainForm.h"
#include "app/TWorkFolderForm.h"
#include "support/RecordingArchiver.h"
#include "support/ScheduleBuilder.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/DbGrid.h"
#include "widgets/TableModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Works the find bar, the replace commands, the filter dialog and the publishing command as a user
// would, then reads back the count label, the grid and the stored records. Each test starts from
// four messages inside the period and one outside it, and the expected counts rest on those texts.
// Where a modal dialog is involved, a zero timer is queued first and does its work from inside the
// dialog's event loop. Replacing and undoing are judged by comparing the whole stored state as
// text.
constexpr double Sep1 = 36770.0; // 01.09.2000

// A file that cannot be opened gives the same empty result as an empty one, so callers check for
// content before relying on a comparison.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class FindReplaceTest : public MainWindowTest {
    Q_OBJECT

    std::int32_t outside_ = 0;

    // Looked up by object name on each call, since every test opens a new window and a kept
    // pointer would belong to the old one.
    QLineEdit* findBox() const { return part<QLineEdit>("FindText"); }
    QString count() const { return part<QLabel>("FindCount")->text(); }
    QString currentText() const
    {
        return QString::fromStdString(data().MessTable.asString(MessFields::Message));
    }
    // A real click, so it toggles: a second call for the same option switches it off again.
    void tick(const char* option) const { QTest::mouseClick(part<QCheckBox>(option), Qt::LeftButton); }

    // The window active again after a dialog, so that its shortcuts answer.
    bool activated()
    {
        form().activateWindow();
        return QTest::qWaitForWindowActive(&form());
    }

    // Writes each stored value of each record followed by a comma, one line per record, so two
    // equal strings mean the same values in the same record order.
    QString savedState() const
    {
        QString state;
        const Table& table = data().MessTable;
        for (std::size_t p = 0; p < table.rowCount(); ++p) {
            for (int f = 0; f < static_cast<int>(table.fields().size()); ++f)
                state += QString::fromStdString(asString(table.storedValueAt(p, f))) + ",";
            state += "\n";
        }
        return state;
    }

private slots:
    // "Harrowgate" stands in three of the four messages of the period, 1 to 7 September; "Grain is
    // cheap" is the one without it. In the grid they keep the order given here, which puts the
    // Zimbits in row 2.
    void init()
    {
        TMainForm& form = openWindow();
        data().setPeriod(Sep1, Sep1 + 6);
        ScheduleBuilder add(data());
        add.message(Sep1, HintOfTheDay, "Rain in Harrowgate");
        add.message(Sep1, EconomicMessage, "Grain is cheap");
        add.message(Sep1 + 1, ZimbitsMessage, "Zimbits of harrowgate dance");
        add.message(Sep1 + 2, EconomicMessage, "Harrowgate market day");
        // Dated 21 September, two weeks after the period ends. Its key is kept so that a test can
        // tell that this very record was reached.
        outside_ = add.message(Sep1 + 20, EconomicMessage, "Harrowgate fair");
        // Leaves no undo step from the set-up, which lets a test expect a bare "Undo" once its own
        // step is taken back.
        data().history.clear();
        form.setInsertDateValue(Sep1 + 0.75);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        data().MessTable.first();
        messageGrid()->setFocus();
    }

    void cleanup() { closeWindow(); }

    void ctrlFOpensTheBarAndEnterF3AndShiftGoThroughTheMatches()
    {
        QTest::keyClick(messageGrid(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(part<QWidget>("FindBar")->isVisible());
        QCOMPARE(QApplication::focusWidget(), findBox());
        QTest::keyClicks(findBox(), "harrowgate");
        // The count appears while typing, before Enter: the cursor is already on a match, so it
        // gives that match's place and does not move on.
        QCOMPARE(count(), QString("1 of 3")); // the first message is a match
        QTest::keyClick(findBox(), Qt::Key_Return);
        QCOMPARE(currentText(), QString("Zimbits of harrowgate dance"));
        QCOMPARE(count(), QString("2 of 3"));
        QTest::keyClick(findBox(), Qt::Key_F3);
        QCOMPARE(currentText(), QString("Harrowgate market day"));
        QTest::keyClick(findBox(), Qt::Key_Return); // round to the first
        QCOMPARE(currentText(), QString("Rain in Harrowgate"));
        // Shift turns the direction round. From the first match it wraps back to the third, and
        // Shift+F3 then goes to the second.
        QTest::keyClick(findBox(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(currentText(), QString("Harrowgate market day"));
        QTest::keyClick(findBox(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(count(), QString("2 of 3"));
        // The options narrow it.
        tick("FindMatchCase");
        // Only the Zimbits message spells the word with a small h, so one match is left, and the
        // cursor is already on it.
        QCOMPARE(count(), QString("1 of 1"));
        tick("FindWholeWords");
        // Leaves "harrowgat", which is only part of a word, so whole-word search finds nothing
        // although the letters still occur.
        QTest::keyClick(findBox(), Qt::Key_Backspace);
        QCOMPARE(count(), QString("No match in the period"));
        // Esc closes the bar and the grid takes the focus; F3 goes on with the last search.
        QTest::keyClick(findBox(), Qt::Key_Escape);
        QVERIFY(!part<QWidget>("FindBar")->isVisible());
        QCOMPARE(QApplication::focusWidget(), messageGrid());
    }

    void theCountFollowsTheGridsCursorAndItsEdits()
    {
        QTest::keyClick(messageGrid(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(findBox(), "harrowgate");
        QCOMPARE(count(), QString("1 of 3"));
        data().MessTable.next(); // "Grain is cheap"
        // The cursor is now on a message that does not match, so there is no place to give and
        // only the total is shown.
        QCOMPARE(count(), QString("3 matches"));
        Table& messages = data().MessTable;
        messages.edit();
        messages.setString(MessFields::Message, "Grain is cheap in Harrowgate");
        messages.post();
        // The edited message becomes the second of four matches, between the hint and the Zimbits.
        // The count is polled because it may follow the edit with a delay.
        QTRY_COMPARE(count(), QString("2 of 4"));
    }

    void aMatchOutsideThePeriodIsListedAndGoingToItWidensThePeriod()
    {
        QTest::keyClick(messageGrid(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(findBox(), "fair");
        QCOMPARE(count(), QString("No match in the period"));
        // Searching the whole schedule does not mix the outside match into the period's count; it
        // is counted separately and listed below.
        tick("FindWholeSchedule");
        QCOMPARE(count(), QString("No match in the period, 1 outside the period"));
        auto* results = part<QTreeWidget>("FindResults");
        QVERIFY(results->isVisible());
        QCOMPARE(results->topLevelItemCount(), 1);
        QCOMPARE(results->topLevelItem(0)->text(0), QString("21.09.2000"));
        QCOMPARE(results->topLevelItem(0)->text(1), QString("Harrowgate fair"));
        // Going to the match would change the period, so the program asks first and the yes is
        // scripted ahead.
        boxes().setScriptedAnswers({ true });
        // Enter acts on the current item, so the list needs both the focus and a current item
        // before the key.
        results->setFocus();
        results->setCurrentItem(results->topLevelItem(0));
        QTest::keyClick(results, Qt::Key_Return);
        QVERIFY2(boxes().shown().back().text.contains("Widen the period to 21.09.2000?"),
            qPrintable(boxes().shown().back().text));
        // Only the end moves, from 7 to 21 September. The match now lies inside the period, so the
        // last check counts it as "1 of 1".
        QCOMPARE(data().PeriodFrom(), Sep1);
        QCOMPARE(data().PeriodTo(), Sep1 + 20);
        QCOMPARE(data().MessTable.asInteger(MessFields::PK), outside_);
        QCOMPARE(part<QLabel>("StatusPanel0")->text(), QString("Period: 01.09.2000 - 21.09.2000"));
        QCOMPARE(count(), QString("1 of 1"));
    }

    void replaceAllListsItsChangesFirstIsOneUndoStepAndItsUndoGivesTheOriginalBytes()
    {
        const QString before = savedState();
        QTest::keyClick(messageGrid(), Qt::Key_H, Qt::ControlModifier);
        tick("FindRegularExpression");
        // Ticking the option is a mouse click elsewhere, so the find box is clicked again to make
        // Tab start from it.
        QTest::mouseClick(findBox(), Qt::LeftButton);
        // The group keeps the start of the word with its own case: "Harrowgate" gives "Harrow" and
        // so "Great Harrowfield...", while "harrowgate" gives "harrow" and "harrowfield".
        QTest::keyClicks(findBox(), "(\\w+)gate");
        // The replacement box comes next in Tab order.
        QTest::keyClick(findBox(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), part<QLineEdit>("ReplaceText"));
        QTest::keyClicks(QApplication::focusWidget(), "Great \\1field by the long winding river road");
        QStringList listed;
        QString hintEffect;
        QString stateWhileListed;
        // Starts as false, so the later check also fails if the dialog never came up and the
        // timer's code never got this far.
        bool confirmIsDefault = false;
        // Captures locals by reference, which holds because Alt+A returns only after the dialog
        // has closed. No events may be processed between here and that key, or this would run with
        // no dialog on screen.
        QTimer::singleShot(0, this, [&] {
            auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(preview && preview->objectName() == "ReplaceAllDialog");
            auto* list = preview->findChild<QTreeWidget*>("ReplaceAllList");
            // Column 2 holds the message as it would read after the replacement, and column 3 the
            // effect of the change on it.
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                listed << list->topLevelItem(i)->text(2);
            hintEffect = list->topLevelItem(0)->text(3);
            stateWhileListed = savedState();
            // The confirmation stays the default button when the focus leaves it for the list.
            auto* confirm = preview->findChild<QPushButton*>("ReplaceAllConfirm");
            // The event is sent by hand so that the button handles losing the focus without the
            // test having to move it. Return on the dialog then presses whatever button is still
            // the default.
            QFocusEvent focusLeaves(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(confirm, &focusLeaves);
            confirmIsDefault = confirm->isDefault();
            QTest::keyClick(preview, Qt::Key_Return);
        });
        messageModel()->setCurrentRow(2); // the Zimbits, whose text the preview shows
        auto* memo = part<QPlainTextEdit>("OvMemo");
        // The memo may break the text into lines; simplified() turns line breaks and runs of
        // spaces into single spaces, so only the words are compared.
        QCOMPARE(memo->toPlainText().simplified(), QString("Zimbits of harrowgate dance"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QVERIFY(confirmIsDefault);
        // The preview follows the new text of the message it shows.
        QCOMPARE(memo->toPlainText().simplified(),
            QString("Zimbits of Great harrowfield by the long winding river road dance"));
        // Three entries: "Grain is cheap" has no match, and the fair on 21 September is not listed
        // because the search was not widened to the whole schedule.
        QCOMPARE(listed,
            QStringList({ "Rain in Great Harrowfield by the long winding river road",
                "Zimbits of Great harrowfield by the long winding river road dance",
                "Great Harrowfield by the long winding river road market day" }));
        QVERIFY2(hintEffect.startsWith("the hint becomes too wide"), qPrintable(hintEffect));
        QCOMPARE(stateWhileListed, before); // nothing changed before the confirmation
        QVERIFY(savedState() != before);
        QCOMPARE(command("Undo1")->text(), QString("Undo Replace All (3 messages)"));
        // Closing the dialog can leave the window inactive, and its Ctrl+Z shortcut would then not
        // answer.
        QVERIFY(activated());
        QTest::keyClick(messageGrid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(savedState(), before);
        // One undo emptied the history, so the three replacements were a single step.
        QCOMPARE(command("Undo1")->text(), QString("Undo"));
    }

    void replaceGoesToAMatchThenReplacesItAndGoesOn()
    {
        QTest::keyClick(messageGrid(), Qt::Key_H, Qt::ControlModifier);
        QTest::keyClicks(findBox(), "harrowgate");
        QTest::keyClick(findBox(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "Mirefen");
        // Starts from a message without a match, so the first press of Replace has nothing to
        // replace and only goes to the next match. The second press replaces there and moves on to
        // the third message.
        data().MessTable.next(); // "Grain is cheap", no match
        QTest::mouseClick(part<QPushButton>("ReplaceButton"), Qt::LeftButton);
        QCOMPARE(currentText(), QString("Zimbits of harrowgate dance"));
        QTest::mouseClick(part<QPushButton>("ReplaceButton"), Qt::LeftButton);
        QCOMPARE(currentText(), QString("Harrowgate market day"));
        QCOMPARE(gridMessages().value(2), QString("Zimbits of Mirefen dance"));
        QCOMPARE(command("Undo1")->text(), QString("Undo Replace"));
    }

    void theFilterNarrowsTheGridSaysSoAndCtrlShiftFOrAClickOnItClearsIt()
    {
        // Queued before the command, which waits for the dialog. Hints are switched off and the
        // text must contain "harrowgate", so the hint fails the first condition and "Grain is
        // cheap" the second, leaving two of four.
        QTimer::singleShot(0, this, [&] {
            auto* filter = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(filter && filter->objectName() == "MessageFilterDialog");
            filter->findChild<QCheckBox*>("FilterHints")->setChecked(false);
            QTest::keyClicks(filter->findChild<QLineEdit*>("FilterText"), "harrowgate");
            QTest::keyClick(filter, Qt::Key_Return);
        });
        trigger("Filter1");
        QCOMPARE(gridMessages(), QStringList({ "Zimbits of harrowgate dance", "Harrowgate market day" }));
        // The hint that was current is hidden: the first message shown takes its place.
        QCOMPARE(messageModel()->currentRow(), 0);
        QCOMPARE(currentText(), QString("Zimbits of harrowgate dance"));
        auto* status = part<QPushButton>("FilterStatus");
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(),
            QString::fromUtf8(
                "Filter: Economic messages and Zimbits containing \"harrowgate\" \u2014 2 of 4 messages"));
        // The period filter is as it was.
        QCOMPARE(data().MessTable.GetRecordCount(), 4);
        QVERIFY(activated());
        QTest::keyClick(messageGrid(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(gridMessages().size(), 4);
        QVERIFY(!status->isVisible());
        // One click on the status clears it too.
        MessageFilter zimbitsOnly;
        // The remaining members keep their defaults, so this filter lets through Zimbits with any
        // text.
        zimbitsOnly.hints = zimbitsOnly.economic = false;
        form().finder()->setFilter(zimbitsOnly);
        QCOMPARE(gridMessages(), QStringList({ "Zimbits of harrowgate dance" }));
        QVERIFY(status->isVisible());
        QTest::mouseClick(status, Qt::LeftButton);
        QCOMPARE(gridMessages().size(), 4);
        QVERIFY(!status->isVisible());
    }

    void createWithAFilterOnWritesTheSameNewsAndItsSummarySaysSo()
    {
        RecordingArchiver archiver;
        form().setArchiver(&archiver);
        dialog<TWorkFolderForm>()->findChild<QLineEdit*>("DirEdit")->setText(folder() + "/out");
        QVERIFY(QDir().mkpath(folder() + "/out"));
        trigger("Create1");
        const QByteArray unfiltered = fileBytes(folder() + "/news");
        QVERIFY(!unfiltered.isEmpty());
        // The first news file is deleted so that the comparison below can only succeed if the
        // second run writes it again.
        QFile::remove(folder() + "/news");

        MessageFilter zimbitsOnly;
        zimbitsOnly.hints = zimbitsOnly.economic = false;
        form().finder()->setFilter(zimbitsOnly);
        // Confirms that the filter really hides three messages before publishing; otherwise equal
        // files would prove nothing.
        QCOMPARE(gridMessages().size(), 1);
        trigger("Create1");
        QCOMPARE(fileBytes(folder() + "/news"), unfiltered);
        // Reads the latest request put to the publish gate, where the note about the filter comes
        // last among the facts.
        const std::vector<std::string>& facts = form().publishGate().asked().back().facts;
        QCOMPARE(QString::fromStdString(facts.back()),
            QString("The grid shows a filter (Zimbits); the whole period is published."));
        // The archiver is a local and the window lives on until cleanup, so the window must let go
        // of the pointer before this test returns.
        form().setArchiver(nullptr);
    }
};

QTEST_MAIN(FindReplaceTest)
#include "FindReplace_test.moc"
