// The command line: how it is read, and the real program started with it, without a display for
// everything but the window.
#include "app/StartUp.h"
#include "app/TMainForm.h"
#include "app/TWorkFolderForm.h"
#include "cli/CommandLine.h"
#include "cli/UserFolder.h"
#include "data/ChangeJournal.h"
#include "data/DateValue.h"
#include "data/FileSystem.h"
#include "data/FolderLock.h"
#include "data/Recovery.h"
#include "data/TableFile.h"
#include "document/RunJournal.h"
#include "document/SettingsFiles.h"
#include "shared/TestStore.h"
#include "support/ScheduleBuilder.h"
#include "widgets/MessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

#include <sys/stat.h>

using namespace qb;
namespace fs = std::filesystem;

namespace {

// Checks the command line on two levels: CommandLine::parse() is called directly with word lists,
// and the built program is started as a child process on a scratch copy of the demo. Scratch makes
// the copy, runs the program in the folder above it without a display and hands back exit code and
// both output streams as a Run. Many tests take keptFiles() before and after, to show that tables
// and settings stay as they were. The last two tests work inside the test process: one makes a
// working folder with makeWorkingFolderFrom(), the other starts the window through StartUp.
const QStringList tableFiles { "MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV" };
const QStringList settingsFiles { "range", "name", "preview" };

// A file that is missing or can't be opened reads as empty. Two missing files therefore compare as
// equal, and a check that something is not contained passes for a missing file, so such tests need
// a second check that the file is there or has text.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file; a caller that wants to append passes the old contents along, as the
// test that adds a line to ACTS.CSV does. A failing QVERIFY leaves just this helper: the test is
// marked as failed but goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// What one run of the program left behind. An exit code of -1 means that it gave none of its own:
// it didn't start, ran out of time or crashed. In the first two cases both texts are empty as
// well.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// A scratch folder that holds a copy of the demo as "work" and is the program's current folder, so
// every run names the working folder by a relative path.
class Scratch {
public:
    Scratch()
    {
        fs::copy(fs::path(QB_SOURCE_DIR) / "demo", work().toStdString(), fs::copy_options::recursive);
        QDir(work()).mkdir("out");
    }

    QString path() const { return dir_.path(); }
    QString work() const { return dir_.filePath("work"); }
    QString inWork(const QString& name) const { return QDir(work()).filePath(name); }

    // Starts the program, gives it the input, waits for its end and collects what it wrote. The
    // variables in extra are laid over the system environment last, so they win over inherited
    // ones and could even bring back a display variable removed here.
    Run run(const QStringList& arguments, const QProcessEnvironment& extra = {}, const QByteArray& input = {})
    {
        QProcess quillbox;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without any display: only the window needs one.
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        for (const QString& key : extra.keys())
            environment.insert(key, extra.value(key));
        quillbox.setProcessEnvironment(environment);
        quillbox.setWorkingDirectory(path());
        quillbox.start(QUILLBOX_BINARY, arguments);
        if (!quillbox.waitForStarted())
            return {};
        quillbox.write(input);
        // Ends the program's input. Without this a run that reads standard input to its end would
        // wait until the time limit.
        quillbox.closeWriteChannel();
        // After 60 seconds the program is killed and waited for, so that it doesn't outlive the
        // test, and the default Run makes the caller's exit code check fail.
        if (!quillbox.waitForFinished(60000)) {
            quillbox.kill();
            quillbox.waitForFinished();
            return {};
        }
        // An exit code means something only after a normal exit, so a crash becomes -1 instead of
        // a number that might match an expected one.
        return { quillbox.exitStatus() == QProcess::NormalExit ? quillbox.exitCode() : -1,
            QString::fromUtf8(quillbox.readAllStandardOutput()),
            QString::fromUtf8(quillbox.readAllStandardError()) };
    }

    // The files the runs must never rewrite, as they are now.
    QMap<QString, QByteArray> keptFiles() const
    {
        QMap<QString, QByteArray> files;
        // Seven files, four tables and three settings, compared byte for byte by name; "news" and
        // "out" aren't among them, because Create is meant to write those.
        for (const QString& name : tableFiles + settingsFiles)
            files[name] = contentsOf(inWork(name));
        return files;
    }

private:
    QTemporaryDir dir_;
};

// A SQLite preview database with its data source in an odbc.ini of the scratch folder, named in the
// working folder's "preview".
QProcessEnvironment sqlitePreview(Scratch& scratch)
{
    const QString database = QDir(scratch.path()).filePath("preview.db");
    QProcess sqlite;
    // The script comes in as standard input, and -bail makes sqlite3 stop at the first error with
    // a failing exit code. In that case, or without sqlite3, the returned environment is empty,
    // which a caller sees by the missing ODBCINI.
    sqlite.setStandardInputFile(QStringLiteral(QB_SOURCE_DIR "/sql/sqlite.sql"));
    sqlite.start("sqlite3", { "-bail", database });
    if (!sqlite.waitForFinished() || sqlite.exitCode() != 0)
        return {};
    // The process id keeps the data source name apart from that of another test process running at
    // the same time.
    const QString dataSource = QStringLiteral("QbCommandLine%1").arg(QCoreApplication::applicationPid());
    writeFile(QDir(scratch.path()).filePath("odbc.ini"),
        QStringLiteral("[%1]\nDriver=SQLite3\nDatabase=%2\n").arg(dataSource, database).toUtf8());
    writeFile(scratch.inWork("preview"), (dataSource + "\r\n\r\norvan\r\n").toUtf8());
    QProcessEnvironment environment;
    // ODBCINI sends the ODBC driver manager to the scratch file in place of the user's own
    // settings. QB_PREVIEW_DB carries the database path back to the test, which reads it for its
    // queries.
    environment.insert("ODBCINI", QDir(scratch.path()).filePath("odbc.ini"));
    environment.insert("QB_PREVIEW_DB", database);
    return environment;
}

// Asks the database file through the sqlite3 program, apart from the program under test. When the
// query fails the answer is an empty text, so a comparison with a count such as "20" fails too.
QString sqliteAnswer(const QString& database, const QString& query)
{
    QProcess sqlite;
    sqlite.start("sqlite3", { database, query });
    sqlite.waitForFinished();
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void readsWhatIsAsked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("folder");
        // Lists the parts a request holds in the fixed order in which readsWhatIsAsked() collects
        // them, not the order of the arguments; an empty summary means that none of those parts
        // may be set.
        QTest::addColumn<QString>("summary");

        using Mode = ProgramRequest::Mode;
        QTest::newRow("nothing") << QStringList {} << int(Mode::Window) << ""
                                 << "";
        QTest::newRow("folder") << QStringList { "news/work" } << int(Mode::Window) << "news/work"
                                << "";
        // After "--" a word that begins with a dash is a folder name and no longer an option.
        QTest::newRow("folder after --") << QStringList { "--", "-odd" } << int(Mode::Window) << "-odd"
                                         << "";
        QTest::newRow("user folder") << QStringList { "--user-folder" } << int(Mode::Window) << ""
                                     << "user";
        QTest::newRow("version") << QStringList { "--version" } << int(Mode::Version) << ""
                                 << "";
        QTest::newRow("help") << QStringList { "--help" } << int(Mode::Help) << ""
                              << "";
        QTest::newRow("publish check") << QStringList { "publish", "w" } << int(Mode::Publish) << "w"
                                       << "";
        // Day and month may be given without their leading zeros: "1.9.2000" is read as the same
        // day as "01.09.2000".
        QTest::newRow("publish all") << QStringList { "publish", "w", "--from", "1.9.2000", "--to",
            "07.09.2000", "--create", "--preview" }
                                     << int(Mode::Publish) << "w"
                                     << "01.09.2000-07.09.2000 create preview";
        QTest::newRow("publish spelling")
            << QStringList { "publish", "w", "--spelling" } << int(Mode::Publish) << "w"
            << "spelling";
        QTest::newRow("publish password from input")
            << QStringList { "publish", "--preview", "--password-stdin", "w" } << int(Mode::Publish) << "w"
            << "preview stdin";
        QTest::newRow("inspect") << QStringList { "inspect", "out/orvan.news" } << int(Mode::Inspect) << ""
                                 << "file out/orvan.news";
        QTest::newRow("inspect compared") << QStringList { "inspect", "news", "--folder", "w", "--compare",
            "--from", "01.09.2000", "--to", "02.09.2000" }
                                          << int(Mode::Inspect) << "w"
                                          << "01.09.2000-02.09.2000 compare file news";
        QTest::newRow("find") << QStringList { "find", "w", "gate" } << int(Mode::Find) << "w"
                              << "pattern gate";
        // The pattern begins with a dash and still has to be taken as the pattern, not refused as
        // an unknown option; the options may stand before, between and after the plain words.
        QTest::newRow("find everywhere by a regular expression")
            << QStringList { "find", "--regex", "w", "-?\\d+", "--whole-schedule" } << int(Mode::Find) << "w"
            << "regex whole pattern -?\\d+";
        QTest::newRow("share") << QStringList { "share", "w", "postgresql://db/news" } << int(Mode::Share)
                               << "w"
                               << "store postgresql://db/news";
        // Here the address comes before the folder, the other way round than for share, following
        // the direction in which the schedule is copied.
        QTest::newRow("export over the folder's tables")
            << QStringList { "export", "postgresql://db/news", "w", "--replace" } << int(Mode::Export) << "w"
            << "store postgresql://db/news replace";
    }

    void readsWhatIsAsked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, mode);
        QFETCH(QString, folder);
        QFETCH(QString, summary);
        std::vector<std::string> words;
        for (const QString& argument : arguments)
            words.push_back(argument.toStdString());
        CommandLine line(words);
        const std::optional<ProgramRequest> request = line.parse();
        QVERIFY2(request.has_value(), line.error().c_str());
        QCOMPARE(int(request->mode), mode);
        QCOMPARE(QString::fromStdString(request->folder.value_or("").string()), folder);
        QStringList parts;
        // Reading both dates after testing one is possible because the parser refuses a --from
        // without its --to; see the row "from without to" below.
        if (request->from)
            parts << QString::fromStdString(displayDate(*request->from) + "-" + displayDate(*request->to));
        if (request->userFolder)
            parts << "user";
        if (request->create)
            parts << "create";
        if (request->preview)
            parts << "preview";
        if (request->passwordFromInput)
            parts << "stdin";
        if (request->spelling)
            parts << "spelling";
        if (request->compare)
            parts << "compare";
        if (!request->file.empty())
            parts << "file " + QString::fromStdString(request->file.string());
        if (request->regularExpression)
            parts << "regex";
        if (request->wholeSchedule)
            parts << "whole";
        if (!request->pattern.empty())
            parts << "pattern " + QString::fromStdString(request->pattern);
        if (!request->store.empty())
            parts << "store " + QString::fromStdString(request->store);
        if (request->replace)
            parts << "replace";
        QCOMPARE(parts.join(' '), summary);
    }

    void refusesAWrongCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Each reason is a piece of the message and need not be the whole of it, so the wording
        // around it can change without breaking a row.
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown option") << QStringList { "--fast" } << "unknown option '--fast'";
        QTest::newRow("two folders") << QStringList { "a", "b" } << "'b' follows 'a'";
        QTest::newRow("user folder and a folder")
            << QStringList { "--user-folder", "a" } << "exclude each other";
        QTest::newRow("publish without folder")
            << QStringList { "publish", "--create" } << "needs the working folder";
        QTest::newRow("from without to")
            << QStringList { "publish", "w", "--from", "01.09.2000" } << "come together";
        // The year-first form is refused, and so is the next row's 30.02.2001, which has the right
        // form but names no day of the calendar.
        QTest::newRow("not a date") << QStringList { "publish", "w", "--from", "2000-09-01", "--to",
            "02.09.2000" } << "'2000-09-01' is not a date";
        QTest::newRow("no such day") << QStringList { "publish", "w", "--from", "30.02.2001", "--to",
            "02.03.2001" } << "'30.02.2001' is not a date";
        QTest::newRow("period backwards") << QStringList { "publish", "w", "--from", "02.09.2000", "--to",
            "01.09.2000" } << "ends (--to 01.09.2000) before it starts";
        QTest::newRow("password argument") << QStringList { "publish", "w", "--preview", "--password", "x" }
                                           << "never taken from the command line";
        QTest::newRow("password stdin alone")
            << QStringList { "publish", "w", "--password-stdin" } << "--password-stdin is for --preview";
        QTest::newRow("inspect nothing") << QStringList { "inspect" } << "needs the news file";
        QTest::newRow("find without pattern")
            << QStringList { "find", "w" } << "needs the working folder and the pattern";
        QTest::newRow("find with an unknown option")
            << QStringList { "find", "w", "x", "--case" } << "unknown option '--case' for find";
        QTest::newRow("version and more") << QStringList { "--version", "x" } << "cannot follow --version";
        QTest::newRow("share without an address")
            << QStringList { "share", "w" } << "needs the working folder and the address";
        // A password in the address is refused in both ways of writing it: after the user name in
        // a URL, as here, and as a password= word in the row that follows.
        QTest::newRow("share with a password")
            << QStringList { "share", "w", "postgresql://desk:pw@db/news" } << "names a password";
        QTest::newRow("export with a password")
            << QStringList { "export", "host=db password=pw", "w" } << "names a password";
        QTest::newRow("export with an unknown option")
            << QStringList { "export", "postgresql://db/news", "w", "--force" } << "unknown option '--force'";
    }

    void refusesAWrongCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        std::vector<std::string> words;
        for (const QString& argument : arguments)
            words.push_back(argument.toStdString());
        CommandLine line(words);
        QVERIFY(!line.parse().has_value());
        QVERIFY2(QString::fromStdString(line.error()).contains(reason), line.error().c_str());
    }

    void versionAndHelpNeedNoDisplay()
    {
        Scratch scratch;
        // Scratch::run() has taken the display variables away, so this run and the next show that
        // the arguments are answered before a window system is needed.
        const Run version = scratch.run({ "--version" });
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QStringLiteral("Quillbox 1.5.6\n"));
        const Run help = scratch.run({ "--help" });
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.startsWith("Usage: quillbox [FOLDER]"));
        // Every exit code the program can end with is listed.
        for (const int code : { ExitDone, ExitRefused, ExitUsage, ExitCannotRead, ExitNewsFailed,
                 ExitPreviewFailed, ExitStoreFailed })
            QVERIFY2(
                help.out.contains(QStringLiteral("\n  %1  ").arg(code)), qPrintable(QString::number(code)));
        QVERIFY(help.out.contains(PreviewPasswordVariable));
    }

    // The real program copies the demo into a shared schedule and writes it back into another
    // folder, byte for byte; a second share is refused, and so is an export over table files.
    void shareThenExportGivesBackTheFolder()
    {
        test::TestStore store;
        // QSKIP leaves the test here, so that a machine without a store to test against reports a
        // skip and not a failure.
        if (!store.skipReason().empty())
            QSKIP(store.skipReason().c_str());
        Scratch scratch;
        const QString address = QString::fromStdString(store.address().text());
        const Run shared = scratch.run({ "share", "work", address });
        QCOMPARE(shared.exitCode, int(ExitDone));
        QVERIFY2(shared.out.contains("are now the shared schedule"), qPrintable(shared.out + shared.err));
        const Run again = scratch.run({ "share", "work", address });
        QCOMPARE(again.exitCode, int(ExitStoreFailed));
        QVERIFY2(again.err.contains("is not empty"), qPrintable(again.err));

        // The first export goes into a folder without table files; "work" has them, which the last
        // two runs use to check the refusal and then --replace.
        QDir(scratch.path()).mkdir("exported");
        const Run exported = scratch.run({ "export", address, "exported" });
        QCOMPARE(exported.exitCode, int(ExitDone));
        for (const QString& file : tableFiles)
            QCOMPARE(contentsOf(scratch.path() + "/exported/" + file), contentsOf(scratch.inWork(file)));
        const Run over = scratch.run({ "export", address, "work" });
        QCOMPARE(over.exitCode, int(ExitCannotRead));
        QVERIFY2(over.err.contains("give --replace"), qPrintable(over.err));
        QCOMPARE(scratch.run({ "export", address, "work", "--replace" }).exitCode, int(ExitDone));
    }

    void aWrongCommandLineEndsWithUsage()
    {
        Scratch scratch;
        const Run run = scratch.run({ "--fast" });
        QCOMPARE(run.exitCode, int(ExitUsage));
        // The complaint goes to standard error, so output piped to another program stays empty.
        QCOMPARE(run.out, QString());
        QVERIFY(run.err.contains("unknown option '--fast'"));
        QVERIFY(run.err.contains("quillbox --help"));
    }

    void aMissingWorkingFolderIsNamed()
    {
        Scratch scratch;
        for (const QStringList& arguments :
            { QStringList { "nowhere" }, QStringList { "publish", "nowhere" } }) {
            // The first form asks for the window and still ends with ExitCannotRead and a message,
            // although there is no display: the folder is looked at before a window is needed.
            const Run run = scratch.run(arguments);
            QCOMPARE(run.exitCode, int(ExitCannotRead));
            QVERIFY2(run.err.contains("nowhere does not exist"), qPrintable(run.err));
        }
    }

    void publishRefusesWhereTheWindowWouldAndWritesNothing()
    {
        Scratch scratch;
        // An action of the period's second message names a catalogue entry that does not exist.
        writeFile(scratch.inWork("ACTS.CSV"),
            contentsOf(scratch.inWork("ACTS.CSV")) + "\"99\",\"2\",\"999\",\"0\",\"1\",\"1\",,,\r\n");
        // Taken after the bad line was added, so it is the broken ACTS.CSV that has to stay as it
        // is.
        const auto before = scratch.keptFiles();
        for (const QStringList& arguments :
            { QStringList { "publish", "work", "--create" }, QStringList { "publish", "work" } }) {
            const Run run = scratch.run(arguments);
            QCOMPARE(run.exitCode, int(ExitRefused));
            QVERIFY2(run.err.contains("problem: 01.09.2000 \"The harvest has begun"), qPrintable(run.err));
            QVERIFY(run.err.contains("refused: the period 01.09.2000-07.09.2000"));
            QVERIFY(run.out.isEmpty());
        }
        QVERIFY(!QFile::exists(scratch.inWork("news")));
        QVERIFY(QDir(scratch.inWork("out")).isEmpty());
        QCOMPARE(scratch.keptFiles(), before);
    }

    void anInvertedRangeIsRefusedAndNothingIsWritten()
    {
        Scratch scratch;
        // Day numbers: 36776 is six days after 36770, so the range ends before it begins. The
        // command line can't carry such a period, as the parser refuses it, so it is written into
        // "range" instead.
        const double from = 36776.0; // 07.09.2000
        const double to = 36770.0; // 01.09.2000
        std::filesystem::remove(scratch.inWork("range").toStdString());
        QVERIFY(writeRange(scratch.inWork("range").toStdString(), { from, to, from }));
        const auto before = scratch.keptFiles();
        for (const QStringList& arguments :
            { QStringList { "publish", "work" }, QStringList { "publish", "work", "--create" },
                QStringList { "publish", "work", "--preview" } }) {
            const Run run = scratch.run(arguments);
            QCOMPARE(run.exitCode, int(ExitRefused));
            QVERIFY2(
                run.err.contains("problem: 07.09.2000: the period ends on 01.09.2000, before it begins on "
                                 "07.09.2000"),
                qPrintable(run.err));
            QVERIFY(run.out.isEmpty());
        }
        QVERIFY(!QFile::exists(scratch.inWork("news")));
        QVERIFY(QDir(scratch.inWork("out")).isEmpty());
        QCOMPARE(scratch.keptFiles(), before);
    }

    void publishCreatesAndPacksTheNewsInTheWorkingFolder()
    {
        Scratch scratch;
        const auto before = scratch.keptFiles();
        const Run run = scratch.run({ "publish", "work", "--create" });
        QCOMPARE(run.exitCode, 0);
        // The packed file lies in a folder named after both ends of the period, below the "out"
        // folder of the demo's settings.
        const QString archive = scratch.inWork("out/01.09.2000-07.09.2000/orvan.news");
        QVERIFY2(
            run.out.contains("wrote " + QDir(scratch.work()).absoluteFilePath("news")), qPrintable(run.out));
        QVERIFY(run.out.contains(" Creating is succesfully completed "));
        QVERIFY(run.out.contains("packed out/01.09.2000-07.09.2000/orvan.news"));
        // The demo's warnings (a day without hint, a cut value) do not stop Create.
        QVERIFY(run.err.contains("warning: 04.09.2000: no hint of the day"));
        QVERIFY(QFile::exists(archive));
        // Relative names were taken in the working folder, not in the program's current folder.
        QVERIFY(!QFile::exists(QDir(scratch.path()).filePath("news")));
        QVERIFY(!QFile::exists(QDir(scratch.path()).filePath("out")));
        QCOMPARE(scratch.keptFiles(), before);

        // What was packed is what Create would write now, and the news report says so.
        const Run inspected
            = scratch.run({ "inspect", "work/out/01.09.2000-07.09.2000", "--folder", "work", "--compare" });
        QCOMPARE(inspected.exitCode, 0);
        // The size is taken from "news" while the run inspected the packed folder, so the packed
        // copy has to be as long as the original.
        QVERIFY(inspected.out.startsWith(
            QStringLiteral("news: %1 bytes, 20 records\n").arg(contentsOf(scratch.inWork("news")).size())));
        QVERIFY(inspected.out.contains("The file is what Create would write now."));
    }

    // While a window works in the folder, a check and a comparison read its journal too, and say so;
    // nothing is written, the journal included, and the folder's lock is not needed.
    void checksSeeTheUnsavedWorkOfTheWindowHoldingTheFolder()
    {
        Scratch scratch;
        const QString state = QDir(scratch.path()).filePath("state");
        QProcessEnvironment environment;
        // XDG_STATE_HOME moves the program's journal into the scratch folder, to the place
        // journalPathFor() works out below; the same environment goes to each run of this test.
        environment.insert("XDG_STATE_HOME", state);
        environment.insert("TMPDIR", QDir(scratch.path()).filePath("tmp"));
        QCOMPARE(scratch.run({ "publish", "work", "--create" }, environment).exitCode, 0);
        const auto before = scratch.keptFiles();
        // The test works out the journal's path from the state folder and the resolved working
        // folder, because the runs below must find the journal by themselves.
        const fs::path journalPath = journalPathFor(
            fs::path(state.toStdString()) / "quillbox", realFolderOf(scratch.work().toStdString()));
        {
            // The window's run: a message retyped, and an action naming no catalogue entry.
            LocalFileSystem files(scratch.work().toStdString());
            NewsData data;
            data.openAll([&files](Table& table) { LoadPersistent(table, files); });
            // The header ties the journal to its folder and to the state of the files it starts
            // from: base gets one fingerprint per entry of files, in the same order.
            JournalHeader header;
            header.workingFolder = realFolderOf(scratch.work().toStdString());
            header.files = journalledFiles(data.history);
            for (const std::string& file : header.files)
                header.base.push_back(fingerprintOf(files, file));
            ChangeJournal journal(FileSystem::local(), journalPath, header);
            // Set after loading and before the edits, so that just the two changes below count as
            // unsaved work.
            data.history.setJournal(&journal);
            data.setPeriod(36770.0, 36776.0); // 01.09.2000-07.09.2000, as "range" holds
            Table& messages = data.MessTable;
            // Needs the demo's message with key 2, as the result of findByKey() is dereferenced
            // straight away. The edit up to post() is the first change and the action added after
            // it the second, hence "including 2 changes" further down.
            messages.moveTo(*messages.findByKey(KeyField, Value { 2 }));
            messages.edit();
            messages.setString(MessFields::Message, "The harvest is late in Harrowgate.");
            messages.post();
            test::addAction(data.ActionTable, Value { 2 }, { .pkAct = Value { 999 }, .shown = "1" });
            // The journal was declared after the data and is destroyed before it, so the history
            // lets go of it first.
            data.history.setJournal(nullptr);
        }
        const QByteArray journalBytes = contentsOf(QString::fromStdString(journalPath.string()));
        QVERIFY(!journalBytes.isEmpty());

        // Without a window the files are all there is.
        const Run alone = scratch.run({ "publish", "work" }, environment);
        // The journal already holds an action naming the missing entry 999, yet the check passes:
        // without a lock on the folder the journal's changes are not taken in.
        QCOMPARE(alone.exitCode, 0);
        QVERIFY2(!alone.err.contains("including"), qPrintable(alone.err));

        std::string refusal;
        // This process holds the lock in the window's place, so its own process id is the one the
        // message has to name.
        auto window = FolderLock::take(scratch.work().toStdString(), refusal);
        QVERIFY2(window, refusal.c_str());
        const QString told = QStringLiteral("including 2 changes the window has not saved yet, process %1")
                                 .arg(QCoreApplication::applicationPid());
        const Run check = scratch.run({ "publish", "work" }, environment);
        QCOMPARE(check.exitCode, int(ExitRefused));
        QVERIFY2(check.err.contains(told), qPrintable(check.err));
        const Run compared
            = scratch.run({ "inspect", "work/news", "--folder", "work", "--compare" }, environment);
        QCOMPARE(compared.exitCode, int(ExitRefused));
        QVERIFY2(compared.err.contains(told), qPrintable(compared.err));
        QVERIFY2(compared.out.contains("The harvest is late"), qPrintable(compared.out));
        window.reset();
        const Run inspectedAlone
            = scratch.run({ "inspect", "work/news", "--folder", "work", "--compare" }, environment);
        QCOMPARE(inspectedAlone.exitCode, 0);

        QCOMPARE(scratch.keptFiles(), before);
        QCOMPARE(contentsOf(QString::fromStdString(journalPath.string())), journalBytes);
    }

    void publishWithSpellingWarnsOfTheWordsNeitherTheDictionaryNorWordsTxtKnow()
    {
        Scratch scratch;
        writeFile(scratch.inWork("words.txt"), "Zimbits\n");
        Run run = scratch.run({ "publish", "work", "--spelling" });
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains("quillbox: warning: 05.09.2000 \"Zimbits love glowberries.\": spelling: "
                                  "'glowberries' \u2014 glow berries?\n"),
            qPrintable(run.err));
        // Known from words.txt, and from the names of the parameters.
        QVERIFY(!run.err.contains("'Zimbits'") && !run.err.contains("'Mirefen'"));
        QVERIFY(run.out.contains("can be published"));
        QVERIFY(!scratch.run({ "publish", "work" }).err.contains("spelling:"));

        // A dictionary that isn't installed is told once, and the run goes on without spelling
        // warnings.
        writeFile(scratch.inWork("spelling"), "xx_XX\n");
        run = scratch.run({ "publish", "work", "--spelling" });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err.count("No spelling dictionary \"xx_XX\" is installed"), 1);
        QVERIFY(!run.err.contains("spelling:"));
    }

    void findPrintsTheMatchesOfThePeriodOrOfTheWholeSchedule()
    {
        Scratch scratch;
        const auto before = scratch.keptFiles();
        // The odd capitals show that a plain search doesn't tell upper from lower case. Each line
        // found has day, kind and text with tabs between them.
        const Run period = scratch.run({ "find", "work", "harrowGATE" });
        QCOMPARE(period.exitCode, 0);
        QCOMPARE(period.out.split('\n', Qt::SkipEmptyParts),
            QStringList({ "01.09.2000\teconomic\tThe harvest has begun in Harrowgate. Grain sells at 90 "
                          "crowns a sack.",
                "06.09.2000\tZimbits\tThe Zimbits of Harrowgate are breeding fast: double the usual number.",
                "07.09.2000\teconomic\tMarket day in Harrowgate. The \"Golden Sack\" inn offers free "
                "soup." }));
        // The demo's period is 01.09.2000-07.09.2000, so the matches on 18.09.2000 come from
        // --whole-schedule. The "^" also keeps out "The harvest has begun in Harrowgate", where
        // the words stand later in the text.
        const Run whole = scratch.run(
            { "find", "work", "^(Harvest|Zimbits) \\w+ in Harrowgate", "--regex", "--whole-schedule" });
        QCOMPARE(whole.exitCode, 0);
        QCOMPARE(whole.out.split('\n', Qt::SkipEmptyParts),
            QStringList({ "18.09.2000\teconomic\tHarvest festival in Harrowgate: grain output is unchanged.",
                "18.09.2000\tZimbits\tZimbits gather in Harrowgate for the festival." }));
        const Run wrong = scratch.run({ "find", "work", "(open", "--regex" });
        QCOMPARE(wrong.exitCode, int(ExitUsage));
        QVERIFY2(wrong.err.contains("missing closing parenthesis"), qPrintable(wrong.err));
        QCOMPARE(scratch.keptFiles(), before);
    }

    void publishTakesThePeriodGiven()
    {
        Scratch scratch;
        const Run run
            = scratch.run({ "publish", "work", "--create", "--from", "05.09.2000", "--to", "05.09.2000" });
        QCOMPARE(run.exitCode, 0);
        // Both ends of a period belong to it: from and to on the same day give one day, and the
        // folder name still has both.
        QVERIFY(QFile::exists(scratch.inWork("out/05.09.2000-05.09.2000/orvan.news")));
        const Run inspected = scratch.run({ "inspect", "work/news", "--folder", "work" });
        // The day's hint and its three messages, 5 header bytes each, 2 words of 2 bytes for each message.
        QVERIFY2(inspected.out.startsWith("news: 217 bytes, 4 records\n"), qPrintable(inspected.out));
        QVERIFY(!inspected.out.contains("04.09.2000") && !inspected.out.contains("06.09.2000"));
        // "range" still holds the window's period.
        QCOMPARE(
            contentsOf(scratch.inWork("range")), contentsOf(QStringLiteral(QB_SOURCE_DIR "/demo/range")));
    }

    void publishLeavesAFolderOpenInAWindowAlone()
    {
        Scratch scratch;
        std::string refusal;
        const auto window = FolderLock::take(scratch.work().toStdString(), refusal);
        QVERIFY(window);
        const Run run = scratch.run({ "publish", "work", "--create" });
        QCOMPARE(run.exitCode, int(ExitCannotRead));
        QVERIFY2(run.err.contains("Another Quillbox"), qPrintable(run.err));
        QVERIFY(!QFile::exists(scratch.inWork("news")));
        // Checking reads only, so it goes on beside the window.
        QCOMPARE(scratch.run({ "publish", "work" }).exitCode, 0);
    }

    void anArchiverThatFailsEndsWithNewsFailed()
    {
        Scratch scratch;
        // This filer.bat in the working folder takes the archiver's part and ends with code 3,
        // which the program has to turn into ExitNewsFailed.
        writeFile(scratch.inWork("filer.bat"), "#!/bin/sh\necho 'disk full' >&2\nexit 3\n");
        const Run run = scratch.run({ "publish", "work", "--create" });
        QCOMPARE(run.exitCode, int(ExitNewsFailed));
        QVERIFY2(run.err.contains("Error: incorrect terminate Filer.exe "), qPrintable(run.err));
        // The news file is written before it is packed and stays when the packing fails.
        QVERIFY(QFile::exists(scratch.inWork("news")));
    }

    void publishWritesThePreviewRowsIntoSQLite()
    {
        Scratch scratch;
        const QProcessEnvironment environment = sqlitePreview(scratch);
        QVERIFY(environment.contains("ODBCINI"));
        const QString database = environment.value("QB_PREVIEW_DB");
        QProcessEnvironment withPassword = environment;
        withPassword.insert(PreviewPasswordVariable, "unused by SQLite");
        const auto before = scratch.keptFiles();
        const Run run = scratch.run({ "publish", "work", "--preview" }, withPassword);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("Site Updated complete."), qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(
                     "wrote the preview rows of the period 01.09.2000-07.09.2000 into the data source "),
            qPrintable(run.out));
        // Twenty rows, as many as the records of the news file for the same period, six of them of
        // type 1.
        QCOMPARE(sqliteAnswer(database, "select count(*) from OrvaniaNewsStrings"), QStringLiteral("20"));
        QCOMPARE(sqliteAnswer(database, "select count(*) from OrvaniaNewsStrings where type = 1"),
            QStringLiteral("6"));
        QVERIFY(sqliteAnswer(database, "select count(*) from OrvaniaNews").toInt() > 0);
        QCOMPARE(scratch.keptFiles(), before);
        // --preview alone writes rows and no news file; that takes --create.
        QVERIFY(!QFile::exists(scratch.inWork("news")));

        // The password from standard input; a second run replaces the period's rows.
        const Run again
            = scratch.run({ "publish", "work", "--preview", "--password-stdin" }, environment, "secret\n");
        QCOMPARE(again.exitCode, 0);
        // Still 20 and not 40: the rows of the period were replaced, not added.
        QCOMPARE(sqliteAnswer(database, "select count(*) from OrvaniaNewsStrings"), QStringLiteral("20"));
    }

    void noChildProcessGetsThePreviewPassword()
    {
        Scratch scratch;
        QProcessEnvironment environment = sqlitePreview(scratch);
        QVERIFY(environment.contains("ODBCINI"));
        environment.insert(PreviewPasswordVariable, "s3cret-of-the-editor");
        // The archiver and the packer it starts write down the environment they were given.
        writeFile(scratch.inWork("filer.bat"),
            "#!/bin/sh\nenv > ../archiver.env\nsh -c 'env > ../packer.env'\n"
            "touch \"$2\"\n");
        const Run run = scratch.run({ "publish", "work", "--create", "--preview" }, environment);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("Site Updated complete."), qPrintable(run.out + run.err));
        for (const char* name : { "archiver.env", "packer.env" }) {
            const QByteArray seen = contentsOf(QDir(scratch.path()).filePath(name));
            // This comes first for a reason: a script that never ran leaves no file, contentsOf()
            // then gives nothing, and the two checks below would pass without proving anything.
            QVERIFY2(seen.contains("ODBCINI="), name);
            QVERIFY2(!seen.contains("s3cret-of-the-editor"), name);
            QVERIFY2(!seen.contains(PreviewPasswordVariable), name);
        }
    }

    void aPreviewThatFailsEndsWithPreviewFailed()
    {
        Scratch scratch;
        QProcessEnvironment environment = sqlitePreview(scratch);
        // Replaces the "preview" file just made by one that names a data source missing from the
        // scratch odbc.ini, so connecting fails.
        writeFile(scratch.inWork("preview"), "NoSuchDataSource\r\n\r\norvan\r\n");
        const Run run = scratch.run({ "publish", "work", "--preview" }, environment);
        QCOMPARE(run.exitCode, int(ExitPreviewFailed));
        QVERIFY(run.err.contains("quillbox: "));
        QVERIFY(!run.out.contains("Site Updated complete."));
    }

    void inspectReadsOnlyRegularFilesOfANewsFilesSize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo"
                              << "it is no regular file";
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "it is no regular file";
        QTest::newRow("3 GB sparse file") << "sparse"
                                          << "3000000000 bytes are more than a news file can hold";
    }

    void inspectReadsOnlyRegularFilesOfANewsFilesSize()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Scratch scratch;
        const QString file = scratch.inWork("special");
        // Each kind would hurt a program that simply read the file: a FIFO nobody writes to
        // blocks, /dev/zero has no end, and the sparse file claims 3,000,000,000 bytes. A blocked
        // run would end by the time limit with -1 and fail the check below.
        if (kind == "fifo")
            QCOMPARE(::mkfifo(file.toLocal8Bit().constData(), 0600), 0);
        else if (kind == "zero")
            QVERIFY(QFile::link("/dev/zero", file));
        else {
            QFile sparse(file);
            // resize() sets the length without writing data, so on a file system with sparse files
            // it takes next to no disk space.
            QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(3'000'000'000));
        }
        const Run run = scratch.run({ "inspect", "work/special", "--folder", "work" });
        QCOMPARE(run.exitCode, int(ExitCannotRead));
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    }

    void inspectReadsALargeNewsInBoundedMemory()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer reserves more address space than the limit");
#endif
        Scratch scratch;
        // 30 MB of hint records: the whole report of them would take gigabytes.
        const QByteArray record = QByteArray("\x00\x29\x01\x00\x0A", 5) + "Hint today";
        // Each record is 15 bytes, a header of 5 and the 10 of "Hint today", so 2,000,000 of them
        // make the 30,000,000 bytes the report has to name.
        writeFile(scratch.inWork("big"), record.repeated(2'000'000));
        QProcess quillbox;
        quillbox.setWorkingDirectory(scratch.path());
        // The shell sets the limit, 250000 units of 1024 bytes or about 244 MiB of address space,
        // and exec puts the program in the shell's place, so exit status and output are the
        // program's. The program's path is passed after the script and arrives there as $0, which
        // spares building it into the script.
        quillbox.start("/bin/sh",
            { "-c", "ulimit -v 250000 && exec \"$0\" inspect work/big --folder work --compare",
                QUILLBOX_BINARY });
        QVERIFY(quillbox.waitForFinished(60000));
        const QString out = QString::fromUtf8(quillbox.readAllStandardOutput());
        QCOMPARE(quillbox.exitStatus(), QProcess::NormalExit);
        QVERIFY2(quillbox.exitCode() == int(ExitRefused), qPrintable(quillbox.readAllStandardError()));
        QVERIFY2(out.startsWith("news: 30000000 bytes, 2000000 records\n"), qPrintable(out.left(200)));
        // Record 2000 follows 1999 records of 15 bytes: 1999 * 15 = 29985. The listing stops after
        // it, so the rest begins at 2000 * 15 = 30000 and counts 2000000 - 2000 = 1998000 records.
        QVERIFY(out.contains("\nRecord 2000 at byte 29985: 01.09.2000, hint of the day"));
        QVERIFY(!out.contains("\nRecord 2001 at byte"));
        QVERIFY(out.contains("The other 1998000 records, from byte 30000, are read but not listed."));
        QVERIFY(out.contains("The records after those are not the same byte for byte."));
    }

    void inspectTellsADamagedFileAndAMissingOne()
    {
        Scratch scratch;
        QCOMPARE(scratch.run({ "publish", "work", "--create" }).exitCode, 0);
        // The cut falls inside a record: from byte 41 to the end at 100 there are 59 bytes, less
        // than the 69 the record announces.
        writeFile(scratch.inWork("cut"), contentsOf(scratch.inWork("news")).left(100));
        const Run cut = scratch.run({ "inspect", "work/cut", "--folder", "work" });
        QCOMPARE(cut.exitCode, int(ExitRefused));
        QVERIFY2(cut.out.contains(
                     "Damaged at byte 41 of 100: the record announces 69 text bytes, but 59 bytes are left."),
            qPrintable(cut.out));
        const Run missing = scratch.run({ "inspect", "work/none", "--folder", "work" });
        QCOMPARE(missing.exitCode, int(ExitCannotRead));
        QVERIFY(missing.err.contains("work/none"));
    }

    void theUserFolderIsMadeOnceFromTheDemoAndThenKept()
    {
        QTemporaryDir home;
        const fs::path demo = fs::path(QB_SOURCE_DIR) / "demo";
        // The folders above "work" don't exist yet, so making the working folder includes making
        // them.
        const fs::path work = fs::path(home.path().toStdString()) / "data" / "quillbox" / "work";
        QCOMPARE(makeWorkingFolderFrom(demo, work), std::string());
        for (const QString& name : tableFiles + settingsFiles)
            QCOMPARE(contentsOf(QString::fromStdString((work / name.toStdString()).string())),
                contentsOf(QString::fromStdString((demo / name.toStdString()).string())));
        QVERIFY(fs::is_directory(work / "out"));
        // The editor's own tables are never replaced by the demo's again.
        writeFile(QString::fromStdString((work / "MESS.CSV").string()), "edited");
        // The second call reports success too: a working folder that is already there is no
        // failure.
        QCOMPARE(makeWorkingFolderFrom(demo, work), std::string());
        QCOMPARE(contentsOf(QString::fromStdString((work / "MESS.CSV").string())), QByteArray("edited"));
        // A demo that cannot be copied leaves no half folder behind and says why.
        const fs::path other = fs::path(home.path().toStdString()) / "other";
        const std::string problem
            = makeWorkingFolderFrom(fs::path(home.path().toStdString()) / "missing", other);
        QVERIFY2(problem.find("cannot make the working folder") != std::string::npos, problem.c_str());
        QVERIFY(!fs::exists(other));
        // Looks for leftovers of an unfinished copy beside the target, by the ".partial." in their
        // name.
        QCOMPARE(QDir(home.path()).entryList({ "*.partial.*" }, QDir::AllEntries), QStringList());
    }

    void theWindowWorksInItsFolderWithoutChangingTheCurrentOne()
    {
        Scratch scratch;
        QTemporaryDir elsewhere;
        // The current folder belongs to the whole process, so it is remembered and put back at the
        // end of the test.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());
        // FileSystem::local() is shared by the process. Its root is what leads the window to its
        // files, since the current folder is an empty one elsewhere.
        FileSystem::local().setRoot(scratch.work().toStdString());
        {
            // The inner block destroys the window and its StartUp before the root is reset below,
            // so nothing of them still works on files under the wrong folder.
            MessageBoxes boxes;
            StartUp run(boxes);
            QVERIFY(run.start());
            TMainForm& main = *run.mainForm();
            QCOMPARE(displayDate(main.newsData().PeriodFrom()), std::string("01.09.2000"));
            QCOMPARE(main.newsData().MessTable.GetRecordCount(), 20);
            const auto* output = main.findChild<TWorkFolderForm*>("WorkFolderForm");
            QVERIFY(output);
            QCOMPARE(output->outputSettings().folder, std::string("out"));
            // finish() gets a recovery path inside "elsewhere", and the check below that
            // "elsewhere" is empty shows that nothing was left there.
            run.finish((fs::path(elsewhere.path().toStdString()) / "recovery"));
        }
        FileSystem::local().setRoot({});
        // Compared before the old folder is put back, otherwise a change made by the window would
        // be hidden.
        QCOMPARE(QDir::currentPath(), elsewhere.path());
        QDir::setCurrent(previous);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        for (const QString& name : tableFiles)
            QVERIFY(QFile::exists(scratch.inWork(name)));
    }
};

QTEST_MAIN(CommandLineTest)
#include "CommandLine_test.moc"
