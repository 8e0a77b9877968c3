// The message commands once through the real window: its buttons, keys and boxes.
#include "app/StartUp.h"
#include "app/TMainForm.h"
#include "widgets/DbGrid.h"
#include "widgets/ShapedButton.h"
#include "widgets/TableModel.h"

#include "../NewsRows.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

namespace {

constexpr double Sep1 = 36770.0; // 01.09.2000
constexpr int MessageColumn = 4;

std::int32_t addMessage(TMainForm& form, double day, int type, const std::string& text)
{
    return test::addMessage(form.data.MessTable, day, type, text);
}

void addAction(TMainForm& form, std::int32_t owner, std::int32_t param)
{
    test::addAction(
        form.data.ActionTable, owner, { .param = Value { param }, .shown = std::to_string(param) });
}

QStringList gridMessages(TMainForm& form)
{
    QStringList texts;
    for (int row = 0; row < form.MessGridModel->rowCount(); ++row)
        texts << form.MessGridModel->index(row, MessageColumn).data().toString();
    return texts;
}

QStringList actionsShown(TMainForm& form)
{
    QStringList texts;
    for (int row = 0; row < form.ActionGridModel->rowCount(); ++row)
        texts << form.ActionGridModel->index(row, 1).data().toString();
    return texts;
}

void click(ShapedButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

QStringList shownTexts(TMainForm& form)
{
    QStringList texts;
    for (const auto& box : form.Boxes.shown())
        texts << box.text;
    return texts;
}

} // namespace

class MainFormCommandsTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    std::unique_ptr<TMainForm> form_;
    std::int32_t economicB_ = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(folder_.path()));
        QApplication::setQuitOnLastWindowClosed(false);
        loadPictures();
    }

    // 01.09: a hint, then the economic messages A and B (inserted backwards, as new rows go first).
    void init()
    {
        form_ = std::make_unique<TMainForm>();
        TMainForm& form = *form_;
        form.Boxes.setScriptedAnswers({});
        form.data.setPeriod(Sep1, Sep1 + 29);
        economicB_ = addMessage(form, Sep1, EconomicMessage, "B");
        addAction(form, economicB_, 1);
        addAction(form, economicB_, 2);
        addMessage(form, Sep1, EconomicMessage, "A");
        addMessage(form, Sep1, HintOfTheDay, "Old hint");
        form.setInsertDateValue(Sep1 + 0.75);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.data.MessTable.first();
    }

    void cleanup() { form_.reset(); }

    void economicButtonInsertsAnEmptyMessageAndFocusesTheGrid()
    {
        TMainForm& form = *form_;
        click(form.IAeverButton4);
        QCOMPARE(gridMessages(form), QStringList({ "Old hint", "", "A", "B" }));
        QCOMPARE(form.data.MessTable.asInteger("Type"), int(EconomicMessage));
        QTRY_VERIFY(form.MessGrid->hasFocus());
        QCOMPARE(form.MessGrid->currentIndex().row(), 1);
    }

    void hintButtonRefusesASecondHintAndKeepsTheFirst()
    {
        TMainForm& form = *form_;
        click(form.IAeverButton9);
        QCOMPARE(shownTexts(form), QStringList({ "One day may have only one hint!" }));
        QCOMPARE(gridMessages(form), QStringList({ "Old hint", "A", "B" }));
        QCOMPARE(form.data.MessTable.asString("Message"), std::string("Old hint"));
    }

    void insertOutsideThePeriodIsRefused()
    {
        TMainForm& form = *form_;
        form.setInsertDateValue(Sep1 - 1);
        click(form.IAeverButton4);
        QCOMPARE(shownTexts(form),
            QStringList({ "The message you want to insert must be in the range of current period." }));
        QCOMPARE(gridMessages(form).size(), 3);
    }

    void copyButtonCopiesTheMessageWithItsActionsFirstInItsGroup()
    {
        TMainForm& form = *form_;
        form.MessGrid->setCurrentIndex(form.MessGridModel->index(2, MessageColumn)); // B
        QCOMPARE(actionsShown(form), QStringList({ "2", "1" }));
        click(form.CopyMess);
        QCOMPARE(gridMessages(form), QStringList({ "Old hint", "B", "A", "B" }));
        QVERIFY(form.data.MessTable.asInteger("PK") != economicB_);
        QCOMPARE(actionsShown(form), QStringList({ "2", "1" }));
    }

    void removeButtonAsksAndRemovesTheMessageWithItsActions()
    {
        TMainForm& form = *form_;
        form.MessGrid->setCurrentIndex(form.MessGridModel->index(2, MessageColumn)); // B
        form.Boxes.setScriptedAnswers({ false, true });
        click(form.IAeverButton11);
        QCOMPARE(gridMessages(form).size(), 3);
        click(form.IAeverButton11);
        QCOMPARE(gridMessages(form), QStringList({ "Old hint", "A" }));
        QCOMPARE(shownTexts(form), QStringList({ "Remove message?", "Remove message?" }));
        form.data.ActionTable.setFiltered(false);
        QCOMPARE(form.data.ActionTable.GetRecordCount(), 0);
    }

    void upAndDownButtonsMoveWithinTheGroupOnly()
    {
        TMainForm& form = *form_;
        form.MessGrid->setCurrentIndex(form.MessGridModel->index(2, MessageColumn)); // B
        click(form.IAeverButton13);
        QCOMPARE(gridMessages(form), QStringList({ "Old hint", "B", "A" }));
        QCOMPARE(form.MessGrid->currentIndex().row(), 1);
        QCOMPARE(actionsShown(form), QStringList({ "2", "1" })); // B keeps its actions
        click(form.IAeverButton13); // the hint above is another group
        QCOMPARE(gridMessages(form), QStringList({ "Old hint", "B", "A" }));
        click(form.IAeverButton14);
        QCOMPARE(gridMessages(form), QStringList({ "Old hint", "A", "B" }));
    }
};

QTEST_MAIN(MainFormCommandsTest)
#include "MainFormCommands_test.moc"
