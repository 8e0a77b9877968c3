/*
 * Drives the action dialog with simulated clicks and key presses and checks both what it shows and
 * what ends up in the action table. A fixture joins the tables, scripted message boxes, the dialog
 * and the commands, and makes one message current before a test starts. Commands such as ActIns
 * and ActEdit return only once the dialog has closed, so a test passes the user's part as a
 * callback that a timer runs while the dialog is up. Values that exist only while it is open are
 * copied into locals there and compared afterwards. The last test builds the main window instead
 * and reaches the dialog through its button.
 */
#include "app/StartUp.h"
#include "app/TForm2.h"
#include "app/TMainForm.h"
#include "data/NewsData.h"
#include "editing/ActionCommands.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/DbGrid.h"
#include "widgets/MessageBoxes.h"
#include "widgets/ShapedButton.h"

#include "support/ActionCatalogue.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

// The news tables with a small catalogue and two messages, the real dialog and the real commands.
struct ActionsEdit {
    // The catalogue goes in before the messages, and the dialog is registered with the data before
    // the economic message is selected. Tests therefore start on that message with no actions, and
    // those that need the other one call selectMessage again.
    ActionsEdit()
    {
        openWithCatalogue(data, StandardCatalogue);
        economic = addMessageOfSep01(data, EconomicMessage, "Grain is cheap");
        zimbits = addMessageOfSep01(data, ZimbitsMessage, "Storm ahead");
        boxes.setScriptedAnswers({});
        data.setActionDialog(&form);
        selectMessage(economic);
    }
    // Runs before the members are destroyed. form dies before data, so the pointer that data was
    // given has to be cleared here or it would outlive the dialog.
    ~ActionsEdit() { data.setActionDialog(nullptr); }

    // Walks MessTable from the top until the key matches; an unknown key leaves the cursor at the
    // end. The two refreshes come after the move so that the action list and the catalogue are
    // read again with the new message current.
    void selectMessage(std::int32_t key)
    {
        Table& t = data.MessTable;
        for (t.first(); !t.eof() && t.asInteger("PK") != key; t.next()) { }
        data.ActionTable.refresh();
        data.ActTable.refresh();
    }

    // The shown text is stored as given and not worked out from the other arguments, so a test can
    // label a Sunny action "Z" and recognise it later in actionList.
    std::int32_t addAction(
        std::int32_t pkAct, std::int32_t pkParam, std::int32_t param, const std::string& shown)
    {
        return addActionOfCurrentMessage(data, pkAct, pkParam, param, shown);
    }

    std::vector<Value> currentContents() const { return currentActionContents(data); }

    // Reads by position through a const reference, so the table's cursor stays where the test left
    // it. Rows that fail the filter are skipped, and the texts come back in the table's current
    // order.
    QStringList actionList() const
    {
        QStringList shown;
        const Table& t = data.ActionTable;
        for (std::size_t p = 0; p < t.rowCount(); ++p)
            if (t.passesFilterAt(p))
                shown << QString::fromStdString(asString(t.valueAt(p, t.fieldIndex("DysplayParam"))));
        return shown;
    }

    // Runs `command` while `user` works the dialog once it is on screen. A dialog the user left open is
    // closed with Cancel so the test goes on; the answer says whether that was needed.
    bool leftOpen(const std::function<void()>& command, const std::function<void()>& user)
    {
        // The timer is queued before the command starts and fires inside the dialog's own event
        // loop. The callback captures locals by reference, so the command must run such a loop
        // before it returns. The flag is read after user() and before reject(), which is why it
        // tells whether the user's own steps closed the dialog.
        bool open = false;
        QTimer::singleShot(0, &form, [&] {
            user();
            open = form.isVisible();
            if (open)
                form.reject();
        });
        command();
        return open;
    }

    // isVisible is true only while the dialog itself is on screen, so call this from inside the
    // callback; after closing it would give false for all three panels.
    Panels panels() const
    {
        return { form.Panel1->isVisible(), form.Panel2->isVisible(), form.Panel3->isVisible() };
    }

    // Declaration order matters: form is built from data, and commands from data, boxes and form.
    // Members are destroyed in reverse, so commands and form go before the tables they refer to.
    NewsData data;
    MessageBoxes boxes;
    TForm2 form { data };
    ActionCommands commands { data, boxes, form };
    std::int32_t economic = 0;
    std::int32_t zimbits = 0;
};

QStringList items(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Picks the entry as a user does: opens the list and clicks the entry.
void pick(QComboBox* box, const QString& text)
{
    // A failed check here returns from this helper only, and the calling test carries on with its
    // next step. The list has to be visible before the entry's rectangle is asked for, because its
    // position is known only once the view is laid out. The last wait keeps later keys and clicks
    // from landing in a list that is still closing.
    const int row = box->findText(text);
    QVERIFY2(row >= 0, qPrintable("no entry " + text));
    box->showPopup();
    QAbstractItemView* view = box->view();
    QTRY_VERIFY(view->isVisible());
    const QRect entry = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, entry.center());
    QTRY_VERIFY(!view->isVisible());
}

// Real key presses pass through the field's validator, which setText would bypass. Backspace
// removes the selected old text first, so an empty string leaves the field empty.
void typeValue(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void clickOk(TForm2& form)
{
    QTest::mouseClick(form.Button1, Qt::LeftButton);
}

} // namespace

// Qt Test runs the private slots in the order declared and takes a slot ending in _data as the
// table of rows for the slot of the same name without it.
class ActionsEditDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The main window may write its settings files into the working folder.
        QVERIFY(folder_.isValid());
        QVERIFY(QDir::setCurrent(folder_.path()));
        loadPictures();
    }
    // Called before each test function and again for each row of its data, so every row starts
    // with new tables and a new dialog. cleanup destroys them before the next init.
    void init() { t = std::make_unique<ActionsEdit>(); }
    void cleanup() { t.reset(); }

    void controlsStandWhereTheLayoutPutsThem_data();
    void controlsStandWhereTheLayoutPutsThem();
    void laterControlsLieOverEarlierOnes();
    void windowAndCaptions();
    void tabOrderFollowsTheBoxes();
    void insertThenOkAddsOneAction();
    void insertWithATypedNumber();
    void editChangesTheParameterAndOkStores();
    void openingShowsTheActionsOwnChoices();
    void openingTheActionListAndEscapingResetsTheParameterAsPickingDoes_data();
    void openingTheActionListAndEscapingResetsTheParameterAsPickingDoes();
    void moveUpThroughTheCommands();
    void cancelAfterEditingRestores_data();
    void cancelAfterEditingRestores();
    void valueMustBeAWholeNumber();
    void typeWithoutCatalogueEntryShowsAnEmptyActionBox();
    void panelsFollowTheGroup_data();
    void panelsFollowTheGroup();
    void blankPanelsHideWhatLiesUnder_data();
    void blankPanelsHideWhatLiesUnder();
    void theMainWindowsInsertButtonOpensTheDialog();

private:
    QTemporaryDir folder_;
    std::unique_ptr<ActionsEdit> t;
};

void ActionsEditDialogTest::controlsStandWhereTheLayoutPutsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    // Places are x, y, width and height within the parent. DBEdit1 at (32, 2) in Panel1, which
    // stands at (16, 108), therefore appears at (48, 110) in the dialog.
    const auto row = [](const char* name, const char* parent, QRect place) {
        QTest::newRow(name) << QString(name) << QString(parent) << place;
    };
    row("Label1", "Form2", { 16, 8, 30, 13 });
    row("Bevel1", "Form2", { 4, 8, 393, 133 });
    row("Label2", "Form2", { 16, 56, 30, 13 });
    row("DBLookupComboBox2", "Form2", { 16, 72, 361, 21 });
    row("Panel2", "Form2", { 12, 56, 373, 45 });
    row("Button1", "Form2", { 408, 8, 65, 25 });
    row("Panel1", "Form2", { 16, 108, 361, 25 });
    row("DBEdit1", "Panel1", { 32, 2, 157, 21 });
    row("DBLookupComboBox1", "Form2", { 16, 24, 361, 21 });
    row("Panel3", "Form2", { 12, 104, 375, 33 });
    row("Button2", "Form2", { 408, 42, 65, 25 });
}

void ActionsEditDialogTest::controlsStandWhereTheLayoutPutsThem()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    const auto* control = t->form.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // Only the width may differ, and setWidth keeps the left edge. A caption 34 pixels wide in a
    // place of 30 gives an expected width of 34, while one of 28 leaves it at 30. Panel1 is also a
    // label but is held to its exact size.
    QRect expected = place;
    // A caption wider in this font than its place widens the label, rightwards only.
    if (const auto* caption = qobject_cast<const QLabel*>(control); caption && caption != t->form.Panel1)
        expected.setWidth(std::max(place.width(), caption->fontMetrics().horizontalAdvance(caption->text())));
    QCOMPARE(control->geometry(), expected);
}

void ActionsEditDialogTest::laterControlsLieOverEarlierOnes()
{
    // Qt keeps child widgets in stacking order, lowest first, so the children list shows what
    // covers what. Panel2 must come after Label2 and DBLookupComboBox2, and Panel3 after Panel1,
    // because the later panels are what blank out the controls under them.
    QStringList stacking;
    for (const QObject* child : t->form.children())
        if (child->isWidgetType())
            stacking << child->objectName();
    QCOMPARE(stacking,
        QStringList({ "Label1", "Bevel1", "Label2", "DBLookupComboBox2", "Panel2", "Button1", "Panel1",
            "DBLookupComboBox1", "Panel3", "Button2" }));
}

void ActionsEditDialogTest::windowAndCaptions()
{
    NewsData fresh; // no panel rule has run for this dialog
    TForm2 form(fresh);
    QCOMPARE(form.objectName(), QString("Form2"));
    QCOMPARE(form.windowTitle(), QString("Actions Edit"));
    QCOMPARE(form.size(), QSize(478, 147));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.font().family(), QString("Liberation Sans"));
    QCOMPARE(form.font().pointSize(), 8);
    QCOMPARE(form.Label1->text(), QString("Action"));
    QCOMPARE(form.Label2->text(), QString("Param"));
    QCOMPARE(form.Panel1->text(), QString(" Val"));
    QCOMPARE(form.Panel1->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(form.Button1->text(), QString("OK"));
    QVERIFY(form.Button1->isDefault());
    QCOMPARE(form.Button2->text(), QString("Cancel"));
    QCOMPARE(form.DBLookupComboBox1->maxVisibleItems(), 16);
    QCOMPARE(form.DBLookupComboBox2->maxVisibleItems(), 16);
    QVERIFY(form.DBEdit1->validator());
    QVERIFY(!form.isOnScreen());
    // isHidden is used because the dialog has never been shown: isVisible would be false for every
    // child, whereas isHidden tells which ones are hidden in their own right.
    QVERIFY(form.Panel1->isHidden());
    QVERIFY(!form.Panel2->isHidden());
    QVERIFY(!form.Panel3->isHidden());
}

void ActionsEditDialogTest::tabOrderFollowsTheBoxes()
{
    t->addAction(GrainSale, Wheat, 5, "Wheat Price = 5"); // every box reachable
    QStringList focused;
    t->leftOpen([&] { t->commands.ActEdit(); },
        [&] {
            // Focus exists only in an active window, so both waits must pass before keys are sent.
            // Each Tab goes to whichever widget has the focus at that moment. There are four stops
            // after the first box, and the fifth Tab proves that the order wraps round to it.
            QTRY_VERIFY(t->form.isActiveWindow());
            QTRY_COMPARE(QApplication::focusWidget(), t->form.DBLookupComboBox1);
            for (int step = 0; step < 5; ++step) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                focused << QApplication::focusWidget()->objectName();
            }
        });
    QCOMPARE(
        focused, QStringList({ "DBLookupComboBox2", "DBEdit1", "Button1", "Button2", "DBLookupComboBox1" }));
}

void ActionsEditDialogTest::insertThenOkAddsOneAction()
{
    ActionsEdit& s = *t;
    // This action is current when ActIns runs, and the new one is expected in front of it, at
    // position 0.
    s.addAction(Weather, Sunny, 1, "Sunny");
    QStringList weatherParams, grainParams;
    QString paramAfterSecondChoice;
    const bool open = s.leftOpen([&] { s.commands.ActIns(); },
        [&] {
            QVERIFY(s.form.isOnScreen());
            QCOMPARE(s.form.DBLookupComboBox1->currentText(), QString("Tax rate"));
            // Sunny is the third weather parameter, chosen so that the change to Grain sale has
            // something to reset: the box must fall back to Iron, the first grain entry. Picking
            // Wheat and typing 250 then gives the text "Wheat Price = 250".
            pick(s.form.DBLookupComboBox1, "Weather");
            weatherParams = items(s.form.DBLookupComboBox2);
            pick(s.form.DBLookupComboBox2, "Sunny");
            pick(s.form.DBLookupComboBox1, "Grain sale");
            grainParams = items(s.form.DBLookupComboBox2);
            paramAfterSecondChoice = s.form.DBLookupComboBox2->currentText();
            pick(s.form.DBLookupComboBox2, "Wheat");
            typeValue(s.form.DBEdit1, "250");
            clickOk(s.form);
        });
    QVERIFY(!open);
    QVERIFY(!s.form.isOnScreen());
    QCOMPARE(weatherParams, QStringList({ "Stormy", "Rainy", "Sunny" }));
    QCOMPARE(grainParams, QStringList({ "Iron", "Wheat" }));
    QCOMPARE(paramAfterSecondChoice, QString("Iron")); // another action resets the parameter
    QCOMPARE(s.actionList(), QStringList({ "Wheat Price = 250", "Sunny" }));
    const Table& a = s.data.ActionTable;
    QCOMPARE(a.state(), TableState::Browse);
    QCOMPARE(a.cursorPosition(), std::optional<std::size_t>(0));
    QCOMPARE(s.currentContents(),
        (std::vector<Value> { Value { s.economic }, Value { GrainSale }, Value { Wheat }, Value { 250 },
            Value { "Wheat Price = 250" } }));
}

void ActionsEditDialogTest::insertWithATypedNumber()
{
    ActionsEdit& s = *t;
    QString shownValue;
    s.leftOpen([&] { s.commands.ActIns(); },
        [&] {
            shownValue = s.form.DBEdit1->text();
            // Tax rate has its parameter box covered, so nothing is picked there and PKParam stays
            // 0. The stored text is then the bare number, "-15". The typed value must reach the
            // row although Return is pressed while the field still has the focus.
            pick(s.form.DBLookupComboBox1, "Tax rate");
            typeValue(s.form.DBEdit1, "-15");
            QTest::keyClick(s.form.DBEdit1, Qt::Key_Return); // the default button
        });
    QCOMPARE(shownValue, QString("0")); // a new action's Param
    QCOMPARE(s.currentContents(),
        (std::vector<Value> {
            Value { s.economic }, Value { TaxRate }, Value { 0 }, Value { -15 }, Value { "-15" } }));
    QCOMPARE(s.data.ActionTable.rowCount(), std::size_t(1));
}

void ActionsEditDialogTest::editChangesTheParameterAndOkStores()
{
    ActionsEdit& s = *t;
    const std::int32_t key = s.addAction(Weather, Sunny, 1, "Sunny");
    s.leftOpen([&] { s.commands.ActEdit(); },
        [&] {
            // Nothing is typed into the value field, yet Param is expected to go from 1 to 2 along
            // with the parameter, and the text to become "Rainy".
            pick(s.form.DBLookupComboBox2, "Rainy");
            clickOk(s.form);
        });
    const Table& a = s.data.ActionTable;
    QCOMPARE(a.state(), TableState::Browse); // stored at once
    QCOMPARE(a.asInteger("PK"), key);
    QCOMPARE(s.currentContents(),
        (std::vector<Value> {
            Value { s.economic }, Value { Weather }, Value { Rainy }, Value { 2 }, Value { "Rainy" } }));
}

void ActionsEditDialogTest::openingShowsTheActionsOwnChoices()
{
    ActionsEdit& s = *t;
    const std::int32_t grain = s.addAction(GrainSale, Wheat, 40, "Wheat Price = 40");
    s.addAction(Weather, Rainy, 2, "Rainy"); // current, edited first
    QStringList seen;
    // The callback only looks, so leftOpen cancels the dialog each time and neither action is
    // changed. Opening over two actions of different kinds shows that no choice is carried over
    // from the first use.
    const auto look = [&] {
        seen << s.form.DBLookupComboBox1->currentText() + "/" + s.form.DBLookupComboBox2->currentText() + "/"
                + s.form.DBEdit1->text();
    };
    s.leftOpen([&] { s.commands.ActEdit(); }, look);
    // The search has no end-of-table check and relies on the key being in the list.
    for (s.data.ActionTable.first(); s.data.ActionTable.asInteger("PK") != grain;)
        s.data.ActionTable.next();
    s.leftOpen([&] { s.commands.ActEdit(); }, look);
    QCOMPARE(seen, QStringList({ "Weather/Rainy/2", "Grain sale/Wheat/40" }));
}

void ActionsEditDialogTest::openingTheActionListAndEscapingResetsTheParameterAsPickingDoes_data()
{
    QTest::addColumn<bool>("pickTheSameEntry");
    QTest::newRow("Alt+Down, Esc") << false;
    QTest::newRow("picking the same entry") << true;
}

void ActionsEditDialogTest::openingTheActionListAndEscapingResetsTheParameterAsPickingDoes()
{
    QFETCH(bool, pickTheSameEntry);
    ActionsEdit& s = *t;
    s.addAction(Weather, Sunny, 1, "Sunny");
    QString shown;
    std::int32_t param = 0;
    s.leftOpen([&] { s.commands.ActEdit(); },
        [&] {
            // The action starts on Sunny, the third entry, so falling back to Stormy, the first,
            // can be told apart from no change. Escape goes to the open list and closes that, not
            // the dialog.
            QComboBox* box = s.form.DBLookupComboBox1;
            if (pickTheSameEntry) {
                pick(box, "Weather");
            } else {
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
                QTRY_VERIFY(box->view()->isVisible());
                QTest::keyClick(box->view(), Qt::Key_Escape);
                QTRY_VERIFY(!box->view()->isVisible());
            }
            shown = s.form.DBLookupComboBox2->currentText();
            // Read from the row while the edit is still pending, because leftOpen then cancels and
            // the change is dropped.
            param = s.data.ActionTable.asInteger("PKParam");
        });
    QCOMPARE(shown, QString("Stormy"));
    QCOMPARE(param, Stormy);
}

void ActionsEditDialogTest::moveUpThroughTheCommands()
{
    ActionsEdit& s = *t;
    // Each action goes in ahead of the one before, so the list starts as X, Y, Z. Moving Z up one
    // place gives X, Z, Y, and the cursor must travel with it for the later ActEdit to open over
    // the same action.
    const std::int32_t z = s.addAction(Weather, Sunny, 1, "Z");
    s.addAction(Weather, Rainy, 2, "Y");
    s.addAction(Weather, Stormy, 3, "X");
    for (s.data.ActionTable.first(); s.data.ActionTable.asInteger("PK") != z;)
        s.data.ActionTable.next();
    s.commands.ActUp();
    QCOMPARE(s.actionList(), QStringList({ "X", "Z", "Y" }));
    QCOMPARE(s.data.ActionTable.asString("DysplayParam"), std::string("Z"));
    // The dialog then opens over the moved action.
    QString shown;
    s.leftOpen([&] { s.commands.ActEdit(); }, [&] { shown = s.form.DBLookupComboBox2->currentText(); });
    QCOMPARE(shown, QString("Sunny"));
}

void ActionsEditDialogTest::cancelAfterEditingRestores_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close box") << 2;
}

void ActionsEditDialogTest::cancelAfterEditingRestores()
{
    QFETCH(int, way);
    ActionsEdit& s = *t;
    s.addAction(GrainSale, Wheat, 120, "Wheat Price = 120");
    // Taken before the dialog opens. The callback then changes the action, the parameter and the
    // value, so a field that was not restored would show up in the comparison.
    const std::vector<Value> before = s.currentContents();
    const bool open = s.leftOpen([&] { s.commands.ActEdit(); },
        [&] {
            pick(s.form.DBLookupComboBox1, "Weather");
            pick(s.form.DBLookupComboBox2, "Sunny");
            typeValue(s.form.DBEdit1, "3");
            if (way == 0)
                QTest::mouseClick(s.form.Button2, Qt::LeftButton);
            else if (way == 1)
                QTest::keyClick(s.form.DBLookupComboBox1, Qt::Key_Escape);
            else
                s.form.close();
        });
    QVERIFY(!open);
    QCOMPARE(s.data.ActionTable.state(), TableState::Browse);
    QCOMPARE(s.currentContents(), before);
    // The second comparison follows a refresh, so the old contents must also hold once the table
    // has been read again, not just in the row left by the cancel.
    s.data.ActionTable.refresh();
    QCOMPARE(s.currentContents(), before);
}

void ActionsEditDialogTest::valueMustBeAWholeNumber()
{
    ActionsEdit& s = *t;
    QString afterLetters;
    bool openAfterEmptyOk = false;
    QVector<MessageBoxes::Kind> told;
    const bool open = s.leftOpen([&] { s.commands.ActIns(); },
        [&] {
            // Choosing Grain sale leaves the parameter at Iron, which is where the final "Iron
            // Price = 7" comes from. Of "12ab3.5,6" only the digits get into the field, giving
            // 12356.
            pick(s.form.DBLookupComboBox1, "Grain sale");
            typeValue(s.form.DBEdit1, "12ab3.5,6");
            afterLetters = s.form.DBEdit1->text();
            typeValue(s.form.DBEdit1, "");
            // OK on an empty value must be refused with a single error box and the dialog kept
            // open. The second OK, with 7 typed, shows that the refusal leaves the dialog usable.
            clickOk(s.form);
            openAfterEmptyOk = s.form.isVisible();
            for (const auto& box : s.boxes.shown())
                told << box.kind;
            typeValue(s.form.DBEdit1, "7");
            clickOk(s.form);
        });
    QCOMPARE(afterLetters, QString("12356"));
    QVERIFY(openAfterEmptyOk);
    QCOMPARE(told, QVector<MessageBoxes::Kind>({ MessageBoxes::Kind::Error }));
    QVERIFY(!open);
    QCOMPARE(s.data.ActionTable.asString("DysplayParam"), std::string("Iron Price = 7"));
}

void ActionsEditDialogTest::typeWithoutCatalogueEntryShowsAnEmptyActionBox()
{
    ActionsEdit& s = *t;
    s.selectMessage(s.zimbits);
    Table& catalogue = s.data.ActTable;
    // Keeps removing the current row until none is left; next is not called, as the removal itself
    // brings another row under the cursor.
    for (catalogue.first(); !catalogue.isEmpty();)
        catalogue.remove();
    // Both start with values that the dialog cannot produce, so 0 entries and an empty text prove
    // that the callback ran. OK still stores the action, with PKAct at 0.
    int entries = -1;
    QString shown = "?";
    s.leftOpen([&] { s.commands.ActIns(); },
        [&] {
            entries = s.form.DBLookupComboBox1->count();
            shown = s.form.DBLookupComboBox1->currentText();
            clickOk(s.form);
        });
    QCOMPARE(entries, 0);
    QCOMPARE(shown, QString());
    QCOMPARE(s.data.ActionTable.value("PKAct"), Value { 0 });
}

void ActionsEditDialogTest::panelsFollowTheGroup_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("pkAct");
    QTest::addColumn<bool>("panel1");
    QTest::addColumn<bool>("panel2");
    QTest::addColumn<bool>("panel3");
    // The three flags are the expected visibility of Panel1, Panel2 and Panel3. Panel1 carries the
    // value field, while Panel2 and Panel3 are blank covers, so Grain sale with only Panel1 shown
    // is the row where both the parameter and the value can be reached. The int casts match the
    // column's declared type, which Qt Test checks.
    QTest::newRow("group 0") << "Tax rate" << int(TaxRate) << true << true << false;
    QTest::newRow("group 8") << "Grain sale" << int(GrainSale) << true << false << false;
    QTest::newRow("group 3") << "Weather" << int(Weather) << false << false << false;
    QTest::newRow("group -1") << QString::fromUtf8("F\u00eate") << int(Festival) << false << false << true;
}

// Laid out by the entry picked in the dialog, and by the action's own entry when the dialog opens over it.
void ActionsEditDialogTest::panelsFollowTheGroup()
{
    QFETCH(QString, entry);
    QFETCH(int, pkAct);
    QFETCH(bool, panel1);
    QFETCH(bool, panel2);
    QFETCH(bool, panel3);
    const Panels expected { panel1, panel2, panel3 };
    ActionsEdit& s = *t;
    Panels picked {}, opened {};
    bool covered = true;
    // The first run stores an action with the picked entry, and the second opens over that stored
    // action. Moving the catalogue to its first row in between means the layout must come from the
    // action and not from where the catalogue was left.
    s.leftOpen([&] { s.commands.ActIns(); },
        [&] {
            pick(s.form.DBLookupComboBox1, entry);
            picked = s.panels();
            clickOk(s.form);
        });
    s.data.ActTable.first(); // the catalogue moves elsewhere between uses
    s.leftOpen([&] { s.commands.ActEdit(); },
        [&] {
            opened = s.panels();
            covered = !s.form.DBLookupComboBox2->isEnabled();
        });
    QCOMPARE(s.data.ActionTable.asInteger("PKAct"), pkAct);
    QVERIFY(picked == expected);
    QVERIFY(opened == expected);
    QCOMPARE(covered, panel2); // a covered box takes no focus either
}

void ActionsEditDialogTest::blankPanelsHideWhatLiesUnder_data()
{
    QTest::addColumn<int>("pkAct");
    QTest::addColumn<int>("pkParam");
    QTest::addColumn<QString>("file");
    QTest::newRow("group 0") << int(TaxRate) << 0 << "form2-group0.png";
    QTest::newRow("group 8") << int(GrainSale) << int(Wheat) << "form2-group8.png";
    QTest::newRow("group 3") << int(Weather) << int(Rainy) << "form2-group3.png";
}

// What the user sees: a covered box leaves nothing but the dialog's colour. QB_SCREENSHOTS names a folder
// that keeps the pictures.
void ActionsEditDialogTest::blankPanelsHideWhatLiesUnder()
{
    QFETCH(int, pkAct);
    QFETCH(int, pkParam);
    QFETCH(QString, file);
    ActionsEdit& s = *t;
    s.addAction(pkAct, pkParam, 15, "shown");
    QImage picture;
    Panels seen {};
    s.leftOpen([&] { s.commands.ActEdit(); },
        [&] {
            // Picture and panel states are taken together while the dialog is open, since the
            // panels no longer count as visible once it closes.
            picture = s.form.grab().toImage();
            seen = s.panels();
        });
    QVERIFY(!picture.isNull());
    const QString folder = qEnvironmentVariable("QB_SCREENSHOTS");
    if (!folder.isEmpty())
        QVERIFY(picture.save(QDir(folder).filePath(file)));
    const qreal ratio = picture.devicePixelRatio();
    // Scales the area to the picture's own pixels: at a ratio of 2, the box at (16, 72) sized 361
    // by 21 becomes (32, 144) sized 722 by 42. Its top left pixel serves as the background, and a
    // single differing pixel makes the area not plain. bottom() and right() are the last pixels
    // inside, hence the inclusive loops.
    const auto plain = [&](const QRect& area) {
        const QRect pixels(area.topLeft() * ratio, area.size() * ratio);
        const QRgb background = picture.pixel(pixels.topLeft());
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                if (picture.pixel(x, y) != background)
                    return false;
        return true;
    };
    const QRect paramBox = s.form.DBLookupComboBox2->geometry();
    // DBEdit1's geometry is relative to Panel1, so it is shifted into the dialog's coordinates
    // before the picture is searched.
    const QRect valueBox = s.form.DBEdit1->geometry().translated(s.form.Panel1->pos());
    // Checked in both directions: a covered box must leave a plain area, and an uncovered one must
    // leave something drawn. The value field works the other way round, as it shows only when
    // Panel1 does.
    QCOMPARE(plain(paramBox), seen.panel2);
    QCOMPARE(plain(valueBox), !seen.panel1);
}

// The wiring the program uses: the main window creates the dialog as a child of its own.
void ActionsEditDialogTest::theMainWindowsInsertButtonOpensTheDialog()
{
    NewsData tables;
    tables.openAll();
    TMainForm main(tables);
    main.messageBoxes().setScriptedAnswers({});
    // Everything from here on goes through the tables that the window reports as its own, not
    // through the fixture's. The period is set to start at Sep01 so that the message added next
    // falls inside it.
    NewsData& data = main.newsData();
    auto* form = main.findChild<TForm2*>();
    QVERIFY(form);
    addCatalogue(data, StandardCatalogue);
    data.setPeriod(Sep01, Sep01 + 6);
    addMessageOfSep01(data, EconomicMessage, "Grain is cheap");
    data.MessTable.refresh();
    data.MessTable.first();
    QString paramShown;
    // leftOpen works on the fixture's dialog, so the same steps are spelled out here for the
    // window's. The timer must be queued before the click, which returns only after the dialog
    // closes; the reject is there so that a refused OK cannot leave the test waiting.
    QTimer::singleShot(0, form, [&] {
        pick(form->DBLookupComboBox1, "Weather");
        paramShown = form->DBLookupComboBox2->currentText();
        clickOk(*form);
        if (form->isVisible())
            form->reject();
    });
    test::part<ShapedButton>(main, "IAeverButton10")->click();
    QCOMPARE(paramShown, QString("Stormy"));
    QCOMPARE(test::part<DbGrid>(main, "DBGrid2")->model()->rowCount(), 1);
    QCOMPARE(data.ActionTable.asString("DysplayParam"), std::string("Stormy"));
    QVERIFY(main.messageBoxes().shown().empty());
}

// The Q_OBJECT class is declared in a source file and not in a header, so the .moc include that
// follows has to stay: it supplies the class's meta-object code, without which the slots could not
// be found or the program linked.
QTEST_MAIN(ActionsEditDialogTest)
#include "ActionsEditDialog_test.moc"
