// The message commands once through the real window: its buttons, keys and boxes.
#include "app/TMainForm.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/DbGrid.h"
#include "widgets/ShapedButton.h"
#include "widgets/TableModel.h"

#include "support/ScheduleBuilder.h"

#include <QApplication>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Dates are day counts with the time as the fraction, so Sep1 + 29 is 30.09 and Sep1 + 0.75 is
// 18:00 on 01.09.
constexpr double Sep1 = 36770.0; // 01.09.2000

// Gives back the new row's key, which the tests use as the owner of actions and compare with "PK".
std::int32_t addMessage(NewsData& data, double day, int type, const std::string& text)
{
    return test::addMessage(data.MessTable, day, type, text);
}

// The number serves as both value and shown text, so a test can tell the actions apart by what the
// window lists.
void addAction(NewsData& data, std::int32_t owner, std::int32_t param)
{
    test::addAction(data.ActionTable, owner, { .param = Value { param }, .shown = std::to_string(param) });
}

} // namespace

class MainFormCommandsTest : public MainWindowTest {
    Q_OBJECT

    std::int32_t economicB_ = 0;

private slots:
    // 01.09: a hint, then the economic messages A and B (inserted backwards, as new rows go first).
    void init()
    {
        TMainForm& form = openWindow();
        data().setPeriod(Sep1, Sep1 + 29);
        economicB_ = addMessage(data(), Sep1, EconomicMessage, "B");
        // Actions also go in first, so 1 and then 2 are listed as "2", "1".
        addAction(data(), economicB_, 1);
        addAction(data(), economicB_, 2);
        addMessage(data(), Sep1, EconomicMessage, "A");
        addMessage(data(), Sep1, HintOfTheDay, "Old hint");
        form.setInsertDateValue(Sep1 + 0.75);
        form.show();
        // The focus check and the clicks need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        data().MessTable.first();
    }

    void cleanup() { closeWindow(); }

    void economicButtonInsertsAnEmptyMessageAndFocusesTheGrid()
    {
        // The new row lands on top of the economic group, below the hint, hence row 1 and not row
        // 0.
        click(button("IAeverButton4"));
        QCOMPARE(gridMessages(), QStringList({ "Old hint", "", "A", "B" }));
        QCOMPARE(data().MessTable.asInteger("Type"), int(EconomicMessage));
        // Focus may arrive only after further events have run, so this check retries instead of
        // looking once.
        QTRY_VERIFY(messageGrid()->hasFocus());
        QCOMPARE(messageGrid()->currentIndex().row(), 1);
    }

    void hintButtonRefusesASecondHintAndKeepsTheFirst()
    {
        click(button("IAeverButton9"));
        QCOMPARE(shownTexts(), QStringList({ "One day may have only one hint!" }));
        QCOMPARE(gridMessages(), QStringList({ "Old hint", "A", "B" }));
        QCOMPARE(data().MessTable.asString("Message"), std::string("Old hint"));
    }

    void insertOutsideThePeriodIsRefused()
    {
        // 31.08 is one day before the period set in init().
        form().setInsertDateValue(Sep1 - 1);
        click(button("IAeverButton4"));
        QCOMPARE(shownTexts(),
            QStringList({ "The message you want to insert must be in the range of current period." }));
        QCOMPARE(gridMessages().size(), 3);
    }

    void copyButtonCopiesTheMessageWithItsActionsFirstInItsGroup()
    {
        messageGrid()->setCurrentIndex(messageModel()->index(2, MessageColumn)); // B
        QCOMPARE(actionsShown(), QStringList({ "2", "1" }));
        click(button("CopyMess"));
        QCOMPARE(gridMessages(), QStringList({ "Old hint", "B", "A", "B" }));
        // The current row must be the copy and not B itself; only then do the actions compared
        // next prove that they were copied too.
        QVERIFY(data().MessTable.asInteger("PK") != economicB_);
        QCOMPARE(actionsShown(), QStringList({ "2", "1" }));
    }

    void removeButtonAsksAndRemovesTheMessageWithItsActions()
    {
        messageGrid()->setCurrentIndex(messageModel()->index(2, MessageColumn)); // B
        // The first click is answered no and must leave all three rows; the second is answered yes
        // and removes B.
        boxes().setScriptedAnswers({ false, true });
        click(button("IAeverButton11"));
        QCOMPARE(gridMessages().size(), 3);
        click(button("IAeverButton11"));
        QCOMPARE(gridMessages(), QStringList({ "Old hint", "A" }));
        QCOMPARE(shownTexts(), QStringList({ "Remove message?", "Remove message?" }));
        // With the filter on, actions left behind by the removed message could stay out of the
        // count.
        data().ActionTable.setFiltered(false);
        QCOMPARE(data().ActionTable.GetRecordCount(), 0);
    }

    void upAndDownButtonsMoveWithinTheGroupOnly()
    {
        messageGrid()->setCurrentIndex(messageModel()->index(2, MessageColumn)); // B
        click(button("IAeverButton13"));
        QCOMPARE(gridMessages(), QStringList({ "Old hint", "B", "A" }));
        // The selection has followed B from row 2 to row 1, so the next click acts on B again.
        QCOMPARE(messageGrid()->currentIndex().row(), 1);
        QCOMPARE(actionsShown(), QStringList({ "2", "1" })); // B keeps its actions
        click(button("IAeverButton13")); // the hint above is another group
        QCOMPARE(gridMessages(), QStringList({ "Old hint", "B", "A" }));
        click(button("IAeverButton14"));
        QCOMPARE(gridMessages(), QStringList({ "Old hint", "A", "B" }));
    }
};

QTEST_MAIN(MainFormCommandsTest)
#include "MainFormCommands_test.moc"
