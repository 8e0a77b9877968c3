// The real program, started as the editor starts it: a run that is killed writes no table file, the
// next start recovers what the killed run had stored, a second program in the folder is refused and
// SIGTERM saves. The edits go through the window under a virtual X server, typed by xdotool.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

const QStringList tableFiles { "MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV" };

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void copyFolder(const QString& from, const QString& to)
{
    QDir source(from);
    for (const QString& name : source.entryList(QDir::Files))
        QVERIFY(QFile::copy(source.filePath(name), QDir(to).filePath(name)));
}

// Starts Quillbox in `folder` without a display of its own and waits until it has settled.
void startIn(QProcess& quillbox, const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    quillbox.setProcessEnvironment(environment);
    quillbox.setWorkingDirectory(folder);
    quillbox.start(QUILLBOX_BINARY, QStringList());
    QVERIFY(quillbox.waitForStarted());
    // Start-up is done once the event loop runs; a program that failed would have ended by then.
    QVERIFY(!quillbox.waitForFinished(2000));
    QCOMPARE(quillbox.state(), QProcess::Running);
}

QMap<QString, QByteArray> tablesIn(const QString& folder)
{
    QMap<QString, QByteArray> tables;
    for (const QString& name : tableFiles)
        tables[name] = contentsOf(QDir(folder).filePath(name));
    return tables;
}

// One keystroke or typed text for xdotool; a text is typed, anything else is a key.
struct Stroke {
    QString keys;
    bool typed = false;
};

// The editing of the tests: messages inserted, typed, copied, moved and one step undone.
const QList<Stroke> editing {
    { "ctrl+1" },
    { "first typed", true },
    { "Return" },
    { "ctrl+d" },
    { "ctrl+2" },
    { "second", true },
    { "Return" },
    { "ctrl+z" },
    { "ctrl+1" },
    { "third", true },
    { "Return" },
    { "ctrl+Down" },
};

// Several messages at once: three rows marked and moved to the next day, moved down, copied, the
// period's days copied onto the insert date, three rows removed after one question, one step undone.
const QList<Stroke> severalAtOnce {
    { "ctrl+1" },
    { "shift+Down" },
    { "shift+Down" },
    { "ctrl+m" },
    { "Right" },
    { "Return" },
    { "ctrl+Down" },
    { "ctrl+d" },
    { "ctrl+shift+d" },
    { "Return" },
    { "shift+Up" },
    { "shift+Up" },
    { "ctrl+Delete" },
    { "Return" },
    { "ctrl+z" },
};

// A virtual X server of the test's own, and the real program run on it in a working folder.
class Desk {
public:
    bool available() const
    {
        return !QStandardPaths::findExecutable("Xvfb").isEmpty()
            && !QStandardPaths::findExecutable("xdotool").isEmpty();
    }

    bool startServer()
    {
        server_.start("Xvfb", { "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp" });
        if (!server_.waitForStarted() || !server_.waitForReadyRead(10000))
            return false;
        display_ = ":" + QString::fromLatin1(server_.readLine()).trimmed();
        return display_.size() > 1;
    }

    ~Desk()
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished();
        }
        server_.terminate();
        server_.waitForFinished();
    }

    void start(const QString& folder, const QString& state, const QString& temporary = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.insert("DISPLAY", display_);
        environment.insert("XDG_STATE_HOME", state);
        environment.insert("XDG_CONFIG_HOME", state); // the window's layout, kept per user
        if (!temporary.isEmpty())
            environment.insert("TMPDIR", temporary);
        program_.setProcessEnvironment(environment);
        program_.setWorkingDirectory(folder);
        program_.start(QUILLBOX_BINARY, QStringList());
        QVERIFY(program_.waitForStarted());
    }

    // The id of the first visible window whose title matches, waiting for it a while.
    QString window(const QString& title, int waitMs = 10000)
    {
        QProcess search;
        search.setProcessEnvironment(environment());
        search.start("timeout",
            { QString::number(waitMs / 1000.0), "xdotool", "search", "--sync", "--onlyvisible", "--name",
                title });
        search.waitForFinished(waitMs + 2000);
        return QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
    }

    void xdotool(const QStringList& arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start("xdotool", arguments);
        tool.waitForFinished(10000);
    }

    // Focuses the main window and types the strokes, giving the program time for each.
    void edit(const QList<Stroke>& strokes)
    {
        const QString main = window("Quillbox v1.5.6");
        QVERIFY(!main.isEmpty());
        xdotool({ "windowfocus", "--sync", main });
        QTest::qWait(600);
        for (const Stroke& stroke : strokes) {
            if (stroke.typed)
                xdotool({ "type", "--delay", "15", stroke.keys });
            else
                xdotool({ "key", stroke.keys });
            QTest::qWait(250);
        }
        // The last keys may still be queued behind a slow machine's (or a sanitizer build's) work.
        QTest::qWait(1500);
    }

    // At a start after a crash: the recovery question, answered with its default, Recover. False when
    // the main window comes first, as it does when there is nothing to recover; a loaded machine may
    // take a while to show either.
    bool answerRecovery(const QStringList& keys = { "Return" }, const QString& caption = "^Quillbox$")
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000) {
            const QString box = window(caption, 1000);
            if (!box.isEmpty()) {
                xdotool({ "windowfocus", "--sync", box });
                for (const QString& key : keys)
                    xdotool({ "key", key });
                return true;
            }
            if (!window("Quillbox v1.5.6", 1000).isEmpty())
                return false;
        }
        return false;
    }

    // SIGTERM, as a logout sends; the exit code.
    int terminate()
    {
        QTest::qWait(300);
        ::kill(static_cast<pid_t>(program_.processId()), SIGTERM);
        if (!program_.waitForFinished(20000))
            return -1;
        return program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1;
    }

    void killHard()
    {
        program_.kill();
        program_.waitForFinished();
    }

    QProcess& program() { return program_; }

private:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display_);
        return environment;
    }

    QProcess server_;
    QProcess program_;
    QString display_;
};

// A copy of the demo and a state folder of its own.
struct Folders {
    QTemporaryDir work;
    QTemporaryDir state;
    Folders() { copyFolder(QStringLiteral(QB_SOURCE_DIR "/demo"), work.path()); }
    QStringList journals() const
    {
        return QDir(state.path() + "/quillbox").entryList({ "journal-*" }, QDir::Files);
    }
};

} // namespace

class LifetimeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Desk> desk_;

    Desk& desk()
    {
        if (!desk_) {
            desk_ = std::make_unique<Desk>();
            if (!desk_->available() || !desk_->startServer())
                desk_.reset();
        }
        if (!desk_)
            throw std::runtime_error("no X server");
        return *desk_;
    }

    bool haveDesk()
    {
        try {
            desk();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // The tables an uninterrupted run with these strokes leaves, ended by SIGTERM.
    QMap<QString, QByteArray> uninterrupted(const QList<Stroke>& strokes)
    {
        Folders folders;
        desk().start(folders.work.path(), folders.state.path());
        desk().edit(strokes);
        [&] { QCOMPARE(desk().terminate(), 0); }();
        return tablesIn(folders.work.path());
    }

private slots:
    void cleanupTestCase() { desk_.reset(); }

    void aSecondProgramInTheFolderIsRefusedAndTouchesNothing()
    {
        Folders folders;
        QProcess first;
        startIn(first, folders.work.path());
        const auto before = tablesIn(folders.work.path());
        const QStringList listing = QDir(folders.work.path()).entryList(QDir::Files);
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_STATE_HOME", folders.state.path());
        environment.insert("XDG_CONFIG_HOME", folders.state.path());
        second.setProcessEnvironment(environment);
        second.setWorkingDirectory(folders.work.path());
        second.start(QUILLBOX_BINARY, QStringList());
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 3);
        const QString told = QString::fromLocal8Bit(second.readAllStandardError());
        QVERIFY2(told.contains("process " + QString::number(first.processId())), qPrintable(told));
        QCOMPARE(tablesIn(folders.work.path()), before);
        QCOMPARE(QDir(folders.work.path()).entryList(QDir::Files), listing);
        QVERIFY(folders.journals().isEmpty());
        first.kill();
        first.waitForFinished();
    }

    void sigtermSavesWhatWasTyped()
    {
        if (!haveDesk())
            QSKIP("Xvfb and xdotool are needed to type into the window");
        Folders folders;
        desk().start(folders.work.path(), folders.state.path());
        desk().edit(editing.mid(0, 3));
        QVERIFY(!folders.journals().isEmpty()); // synced as the command returned
        QCOMPARE(desk().terminate(), 0);
        QVERIFY(contentsOf(folders.work.path() + "/MESS.CSV").contains("first typed"));
        QVERIFY(folders.journals().isEmpty()); // every table saved: the journal goes
    }

    // Killed at several moments, the next start recovers, and its end saves exactly the tables of a
    // run that was not interrupted.
    void aKilledRunIsRecoveredByTheNextStart_data()
    {
        QTest::addColumn<int>("strokes");
        QTest::newRow("after the first insert") << 1;
        QTest::newRow("after typing, a copy and an insert") << 5;
        QTest::newRow("after an undo") << 8;
        QTest::newRow("after a move") << 12;
    }
    void aKilledRunIsRecoveredByTheNextStart()
    {
        QFETCH(int, strokes);
        recoversAfterAKill(editing.mid(0, strokes));
    }

    void aKilledRunOfCommandsOnSeveralIsRecovered_data()
    {
        QTest::addColumn<int>("strokes");
        QTest::newRow("after a move to another day") << 6;
        QTest::newRow("after a move down and a copy") << 8;
        QTest::newRow("after Copy Days") << 10;
        QTest::newRow("after a removal of three and an undo") << 15;
    }
    void aKilledRunOfCommandsOnSeveralIsRecovered()
    {
        QFETCH(int, strokes);
        recoversAfterAKill(severalAtOnce.mid(0, strokes));
    }

private:
    // The strokes typed, the program killed: the next start recovers, and its end saves exactly the
    // tables of a run that was not interrupted.
    void recoversAfterAKill(const QList<Stroke>& strokes)
    {
        if (!haveDesk())
            QSKIP("Xvfb and xdotool are needed to type into the window");
        const auto expected = uninterrupted(strokes);
        QVERIFY(expected["MESS.CSV"] != contentsOf(QStringLiteral(QB_SOURCE_DIR "/demo/MESS.CSV")));
        Folders folders;
        desk().start(folders.work.path(), folders.state.path());
        desk().edit(strokes);
        desk().killHard();
        QVERIFY(QDir(folders.work.path()).entryList({ "*.$$$" }, QDir::Files).isEmpty());
        QCOMPARE(folders.journals().size(), 1);

        desk().start(folders.work.path(), folders.state.path());
        QVERIFY(desk().answerRecovery());
        QVERIFY(!desk().window("Quillbox v1.5.6").isEmpty());
        QCOMPARE(desk().terminate(), 0);
        const auto recovered = tablesIn(folders.work.path());
        for (const QString& name : tableFiles)
            QCOMPARE(recovered[name], expected[name]);
        QVERIFY(folders.journals().isEmpty());
    }

private slots:
    // Esc on the recovery question, pressed in haste, recovers as Enter does.
    void escapeOnTheRecoveryQuestionRecovers()
    {
        if (!haveDesk())
            QSKIP("Xvfb and xdotool are needed to type into the window");
        const auto expected = uninterrupted(editing.mid(0, 5));
        Folders folders;
        desk().start(folders.work.path(), folders.state.path());
        desk().edit(editing.mid(0, 5));
        desk().killHard();
        desk().start(folders.work.path(), folders.state.path());
        QVERIFY(desk().answerRecovery({ "Escape" }));
        QVERIFY(!desk().window("Quillbox v1.5.6").isEmpty());
        QCOMPARE(desk().terminate(), 0);
        QCOMPARE(tablesIn(folders.work.path()), expected);
        QVERIFY(folders.journals().isEmpty());
    }

    // Text typed into a new message and not yet stored with Enter: killed 1.5 s after the last key,
    // the next start stores it as the message's text.
    void typingNotYetStoredIsRecovered()
    {
        if (!haveDesk())
            QSKIP("Xvfb and xdotool are needed to type into the window");
        Folders folders;
        desk().start(folders.work.path(), folders.state.path());
        desk().edit({ { "ctrl+1" }, { "half typed when the power went", true } });
        desk().killHard();
        QVERIFY(!contentsOf(folders.work.path() + "/MESS.CSV").contains("half typed"));
        desk().start(folders.work.path(), folders.state.path());
        QVERIFY(desk().answerRecovery());
        QVERIFY(!desk().window("Quillbox v1.5.6").isEmpty());
        QCOMPARE(desk().terminate(), 0);
        QVERIFY(contentsOf(folders.work.path() + "/MESS.CSV").contains("half typed when the power went"));
        QVERIFY(folders.journals().isEmpty());
    }

    // Set Aside only by its own button (Tab to it, Space); the journal is kept under a dated name.
    void setAsideByItsButtonKeepsTheJournal()
    {
        if (!haveDesk())
            QSKIP("Xvfb and xdotool are needed to type into the window");
        Folders folders;
        desk().start(folders.work.path(), folders.state.path());
        desk().edit(editing.mid(0, 3));
        desk().killHard();
        const auto asKilled = tablesIn(folders.work.path());
        desk().start(folders.work.path(), folders.state.path());
        QVERIFY(desk().answerRecovery({ "Tab", "space" }));
        QVERIFY(desk().answerRecovery({ "Return" }, "^Quillbox 1.5.6$")); // where the work went
        QVERIFY(!desk().window("Quillbox v1.5.6").isEmpty());
        QCOMPARE(desk().terminate(), 0);
        QCOMPARE(tablesIn(folders.work.path())["MESS.CSV"], asKilled["MESS.CSV"]);
        const QStringList kept = folders.journals();
        QCOMPARE(kept.size(), 1);
        QVERIFY2(kept[0].count('-') > 2, qPrintable(kept[0])); // dated
    }

    // A run that found its state folder blocked journalled into the temporary folder; the next
    // start, with the state folder usable again, journals there and still finds the other journal.
    void aJournalInTheOtherStateFolderIsOffered()
    {
        if (!haveDesk())
            QSKIP("Xvfb and xdotool are needed to type into the window");
        const auto expected = uninterrupted(editing.mid(0, 5));
        Folders folders;
        QTemporaryDir temporary;
        QFile blocker(folders.state.path() + "/quillbox");
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        desk().start(folders.work.path(), folders.state.path(), temporary.path());
        desk().edit(editing.mid(0, 5));
        desk().killHard();
        const QDir fallback(temporary.path() + "/quillbox-" + QString::number(::getuid()));
        QCOMPARE(fallback.entryList({ "journal-*" }, QDir::Files).size(), 1);
        QVERIFY(QFile::remove(blocker.fileName()));
        desk().start(folders.work.path(), folders.state.path(), temporary.path());
        QVERIFY(desk().answerRecovery());
        QVERIFY(!desk().window("Quillbox v1.5.6").isEmpty());
        QCOMPARE(desk().terminate(), 0);
        QCOMPARE(tablesIn(folders.work.path()), expected);
        QVERIFY(fallback.entryList({ "journal-*" }, QDir::Files).isEmpty());
        QVERIFY(folders.journals().isEmpty());
    }

    // File, Save writes the tables and starts the journal afresh: a kill after it loses nothing and
    // leaves nothing to recover.
    void aKillAfterSaveAsksNothingAndKeepsTheSavedTables()
    {
        if (!haveDesk())
            QSKIP("Xvfb and xdotool are needed to type into the window");
        Folders folders;
        desk().start(folders.work.path(), folders.state.path());
        desk().edit(editing.mid(0, 3) + QList<Stroke> { { "ctrl+s" } });
        const auto saved = tablesIn(folders.work.path());
        QVERIFY(saved["MESS.CSV"].contains("first typed"));
        QVERIFY(folders.journals().isEmpty());
        desk().killHard();
        QCOMPARE(tablesIn(folders.work.path()), saved);
        desk().start(folders.work.path(), folders.state.path());
        QVERIFY(!desk().answerRecovery()); // the main window comes first: no question
        QCOMPARE(desk().terminate(), 0);
        QVERIFY(tablesIn(folders.work.path())["MESS.CSV"].contains("first typed"));
    }

    // Work set aside is brought back by File, Recover Set-Aside Work... (Ctrl+Shift+R).
    void setAsideWorkIsRecoveredFromTheFileMenu()
    {
        if (!haveDesk())
            QSKIP("Xvfb and xdotool are needed to type into the window");
        const auto expected = uninterrupted(editing.mid(0, 5));
        Folders folders;
        desk().start(folders.work.path(), folders.state.path());
        desk().edit(editing.mid(0, 5));
        desk().killHard();
        desk().start(folders.work.path(), folders.state.path());
        QVERIFY(desk().answerRecovery({ "Tab", "space" }));
        QVERIFY(desk().answerRecovery({ "Return" }, "^Quillbox 1.5.6$"));
        desk().edit({ { "ctrl+shift+r" } });
        QVERIFY(desk().answerRecovery({ "Return" }, "^Recover Set-Aside Work$"));
        QVERIFY(desk().answerRecovery({ "Return" }, "^Quillbox 1.5.6$")); // how many were replayed
        QCOMPARE(desk().terminate(), 0);
        QCOMPARE(tablesIn(folders.work.path()), expected);
        QVERIFY(folders.journals().isEmpty());
    }

    // Killed while it saves at its end, the next start still brings every table to the last change.
    void aRunKilledWhileItSavesIsBroughtToOneMoment()
    {
        if (!haveDesk())
            QSKIP("Xvfb and xdotool are needed to type into the window");
        const auto expected = uninterrupted(editing);
        Folders folders;
        desk().start(folders.work.path(), folders.state.path());
        desk().edit(editing);
        ::kill(static_cast<pid_t>(desk().program().processId()), SIGTERM);
        QTest::qWait(2);
        desk().killHard();
        desk().start(folders.work.path(), folders.state.path());
        desk().answerRecovery(); // asked only when the save had not finished
        QVERIFY(!desk().window("Quillbox v1.5.6").isEmpty());
        QCOMPARE(desk().terminate(), 0);
        const auto recovered = tablesIn(folders.work.path());
        // PARAML.CSV too: it is written once, in its final form, so no kill leaves it reordered.
        for (const QString& name : tableFiles)
            QCOMPARE(recovered[name], expected[name]);
        QVERIFY(QDir(folders.work.path()).entryList({ "*.$$$" }, QDir::Files).isEmpty());
    }

    void aKilledRunRewritesNoTableFile()
    {
        QTemporaryDir folder;
        copyFolder(QStringLiteral(QB_SOURCE_DIR "/demo"), folder.path());
        QProcess quillbox;
        startIn(quillbox, folder.path());
        quillbox.kill();
        QVERIFY(quillbox.waitForFinished());
        for (const QString& name : tableFiles)
            QCOMPARE(contentsOf(QDir(folder.path()).filePath(name)),
                contentsOf(QStringLiteral(QB_SOURCE_DIR "/demo/") + name));
        QVERIFY(QDir(folder.path()).entryList({ "*.$$$" }, QDir::Files).isEmpty());
    }

    void startsInAnEmptyFolderAndWritesNothingWhenKilled()
    {
        QTemporaryDir folder;
        QProcess quillbox;
        startIn(quillbox, folder.path());
        quillbox.kill();
        QVERIFY(quillbox.waitForFinished());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_MAIN(LifetimeTest)
#include "Lifetime_test.moc"
