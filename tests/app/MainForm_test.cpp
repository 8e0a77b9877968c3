#include "app/StartUp.h"
#include "app/TAboutBox.h"
#include "app/TFilterForm.h"
#include "app/TMainForm.h"
#include "app/TWorkFolderForm.h"
#include "widgets/DbGrid.h"
#include "widgets/PieGauge.h"
#include "widgets/ShapedButton.h"
#include "widgets/TableModel.h"

#include "../NewsRows.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDateEdit>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>

using namespace qb;

namespace {

constexpr double Sep1 = 36770.0; // 01.09.2000
constexpr int MessageColumn = 4;

// The action edit dialog is not needed here: it answers Cancel.
class CancellingActionDialog : public ActionDialog {
public:
    int shown = 0;
    bool showModal(ActionDialogEvents&) override
    {
        ++shown;
        return false;
    }
    std::string valueText() const override { return {}; }
    void setPanels(bool, bool, bool) override { }
    bool isOnScreen() const override { return false; }
};

// Packs nothing; remembers how it was called.
class RecordingArchiver : public Archiver {
public:
    std::vector<std::string> arguments;
    int run(const std::filesystem::path&, const std::vector<std::string>& given) override
    {
        arguments = given;
        return 0;
    }
};

void addMessage(TMainForm& form, double day, int type, const std::string& text, int startPK = 0)
{
    test::insertRow(form.data.MessTable,
        { { "Date", DateValue { day } }, { "Type", type }, { "Message", text }, { "StartPK", startPK } });
}

void addAction(TMainForm& form, std::int32_t messagePK, const std::string& shown)
{
    test::addAction(form.data.ActionTable, messagePK, { .pkAct = Value { 1 }, .shown = shown });
}

// 01.09: two economic messages "first", "second" (one group) and a hint; 02.09: a Zimbits message.
// A new row goes before the rows of its group, so the group is inserted backwards.
void fillSchedule(TMainForm& form)
{
    addMessage(form, Sep1, EconomicMessage, "second", 5);
    addMessage(form, Sep1, EconomicMessage, "first", 5);
    addMessage(form, Sep1, HintOfTheDay, "Hint of the day", 5);
    addMessage(form, Sep1 + 1, ZimbitsMessage, "zimbits", 5);
    form.data.setPeriod(Sep1, Sep1 + 6);
}

QStringList gridMessages(TMainForm& form)
{
    QStringList texts;
    TableModel* model = form.MessGridModel;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, MessageColumn).data().toString();
    return texts;
}

QStringList menuItems(QMenu* menu)
{
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QString("-")
                                        : action->text() + (action->isEnabled() ? "" : " (disabled)"));
    return items;
}

QMenu* menuTitled(TMainForm& form, const QString& title)
{
    for (QAction* action : form.menuBar()->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

QList<int> columnWidths(const DbGrid* grid)
{
    QList<int> widths;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        widths << grid->columnWidth(column);
    return widths;
}

QStringList columnTitles(const DbGrid* grid)
{
    QStringList titles;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        titles << grid->model()->headerData(column, Qt::Horizontal).toString();
    return titles;
}

void hover(QWidget* widget, bool enter)
{
    if (enter) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &event);
    } else {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }
}

QColor cellColour(DbGrid* grid, int row, int column)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    const QImage image = grid->viewport()->grab().toImage();
    return image.pixelColor(cell.center());
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    std::unique_ptr<TMainForm> form_;
    CancellingActionDialog dialog_;

private slots:
    void initTestCase()
    {
        // The window writes "range" when the insert date changes: keep it out of the source tree.
        QVERIFY(folder_.isValid());
        QVERIFY(QDir::setCurrent(folder_.path()));
        // The close-box test closes the last window; no quit may end a later test's modal loop.
        QApplication::setQuitOnLastWindowClosed(false);
        loadPictures();
    }

    void init()
    {
        form_ = std::make_unique<TMainForm>();
        form_->Boxes.setScriptedAnswers({});
        form_->setActionDialog(&dialog_);
        fillSchedule(*form_);
        form_->data.MessTable.first();
    }

    void cleanup() { form_.reset(); }

    void theWindowHasItsCaptionSizesAndControls()
    {
        TMainForm& form = *form_;
        QCOMPARE(form.objectName(), QString("MainForm"));
        QCOMPARE(form.windowTitle(), QString("Quillbox v1.5.6"));
        QCOMPARE(form.size(), QSize(989, 720));
        QCOMPARE(form.font().family(), QString("Liberation Sans"));
        QCOMPARE(form.findChild<QWidget*>("Panel1")->height(), 43);
        QCOMPARE(form.findChild<QWidget*>("Panel3")->height(), 36);
        QCOMPARE(form.Splitter1->handleWidth(), 3);

        QCOMPARE(columnTitles(form.MessGrid), QStringList({ ".", ".", "OvDay", "Date", "Message" }));
        QCOMPARE(columnWidths(form.MessGrid), QList<int>({ 7, 7, 38, 69, 806 }));
        QCOMPARE(columnTitles(form.DBGrid2), QStringList({ "Action", "Action Param" }));
        QCOMPARE(columnWidths(form.DBGrid2), QList<int>({ 384, 507 }));
        QVERIFY(form.DBGrid2->isReadOnly());
        QCOMPARE(form.DBGrid2->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(form.MessGridModel->index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignCenter);

        QCOMPARE(form.DateTimePicker->objectName(), QString("DateTimePicker"));
        QCOMPARE(form.DateTimePicker->toolTip(), QString("Insert date"));
        QCOMPARE(form.DateTimePicker->text(), QString("30.08.2000"));
        QCOMPARE(form.insertDateValue(), InitialInsertDate);

        QCOMPARE(form.OvMemo->size(), QSize(196, 99));
        QVERIFY(form.OvMemo->isReadOnly());
        QCOMPARE(form.OvMemo->palette().color(QPalette::Base), QColor(153, 186, 150));
        QCOMPARE(form.Panel5->size(), QSize(213, 143));
        QCOMPARE(form.Label2->text(), QString("<Press Enter to turn over a page>"));
        QCOMPARE(form.SiteGauge->size(), QSize(137, 49));
        QCOMPARE(form.SiteGauge->maxValue(), 10);
        QVERIFY(form.SiteGauge->isHidden());
        QCOMPARE(form.findChild<QWidget*>("Panel4")->width(), 241);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(form.findChild<QLabel*>(QString("StatusPanel%1").arg(i))->width(),
                (QList<int> { 300, 200, 50 })[i]);
    }

    void toolButtonsHaveTheirShapesAndCaptions()
    {
        TMainForm& form = *form_;
        QStringList names { "CopyMess" };
        for (int i = 1; i <= 14; ++i)
            names << QString("IAeverButton%1").arg(i);
        for (const QString& name : names) {
            auto* button = form.findChild<ShapedButton*>(name);
            QVERIFY2(button, qPrintable(name));
            QCOMPARE(button->buttonColor(), ShapedButton::systemFaceColor());
            QCOMPARE(button->gradientKind(), ShapedButton::gkNone);
        }
        QCOMPARE(form.IAeverButton1->text(), QString("CREATE"));
        QCOMPARE(form.IAeverButton1->buttonKind(), ShapedButton::Polygon);
        QCOMPARE(form.IAeverButton1->peaksNumber(), 6);
        QVERIFY(form.IAeverButton1->captionBold());
        QCOMPARE(form.IAeverButton1->buttonColor1(), QColor(Qt::red));
        QCOMPARE(form.IAeverButton13->text(), QString("UP"));
        QCOMPARE(form.IAeverButton14->text(), QString("DN"));
        QCOMPARE(form.IAeverButton14->buttonAngle(), 1800);
        QCOMPARE(form.IAeverButton6->buttonAngle(), 1800);
        QCOMPARE(form.IAeverButton4->text(), QString("Economic"));
        QCOMPARE(form.IAeverButton4->command(), form.ActionInsE);
        QCOMPARE(form.CopyMess->buttonKind(), ShapedButton::RoundRect);
        QCOMPARE(form.CopyMess->command(), form.ActionCopy);
        QCOMPARE(form.IAeverButton11->command(), form.RemAction);
        QCOMPARE(form.IAeverButton12->command(), form.RemActAction);
    }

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
        auto* action = form_->findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QVERIFY(action->isEnabled());
    }

    void menusListTheirItemsInOrder()
    {
        TMainForm& form = *form_;
        QStringList titles;
        for (QAction* action : form.menuBar()->actions())
            titles << action->text();
        QCOMPARE(titles, QStringList({ "&File", "&Options", "Actions", "Help" }));
        QCOMPARE(menuItems(menuTitled(form, "&File")), QStringList({ "E&xit" }));
        QCOMPARE(menuItems(menuTitled(form, "&Options")),
            QStringList({ "Create", "Period...", "Folder...", "Preview Database..." }));
        QCOMPARE(menuItems(menuTitled(form, "Actions")),
            QStringList({ "Copy Message", "Ins. Economic Message", "Ins. Zimbits Message", "Copy Message",
                "Remove Action", "Remove Message", "-", "Make Local Preview", "Update Site (disabled)" }));
        QCOMPARE(menuItems(menuTitled(form, "Help")), QStringList({ "About" }));
    }

    void bothCopyMessageItemsRunTheCopyCommand()
    {
        TMainForm& form = *form_;
        QSignalSpy copies(form.ActionCopy, &QAction::triggered);
        const QList<QAction*> items = menuTitled(form, "Actions")->actions();
        items[0]->trigger();
        items[3]->trigger();
        QCOMPARE(copies.count(), 2);
    }

    void hoveringCreateTurnsItYellowWithACircularGradient()
    {
        ShapedButton* create = form_->IAeverButton1;
        hover(create, true);
        QCOMPARE(create->buttonColor(), QColor(255, 255, 0));
        QCOMPARE(create->gradientKind(), ShapedButton::gkCircular);
        hover(create, false);
        QCOMPARE(create->buttonColor(), ShapedButton::systemFaceColor());
        QCOMPARE(create->gradientKind(), ShapedButton::gkNone);
    }

    void hoveringAnyOtherButtonOnlySwitchesItsGradient()
    {
        for (ShapedButton* button : form_->findChildren<ShapedButton*>()) {
            if (button == form_->IAeverButton1)
                continue;
            hover(button, true);
            QVERIFY2(button->gradientKind() == ShapedButton::gkCircular, qPrintable(button->objectName()));
            QCOMPARE(button->buttonColor(), ShapedButton::systemFaceColor());
            hover(button, false);
            QCOMPARE(button->gradientKind(), ShapedButton::gkNone);
        }
    }

    void ctrlDownInTheMessageGridMovesTheMessageAndNotTheGrid_data()
    {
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
        TMainForm& form = *form_;
        QCOMPARE(gridMessages(form), QStringList({ "Hint of the day", "first", "second", "zimbits" }));
        form.MessGridModel->setCurrentRow(startRow);
        QCOMPARE(form.MessGrid->currentIndex().row(), startRow);

        QTest::keyClick(form.MessGrid, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(gridMessages(form), after);
        QCOMPARE(form.MessGrid->currentIndex().row(), rowAfter);
        QCOMPARE(form.MessGridModel->currentRow(), rowAfter);
    }

    void ctrlDeleteInTheMessageGridAsksBeforeRemoving()
    {
        TMainForm& form = *form_;
        form.Boxes.setScriptedAnswers({ false });
        form.MessGridModel->setCurrentRow(1);
        QTest::keyClick(form.MessGrid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(form.Boxes.shown().size(), std::size_t(1));
        QCOMPARE(form.Boxes.shown()[0].kind, MessageBoxes::Kind::Confirmation);
        QCOMPARE(gridMessages(form).size(), 4);
    }

    void ctrlCIsSwallowedByTheActionGridAndReachesTheMessageGrid()
    {
        TMainForm& form = *form_;
        form.MessGridModel->setCurrentRow(1);
        addAction(form, form.data.MessTable.asInteger("PK"), "1400");
        form.data.ActionTable.refresh();
        QCOMPARE(form.ActionGridModel->rowCount(), 1);
        form.DBGrid2->setCurrentIndex(form.ActionGridModel->index(0, 1));
        QCOMPARE(form.DBGrid2->currentIndex().data().toString(), QString("1400"));

        QClipboard* clipboard = QApplication::clipboard();
        clipboard->setText("untouched");
        QTest::keyClick(form.DBGrid2, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QString("untouched"));

        form.MessGrid->setCurrentIndex(form.MessGridModel->index(1, MessageColumn));
        QTest::keyClick(form.MessGrid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QString("first"));
    }

    void ctrlDeleteInTheActionGridRemovesTheAction()
    {
        TMainForm& form = *form_;
        form.MessGridModel->setCurrentRow(1);
        addAction(form, form.data.MessTable.asInteger("PK"), "1400");
        form.data.ActionTable.refresh();
        form.Boxes.setScriptedAnswers({ true });
        QTest::keyClick(form.DBGrid2, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(form.ActionGridModel->rowCount(), 0);
    }

    void aDoubleClickInTheActionGridEditsTheAction()
    {
        TMainForm& form = *form_;
        form.MessGridModel->setCurrentRow(1);
        addAction(form, form.data.MessTable.asInteger("PK"), "1400");
        form.data.ActionTable.refresh();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        dialog_.shown = 0;
        const QPoint cell = form.DBGrid2->visualRect(form.ActionGridModel->index(0, 0)).center();
        // A double click is the second press of a click, as the windowing system delivers it.
        QTest::mousePress(form.DBGrid2->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseRelease(form.DBGrid2->viewport(), Qt::LeftButton, {}, cell);
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, cell,
            form.DBGrid2->viewport()->mapToGlobal(cell), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.DBGrid2->viewport(), &doubleClick);
        QCOMPARE(dialog_.shown, 1);
    }

    void theMessageGridColoursDayFlagAndType()
    {
        TMainForm& form = *form_;
        form.resize(989, 720);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Every row was posted with the insert date 30.08.2000, an even day.
        QCOMPARE(cellColour(form.MessGrid, 0, 0), QColor(128, 128, 128));
        QCOMPARE(cellColour(form.MessGrid, 0, 1), QColor(0, 0, 255));
        QCOMPARE(cellColour(form.MessGrid, 1, 1), QColor(128, 0, 0));
        QCOMPARE(cellColour(form.MessGrid, 3, 1), QColor(0, 128, 0));

        form.setInsertDateValue(Sep1 + 1);
        QVERIFY(form.MessGridModel->setData(form.MessGridModel->index(3, MessageColumn), "odd day"));
        QCOMPARE(cellColour(form.MessGrid, 3, 0), QColor(192, 192, 192));
    }

    void typedTextIsPostedBeforeTheEnd()
    {
        TMainForm& form = *form_;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QModelIndex cell = form.MessGridModel->index(1, MessageColumn);
        form.MessGrid->setCurrentIndex(cell);
        form.MessGrid->edit(cell);
        auto* editor = form.MessGrid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText("typed, not posted");
        form.PostPendingEdits();
        QCOMPARE(form.data.MessTable.state(), TableState::Browse);
        QCOMPARE(gridMessages(form)[1], QString("typed, not posted"));
    }

    void aNewRowThatCannotBeStoredIsToldAndDroppedAtTheEnd()
    {
        TMainForm& form = *form_;
        QTest::keyClick(form.MessGrid, Qt::Key_Insert);
        QVERIFY(form.MessGridModel->hasNewRow());
        form.data.MessTable.setString("Message", "no date");
        form.PostPendingEdits();
        QCOMPARE(form.Boxes.shown().back().text, QString("Field 'Date' must have a value"));
        QCOMPARE(form.data.MessTable.state(), TableState::Browse);
        QCOMPARE(form.MessGridModel->rowCount(), 4);
    }

    void statusPanelsShowTheDayNumberAndThePeriod()
    {
        TMainForm& form = *form_;
        const qint64 days = QDate(1899, 12, 30).daysTo(QDate::currentDate());
        form.FormShow();
        QCOMPARE(form.StatusPanel[1]->text(), QString("Now OvDay is %1").arg(days - 36769));
        QCOMPARE(form.StatusPanel[0]->text(), QString());
        form.ShowPeriod();
        QCOMPARE(form.StatusPanel[0]->text(), QString("Period: 01.09.2000 - 07.09.2000"));
    }

    void thePreviewFollowsTheCurrentMessage()
    {
        TMainForm& form = *form_;
        form.MessGridModel->setCurrentRow(1);
        QCOMPARE(form.OvMemo->toPlainText(), QString("first"));
        QVERIFY(form.Panel5->isHidden());
        form.MessGridModel->setCurrentRow(0);
        QVERIFY(!form.Panel5->isHidden());
        QVERIFY(form.Panel5->text().startsWith("Hint len = "));
        QCOMPARE(form.Label5->text(), QString("Hint of the day"));
        QCOMPARE(form.ActionGridModel->rowCount(), 0);

        form.Label2Click();
        QCOMPARE(form.MessGridModel->currentRow(), 1);
        QCOMPARE(form.OvMemo->toPlainText(), QString("first"));
    }

    void theCloseBoxRenumbersStartPKAndExitDoesNot_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<QList<int>>("startPKs");
        QTest::newRow("close box") << true << QList<int> { 0, 0, 1, 0 };
        QTest::newRow("File, Exit") << false << QList<int> { 5, 5, 5, 5 };
    }

    void theCloseBoxRenumbersStartPKAndExitDoesNot()
    {
        QFETCH(bool, closeBox);
        QFETCH(QList<int>, startPKs);
        TMainForm& form = *form_;
        form.show();
        if (closeBox) {
            form.close();
        } else {
            // File, Exit ends the event loop at once, the window still open.
            QTimer::singleShot(0, &form, [&] { form.Exit1Click(); });
            QCOMPARE(QApplication::exec(), 0);
            QVERIFY(form.isVisible());
        }
        QCOMPARE(form.exitRequested(), !closeBox);

        Table& t = form.data.MessTable;
        QList<int> found;
        const int field = t.fieldIndex("StartPK");
        for (std::size_t position = 0; position < t.rowCount(); ++position)
            found << qb::asInteger(t.valueAt(position, field));
        QCOMPARE(found, startPKs);
    }

    void createWritesTheNewsAndHasItPacked()
    {
        TMainForm& form = *form_;
        RecordingArchiver archiver;
        form.setArchiver(&archiver);
        TWorkFolderForm output(&form);
        output.DirEdit->setText(folder_.path() + "/out");
        form.WorkFolderForm = &output;
        QVERIFY(QDir().mkpath(folder_.path() + "/out"));

        form.IAeverButton1->click();
        QVERIFY(QFileInfo(folder_.path() + "/news").size() > 0);
        QVERIFY(!archiver.arguments.empty());
        QCOMPARE(archiver.arguments.back(), std::string("main.e"));
        // The success text stays as it is; a line with the archive's full path follows it.
        const QStringList told = form.Boxes.shown().back().text.split('\n');
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], QString(" Creating is succesfully completed "));
        QVERIFY2(told[1].startsWith(folder_.path() + "/out/") && told[1].endsWith("/orvan.news"),
            qPrintable(told[1]));
        form.WorkFolderForm = nullptr;
    }

    void pickingAnInsertDateKeepsItsTimeAndWritesRange()
    {
        TMainForm& form = *form_;
        QFile::remove("range");
        form.DateTimePicker->setDate(QDate(2000, 9, 2));
        QCOMPARE(form.insertDateValue(), Sep1 + 1 + (InitialInsertDate - 36768.0));
        QFile range("range");
        QVERIFY(range.open(QIODevice::ReadOnly));
        const QByteArray bytes = range.readAll();
        QCOMPARE(bytes.size(), 24);
        double values[3];
        std::memcpy(values, bytes.constData(), sizeof values);
        QCOMPARE(values[0], Sep1);
        QCOMPARE(values[1], Sep1 + 6);
        QCOMPARE(values[2], form.insertDateValue());
    }

    void setPeriodShowsThePeriodDialogThenFiltersAndShowsThePeriod()
    {
        TMainForm& form = *form_;
        TFilterForm period(form, &form);
        form.FilterForm = &period;
        QTimer::singleShot(0, &period, [&] {
            period.Calendar1->setSelectedDate(QDate(2000, 9, 2));
            period.Calendar2->setSelectedDate(QDate(2000, 9, 2));
            period.close();
        });
        form.SetPeriod();
        QCOMPARE(form.data.PeriodFrom(), Sep1 + 1);
        QCOMPARE(gridMessages(form), QStringList({ "zimbits" }));
        QCOMPARE(form.StatusPanel[0]->text(), QString("Period: 02.09.2000 - 02.09.2000"));
        form.FilterForm = nullptr;
    }

    void theAboutBoxShowsModallyAndClosesWithOk()
    {
        TMainForm& form = *form_;
        TAboutBox about(&form);
        form.AboutBox = &about;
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
        QTimer::singleShot(0, &about, [&] {
            wasModal = about.isVisible() && about.isModal();
            QTest::mouseClick(about.Image1, Qt::LeftButton);
            rotating = about.CloseButton->isRotating();
            step = about.CloseButton->rotationStep();
            about.CloseButton->click();
        });
        form.About1Click();
        QVERIFY(wasModal);
        QVERIFY(rotating);
        QCOMPARE(step, -10);
        QCOMPARE(about.result(), int(QDialog::Accepted));
        form.AboutBox = nullptr;
    }
};

QTEST_MAIN(MainFormTest)
#include "MainForm_test.moc"
