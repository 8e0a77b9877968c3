// File, "Inspect News...": the dialog on the window's tables and the news of its working folder.
#include "app/NewsReportDialog.h"
#include "data/TableFile.h"
#include "publish/NewsFile.h"
#include "publish/PeriodReader.h"
#include "support/FileBytes.h"
#include "support/gui/MainWindowTest.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>

using namespace qb;
namespace fs = std::filesystem;

// There is no init() here: each test calls openOnDemo() first, because the demo files must be in
// the folder before the window loads its tables.
class InspectNewsTest : public test::MainWindowTest {
    Q_OBJECT

    // The window on a copy of the demo, with the news Create would write for its period in "news".
    TMainForm& openOnDemo()
    {
        enterFreshFolder();
        for (const char* name : { "MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV", "range", "name" })
            fs::copy_file(fs::path(QB_SOURCE_DIR) / "demo" / name, fs::path(folder().toStdString()) / name);
        TMainForm& window = openWindow([](Table& table) { LoadPersistent(table); });
        // The expected bytes come from the loaded tables, so this has to follow openWindow().
        news_ = newsBytes(readPeriod(data()));
        test::writeFileBytes(fs::path(folder().toStdString()) / "news", news_);
        return window;
    }

    // Opens the dialog through the File menu, runs `inside` while it is shown, then closes it.
    void whileShown(const std::function<void(NewsReportDialog&)>& inside)
    {
        // The dialog is found by its object name, which differs from its class name.
        auto* dialog = form().findChild<NewsReportDialog*>("NewsDecoder");
        QVERIFY(dialog);
        bool ran = false;
        // Queued before the menu command, which blocks while the dialog is open. A failed check in
        // `inside` returns only from `inside`, so reject() still closes the dialog.
        QTimer::singleShot(0, dialog, [&] {
            ran = dialog->isVisible();
            inside(*dialog);
            dialog->reject();
        });
        trigger("InspectNews1");
        // Fails if the command returned without the dialog having been shown.
        QVERIFY(ran);
    }

    // The bytes openOnDemo() wrote to "news", kept for expected sizes, for cutting and for the
    // final comparison.
    std::string news_;

private slots:
    void cleanup() { closeWindow(); }

    void showsTheWorkingFoldersNewsAndComparesItWithThePeriod()
    {
        openOnDemo();
        data().MessTable.first();
        // Moves off the first row, so that a cursor merely reset to the start would be noticed.
        data().MessTable.next();
        const auto place = data().MessTable.cursorPosition();
        whileShown([&](NewsReportDialog& dialog) {
            QCOMPARE(dialog.FileEdit->text(), QDir(folder()).absoluteFilePath("news"));
            dialog.InspectButton->click();
            const QString report = dialog.ReportMemo->toPlainText();
            QVERIFY2(report.startsWith(QStringLiteral("news: %1 bytes, 20 records\n").arg(news_.size())),
                qPrintable(report));
            QVERIFY(report.contains("Record 2 at byte 30: 01.09.2000, economic message (type 0), 3 words"));
            QVERIFY(report.contains("    | The harvest has begun in \n"));
            // Comparing is optional: the report mentions it only once the box is ticked.
            QVERIFY(!report.contains("Compared"));

            dialog.CompareBox->setChecked(true);
            dialog.InspectButton->click();
            QVERIFY(dialog.ReportMemo->toPlainText().contains("The file is what Create would write now."));
        });
        // The comparison walked the period; the editor's row is current again.
        QCOMPARE(data().MessTable.cursorPosition(), place);
        // Inspecting must leave the file itself as it was.
        QCOMPARE(test::fileBytes(fs::path(folder().toStdString()) / "news"), news_);
    }

    void aCutFileIsShownUpToItsDamageAndAMissingOneIsNamed()
    {
        openOnDemo();
        // The cut falls inside record 2, which starts at byte 30. Its text starts at byte 41 and
        // would need 69 bytes, up to 110, but 100 - 41 = 59 are left.
        test::writeFileBytes(fs::path(folder().toStdString()) / "cut", news_.substr(0, 100));
        whileShown([&](NewsReportDialog& dialog) {
            // A bare name is looked up in the working folder, where the cut file was written.
            dialog.FileEdit->setText("cut");
            dialog.InspectButton->click();
            QVERIFY(dialog.ReportMemo->toPlainText().contains(
                "Damaged at byte 41 of 100: the record announces 69 text bytes, but 59 bytes are left."));
            dialog.FileEdit->setText("nothing-here");
            dialog.InspectButton->click();
            QVERIFY(dialog.ReportMemo->toPlainText().contains("nothing-here"));
        });
    }

    void aFileOfAnotherPeriodDiffersFromThisOne()
    {
        openOnDemo();
        // Moves the window one week on, while the file still holds the demo's period. Record 1
        // therefore differs by date: 01.09 in the file, 08.09 now.
        data().setPeriod(36777.0, 36783.0); // 08.09.2000 to 14.09.2000
        whileShown([&](NewsReportDialog& dialog) {
            dialog.CompareBox->setChecked(true);
            dialog.InspectButton->click();
            const QString report = dialog.ReportMemo->toPlainText();
            QVERIFY2(report.contains("Period 08.09.2000-14.09.2000"), qPrintable(report));
            QVERIFY(report.contains("Record 1 of the file, 1 now: differs:\n  date 01.09.2000 in the file, "
                                    "08.09.2000 now"));
            // The report of a difference and the message of a full match must not appear together.
            QVERIFY(!report.contains("The file is what Create would write now."));
        });
    }
};

QTEST_MAIN(InspectNewsTest)
#include "NewsReportDialog_test.moc"
