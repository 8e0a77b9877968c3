// The Problems panel, the month calendar and the pre-publish summary on their own.
#include "app/MonthCalendar.h"
#include "app/ProblemsPanel.h"
#include "app/PublishSummaryDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace qb;

namespace {

// Dates are day counts held in a double, so adding 1 gives the next day: Nov1 + 1 is shown as
// 02.11.2001, and Nov1 + 29 is the last day of the month.
constexpr double Nov1 = 37196.0; // 01.11.2001, a Thursday

// Builds a problem of a kind that does not stop publishing, with the fixed excerpt "start" that
// the list checks look for. A test that needs a stopping kind overwrites kind afterwards, as the
// red-row test does with TooManyWords.
Problem problemOn(double day, std::int32_t message, const char* text)
{
    Problem problem;
    problem.kind = ProblemKind::EmptyText;
    problem.day = day;
    problem.messagePK = message;
    problem.excerpt = "start";
    problem.description = text;
    return problem;
}

} // namespace

// The tests feed the widgets hand-made data, without a main window or tables, and reach the inner
// parts by object name. Names such as "ProblemsList", "Day1" or "SummaryFacts" are therefore a
// contract: renaming one in a widget makes findChild return null here.
class ProblemWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void panelListsEachProblemAndEnterOrDoubleClickChoosesIt()
    {
        ProblemsPanel panel;
        panel.setProblems({ problemOn(Nov1, 1, "first"), problemOn(Nov1 + 1, 2, "second") });
        panel.show();
        // visualRect and the mouse events further down need a laid-out view, so the panel has to
        // be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* list = panel.findChild<QTreeView*>("ProblemsList");
        const QAbstractItemModel* rows = list->model();
        QCOMPARE(rows->rowCount(), 2);
        QCOMPARE(rows->index(1, 0).data().toString(), QString("02.11.2001"));
        QCOMPARE(rows->index(1, 1).data().toString(), QString("start"));
        QCOMPARE(rows->index(1, 2).data().toString(), QString("second"));
        QCOMPARE(rows->headerData(2, Qt::Horizontal).toString(), QString("Problem"));

        // The signal carries the row in the list, not the message key: row 1 holds the problem
        // with key 2, and 1 is what arrives. takeFirst also empties the spy, so the later counts
        // start from zero again.
        QSignalSpy chosen(&panel, &ProblemsPanel::problemChosen);
        list->setCurrentIndex(rows->index(1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.takeFirst().at(0).toInt(), 1);

        const QRect first = list->visualRect(rows->index(0, 0));
        // A double click is a click followed by the double-click event, as the window system sends it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        // A single click selects but does not choose. Checking this between the two mouse events
        // ties the signal counted next to the double click alone.
        QCOMPARE(chosen.count(), 0);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.takeFirst().at(0).toInt(), 0);
    }

    void aProblemThatStopsPublishingIsRedAndEveryDescriptionIsItsToolTip()
    {
        ProblemsPanel panel;
        Problem stopping = problemOn(Nov1, 1, "Create refuses it: too many words");
        stopping.kind = ProblemKind::TooManyWords;
        panel.setProblems({ stopping, problemOn(Nov1, 2, "the text is empty") });
        const QAbstractItemModel* rows = panel.findChild<QTreeView*>("ProblemsList")->model();
        // Reads the brush of the description column. When the model gives nothing for the role,
        // the conversion yields a default QBrush, whose style is NoBrush; that is how the second
        // row is recognised as uncoloured.
        const auto foreground
            = [rows](int row) { return rows->index(row, 2).data(Qt::ForegroundRole).value<QBrush>(); };
        const auto toolTip = [rows](int row, int column) {
            return rows->index(row, column).data(Qt::ToolTipRole).toString();
        };
        QCOMPARE(foreground(0).color(), QColor(192, 0, 0));
        QCOMPARE(foreground(1).style(), Qt::NoBrush);
        QCOMPARE(toolTip(0, 2), QString("Create refuses it: too many words"));
        QCOMPARE(toolTip(1, 2), QString("the text is empty"));
        // The tool tip belongs to the description column; the day column answers with an empty
        // string.
        QCOMPARE(toolTip(1, 0), QString());
    }

    void nextAndPreviousWrapRoundAndTheSelectionSurvivesARefresh()
    {
        ProblemsPanel panel;
        panel.setProblems({ problemOn(Nov1, 1, "a"), problemOn(Nov1, 2, "b"), problemOn(Nov1, 3, "c") });
        QSignalSpy chosen(&panel, &ProblemsPanel::problemChosen);
        // With nothing selected, the first step goes to row 0 and the second to row 1. Going back
        // twice then passes row 0 and wraps to row 2, so four steps give four signals.
        panel.goToNext();
        panel.goToNext();
        QCOMPARE(panel.currentProblem(), 1);
        panel.goToPrevious();
        panel.goToPrevious();
        QCOMPARE(panel.currentProblem(), 2); // wrapped from the first to the last
        QCOMPARE(chosen.count(), 4);
        // A change elsewhere keeps the same problem selected where it now stands.
        panel.setProblems({ problemOn(Nov1, 0, "new"), problemOn(Nov1, 1, "a"), problemOn(Nov1, 3, "c") });
        // The problem "c" is third in both lists: "new" came in ahead of it while "b" went.
        QCOMPARE(panel.currentProblem(), 2);
        panel.setProblems({});
        // An empty list has no current problem, which is reported as -1. Stepping in it is allowed
        // and does nothing. The count still being 4 also shows that neither call of setProblems
        // announced a choice.
        QCOMPARE(panel.currentProblem(), -1);
        panel.goToNext();
        QCOMPARE(chosen.count(), 4);
    }

    void calendarShowsEachDaysBadgesHighlightsThePeriodAndTellsOfClicks()
    {
        MonthCalendar calendar;
        std::vector<std::pair<double, double>> asked;
        calendar.setOverviewSource([&](double from, double to) {
            asked.emplace_back(from, to);
            // The source is asked for an inclusive range and answers with one entry per day, the
            // first day at index 0. November asks for Nov1 to Nov1 + 29, hence 30 entries, and
            // index 1 is the 2nd. Entries left untouched show as no hint and zero counts.
            std::vector<DayOverview> days(static_cast<std::size_t>(to - from + 1));
            days[1] = { Nov1 + 1, HintState::Present, 3, 2, 0, 7 };
            days[2] = { Nov1 + 2, HintState::TooWide, 0, 1, 1, 9 };
            return days;
        });
        calendar.setPeriod(Nov1 + 1, Nov1 + 2);
        // Any day of the month will do: the 6th is passed, yet the range asked for runs from the
        // 1st to the 30th. The check takes the last request, so earlier ones do not matter.
        calendar.showMonthOf(Nov1 + 5);
        QCOMPARE(asked.back(), std::make_pair(Nov1, Nov1 + 29));
        QCOMPARE(calendar.findChild<QLabel*>("MonthTitle")->text(), QString("November 2001"));
        QCOMPARE(calendar.dayCell(1)->text(), QString("1\n- E0 Z0"));
        QCOMPARE(calendar.dayCell(2)->text(), QString("2\nH E3 Z2"));
        // Two marks are independent here: the one after the day number stands for the day's
        // problem, the one after H for a hint that is too wide. A day without a hint has a dash in
        // place of H.
        QCOMPARE(calendar.dayCell(3)->text(), QString("3 !\nH! E0 Z1"));
        QCOMPARE(calendar.dayCell(3)->toolTip(),
            QString("03.11.2001: hint too wide, 0 economic, 1 Zimbits, 1 problem"));
        QVERIFY(calendar.dayCell(1)->toolTip().endsWith("(outside the period)"));
        // The background colour marks the days inside the period, which runs from the 2nd to the
        // 3rd; the 1st lies just before it.
        QVERIFY(calendar.dayCell(2)->styleSheet().contains("background-color"));
        QVERIFY(!calendar.dayCell(1)->styleSheet().contains("background-color"));
        QCOMPARE(calendar.dayCell(1), calendar.findChild<QToolButton*>("Day1"));
        // November has 30 days, so asking for a 31st cell gives null instead of a cell of the next
        // month.
        QCOMPARE(calendar.dayCell(31), nullptr);

        QSignalSpy chosen(&calendar, &MonthCalendar::dayChosen);
        QTest::mouseClick(calendar.dayCell(3), Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.takeFirst().at(0).toDouble(), Nov1 + 2);
    }

    void calendarChangesMonthByArrowsAndKeys()
    {
        MonthCalendar calendar;
        calendar.showMonth(2001, 12);
        calendar.findChild<QToolButton*>("NextMonth")->click();
        // December 2001 plus one month must also carry the year. The day stays the 1st throughout,
        // which the two Left presses below rely on: 01.12 to 30.11, then to 29.11.
        QCOMPARE(std::make_pair(calendar.year(), calendar.month()), std::make_pair(2002, 1u));
        QTest::keyClick(&calendar, Qt::Key_PageUp);
        QCOMPARE(std::make_pair(calendar.year(), calendar.month()), std::make_pair(2001, 12u));
        // Left and Right move a day, into the month before from its first day.
        QTest::keyClick(&calendar, Qt::Key_Left);
        QTest::keyClick(&calendar, Qt::Key_Left);
        QCOMPARE(std::make_pair(calendar.month(), calendar.currentDay()), std::make_pair(11u, 29u));
        QTest::keyClick(&calendar, Qt::Key_Right);
        calendar.findChild<QToolButton*>("PreviousMonth")->click();
        // Right went from 29.11 to 30.11, and the arrow button keeps the day number while changing
        // the month, which gives 30.10.
        QCOMPARE(std::make_pair(calendar.month(), calendar.currentDay()), std::make_pair(10u, 30u));
        // 01.10.2001 was a Monday: the first cell of the grid.
        QCOMPARE(calendar.dayCell(1)->text().left(2), QString("1\n"));
    }

    void summaryOffersPublishAsDefaultOrOnlyCancelWhenRefused()
    {
        PublishSummary summary;
        summary.title = "Create";
        summary.facts = { "Period: 01.11.2001 - 02.11.2001", "2 days, 4 messages, 2 actions" };
        summary.verdict = "No problems.";
        {
            // The inner scope destroys this dialog before the summary is changed to a refused one
            // for the second dialog.
            PublishSummaryDialog dialog(summary);
            QVERIFY(dialog.publishButton());
            QVERIFY(dialog.publishButton()->isDefault());
            QCOMPARE(dialog.windowTitle(), QString("Create"));
            QCOMPARE(dialog.findChild<QLabel*>("SummaryFacts")->text(),
                QString("Period: 01.11.2001 - 02.11.2001\n2 days, 4 messages, 2 actions"));
            QCOMPARE(dialog.findChild<QLabel*>("SummaryVerdict")->text(), QString("No problems."));
            // Its layout decides its size: the facts can be read.
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const QLabel* facts = dialog.findChild<QLabel*>("SummaryFacts");
            QVERIFY(
                facts->width() >= facts->sizeHint().width() && facts->height() >= facts->sizeHint().height());
        }
        summary.refused = true;
        summary.problems = { problemOn(Nov1, 1, "bad") };
        summary.problems[0].kind = ProblemKind::EntryNotOfType;
        PublishSummaryDialog refused(summary);
        // A refused summary has no publish button at all, not a disabled one, so callers have to
        // test publishButton() for null.
        QCOMPARE(refused.publishButton(), nullptr);
        QVERIFY(refused.findChild<QPushButton*>("CancelButton"));
        auto* problems = refused.findChild<QListWidget*>("SummaryProblems");
        QCOMPARE(problems->count(), 1);
        // A list row is the date, the excerpt in quotes and the description, with two spaces
        // between them. It is red because EntryNotOfType is a kind that stops the command.
        QCOMPARE(problems->item(0)->text(), QString("01.11.2001  \"start\"  bad"));
        QCOMPARE(problems->item(0)->foreground().color(), QColor(192, 0, 0));
    }

    // A big period's summary counts every kind, lists the first problems and leads to the panel for
    // the rest; what stops the command is red among the counts too.
    void summaryCountsTheKindsAndOffersThePanelForTheRest()
    {
        PublishSummary summary;
        summary.title = "Create";
        summary.problems = { problemOn(Nov1, 1, "the text is empty") };
        summary.kinds = { { ProblemKind::EmptyText, 1 }, { ProblemKind::MissingParameterRow, 239900 } };
        {
            PublishSummaryDialog small(summary);
            // unlisted is still 0 here, so neither the button nor the line about further problems
            // is made, even though the kinds count many. The number in unlisted decides, not the
            // sum of the kinds.
            QCOMPARE(small.problemsPanelButton(), nullptr);
            QVERIFY(!small.findChild<QLabel*>("SummaryUnlisted"));
        }
        summary.unlisted = 239900;
        PublishSummaryDialog dialog(summary);
        const QString kinds = dialog.findChild<QLabel*>("SummaryKinds")->text();
        // The label holds rich text: kinds are joined by a line break tag, a stopping kind is
        // wrapped in a red span, and large counts get a thousands separator.
        QCOMPARE(kinds,
            QString(
                "1 empty text<br><span style=\"color: rgb(192, 0, 0);\">239,900 actions naming a parameter "
                "row that does not exist</span>"));
        QCOMPARE(dialog.findChild<QLabel*>("SummaryUnlisted")->text(),
            QString::fromUtf8("\xE2\x80\xA6 and 239,900 more: see the Problems panel"));
        QCOMPARE(dialog.findChild<QListWidget*>("SummaryProblems")->count(), 1);
        QPushButton* panel = dialog.problemsPanelButton();
        QVERIFY(panel && !panel->isDefault());
        // exec() blocks until the dialog closes, so the click is queued beforehand and runs inside
        // the dialog's own event loop. The button ends the dialog with a result of its own,
        // distinct from accepting.
        QTimer::singleShot(0, panel, &QPushButton::click);
        QCOMPARE(dialog.exec(), PublishSummaryDialog::ShowProblemsPanel);
    }

    void theGateShowsThePanelWhenAskedAndPublishesNothing()
    {
        PublishSummary summary;
        summary.title = "Create";
        summary.problems = { problemOn(Nov1, 1, "the text is empty") };
        // Any number above zero will do: without unlisted problems the dialog has no panel button
        // for the timer below to click.
        summary.unlisted = 5;
        PublishGate gate;
        int shown = 0;
        gate.setShowProblemsPanel([&shown] { ++shown; });
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<PublishSummaryDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->problemsPanelButton()->click();
        });
        // The gate answers false both when the user goes to the panel and when the dialog is
        // closed. The callback's counter tells the two apart: it rises to 1 for the button and
        // stays there after the close.
        QVERIFY(!gate.mayPublish(summary, nullptr));
        QCOMPARE(shown, 1);
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        QVERIFY(!gate.mayPublish(summary, nullptr));
        QCOMPARE(shown, 1); // closed: nothing more
    }

    void summaryDefaultButtonFollowsWhatItLists_data()
    {
        QTest::addColumn<bool>("warnings");
        QTest::addColumn<bool>("refused");
        // Key and modifiers travel as plain int and are cast back to their Qt types where the key
        // is sent. QFETCH must name the same types as these columns.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("publishes");
        QTest::newRow("no problems: Enter publishes") << false << false << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("problems: Enter cancels") << true << false << int(Qt::Key_Return) << 0 << false;
        QTest::newRow("problems: Alt+P publishes")
            << true << false << int(Qt::Key_P) << int(Qt::AltModifier) << true;
        QTest::newRow("refused: Enter cancels") << true << true << int(Qt::Key_Return) << 0 << false;
        QTest::newRow("refused: Alt+P does nothing")
            << true << true << int(Qt::Key_P) << int(Qt::AltModifier) << false;
    }

    void summaryDefaultButtonFollowsWhatItLists()
    {
        QFETCH(bool, warnings);
        QFETCH(bool, refused);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, publishes);
        PublishSummary summary;
        summary.title = "Make Local Preview";
        summary.refused = refused;
        if (warnings)
            summary.problems = { problemOn(Nov1, 1, "no hint of the day") };
        PublishSummaryDialog dialog(summary);
        QCOMPARE(dialog.publishButton() != nullptr, !refused);
        // Enter presses the default button, so this is the rule that matters: Publish is the
        // default for a summary without problems, and Cancel takes over as soon as there is a
        // problem or a refusal.
        QCOMPARE(dialog.cancelButton()->isDefault(), warnings || refused);
        if (dialog.publishButton())
            QCOMPARE(dialog.publishButton()->isDefault(), !warnings);
        // Queued before exec() so that it runs while the dialog is open. The dialog has to be the
        // active window with a focused widget before the key is sent.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QVERIFY(dialog.focusWidget());
            // Through the window, as the system delivers keys: shortcuts are looked up on that way.
            QTest::keyClick(dialog.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            // A mnemonic clicks its button once the button has been drawn pressed.
            if (publishes)
                QTRY_VERIFY(!dialog.isVisible());
            // A key that does nothing leaves the dialog open.
            if (dialog.isVisible())
                dialog.done(-1);
        });
        const int result = dialog.exec();
        // Rejected from Cancel and the -1 from done() both count as not published. Without that
        // done(), the row whose key does nothing would leave exec() waiting for ever.
        QCOMPARE(result == QDialog::Accepted, publishes);
    }
};

QTEST_MAIN(ProblemWidgetsTest)
#include "ProblemWidgets_test.moc"
