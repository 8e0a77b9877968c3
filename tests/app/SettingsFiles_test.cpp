// The settings files "range", "name" and "preview": what cannot be read is passed over with its
// reason, and "name" keeps its Windows-1252 bytes.
#include "app/TWorkFolderForm.h"
#include "data/FileSystem.h"
#include "document/PreviewSettingsFile.h"
#include "document/SettingsFiles.h"

#include "support/FileBytes.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace qb;
namespace fs = std::filesystem;

namespace {

// A temporary working folder that is the current one for the test.
class WorkingFolder {
public:
    // The old path has to be read before the change, because afterwards the temporary folder is
    // what currentPath() gives.
    WorkingFolder()
    {
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
    }
    // The body runs before the members are destroyed, so the process has left the temporary folder
    // by the time dir_ removes it.
    ~WorkingFolder() { QDir::setCurrent(previous_); }
    fs::path path() const { return fs::path(dir_.path().toStdString()); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// What each reader says of a file: whether it got values, and the reason it passed the file over.
struct ReadOutcome {
    // Both members at their defaults are a valid outcome too: a missing file gives no values and
    // no reason.
    bool values = false;
    std::string problem;
};

// Runs the reader that belongs to the file name; whatever is neither "range" nor "name" goes to
// the preview reader. The paths are relative, so a WorkingFolder must be alive when this is
// called.
ReadOutcome readWith(const std::string& file)
{
    std::string problem;
    if (file == "range") {
        const bool read = readRange("range", FileSystem::local(), &problem).has_value();
        return { read, problem };
    }
    if (file == "name") {
        const NameFile name = readNameFile("name", FileSystem::local(), &problem);
        return { name.bytes.has_value(), problem };
    }
    const PreviewSettings settings = readPreviewSettings("preview", FileSystem::local(), &problem);
    // This reader returns settings in either case, so a data source other than the demo one is
    // taken as the sign that the file was read. A file that named the demo source itself would
    // count as not read.
    return { settings.dataSource != DemoPreviewDataSource, problem };
}

} // namespace

class SettingsFilesTest : public QObject {
    Q_OBJECT

private slots:
    // SIGALRM is not handled here, so after 20 seconds it ends the whole test program, not just
    // the function that hangs. Qt Test calls init() before each test function, which starts the
    // time afresh.
    void init() { alarm(20); } // a read that never ends fails the test instead of hanging it
    void cleanup() { alarm(0); }

    void filesThatCannotBeReadArePassedOverWithTheirReason()
    {
        // One state of the file: make builds it at the given path, and the other members say what
        // the reader must then report.
        struct Case {
            const char* name;
            std::function<void(const fs::path&)> make;
            bool values;
            std::string problem;
        };
        // Opening a pipe without a writer can block and /dev/zero has no end, so these two have to
        // be recognised before any reading. The device is reached through a symbolic link, so its
        // reason can come only from looking at the link's target. The last case, 6 letters with CR
        // and LF, is 8 bytes of text that must give values in all three readers, "range" included.
        const std::vector<Case> cases = {
            { "missing", [](const fs::path&) {}, false, "" },
            { "a folder", [](const fs::path& p) { fs::create_directory(p); }, false,
                "it is a folder, not a file" },
            { "a named pipe", [](const fs::path& p) { QCOMPARE(mkfifo(p.c_str(), 0600), 0); }, false,
                "it is a named pipe, not a regular file" },
            { "/dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, false,
                "it is a device, not a regular file" },
            { "readable", [](const fs::path& p) { test::writeFileBytes(p, "Varnix\r\n"); }, true, "" },
        };
        for (const char* file : { "range", "name", "preview" }) {
            for (const Case& c : cases) {
                // A new folder for each pair of file and case, so that make never finds an entry
                // left by the case before.
                WorkingFolder folder;
                c.make(folder.path() / file);
                const ReadOutcome outcome = readWith(file);
                QVERIFY2(outcome.values == c.values, qPrintable(QString("%1, %2").arg(file, c.name)));
                QVERIFY2(outcome.problem == c.problem,
                    qPrintable(
                        QString("%1, %2: %3").arg(file, c.name, QString::fromStdString(outcome.problem))));
            }
        }
    }

    void aTextSettingsFileTooLargeIsPassedOverButRangeReadsItsFirstBytes()
    {
        WorkingFolder folder;
        // One byte more than the limit. Further down a "name" of exactly SettingsFileLimit bytes
        // is still read, so the limit itself belongs to the accepted sizes.
        const std::string big(SettingsFileLimit + 1, 'x');
        for (const char* file : { "range", "name", "preview" })
            test::writeFileBytes(folder.path() / file, big);
        QCOMPARE(readWith("name").problem, std::string("it is larger than 64 KiB"));
        QCOMPARE(readWith("preview").problem, std::string("it is larger than 64 KiB"));
        QVERIFY(!readWith("name").values);
        // The same oversized content gives "range" values and no reason, so the size limit of the
        // two text files must not be applied to it.
        const ReadOutcome range = readWith("range");
        QVERIFY(range.values);
        QCOMPARE(range.problem, std::string());
        test::writeFileBytes(folder.path() / "name", std::string(SettingsFileLimit, 'x'));
        QVERIFY(readWith("name").values);
    }

    void theNoteNamesTheFileAndTheReason()
    {
        // The form's passedOver() is expected to give the same wording for "name" further down, so
        // a change to the text has to be made in both tests.
        QCOMPARE(passedOverText("range", "it is a folder, not a file"),
            std::string("\"range\" was passed over (it is a folder, not a file); its defaults hold"));
    }

    void nameIsWindows1252AndAnUnchangedFileGoesBackByteForByte()
    {
        WorkingFolder folder;
        // LF endings and a third line: written back as they are while nothing changes.
        const std::string original = "orvan\xE9.news\nAusgabe\xE4\nkept\n";
        test::writeFileBytes(folder.path() / "name", original);
        // The constructor reads "name" from the current folder, so the file has to be written
        // before the form exists.
        TWorkFolderForm form;
        // The first line fills NameEdit and the second DirEdit. The single byte E9 of the file
        // comes out as U+00E9, which is C3 A9 in the UTF-8 literal.
        QCOMPARE(form.NameEdit->text(), QString::fromUtf8("orvan\xC3\xA9.news"));
        QCOMPARE(form.DirEdit->text(), QString::fromUtf8("Ausgabe\xC3\xA4"));
        QCOMPARE(form.outputSettings().folder, std::string("Ausgabe\xC3\xA4"));
        QVERIFY(form.passedOver().empty());

        // Hiding the form is what saves. Had it rewritten the file from the two fields, the LF
        // endings would have become CR LF and the third line would be gone.
        form.FormHide();
        QCOMPARE(test::fileBytes(folder.path() / "name"), original);

        form.DirEdit->setText(QString::fromUtf8("Ordner \xE2\x82\xAC"));
        form.FormHide();
        // Once a field differs, the file is built anew from the two fields: CR LF endings and no
        // "kept" line. The euro sign, E2 82 AC in UTF-8, becomes the single byte 80.
        QCOMPARE(test::fileBytes(folder.path() / "name"), std::string("orvan\xE9.news\r\nOrdner \x80\r\n"));

        // A second form reads back what the first wrote.
        TWorkFolderForm again;
        QCOMPARE(again.DirEdit->text(), QString::fromUtf8("Ordner \xE2\x82\xAC"));
    }

    void aFolderNameWindows1252CannotHoldIsRefusedAndTheFileKept()
    {
        WorkingFolder folder;
        const std::string original = "orvan.news\r\nout\r\n";
        test::writeFileBytes(folder.path() / "name", original);
        TWorkFolderForm form;
        // The arrow U+2192 has no place in Windows-1252, unlike the euro sign in the test above.
        form.DirEdit->setText(QString::fromUtf8("out \xE2\x86\x92 there"));
        QString shown;
        // FormHide() blocks in a modal box, so the closing has to be queued before the call; the
        // timer then fires inside the box's own event loop. With nothing to close the box, the
        // test would wait until the alarm ends it.
        QTimer::singleShot(0, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                // The label is found by the object name Qt gives it inside QMessageBox, and its
                // text is read as a property, so no cast to the label's class is needed.
                shown = box->findChild<QObject*>("qt_msgbox_label")
                    ? box->findChild<QObject*>("qt_msgbox_label")->property("text").toString()
                    : QString();
                box->close();
            }
        });
        form.FormHide();
        QVERIFY2(shown.contains("Windows-1252"), qPrintable(shown));
        QCOMPARE(test::fileBytes(folder.path() / "name"), original);
        // The refused text stays in the field, so the user can correct it instead of typing it
        // again.
        QCOMPARE(form.DirEdit->text(), QString::fromUtf8("out \xE2\x86\x92 there"));
    }

    void nameThatCannotBeReadLeavesTheDefaultsAndSaysWhy()
    {
        WorkingFolder folder;
        fs::create_directory(folder.path() / "name");
        TWorkFolderForm form;
        // The defaults are a name but an empty folder, so the two fields are expected to differ
        // here.
        QCOMPARE(form.NameEdit->text(), QStringLiteral("orvan.news"));
        QCOMPARE(form.DirEdit->text(), QString());
        QCOMPARE(form.passedOver(),
            std::string("\"name\" was passed over (it is a folder, not a file); its defaults hold"));
    }
};

// The form is made of widgets and needs a QApplication, which this macro creates; a guiless main
// would not do.
QTEST_MAIN(SettingsFilesTest)
#include "SettingsFiles_test.moc"
