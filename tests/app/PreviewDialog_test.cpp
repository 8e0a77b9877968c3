/*
 * Tests the preview database dialog and the run that publishes news rows through it into a test
 * database over ODBC. The dialog takes its data source, catalog and user from the file "preview"
 * in the working folder, while the password stays in memory. For a run, a test writes that file,
 * builds a fake main window with one message in its data, calls UpdateSite1Click(), which returns
 * when the run is over, and then checks message boxes, gauge and stored rows. Input meant for a
 * dialog or a running update is queued beforehand, since both hold the test function until they
 * end.
 */
#include "../publish/PreviewTestDatabase.h"
#include "app/LocalPreviewRun.h"
#include "app/TPreviewForm.h"
#include "document/PreviewSettingsFile.h"
#include "widgets/MessageBoxes.h"
#include "widgets/PieGauge.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace qb;
using qb::test::Backend;
using qb::test::PreviewTestDatabase;

namespace {

// 1 September 2000, as a day count from 30 December 1899.
constexpr double Sep01 = 36770.0;

void writeFile(const char* name, const QByteArray& bytes)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under the folder, none of which may hold the password.
void expectNowhereIn(const QString& folder, const std::string& password)
{
    // An empty password would be found in any file, so callers must pass one with text in it.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int checked = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        QVERIFY2(!readFile(path).contains(QByteArray::fromStdString(password)), qPrintable(path));
        ++checked;
    }
    // An empty folder would pass without a single comparison, so at least one file must have been
    // looked at.
    QVERIFY(checked > 0);
}

// Runs `act` on the modal dialog once it is up.
void whenModal(std::function<void(QWidget*)> act)
{
    // Arm this before the call that opens the dialog, as that call blocks. The timer then fires in
    // the dialog's own event loop and sets itself again every 10 ms until a modal widget is up,
    // after which act runs once. The lambda holds a copy of act, but what act captures by
    // reference must still be alive then.
    QTimer::singleShot(10, [act] {
        if (QWidget* modal = QApplication::activeModalWidget())
            act(modal);
        else
            whenModal(act);
    });
}

// Selecting the old text first makes the typed text replace it. An empty text types nothing and so
// leaves the old one in place.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Queues a mouse click and then a press of Space, which makes two clicks on a button that accepts
// both. Unlike QTest::mouseClick, nothing is delivered here: the events wait until something
// processes the queue, which lets a test place input before a run starts. The queue takes
// ownership of the events.
void postClick(QWidget* widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease })
        QCoreApplication::postEvent(widget,
            new QMouseEvent(type, centre, global, Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    QCoreApplication::postEvent(
        widget, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
}

// A main window as the run sees it: the gauge, and a command button that must stay deaf while it runs.
struct FakeMainWindow {
    // Declared first because the members below take its address as they are built. It owns the
    // gauge and the button as their parent, so neither is deleted by hand.
    QWidget window;
    PieGauge* gauge = new PieGauge(&window);
    QPushButton* command = new QPushButton(QStringLiteral("Other command"), &window);
    MessageBoxes boxes { &window };
    NewsData data;
    int commandClicks = 0;
    std::vector<std::pair<int, bool>> gaugeSeen; // progress, visible

    FakeMainWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(gauge);
        layout->addWidget(command);
        gauge->hide();
        boxes.setScriptedAnswers({});
        QObject::connect(command, &QPushButton::clicked, [this] { ++commandClicks; });
        QObject::connect(gauge, &PieGauge::progressChanged,
            [this](int progress) { gaugeSeen.emplace_back(progress, gauge->isVisible()); });
        data.openAll();
        data.setPeriod(Sep01, Sep01 + 6);
        data.MessTable.append();
        data.MessTable.setDate("Date", Sep01);
        // The byte E9 is é in Latin-1; stringRows() looks for the same text as Unicode, so a match
        // also proves the conversion. The date is the first day of the period, which places the
        // message inside it.
        data.MessTable.setString("Message", "Caf\xE9 opens");
        data.MessTable.post();
        data.MessTable.refresh();
        // The gauge's isVisible() is true only while its window is shown too, and gaugeSeen
        // records that value.
        window.show();
    }

    std::vector<MessageBoxes::Shown> completed() const
    {
        return { { MessageBoxes::Kind::Information,
            QStringLiteral(
                "Site Updated complete.\n1 row written to OrvaniaNewsStrings and 0 rows to OrvaniaNews.") } };
    }
};

// Counts the sample message over a connection of its own, so the rows must be visible outside the
// run's connection. The result is -1 when the query returns no row, which cannot be mistaken for a
// count.
int stringRows(PreviewTestDatabase& database)
{
    auto connection = database.connect();
    OdbcStatement count(*connection, "select count(*) from OrvaniaNewsStrings where string = ?");
    count.bindText(1, u"Café opens");
    count.execute();
    return count.fetch() ? count.getInt(1) : -1;
}

// Writes the three lines in the order the dialog reads them and leaves the password out, so a
// server that wants one has to refuse the first attempt.
void writePreviewFileFor(const PreviewSettings& settings)
{
    writeFile("preview",
        QByteArray::fromStdString(
            settings.dataSource + "\r\n" + settings.catalog + "\r\n" + settings.user + "\r\n"));
}

} // namespace

class PreviewDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        folder.reset(new QTemporaryDir);
        QVERIFY(QDir::setCurrent(folder->path()));
    }

    // Steps out of the test's folder before init() deletes it, since some systems will not remove
    // a current directory.
    void cleanup() { QDir::setCurrent(QDir::tempPath()); }

    // The catalog reaches a server's data source; the run leaves it out for the demo's SQLite one.
    void withoutPreviewFileTheDemoDataSourceIsUsedWithTheDefaultCatalog()
    {
        TPreviewForm form;
        QCOMPARE(form.DataSourceEdit->text(), QStringLiteral("QuillboxPreview"));
        QCOMPARE(form.CatalogEdit->text(), QStringLiteral("Varnix2001"));
        QCOMPARE(form.UserEdit->text(), QStringLiteral("orvan"));
        QCOMPARE(form.PasswordEdit->text(), QString());
        QCOMPARE(form.PasswordEdit->echoMode(), QLineEdit::Password);
        QCOMPARE(form.windowTitle(), QStringLiteral("Preview Database"));
    }

    // A line that is missing and a line that is empty differ: "data source only" falls back to the
    // default catalog and user, while the demo's file gives an empty catalog.
    void thePreviewFileFillsTheDialog_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QString>("user");
        QTest::newRow("all three") << QByteArray("Varnix\r\nVarnix2001\r\neditor\r\n") << QString("Varnix")
                                   << QString("Varnix2001") << QString("editor");
        QTest::newRow("the demo's") << readFile(QStringLiteral(QB_SOURCE_DIR "/demo/preview"))
                                    << QString("QuillboxPreview") << QString("") << QString("orvan");
        QTest::newRow("data source only")
            << QByteArray("Varnix\r\n") << QString("Varnix") << QString("Varnix2001") << QString("orvan");
        QTest::newRow("LF lines, no last end")
            << QByteArray("A b\nC\nd") << QString("A b") << QString("C") << QString("d");
        // A file without content still counts as a file, so the data source comes out empty and
        // not as the default used when there is no file.
        QTest::newRow("empty file") << QByteArray() << QString("") << QString("Varnix2001")
                                    << QString("orvan");
    }

    void thePreviewFileFillsTheDialog()
    {
        QFETCH(QByteArray, file);
        writeFile("preview", file);
        TPreviewForm form;
        QTEST(form.DataSourceEdit->text(), "dataSource");
        QTEST(form.CatalogEdit->text(), "catalog");
        QTEST(form.UserEdit->text(), "user");
        QCOMPARE(form.previewSettings().password, std::string());
    }

    void okKeepsTheValuesAndWritesAllButThePassword()
    {
        // Semicolons and braces have a meaning in ODBC connection strings; the form must hand them
        // back unchanged.
        const std::string password = "S3cret;Pa{ss}";
        TPreviewForm form;
        whenModal([&](QWidget*) {
            typeInto(form.DataSourceEdit, QStringLiteral("Varnix"));
            typeInto(form.CatalogEdit, QStringLiteral("Varnix2001"));
            typeInto(form.UserEdit, QStringLiteral("editor"));
            typeInto(form.PasswordEdit, QString::fromStdString(password));
            QTest::mouseClick(form.OkButton, Qt::LeftButton);
        });
        QCOMPARE(form.exec(), int(QDialog::Accepted));

        QCOMPARE(readFile("preview"), QByteArray("Varnix\r\nVarnix2001\r\neditor\r\n"));
        const PreviewSettings settings = form.previewSettings();
        QCOMPARE(settings.dataSource, std::string("Varnix"));
        QCOMPARE(settings.user, std::string("editor"));
        QCOMPARE(settings.password, password);
        expectNowhereIn(folder->path(), password);
        TPreviewForm nextRun;
        QCOMPARE(nextRun.UserEdit->text(), QStringLiteral("editor"));
        QCOMPARE(nextRun.PasswordEdit->text(), QString());
    }

    void cancelPutsBackTheValuesLastConfirmed()
    {
        writeFile("preview", "Varnix\r\n\r\norvan\r\n");
        TPreviewForm form;
        // Counts as a confirmed value, so Cancel has to bring it back in place of "typed",
        // although the file knows nothing of it.
        form.setPassword("kept");
        whenModal([&](QWidget*) {
            typeInto(form.DataSourceEdit, QStringLiteral("Other"));
            typeInto(form.PasswordEdit, QStringLiteral("typed"));
            QTest::mouseClick(form.CancelButton, Qt::LeftButton);
        });
        QCOMPARE(form.exec(), int(QDialog::Rejected));

        QCOMPARE(form.DataSourceEdit->text(), QStringLiteral("Varnix"));
        QCOMPARE(form.PasswordEdit->text(), QStringLiteral("kept"));
        QCOMPARE(form.previewSettings().dataSource, std::string("Varnix"));
        QCOMPARE(readFile("preview"), QByteArray("Varnix\r\n\r\norvan\r\n"));
    }

    void lineBreaksInAValueCannotSplitTheFile()
    {
        // CR and LF become one space apiece, so "Var\r\nnix" gets two spaces and "or\nvan" gets
        // one. The file keeps its three lines, and the password is not among them.
        writePreviewSettings("preview", { "Var\r\nnix", "", "or\nvan", "secret", {} });
        QCOMPARE(readFile("preview"), QByteArray("Var  nix\r\n\r\nor van\r\n"));
    }

    void theRunMovesTheGaugeAndHoldsBackOtherInput()
    {
        PreviewTestDatabase database(Backend::SQLite);
        writePreviewFileFor(database.settings());
        FakeMainWindow main;
        LocalPreviewRun run(main.data, main.boxes, main.gauge, &main.window);

        // Queued before the run, so the events are still waiting when the run begins to process
        // its own.
        postClick(main.command);
        run.UpdateSite1Click();

        QCOMPARE(main.boxes.shown(), main.completed());
        QCOMPARE(stringRows(database), 1);
        QCOMPARE(main.commandClicks, 0);
        QVERIFY(main.gauge->isHidden());
        // The gauge passes 2, 6, 9 and 10 while visible, and is hidden again by the time the call
        // returns.
        QCOMPARE(main.gaugeSeen,
            (std::vector<std::pair<int, bool>> { { 2, true }, { 6, true }, { 9, true }, { 10, true } }));
        QVERIFY(!run.isRunning());

        // Once the run is over the window takes input again.
        postClick(main.command);
        QCoreApplication::processEvents();
        // These two are the mouse click and the Space just posted. Had the run merely delayed the
        // earlier pair, the count would be 4.
        QCOMPARE(main.commandClicks, 2);
    }

    void theCancelButtonUnderTheGaugeStopsTheRunAndWritesNothing()
    {
        PreviewTestDatabase database(Backend::SQLite);
        writePreviewFileFor(database.settings());
        FakeMainWindow main;
        LocalPreviewRun run(main.data, main.boxes, main.gauge, &main.window);
        // The button comes from the run's constructor, which puts it into the main window, so it
        // can be looked up by object name once run exists.
        auto* cancel = main.window.findChild<QPushButton*>("SiteGaugeCancel");
        QVERIFY(cancel);
        QVERIFY(cancel->isHidden());
        bool shownDuringTheRun = false;
        // Clicked as the editor would, once the run lets the window take events.
        QTimer::singleShot(0, cancel, [&] {
            shownDuringTheRun = cancel->isVisible();
            postClick(cancel);
        });

        run.UpdateSite1Click();

        QVERIFY(shownDuringTheRun);
        QCOMPARE(main.boxes.shown(),
            (std::vector<MessageBoxes::Shown> {
                { MessageBoxes::Kind::Information, QString::fromUtf8(CancelledMessage) } }));
        QCOMPARE(stringRows(database), 0);
        QVERIFY(cancel->isHidden());
        QVERIFY(main.gauge->isHidden());

        // The next run starts afresh.
        main.boxes.clearShown();
        // A cancel request left over from the first run would stop this one too, and no row would
        // be written.
        run.UpdateSite1Click();
        QCOMPARE(main.boxes.shown(), main.completed());
        QCOMPARE(stringRows(database), 1);
    }

    void theDemoSettingsReachTheDemoDatabase()
    {
        // As scripts/run sets the demo up: its data source in an odbc.ini of the working folder.
        QVERIFY(QFile::copy(QStringLiteral(QB_SOURCE_DIR "/demo/preview"), "preview"));
        const std::string database = QDir::current().filePath("preview.db").toStdString();
        writeFile("odbc.ini",
            QByteArray::fromStdString("[QuillboxPreview]\nDriver=SQLite3\nDatabase=" + database + "\n"));
        const QByteArray previousIni = qgetenv("ODBCINI");
        // unixODBC reads its user data sources from the file named in ODBCINI, so the name
        // QuillboxPreview leads to the database in this folder.
        qputenv("ODBCINI", QDir::current().filePath("odbc.ini").toLocal8Bit());
        {
            // The inner block closes this connection before the run opens its own. The environment
            // is declared first so that it outlives the connection, as ODBC requires.
            OdbcEnvironment environment;
            OdbcConnection connection(environment, "Driver=SQLite3;Database=" + database + ";");
            for (const std::string& statement :
                test::schemaStatements(std::filesystem::path(QB_SOURCE_DIR) / "sql" / "sqlite.sql"))
                connection.execute(statement);
        }
        FakeMainWindow main;
        LocalPreviewRun run(main.data, main.boxes, main.gauge, &main.window);
        run.UpdateSite1Click();
        qputenv("ODBCINI", previousIni);

        QCOMPARE(main.boxes.shown(), main.completed());
        OdbcEnvironment environment;
        OdbcConnection check(environment, "Driver=SQLite3;Database=" + database + ";");
        OdbcStatement count(check, "select count(*) from OrvaniaNewsStrings");
        count.execute();
        QVERIFY(count.fetch());
        QCOMPARE(count.getInt(1), 1);
        // SQLite creates a database file that does not exist yet, so a catalog passed on as a
        // database name would leave a file called Varnix2001 here.
        QVERIFY2(!QFile::exists("Varnix2001"), "no catalog reached the SQLite driver as a database file");
    }

    void aRefusedPasswordIsAskedForAndKeptInMemoryOnly()
    {
        PreviewTestDatabase database(Backend::PostgreSQL);
        if (!database.skipReason().empty())
            QSKIP(database.skipReason().c_str());
        const std::string password = database.settings().password;
        writePreviewFileFor(database.settings());
        FakeMainWindow main;
        LocalPreviewRun run(main.data, main.boxes, main.gauge, &main.window);
        int asked = 0;
        // The preview file holds no password, so the first attempt is refused and the run opens
        // this question from within UpdateSite1Click(). The answer therefore has to be prepared
        // before that call.
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog);
            ++asked;
            QCOMPARE(dialog->textEchoMode(), QLineEdit::Password);
            QVERIFY(dialog->labelText().contains(QStringLiteral("\"orvan\"")));
            dialog->setTextValue(QString::fromStdString(password));
            dialog->accept();
        });

        run.UpdateSite1Click();
        QCOMPARE(asked, 1);
        QCOMPARE(main.boxes.shown(), main.completed());
        QCOMPARE(stringRows(database), 1);

        // The next run uses the password kept from the question, without asking again.
        main.boxes.clearShown();
        // whenModal() has done its one action by now, so nothing would answer a second question
        // and the run would stay waiting at it.
        run.UpdateSite1Click();
        QCOMPARE(asked, 1);
        QCOMPARE(main.boxes.shown(), main.completed());
        QCOMPARE(run.previewForm()->previewSettings().password, password);
        expectNowhereIn(folder->path(), password);
        expectNowhereIn(QString::fromStdString(database.folder().string()), password);
    }

    void givingUpThePasswordQuestionEndsWithTheServersRefusal()
    {
        PreviewTestDatabase database(Backend::PostgreSQL);
        if (!database.skipReason().empty())
            QSKIP(database.skipReason().c_str());
        writePreviewFileFor(database.settings());
        FakeMainWindow main;
        LocalPreviewRun run(main.data, main.boxes, main.gauge, &main.window);
        // Rejecting stands for Cancel in the password question. The run then has no further
        // password to try and reports the refusal of the first attempt in a single error box.
        whenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });

        run.UpdateSite1Click();

        QCOMPARE(main.boxes.shown().size(), std::size_t(1));
        const MessageBoxes::Shown shown = main.boxes.shown().front();
        QCOMPARE(shown.kind, MessageBoxes::Kind::Error);
        QVERIFY2(shown.text.contains(QStringLiteral("no password supplied")), qPrintable(shown.text));
        QCOMPARE(stringRows(database), 0);
        QVERIFY(main.gauge->isHidden());
    }

private:
    std::unique_ptr<QTemporaryDir> folder;
};

QTEST_MAIN(PreviewDialogTest)
#include "PreviewDialog_test.moc"
