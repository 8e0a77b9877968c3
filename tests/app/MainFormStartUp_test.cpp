#include "app/StartUp.h"
#include "app/TAboutBox.h"
#include "app/TFilterForm.h"
#include "app/TForm2.h"
#include "app/TMainForm.h"
#include "app/TSplash_Form.h"
#include "app/TWorkFolderForm.h"
#include "data/TableFile.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/DbGrid.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TableModel.h"

#include "support/FileBytes.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <map>

using namespace qb;
namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> folderContents(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = test::fileBytes(entry.path());
    return files;
}

// A working folder made from the demo, in a temporary folder that is the current one for the test.
class WorkingFolder {
public:
    WorkingFolder()
    {
        fs::copy(fs::path(QB_SOURCE_DIR) / "demo", path(), fs::copy_options::recursive);
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
    }
    ~WorkingFolder() { QDir::setCurrent(previous_); }

    fs::path path() const { return fs::path(dir_.path().toStdString()); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

MessageBoxes& answeringNothing(MessageBoxes& boxes)
{
    boxes.setScriptedAnswers({});
    return boxes;
}

// The program started in a working folder made from the demo; no message box waits for a user.
struct DemoRun {
    WorkingFolder folder;
    MessageBoxes boxes;
    StartUp run { answeringNothing(boxes) };
};

} // namespace

class MainFormStartUpTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        loadPictures();
    }

    void noDisplayIsToldInOneLine()
    {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        qunsetenv("QT_QPA_PLATFORM");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        const auto problem = missingDisplay();
        qputenv("DISPLAY", ":99");
        const bool withDisplay = !missingDisplay().has_value();
        qunsetenv("DISPLAY");
        qputenv("QT_QPA_PLATFORM", platform);
        if (!display.isEmpty())
            qputenv("DISPLAY", display);
        if (!wayland.isEmpty())
            qputenv("WAYLAND_DISPLAY", wayland);
        QVERIFY(problem.has_value());
        QCOMPARE(*problem,
            std::string("Quillbox needs a graphical display (set DISPLAY, or run it under xvfb-run)"));
        QVERIFY(withDisplay);
    }

    void startsInTheDemoFolderWithItsTablesAndPeriod()
    {
        DemoRun demo;
        QVERIFY(demo.run.start());
        TMainForm* form = demo.run.mainForm();
        QVERIFY(form);
        QVERIFY(demo.boxes.shown().empty());
        QVERIFY(demo.run.splash()->isHidden());
        QCOMPARE(demo.run.splash()->size(), QSize(299, 124));
        QCOMPARE(demo.run.splash()->findChild<QLabel*>("Image1")->pixmap().size(), QSize(299, 124));
        QVERIFY(demo.run.splash()->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(demo.run.splash()->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(form->findChild<TWorkFolderForm*>() && form->findChild<TAboutBox*>()
            && form->findChild<TFilterForm*>() && form->findChild<TForm2*>());
        QVERIFY(form->newsData().MessTable.GetRecordCount() > 0);
        QVERIFY(test::part<DbGrid>(*form, "MessGrid")->tableModel()->rowCount() > 0);
        QVERIFY(test::part<QLabel>(*form, "StatusPanel0")->text().startsWith("Period: "));
    }

    void theEndOfTheRunSavesTypedText()
    {
        DemoRun demo;
        QVERIFY(demo.run.start());
        TMainForm* form = demo.run.mainForm();
        Table& messages = form->newsData().MessTable;
        messages.first();
        messages.edit();
        messages.setString("Message", "Edited before the end");
        demo.run.finish(demo.folder.path() / "recovery");
        QVERIFY(demo.boxes.shown().empty());
        QVERIFY(test::fileBytes(demo.folder.path() / "MESS.CSV").find("Edited before the end")
            != std::string::npos);
    }

    void aTableThatCannotBeSavedIsToldWithItsRecoveryCopy()
    {
        DemoRun demo;
        QVERIFY(demo.run.start());
        // A folder where the temporary file should go makes the save of MESS.CSV fail.
        fs::create_directory(demo.folder.path() / temporaryFileFor("MESS.CSV"));
        const std::string before = test::fileBytes(demo.folder.path() / "MESS.CSV");
        demo.run.finish(demo.folder.path() / "recovery");

        QCOMPARE(demo.boxes.shown().size(), std::size_t(1));
        const QString text = demo.boxes.shown()[0].text;
        QCOMPARE(demo.boxes.shown()[0].kind, MessageBoxes::Kind::Error);
        QVERIFY2(text.contains("MESS.CSV could not be saved"), qPrintable(text));
        const QString recovery = QString::fromStdString((demo.folder.path() / "recovery").string());
        QVERIFY2(text.contains(recovery), qPrintable(text));
        QCOMPARE(test::fileBytes(demo.folder.path() / "MESS.CSV"), before);
    }

    void aTableFileThatCannotBeReadStopsTheStartAndWritesNothing()
    {
        WorkingFolder folder;
        {
            std::ofstream acts(folder.path() / "ACTS.CSV", std::ios::app | std::ios::binary);
            acts << "\"12x\",\"1\",\"1\",\"0\",\"0\",\"0\",,,\r\n";
        }
        const auto before = folderContents(folder.path());
        MessageBoxes boxes;
        boxes.setScriptedAnswers({});
        {
            StartUp run(boxes);
            QVERIFY(!run.start());
            QVERIFY(!run.mainForm());
            QVERIFY(run.splash()->isHidden());
            run.finish(folder.path() / "recovery");
        }
        QCOMPARE(boxes.shown().size(), std::size_t(1));
        const QString text = boxes.shown()[0].text;
        QCOMPARE(boxes.shown()[0].kind, MessageBoxes::Kind::Error);
        QVERIFY2(text.contains("ACTS.CSV") && text.contains("line"), qPrintable(text));
        QVERIFY2(text.contains("12x"), qPrintable(text));
        QVERIFY(folderContents(folder.path()) == before);
    }
};

QTEST_MAIN(MainFormStartUpTest)
#include "MainFormStartUp_test.moc"
