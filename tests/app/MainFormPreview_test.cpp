// "Preview Database..." and "Make Local Preview" reached through the real window's Options and Actions menus.
#include "../publish/PreviewTestDatabase.h"
#include "app/FindController.h"
#include "app/LocalPreviewRun.h"
#include "app/TMainForm.h"
#include "app/TPreviewForm.h"
#include "publish/FolderDataSources.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/PieGauge.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::test::Backend;
using qb::test::PreviewTestDatabase;

namespace {

// The table keeps dates as day numbers. Day 36526 is 01.01.2000, and 244 days later, in a leap
// year, comes 01.09.2000: 36526 + 244 = 36770.
constexpr double Sep1 = 36770.0;

// Counts over a connection of its own, so it sees what the run left in the database and not the
// program's view of it. The table name is pasted into the SQL, so pass only a literal. -1 means no
// row came back, which keeps that case apart from an empty table's 0.
int rowsOf(PreviewTestDatabase& database, const char* table)
{
    auto connection = database.connect();
    OdbcStatement count(*connection, std::string("select count(*) from ") + table);
    count.execute();
    return count.fetch() ? count.getInt(1) : -1;
}

// The folder's "preview" file: data source, catalog and user, one a line.
void writePreviewFile(
    const std::string& dataSource, const std::string& catalog = {}, const std::string& user = "orvan")
{
    // The path is relative: call this after enterFreshFolder() and before openWindow(), which
    // reads the file. An empty catalog still gets its line, so the user stays on the third.
    QFile preview("preview");
    preview.open(QIODevice::WriteOnly);
    preview.write(QByteArray::fromStdString(dataSource + "\r\n" + catalog + "\r\n" + user + "\r\n"));
}

std::string sqliteSchema()
{
    QFile file(QStringLiteral(QB_SOURCE_DIR "/sql/sqlite.sql"));
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

// The user's ODBC file as a fresh account has it, empty, for as long as it lives.
class EmptyUserOdbcFile {
public:
    EmptyUserOdbcFile()
    {
        if (const char* previous = std::getenv("ODBCINI"))
            previous_ = previous;
        // Opening for writing creates the file with no content; the temporary QFile closes it
        // again at the end of the statement.
        QFile(file()).open(QIODevice::WriteOnly);
        ::setenv("ODBCINI", qPrintable(file()), 1);
    }
    ~EmptyUserOdbcFile()
    {
        // The variable is put back before home_ is destroyed and its folder removed, so it is not
        // left pointing at a deleted file.
        if (previous_)
            ::setenv("ODBCINI", previous_->c_str(), 1);
        else
            ::unsetenv("ODBCINI");
    }
    QString file() const { return home_.filePath("odbc.ini"); }

private:
    QTemporaryDir home_;
    // Empty when ODBCINI was not set at all, which the destructor must undo by unsetting it rather
    // than by setting an empty value.
    std::optional<std::string> previous_;
};

} // namespace

// Each test enters a fresh folder, writes "preview" there, opens the window and only then adds
// messages and triggers the menu actions. Message boxes and the publish question are recorded by
// the harness and checked afterwards.
class MainFormPreviewTest : public MainWindowTest {
    // A message of each type given on 01.09.2000, and that day as the period.
    void addNewsOfSep1(std::initializer_list<int> types)
    {
        Table& messages = data().MessTable;
        for (int type : types) {
            messages.insert();
            messages.setDate("Date", Sep1);
            messages.setInteger("Type", type);
            messages.setString("Message", "News of the day");
            messages.post();
        }
        // First and last day are the same, so the period is that single day.
        data().setPeriod(Sep1, Sep1);
        messages.refresh();
    }

    Q_OBJECT

private slots:
    // Qt Test runs this after every test function, a failed one too, so no window is carried into
    // the next folder.
    void cleanup() { closeWindow(); }

    void makeLocalPreviewWritesThePeriodThroughTheMenu()
    {
        enterFreshFolder();
        PreviewTestDatabase database(Backend::SQLite);
        const PreviewSettings settings = database.settings();
        writePreviewFile(settings.dataSource, settings.catalog, settings.user);
        openWindow(); // reads "preview"

        addNewsOfSep1({ EconomicMessage, HintOfTheDay });

        QVERIFY(command("PreviewDatabase1"));
        QVERIFY(form().previewRun()->previewForm());
        trigger("UpdateSite1");
        QCOMPARE(boxes().shown().size(), std::size_t(1));
        // The success text, then how many rows the run wrote.
        QVERIFY(boxes().shown().front().text.startsWith(
            QStringLiteral("Site Updated complete.\n2 rows written to OrvaniaNewsStrings and ")));
        // One row for each of the two messages added above.
        QCOMPARE(rowsOf(database, "OrvaniaNewsStrings"), 2);
        QVERIFY(part<PieGauge>("SiteGauge")->isHidden());
    }

    void aFolderWithItsOwnDataSourcePreviewsWithoutTheOdbcFiles()
    {
        enterFreshFolder();
        const EmptyUserOdbcFile userFile;
        // A name of its own: the driver manager remembers data sources it has read.
        const std::string name = "QbOwn_" + uniqueTestSuffix();
        makeFolderPreview(std::filesystem::current_path(), name, sqliteSchema());
        writePreviewFile(name);
        openWindow();
        addNewsOfSep1({ EconomicMessage });

        form().publishGate().setShowsDialog(true);
        bool offered = false;
        // trigger() does not return while the modal summary is open, so the click is queued
        // beforehand and runs in the dialog's own event loop. The captured locals outlive it for
        // the same reason.
        QTimer::singleShot(0, this, [&] {
            auto* summary = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(summary);
            auto* publish = summary->findChild<QPushButton*>("PublishButton");
            // A QVERIFY in the lambda leaves only the lambda, so the finding is stored and checked
            // after trigger(). Without the button the dialog is rejected, or the test would hang.
            offered = publish != nullptr;
            if (publish)
                publish->click();
            else
                summary->reject();
        });
        trigger("UpdateSite1");
        QVERIFY(offered);
        QCOMPARE(boxes().shown().size(), std::size_t(1));
        QVERIFY2(boxes().shown().front().text.startsWith(QStringLiteral("Site Updated complete.")),
            qPrintable(boxes().shown().front().text));
        OdbcEnvironment environment;
        // Names the driver and the database file directly, relative to the working folder, so this
        // check does not depend on the data source's declaration.
        OdbcConnection own(environment, "DRIVER={SQLite3};Database=preview.db;");
        OdbcStatement count(own, "select count(*) from OrvaniaNewsStrings");
        count.execute();
        QVERIFY(count.fetch());
        QCOMPARE(count.getInt(1), 1);
        QFile user(userFile.file());
        QVERIFY(user.open(QIODevice::ReadOnly));
        // Still empty: the run declared nothing in the user's file.
        QCOMPARE(user.readAll(), QByteArray());
    }

    void anUndeclaredDataSourceOffersNoPublishAndSaysHowToDeclareOne()
    {
        enterFreshFolder();
        const EmptyUserOdbcFile userFile;
        const std::string name = "QbNone_" + uniqueTestSuffix();
        writePreviewFile(name);
        openWindow();
        form().publishGate().setShowsDialog(true);
        // Both flags start at the value that fails, so a summary that never appears cannot pass
        // the test.
        bool publishOffered = true;
        bool cancelIsDefault = false;
        QString verdict;
        QTimer::singleShot(0, this, [&] {
            auto* summary = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(summary && summary->objectName() == "PublishSummary");
            publishOffered = summary->findChild<QPushButton*>("PublishButton") != nullptr;
            cancelIsDefault = summary->findChild<QPushButton*>("CancelButton")->isDefault();
            verdict = summary->findChild<QLabel*>("SummaryVerdict")->text();
            summary->reject();
        });
        trigger("UpdateSite1");
        QVERIFY(!publishOffered);
        QVERIFY(cancelIsDefault);
        QVERIFY2(verdict.contains(QString::fromStdString("Declare it in a [" + name
                     + "] section of odbc.ini in the working folder or of ~/.odbc.ini")),
            qPrintable(verdict));
        QVERIFY(boxes().shown().empty());
    }

    void makeLocalPreviewWithAFilterOnWritesTheWholePeriodAndItsSummarySaysSo()
    {
        enterFreshFolder();
        PreviewTestDatabase database(Backend::SQLite);
        const PreviewSettings settings = database.settings();
        writePreviewFile(settings.dataSource, settings.catalog, settings.user);
        openWindow();
        addNewsOfSep1({ EconomicMessage, HintOfTheDay });

        MessageFilter hintsOnly;
        // Only hints stay visible: one of the two messages in the grid, while both must reach the
        // database.
        hintsOnly.economic = hintsOnly.zimbits = false;
        form().finder()->setFilter(hintsOnly);
        QCOMPARE(gridMessages().size(), 1);
        QVERIFY(command("PreviewDatabase1"));
        trigger("UpdateSite1");
        QCOMPARE(rowsOf(database, "OrvaniaNewsStrings"), 2);
        // The gate keeps what it asked even when no dialog is shown; the filter's remark is the
        // last fact of the latest question.
        const std::vector<std::string>& facts = form().publishGate().asked().back().facts;
        QCOMPARE(QString::fromStdString(facts.back()),
            QString("The grid shows a filter (Hints); the whole period is published."));
    }
};

QTEST_MAIN(MainFormPreviewTest)
#include "MainFormPreview_test.moc"
