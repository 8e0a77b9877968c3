/*
 * Starts the whole program inside a temporary copy of the demo folder, then checks what the user
 * is told, what lands on disk and how the windows come up and go down. WorkingFolder makes its
 * copy the current directory, so that relative file names resolve into it, and DemoRun adds
 * scripted message boxes and a StartUp. A typical test damages or edits the folder, calls start,
 * changes tables through the main form, calls finish, and compares file bytes or the recorded
 * boxes. Directory, environment, user id and alarm belong to the process, so scoped objects and
 * cleanup put them back for the next test.
 */
#include "app/StartUp.h"
#include "app/TAboutBox.h"
#include "app/TFilterForm.h"
#include "app/TForm2.h"
#include "app/TMainForm.h"
#include "app/TSplash_Form.h"
#include "app/TWorkFolderForm.h"
#include "data/ChangeJournal.h"
#include "data/TableFile.h"
#include "data/TableSaving.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/DbGrid.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TableModel.h"

#include "support/FileBytes.h"
#include "support/PostedRenumbering.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

using namespace qb;
namespace fs = std::filesystem;

namespace {

// Maps the path of a regular file, relative to the folder, to its bytes, subfolders included.
// Comparing two such maps finds an added, removed or altered file in one step. Folders, pipes and
// devices leave no entry.
std::map<std::string, std::string> folderContents(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::error_code error; // a loop of links is no file
        // The check follows links, so a link to /dev/zero counts as a device and is not read;
        // reading it would have no end.
        if (entry.is_regular_file(error))
            files[fs::relative(entry.path(), folder).string()] = test::fileBytes(entry.path());
    }
    return files;
}

// A working folder made from the demo, in a temporary folder that is the current one for the test.
class WorkingFolder {
public:
    // The old current directory is noted before the switch, because the destructor has to return
    // to it.
    WorkingFolder()
    {
        fs::copy(fs::path(QB_SOURCE_DIR) / "demo", path(), fs::copy_options::recursive);
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
    }
    // This body runs before dir_ is destroyed, so the process has left the folder by the time
    // QTemporaryDir deletes it.
    ~WorkingFolder() { QDir::setCurrent(previous_); }

    fs::path path() const { return fs::path(dir_.path().toStdString()); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Takes just the four table files, so two runs can be compared even when other files in their
// folders differ.
std::map<std::string, std::string> tableFilesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const char* name : { "MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV" })
        files[name] = test::fileBytes(folder / name);
    return files;
}

// Works as a filter inside the initialiser of DemoRun::run: the boxes get their empty script
// before StartUp is built on them, and the same object is passed on by reference.
MessageBoxes& answeringNothing(MessageBoxes& boxes)
{
    boxes.setScriptedAnswers({});
    return boxes;
}

// The program started in a working folder made from the demo; no message box waits for a user.
struct DemoRun {
    // The member order matters. The folder must be current and the boxes must exist before StartUp
    // is constructed, and destruction in reverse order takes StartUp down while both are still
    // there.
    WorkingFolder folder;
    MessageBoxes boxes;
    StartUp run { answeringNothing(boxes) };
};

// The demo's file with every line passed through `change`.
std::string demoLinesChanged(
    const char* file, const std::function<std::string(std::size_t, std::string)>& change)
{
    // Lines count from 1, as in the program's messages, and `change` gets a line without its CR
    // LF. It may return text with a CR LF inside, which adds a line and shifts the ones after it.
    // The demo file has to end in CR LF, the last line included.
    const std::string bytes = test::fileBytes(fs::path(QB_SOURCE_DIR) / "demo" / file);
    std::string out;
    std::size_t number = 1;
    for (std::size_t start = 0; start < bytes.size(); ++number) {
        const std::size_t end = bytes.find("\r\n", start);
        out += change(number, bytes.substr(start, end - start)) + "\r\n";
        start = end + 2;
    }
    return out;
}

// Removes the quotes everywhere in the line, around numbers as well as texts: "1","abc" becomes
// 1,abc.
std::string withoutQuotes(std::string text)
{
    std::erase(text, '"');
    return text;
}

// Builds little-endian UTF-16 with its byte order mark by putting a zero byte after each source
// byte, so 'A' becomes 41 00. That is right for bytes that stand for the code point of the same
// value, as in ASCII.
std::string utf16(const std::string& bytes)
{
    std::string out = "\xFF\xFE";
    for (char c : bytes) {
        out += c;
        out += '\0';
    }
    return out;
}

// The status bar's note of the start-up; empty while it is hidden.
QString startNote(TMainForm& form)
{
    // isHidden tells the label's own state; isVisible would also depend on whether the windows
    // around it are on screen.
    auto* note = test::part<QLabel>(form, "NotePanel");
    return note->isHidden() ? QString() : note->text();
}

// Sets an environment variable for the scope, and puts back what it was.
class EnvironmentSet {
public:
    // Keeps the name as a pointer, so the caller's text must outlive the object; the tests pass
    // literals.
    EnvironmentSet(const char* name, const std::string& value)
        : name_(name)
    {
        // The old value is copied into a string at once, since setenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentSet()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    // Empty when the variable was not set at all. The destructor then unsets it, because a
    // variable set to an empty text is a different state.
    std::optional<std::string> old_;
};

// Runs the rest of the scope as "nobody" when the test runs as root, who may write anywhere.
class AsNobody {
public:
    // Does nothing for an ordinary user, who is already bound by the folder permissions that the
    // test sets.
    AsNobody()
        : root_(::geteuid() == 0)
    {
        if (root_) {
            // The group has to change first: once the user id is no longer root, the process may
            // not change its group.
            QVERIFY(::setegid(65534) == 0);
            QVERIFY(::seteuid(65534) == 0);
        }
    }
    ~AsNobody()
    {
        if (root_) {
            // The reverse order of the constructor: root comes back first and gives the right to
            // restore the group.
            QVERIFY(::seteuid(0) == 0);
            QVERIFY(::setegid(0) == 0);
        }
    }

private:
    // Remembered from the start, because geteuid no longer returns 0 once the switch has been
    // made.
    bool root_;
};

} // namespace

// The slots share no members, so a test builds the folder, boxes and StartUp it needs and drops
// them at its end. A slot whose name ends in _data supplies the rows for the slot of the same
// name, which runs once per row.
class MainFormStartUpTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Many main windows open and close within one QApplication here; closing the last visible
        // one must not ask the application to quit in the middle of the run.
        QApplication::setQuitOnLastWindowClosed(false);
        loadPictures();
    }

    // SIGALRM ends the process even while it is blocked in a system call, such as opening a named
    // pipe that has no writer. Cleanup cancels it, so a data row gets 60 seconds of its own.
    void init() { alarm(60); } // a start that hangs fails the test instead of stopping the run
    void cleanup() { alarm(0); }

    // `where` and `what` are fragments that the error text must contain. `where` has a line number
    // if the content is at fault, and just the file name if the file itself is of the wrong kind.
    // In the last five rows `content` is a keyword that the test turns into a pipe, link or
    // folder.
    void foreignAndDamagedFilesStopTheStartNamingFileAndLine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content"); // empty: made by the case's name below
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("what");

        // The size is passed along because some contents hold zero bytes, and a conversion from a
        // C string would stop at the first one.
        const auto bytes
            = [](const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); };
        QTest::newRow("ACTS.CSV from a spreadsheet, numbers unquoted")
            << "ACTS.CSV"
            << bytes(demoLinesChanged(
                   "ACTS.CSV", [](std::size_t, std::string line) { return withoutQuotes(line); }))
            << "ACTS.CSV, line 2:"
            << "is not in double quotes";
        QTest::newRow("PARAML.CSV from a spreadsheet")
            << "PARAML.CSV"
            << bytes(demoLinesChanged("PARAML.CSV",
                   [](std::size_t n, std::string line) { return n == 5 ? withoutQuotes(line) : line; }))
            << "PARAML.CSV, line 5:"
            << "is not in double quotes";
        QTest::newRow("MESS.CSV as UTF-16")
            << "MESS.CSV" << bytes(utf16(test::fileBytes(fs::path(QB_SOURCE_DIR) / "demo/MESS.CSV")))
            << "MESS.CSV, line 1:"
            << "UTF-16";
        QTest::newRow("ACTL.CSV with a UTF-8 byte order mark")
            << "ACTL.CSV"
            << bytes("\xEF\xBB\xBF" + test::fileBytes(fs::path(QB_SOURCE_DIR) / "demo/ACTL.CSV"))
            << "ACTL.CSV, line 1:"
            << "byte order mark";
        QTest::newRow("MESS.CSV with a repeated PK")
            << "MESS.CSV"
            << bytes(demoLinesChanged("MESS.CSV",
                   [](std::size_t n, std::string line) {
                       return n == 9 ? "\"" + line.substr(1, line.find('"', 1) - 1) + "\""
                               + line.substr(line.find('"', 1) + 1) + "\r\n" + line
                                     : line;
                   }))
            << "MESS.CSV, line 10:"
            << "is repeated: line 9 has it too";
        QTest::newRow("ACTS.CSV with a repeated PK")
            << "ACTS.CSV"
            << bytes(demoLinesChanged("ACTS.CSV",
                   [](std::size_t n, std::string line) { return n == 4 ? line + "\r\n" + line : line; }))
            << "ACTS.CSV, line 5:"
            << "is repeated: line 4 has it too";
        QTest::newRow("a zero byte in a message, lines counted past it")
            << "MESS.CSV"
            << bytes(demoLinesChanged("MESS.CSV",
                   [](std::size_t n, std::string line) {
                       // The zero goes between the first comma that is followed by a quote and
                       // that quote: in "7","x" the pair is found at 3 and the byte inserted at 4.
                       // The explicit length 1 is needed, as "\0" alone would make an empty
                       // string.
                       if (n == 6)
                           line.insert(line.find(",\"") + 1, std::string("\0", 1));
                       return line;
                   }))
            << "MESS.CSV, line 6:"
            << "a zero byte";
        QTest::newRow("a cell of 10 MB is quoted short")
            << "MESS.CSV"
            << bytes(demoLinesChanged("MESS.CSV",
                   [](std::size_t n, std::string line) {
                       // 10 << 20 is 10485760, so the expected "(10485" is the start of the length
                       // given after the shortened quotation.
                       return n == 3 ? std::string(10 << 20, '9') + line : line;
                   }))
            << "MESS.CSV, line 3:"
            << "...' (10485";
        QTest::newRow("a named pipe") << "MESS.CSV" << QByteArray("fifo") << "MESS.CSV:"
                                      << "it is a named pipe, not a regular file";
        QTest::newRow("a device") << "ACTS.CSV" << QByteArray("/dev/zero") << "ACTS.CSV:"
                                  << "it is a device, not a regular file";
        QTest::newRow("a folder") << "PARAML.CSV" << QByteArray("folder") << "PARAML.CSV:"
                                  << "it is a folder, not a file";
        QTest::newRow("a dangling symbolic link") << "MESS.CSV" << QByteArray("dangling") << "MESS.CSV:"
                                                  << "it is a symbolic link to a file that is not there";
        QTest::newRow("a loop of symbolic links") << "ACTS.CSV" << QByteArray("loop") << "ACTS.CSV:"
                                                  << "it is a symbolic link in a loop of links";
    }

    void foreignAndDamagedFilesStopTheStartNamingFileAndLine()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, where);
        QFETCH(QString, what);
        WorkingFolder folder;
        const fs::path path = folder.path() / file.toStdString();
        // The demo's own file has to go first, since mkfifo and create_symlink fail on a name that
        // exists.
        fs::remove(path);
        if (content == "fifo")
            QCOMPARE(mkfifo(path.c_str(), 0600), 0);
        else if (content == "/dev/zero")
            fs::create_symlink("/dev/zero", path);
        else if (content == "folder")
            fs::create_directory(path);
        else if (content == "dangling")
            fs::create_symlink(folder.path() / "gone.csv", path);
        else if (content == "loop")
            fs::create_symlink(path, path);
        else
            test::writeFileBytes(path, std::string(content.constData(), std::size_t(content.size())));
        // Taken after the damaged file is in place, so the comparison at the end shows what the
        // start itself did.
        const auto before = folderContents(folder.path());

        MessageBoxes boxes;
        boxes.setScriptedAnswers({});
        QElapsedTimer clock;
        clock.start();
        // Runs through the program's entry function and not through StartUp, so the exit code is
        // covered as well.
        const int exitCode = runQuillbox(*qApp, boxes);
        // Well below the 60 seconds of the alarm, so a slow refusal is reported with this text
        // before the process would be killed.
        QVERIFY2(clock.elapsed() < 10000, "the refusal took too long");

        QCOMPARE(exitCode, 1);
        QCOMPARE(boxes.shown().size(), std::size_t(1));
        QCOMPARE(boxes.shown()[0].kind, MessageBoxes::Kind::Error);
        const QString text = boxes.shown()[0].text;
        QVERIFY2(text.contains(where), qPrintable(text));
        QVERIFY2(text.contains(what), qPrintable(text));
        // Catches a message that quotes the 10 MB cell in full.
        QVERIFY2(text.size() < 1000, qPrintable(QString::number(text.size())));
        // Expected texts that begin with "it is" belong to the pipe, device, folder and link rows,
        // where the contents were not judged, so no hint about another program is required. Those
        // with "is repeated" or "is not" do not match this prefix and need the hint.
        if (!what.startsWith("it is"))
            QVERIFY2(text.contains("Saved by another program?"), qPrintable(text));
        QVERIFY(folderContents(folder.path()) == before);
        // folderContents leaves pipes and links out, so their survival is checked separately.
        // symlink_status looks at the link itself, and a dangling one still counts as present.
        QVERIFY(fs::exists(fs::symlink_status(path)));
    }

    void rowsTheFormatChangesStillLoadAndAreTold()
    {
        WorkingFolder folder;
        // The insertion point is just after the second "," sequence. In "1","2","abc" the
        // sequences start at 2 and 6, so the x's go in at index 9, ahead of abc. With 130 of them
        // the field's 125 characters are used up before the old text begins.
        test::writeFileBytes(
            folder.path() / "MESS.CSV", demoLinesChanged("MESS.CSV", [](std::size_t n, std::string line) {
                // 130 more characters at the start of the message text, past its 125.
                if (n == 4 || n == 7)
                    line.insert(line.find("\",\"", line.find("\",\"") + 3) + 3, std::string(130, 'x'));
                return line;
            }));
        MessageBoxes boxes;
        boxes.setScriptedAnswers({});
        StartUp run(boxes);
        QVERIFY(run.start());
        QVERIFY(boxes.shown().empty());
        const QString note = startNote(*run.mainForm());
        QVERIFY2(note.startsWith("MESS.CSV: 2 rows (the first on line 4) changed as they loaded"),
            qPrintable(note));
        const Table& messages = run.mainForm()->newsData().MessTable;
        // A row that was cut must still be there, so the count is that of the full table.
        QCOMPARE(messages.rowCount(), std::size_t(59));
        int cut = 0;
        // The match is exact: the stored text has to be the first 125 x's with nothing of the old
        // message behind them. A true comparison adds 1.
        for (std::size_t row = 0; row < messages.rowCount(); ++row)
            cut += asString(messages.valueAt(row, messages.fieldIndex("Message"))) == std::string(125, 'x');
        QCOMPARE(cut, 2);
    }

    // Unlike a damaged table file, an unreadable settings file does not stop the start. It is
    // skipped, and the reason goes to the status bar instead of a message box.
    void settingsFilesThatCannotBeReadArePassedOverInTheStatusBar()
    {
        WorkingFolder folder;
        for (const char* file : { "range", "preview" }) {
            fs::remove(folder.path() / file);
            fs::create_directory(folder.path() / file);
        }
        fs::remove(folder.path() / "name");
        // Opening this pipe for reading would wait for a writer, so the start has to look at the
        // kind of file first; otherwise the alarm ends the test.
        QCOMPARE(mkfifo((folder.path() / "name").c_str(), 0600), 0);
        MessageBoxes boxes;
        boxes.setScriptedAnswers({});
        StartUp run(boxes);
        QVERIFY(run.start());
        QVERIFY(boxes.shown().empty());
        const QString note = startNote(*run.mainForm());
        for (const char* expected : { "\"name\" was passed over (it is a named pipe, not a regular file)",
                 "\"range\" was passed over (it is a folder, not a file)",
                 "\"preview\" was passed over (it is a folder, not a file)" })
            QVERIFY2(note.contains(expected), qPrintable(note));
        // With "range" passed over there is no period: the panel stays empty and PeriodFrom stays
        // at 0.
        QCOMPARE(test::part<QLabel>(*run.mainForm(), "StatusPanel0")->text(), QString());
        QCOMPARE(run.mainForm()->newsData().PeriodFrom(), 0.0);
    }

    // The untouched demo gives no note, which shows that the notes in the two tests above come
    // from the files they changed.
    void aStartWithoutNotesShowsNone()
    {
        DemoRun demo;
        QVERIFY(demo.run.start());
        QVERIFY(test::part<QLabel>(*demo.run.mainForm(), "NotePanel")->isHidden());
    }

    // The state folder is tried before the temporary one, hence no row with a writable state
    // folder and a closed temporary one. `told` is a keyword that picks the check at the end of
    // the test.
    void aWorkingFolderThatCannotBeWrittenIsToldAtStart_data()
    {
        QTest::addColumn<bool>("stateWritable");
        QTest::addColumn<bool>("temporaryWritable");
        QTest::addColumn<QString>("told");
        QTest::newRow("the state folder takes the rows") << true << true << "state";
        QTest::newRow("the temporary folder takes them") << false << true << "temporary";
        QTest::newRow("no folder takes them") << false << false << "none";
    }

    void aWorkingFolderThatCannotBeWrittenIsToldAtStart()
    {
        QFETCH(bool, stateWritable);
        QFETCH(bool, temporaryWritable);
        QFETCH(QString, told);
        WorkingFolder folder;
        QTemporaryDir places;
        const fs::path base = places.path().toStdString();
        const fs::path state = base / "state";
        const fs::path temporary = base / "tmp";
        fs::create_directories(state);
        fs::create_directories(temporary);
        // The closed form keeps read and search permission for everyone, so files can still be
        // listed and loaded while nothing can be created.
        const auto openTo = [](const fs::path& path, bool writable) {
            fs::permissions(path,
                writable ? fs::perms::all
                         : fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                        | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        };
        // QTemporaryDir makes a folder for its owner alone; without this the switched user could
        // not reach the two folders inside.
        fs::permissions(base, fs::perms::all);
        openTo(state, stateWritable);
        openTo(temporary, temporaryWritable);
        // Closed only now, since the demo had to be copied into it first.
        openTo(folder.path(), false);
        // Set after both temporary folders exist, so the changed TMPDIR has no part in where they
        // were made.
        EnvironmentSet stateHome("XDG_STATE_HOME", state.string());
        EnvironmentSet temporaryHome("TMPDIR", temporary.string());
        const auto before = folderContents(folder.path());

        MessageBoxes boxes;
        boxes.setScriptedAnswers({});
        {
            StartUp run(boxes);
            bool started = false;
            {
                // Just the start runs with reduced rights. The scope ends before StartUp is
                // destroyed, which therefore happens under the original user.
                AsNobody nobody;
                started = run.start();
            }
            QVERIFY(started);
        }
        // An ordinary user can delete files only from a folder that is writable, so this lets the
        // temporary copy be removed at the end.
        openTo(folder.path(), true);
        QCOMPARE(boxes.shown().size(), std::size_t(1));
        const QString text = boxes.shown()[0].text;
        QVERIFY2(text.startsWith("The working folder " + QString::fromStdString(folder.path().string())
                     + " cannot be written (Permission denied)"),
            qPrintable(text));
        const QString stateFolder = QString::fromStdString((state / "quillbox").string());
        // Asked while TMPDIR still has the value the start saw.
        const QString temporaryFolder = QString::fromStdString(fallbackRecoveryFolder().string());
        if (told == "state")
            QVERIFY2(
                text.endsWith("Their rows will be saved to " + stateFolder + " instead."), qPrintable(text));
        else if (told == "temporary")
            QVERIFY2(text.endsWith("Their rows will be saved to " + temporaryFolder + " instead."),
                qPrintable(text));
        else
            QVERIFY2(text.contains("No folder for a copy can be written either") && text.contains(stateFolder)
                    && text.contains(temporaryFolder),
                qPrintable(text));
        QVERIFY(folderContents(folder.path()) == before);
    }

    // Runs the construction once to count its steps, then again for a series of steps with an
    // exception thrown at the chosen one. Partly built data and forms are destroyed on the way
    // out; a crash in that unwinding ends the test program.
    void aFailureAnywhereInTheWindowsConstructionUnwindsCleanly()
    {
        WorkingFolder folder;
        // Every handler the tables run while the window is built counts one step; each pass throws
        // at one of them, the loads of the files included.
        struct Injected : std::runtime_error {
            using std::runtime_error::runtime_error;
        };
        int steps = 0;
        // Zero means that no step fails: steps is raised before the comparison, so it is at least
        // 1.
        int failAt = 0;
        const auto step = [&] {
            if (++steps == failAt)
                throw Injected("injected at step " + std::to_string(steps));
        };
        const auto counted = [&](auto& handler) {
            // An empty handler stays empty. Wrapping it would make it look set, and the call to
            // the empty inner function would throw an exception of its own.
            if (handler)
                handler = [inner = handler, &step](auto&... arguments) {
                    step();
                    inner(arguments...);
                };
        };
        const Table::Handler loader = [&](Table& table) {
            // Counted ahead of the load, so a failure at this step leaves the table not yet
            // loaded.
            step();
            LoadPersistent(table, FileSystem::local());
            // Wrapping comes after the load, so the counted calls are those made later, while the
            // window attaches to the tables and fills itself.
            counted(table.AfterOpen);
            counted(table.AfterScroll);
            counted(table.OnCalcFields);
            counted(table.OnFilterRecord);
            counted(table.BeforePost);
        };
        {
            NewsData data;
            data.openAll(loader);
            TMainForm whole(data);
        }
        const int total = steps;
        // Guards the test itself: if the wrapping stopped working there would be few steps, and
        // the loop below would prove next to nothing.
        QVERIFY2(total > 20, qPrintable(QString::number(total)));
        // Every early step, then steps spread over the rest, up to the last.
        std::vector<int> points;
        // With a total of 600 this gives 1 to 40 one by one and then every tenth step: 50, 60 and
        // so on to 600.
        for (int i = 1; i <= total; i += i < 40 ? 1 : std::max(1, total / 60))
            points.push_back(i);
        // Makes sure of the last step, which the stride may jump over; where the stride hits it,
        // that step simply runs twice.
        points.push_back(total);
        for (int point : points) {
            // The count starts again for each pass, so that failAt means the same step as in the
            // counting pass.
            steps = 0;
            failAt = point;
            bool thrown = false;
            try {
                NewsData data;
                data.openAll(loader);
                TMainForm form(data);
            } catch (const Injected&) {
                // Only the injected exception is caught. By now form and data, both local to the
                // try block, have been destroyed.
                thrown = true;
            }
            // Fails if a pass has fewer steps than the first one, as the chosen step would then
            // not be reached.
            QVERIFY2(thrown, qPrintable(QString("step %1 of %2").arg(point).arg(total)));
        }
    }

    void noDisplayIsToldInOneLine()
    {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        qunsetenv("QT_QPA_PLATFORM");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        // Both results are kept and checked after the variables are restored: a failing QVERIFY
        // returns at once and would leave the later tests with a changed environment.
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
        // The other forms are looked up as children of the main form, which by Qt's rules then
        // deletes them along with itself.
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
        // There is no post after this, so the row is still in edit state when finish is called and
        // has to be posted there to reach the file.
        messages.setString("Message", "Edited before the end");
        demo.run.finish(demo.folder.path() / "recovery");
        QVERIFY(demo.boxes.shown().empty());
        QVERIFY(test::fileBytes(demo.folder.path() / "MESS.CSV").find("Edited before the end")
            != std::string::npos);
    }

    // The close box saves the tables as File, Exit does; the one difference is StartPK, renumbered first.
    void theCloseBoxSavesWhatFileExitSavesAfterRenumbering()
    {
        // One edit, applied in the same way to two separate runs whose files are then compared.
        struct Case {
            const char* name;
            std::function<void(TMainForm&)> edit;
        };
        const auto firstMessage = [](TMainForm& form, const std::function<void(Table&)>& change) {
            Table& messages = form.newsData().MessTable;
            messages.first();
            messages.edit();
            change(messages);
            messages.post();
        };
        const Case cases[] = {
            { "nothing changed", [](TMainForm&) {} },
            { "a message retyped",
                [&](TMainForm& form) {
                    firstMessage(form, [](Table& t) { t.setString("Message", "Retyped"); });
                } },
            { "a message moved to the next day",
                [&](TMainForm& form) {
                    firstMessage(form, [](Table& t) { t.setDate("Date", t.asDate("Date") + 1); });
                } },
            { "the insert date moved by a day",
                [](TMainForm& form) { form.setInsertDateValue(form.newsData().insertDate() + 1); } },
        };
        for (const Case& c : cases) {
            std::map<std::string, std::string> exited;
            {
                // The first run lives in its own block. Its StartUp and folder are gone, and the
                // old current directory is back, before the second run makes its copy.
                DemoRun demo;
                QVERIFY(demo.run.start());
                TMainForm* form = demo.run.mainForm();
                c.edit(*form);
                form->Exit1Click();
                // Exit leaves StartPK alone, so this helper does the renumbering that the close
                // box is expected to do; after it the two sets of files must match byte for byte.
                test::renumberByPostingEveryMessage(form->newsData());
                demo.run.finish(demo.folder.path() / "recovery");
                QVERIFY(demo.boxes.shown().empty());
                exited = tableFilesIn(demo.folder.path());
            }
            DemoRun demo;
            QVERIFY(demo.run.start());
            TMainForm* form = demo.run.mainForm();
            c.edit(*form);
            form->show();
            // close returns true only if the window accepted the close event, so a refused close
            // is caught here.
            QVERIFY(form->close());
            demo.run.finish(demo.folder.path() / "recovery");
            QVERIFY(demo.boxes.shown().empty());
            QVERIFY2(tableFilesIn(demo.folder.path()) == exited, c.name);
        }
    }

    // File, Save writes the tables now, the status bar says when, and the journal starts afresh: it
    // holds only what comes after.
    void fileSaveWritesTheTablesNowAndStartsTheJournalAfresh()
    {
        // A state folder of its own keeps the journals of other runs out of the counts below.
        // Declared before demo, it is also removed after it.
        QTemporaryDir state;
        EnvironmentSet stateHome("XDG_STATE_HOME", state.path().toStdString());
        DemoRun demo;
        QVERIFY(demo.run.start());
        TMainForm* form = demo.run.mainForm();
        QCOMPARE(test::part<QLabel>(*form, "SavedPanel")->text(), QString("Not saved since the start"));
        Table& messages = form->newsData().MessTable;
        const auto retype = [&messages](const std::string& text) {
            messages.first();
            messages.edit();
            messages.setString("Message", text);
            messages.post();
        };
        retype("Saved at once");
        const QDir journals(state.path() + "/quillbox");
        // A single posted change is enough for the journal file to exist.
        QCOMPARE(journals.entryList({ "journal-*" }, QDir::Files).size(), 1);
        demo.run.saveNow();
        QVERIFY(demo.boxes.shown().empty());
        QVERIFY(test::fileBytes(demo.folder.path() / "MESS.CSV").find("Saved at once") != std::string::npos);
        QVERIFY2(test::part<QLabel>(*form, "SavedPanel")->text().startsWith("Saved "),
            qPrintable(test::part<QLabel>(*form, "SavedPanel")->text()));
        QVERIFY(journals.entryList({ "journal-*" }, QDir::Files).isEmpty());
        retype("After the save");
        // The file is looked up again by pattern, as the test does not rely on the new journal
        // having the old name.
        const QStringList after = journals.entryList({ "journal-*" }, QDir::Files);
        QCOMPARE(after.size(), 1);
        const JournalContents contents
            = readJournal(FileSystem::local(), (journals.filePath(after[0])).toStdString());
        QCOMPARE(contents.changeCount(), std::size_t(1));
        // The journal's base has to be the MESS.CSV just saved, not the one loaded at the start.
        // The relative name works because the demo folder is current.
        QCOMPARE(contents.header.base[0], fingerprintOf(FileSystem::local(), "MESS.CSV"));
        demo.run.finish(demo.folder.path() / "recovery");
    }

    void aTableThatCannotBeSavedIsToldWithItsRecoveryCopy()
    {
        DemoRun demo;
        QVERIFY(demo.run.start());
        // A folder where the temporary file should go makes the save of MESS.CSV fail.
        fs::create_directory(demo.folder.path() / temporaryFileFor("MESS.CSV"));
        // Nothing was edited, yet finish is expected to try the save and fail. The bytes are kept
        // to show that a failed save leaves the old file whole.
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
            // The bad row is appended to a good table, so the rows before it are read without
            // complaint and "12x" in the first field is what stops the load.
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
            // After a failed start finish must cope with there being no main form, and must not
            // write tables that were not loaded.
            run.finish(folder.path() / "recovery");
        }
        QCOMPARE(boxes.shown().size(), std::size_t(1));
        const QString text = boxes.shown()[0].text;
        QCOMPARE(boxes.shown()[0].kind, MessageBoxes::Kind::Error);
        QVERIFY2(text.contains("ACTS.CSV") && text.contains("line"), qPrintable(text));
        QVERIFY2(text.contains("12x"), qPrintable(text));
        // Compared after StartUp has been destroyed, so its destructor is covered too.
        QVERIFY(folderContents(folder.path()) == before);
    }
};

// The Q_OBJECT class is defined in a source file and not in a header, so its moc output has to be
// included after it.
QTEST_MAIN(MainFormStartUpTest)
#include "MainFormStartUp_test.moc"
