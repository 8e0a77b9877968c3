/*
 * Drives the program's dialogs through real widgets and synthesized key and mouse events, checking
 * window manners, focus framing, help and the output folder warning. Modal cases go through
 * execWith, which queues a callback and then enters the dialog's own event loop, so that the
 * callback acts as the user while exec() blocks; the result is inspected once the loop has ended.
 * Help is found by object name among the application's widgets, since the tests hold no pointer to
 * it. Each test starts in a fresh temporary current directory and ends with the help viewer
 * hidden.
 */
#include "app/HelpViewer.h"
#include "app/PeriodHost.h"
#include "app/TFilterForm.h"
#include "app/TPreviewForm.h"
#include "app/TWorkFolderForm.h"
#include "document/SettingsFiles.h"
#include "support/gui/FakePeriodHost.h"
#include "widgets/MessageBoxes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <functional>

using namespace qb;

namespace {

using FakeHost = test::FakePeriodHost;

// Finds the viewer among the windows first, then among all widgets. Returns null when nothing
// bears the name or the bearer is not a QDialog; the caller does not own the result.
QDialog* helpViewer()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "HelpViewer")
            return qobject_cast<QDialog*>(window);
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == "HelpViewer")
            return qobject_cast<QDialog*>(widget);
    return nullptr;
}

bool hasAnchor(const QTextDocument& document, const QString& name)
{
    // An anchor can sit on the block's own format or on a single text fragment. Both are searched,
    // because an empty block has no fragments to carry one.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.charFormat().anchorNames().contains(name))
            return true;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().anchorNames().contains(name))
                return true;
    }
    return false;
}

// Runs `whileOpen` once `dialog` is on screen in its own modal loop, then makes sure the loop ends.
bool execWith(QDialog& dialog, const std::function<void()>& whileOpen)
{
    bool ran = false;
    // The zero timer cannot fire until an event loop runs, so it must be queued before exec(),
    // which would otherwise block with nobody to act on the dialog.
    QTimer::singleShot(0, &dialog, [&] {
        QTRY_VERIFY(dialog.isVisible());
        whileOpen();
        // Reached even if a check inside whileOpen failed, since a QVERIFY there returns only from
        // that callback. True therefore means the callback ran, while Qt Test records its failures
        // separately.
        ran = true;
        // A dialog that the callback already closed keeps its own result, which lets callers
        // compare it with Accepted afterwards.
        if (dialog.isVisible())
            dialog.done(QDialog::Rejected);
    });
    dialog.exec();
    return ran;
}

} // namespace

// Qt Test calls the private slots by name: init and cleanup surround every test function and data
// row, and a slot ending in _data supplies the rows for its namesake.
class DialogMannersTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        folder.reset(new QTemporaryDir);
        QVERIFY(QDir::setCurrent(folder->path()));
    }

    void cleanup()
    {
        // Also runs after a failed check has cut a test short, so an open viewer does not carry
        // over into the next test.
        if (QDialog* help = helpViewer())
            help->hide();
    }

    void everyDialogHasACloseBoxOnlyAndAFixedSize()
    {
        FakeHost host;
        QMainWindow main;
        TFilterForm period(host, &main);
        TWorkFolderForm output(&main);
        TPreviewForm preview(&main);
        for (QDialog* dialog : std::initializer_list<QDialog*> { &period, &output, &preview }) {
            const Qt::WindowFlags flags = dialog->windowFlags();
            QVERIFY2(flags & Qt::WindowCloseButtonHint, qPrintable(dialog->objectName()));
            QVERIFY2(!(flags & Qt::WindowMinimizeButtonHint), qPrintable(dialog->objectName()));
            QVERIFY2(!(flags & Qt::WindowMaximizeButtonHint), qPrintable(dialog->objectName()));
            // Transient for the main window, so it can never hide it or be lost behind it.
            QCOMPARE(dialog->parentWidget(), &main);
            dialog->show();
            // Equal minimum and maximum sizes leave no room for resizing.
            QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
            dialog->hide();
        }
    }

    void enterOnACalendarPressesClose()
    {
        FakeHost host;
        TFilterForm period(host);
        const bool ran = execWith(period, [&] {
            auto* calendar = period.findChild<QCalendarWidget*>("Calendar1");
            auto* days = calendar->findChild<QAbstractItemView*>();
            days->setFocus();
            // The key goes to the calendar's inner item view, which would hold the focus in real
            // use, not to the QCalendarWidget around it.
            QTest::keyClick(days, Qt::Key_Return);
            QTRY_VERIFY(!period.isVisible());
        });
        QVERIFY(ran);
        QCOMPARE(period.result(), int(QDialog::Accepted));
        // Exactly one write: closing must store the range, and must not store it twice.
        QCOMPARE(host.rangeWrites, 1);
    }

    void aMinimisedDialogComesBackWithItsMainWindow()
    {
        FakeHost host;
        QMainWindow main;
        main.show();
        TFilterForm period(host, &main);
        period.show();
        // What a window manager does to the whole transient group when the dialog is minimised.
        main.setWindowState(Qt::WindowMinimized);
        period.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!period.isMinimized());
        // Checked without waiting, so the main window must already be restored by the time the
        // dialog is.
        QVERIFY(!main.isMinimized());
        QVERIFY(period.isVisible());
    }

    void theFocusedControlIsFramedCalendarsAsAWhole()
    {
        FakeHost host;
        TFilterForm period(host);
        period.show();
        // Keyboard focus belongs to the active window; without activation, setFocus() would only
        // be remembered for later.
        QApplication::setActiveWindow(&period);
        auto* calendar = period.findChild<QCalendarWidget*>("Calendar2");
        calendar->findChild<QAbstractItemView*>()->setFocus();
        QWidget* halo = period.findChild<QWidget*>("FocusHalo");
        QVERIFY(halo);
        QTRY_VERIFY(halo->isVisible());
        // Focus is on the inner view, yet the frame must enclose the whole calendar. geometry() is
        // relative to the parent, so the comparison relies on both widgets sharing one.
        QVERIFY(halo->geometry().contains(calendar->geometry()));
        auto* close = period.findChild<QWidget*>("Button1");
        close->setFocus();
        QTRY_VERIFY(halo->geometry().contains(close->geometry()));
        QVERIFY(!halo->geometry().intersects(calendar->geometry()));
    }

    void f1InAModalDialogShowsHelpAboveItAndEscClosesOnlyTheHelp()
    {
        FakeHost host;
        TWorkFolderForm output;
        const bool ran = execWith(output, [&] {
            auto* edit = output.findChild<QWidget*>("DirEdit");
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_F1);
            QDialog* help = helpViewer();
            QVERIFY(help);
            QTRY_VERIFY(help->isVisible());
            // A child of the modal dialog is the one window the dialog does not block.
            QCOMPARE(help->parentWidget(), &output);
            auto* browser = help->findChild<QTextBrowser*>("HelpBrowser");
            QVERIFY(browser->toPlainText().contains("Set Output Properties"));
            QTest::keyClick(browser, Qt::Key_Escape);
            QTRY_VERIFY(!help->isVisible());
            QVERIFY(output.isVisible());
        });
        QVERIFY(ran);
    }

    void theFolderDialogWarnsAtOkWhenTheFolderCannotBeMadeAndMayKeepIt()
    {
        MessageBoxes boxes;
        // One answer per OK click: false leaves the dialog open, then true accepts the folder
        // anyway.
        boxes.setScriptedAnswers({ false, true });
        TWorkFolderForm output(nullptr, &boxes);
        bool openAfterNo = false;
        const bool ran = execWith(output, [&] {
            auto* folder = output.findChild<QLineEdit*>("DirEdit");
            // Relative to the empty temporary directory, so "missing" does not exist and "deeper"
            // has no parent to be made in.
            folder->setText("missing/deeper");
            QTest::mouseClick(output.findChild<QPushButton*>("Button1"), Qt::LeftButton);
            openAfterNo = output.isVisible();
            QTest::mouseClick(output.findChild<QPushButton*>("Button1"), Qt::LeftButton);
            QTRY_VERIFY(!output.isVisible());
        });
        QVERIFY(ran);
        QVERIFY(openAfterNo);
        QCOMPARE(output.result(), int(QDialog::Accepted));
        QCOMPARE(boxes.shown().size(), std::size_t(2));
        const QString missing = QDir::current().absoluteFilePath("missing");
        QVERIFY2(boxes.shown()[0].text.contains(missing + ", the folder it would be made in, does not exist"),
            qPrintable(boxes.shown()[0].text));
        // The folder is kept as typed, not turned into an absolute path.
        QCOMPARE(output.outputSettings().folder, std::string("missing/deeper"));
    }

    void aFolderThatCanBeMadeNeedsNoWarning()
    {
        MessageBoxes boxes;
        boxes.setScriptedAnswers({});
        TWorkFolderForm output(nullptr, &boxes);
        execWith(output, [&] {
            // Its parent is the existing temporary directory, so unlike "missing/deeper" this
            // folder can be made and no box may appear.
            output.findChild<QLineEdit*>("DirEdit")->setText("new");
            QTest::keyClick(output.findChild<QLineEdit*>("DirEdit"), Qt::Key_Return);
            QTRY_VERIFY(!output.isVisible());
        });
        QCOMPARE(output.result(), int(QDialog::Accepted));
        QVERIFY(boxes.shown().empty());
    }

    void everyWindowHasItsHelpPage_data()
    {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("heading");
        QTest::newRow("main window") << int(MainWindowHelp) << "The main window";
        QTest::newRow("output settings") << int(OutputSettingsHelp) << "Set Output Properties";
        QTest::newRow("period") << int(PublicationPeriodHelp) << "Publication Period";
        QTest::newRow("actions edit") << int(ActionsEditHelp) << "Actions Edit";
        QTest::newRow("preview database") << int(PreviewDatabaseHelp) << "Preview Database";
    }

    void everyWindowHasItsHelpPage()
    {
        QFETCH(int, context);
        QFETCH(QString, heading);
        QWidget owner;
        // Returns with the viewer still open, so the checks below can read it directly.
        showHelp(&owner, context);
        QDialog* help = helpViewer();
        QVERIFY(help);
        auto* browser = help->findChild<QTextBrowser*>("HelpBrowser");
        // The page's anchor is in the document, under the window's heading.
        QVERIFY2(hasAnchor(*browser->document(), QString::number(context)), qPrintable(heading));
        QVERIFY(browser->toPlainText().contains(heading));
        help->hide();
    }

    void theActionsEditPageSaysWhatTheValueMeansForEachKindOfAction()
    {
        QWidget owner;
        showHelp(&owner, ActionsEditHelp);
        const QString text = helpViewer()->findChild<QTextBrowser*>("HelpBrowser")->toPlainText();
        for (const char* said : { "price", "whole number", "Val", "group" })
            QVERIFY2(text.contains(said, Qt::CaseInsensitive), said);
        helpViewer()->hide();
    }

private:
    // Replaced by init for each test; destroying a QTemporaryDir removes its directory from disk.
    std::unique_ptr<QTemporaryDir> folder;
};

// Supplies main() with a QApplication, which must exist before any widget is built. The moc output
// is included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(DialogMannersTest)
#include "DialogManners_test.moc"
