// `quillbox publish` and the window's summaries judge every generated schedule alike, and what
// publish --create writes is what the window's Create writes: the tables go through their files
// as the command reads them.
#include "cli/CommandLine.h"
#include "cli/HeadlessPublish.h"
#include "data/FileSystem.h"
#include "data/TableFile.h"
#include "document/PublishFolder.h"
#include "publish/NewsFile.h"
#include "publish/PublishSummary.h"
#include "support/GeneratedSchedule.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingArchiver.h"

#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace qb;
namespace fs = std::filesystem;

namespace {

// Reads in binary mode so line endings survive for the byte comparison. A file that cannot be
// opened gives an empty string.
std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace

class PublishAgreementTest : public QObject {
    Q_OBJECT

private slots:
    // Each seed gets its own folder, which is judged by the summary functions and by two runs of
    // the command, first without create and then with it. QVERIFY2 and QCOMPARE return from the
    // method, so the first schedule that disagrees ends the test, and `where` names the seed to
    // rebuild it from.
    void publishJudgesAndWritesEveryGeneratedScheduleAsTheWindowDoes()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        int refusedByCreate = 0;
        int refusedByPreviewOnly = 0;
        int written = 0;
        int unreadable = 0;
        for (unsigned seed = 1; seed <= 2000; ++seed) {
            const QByteArray where = "schedule " + QByteArray::number(seed);
            test::GeneratedSchedule schedule(seed);
            const fs::path folder = fs::path(scratch.path().toStdString()) / std::to_string(seed);
            fs::create_directory(folder);
            LocalFileSystem files(folder);
            // Create packs into "out" under the name "orvan.news".
            std::ofstream(folder / "name", std::ios::binary) << "orvan.news\r\nout\r\n";
            fs::create_directory(folder / "out");
            for (Table* table : { &schedule.data.MessTable, &schedule.data.ActionTable,
                     &schedule.data.ActTable, &schedule.data.AllParamTable })
                SavePersistent(*table, files);

            // The command's own reading of the folder is the one the window's readers are given.
            NewsData data;
            std::ostringstream loadErrors;
            ProgramRequest request;
            // `create` is not set yet, so the first run only checks and the second, further down,
            // writes.
            request.mode = ProgramRequest::Mode::Publish;
            request.folder = folder;
            request.from = schedule.data.PeriodFrom();
            request.to = schedule.data.PeriodTo();
            std::ostringstream out;
            std::ostringstream err;
            std::istringstream noInput;
            test::RecordingArchiver archiver;
            // A key given twice is refused by every reader of the files, publish as the window.
            if (!PublishFolder(folder).loadTables(data, loadErrors)) {
                // Only a schedule with a shared key may fail to load; a load failure of any other
                // kind fails the test here.
                QVERIFY2(schedule.sharedKeys > 0, where + ": " + QByteArray::fromStdString(loadErrors.str()));
                QCOMPARE(HeadlessPublish(out, err, noInput, archiver).run(request), int(ExitCannotRead));
                ++unreadable;
                fs::remove_all(folder);
                continue;
            }
            const double from = schedule.data.PeriodFrom();
            const double to = schedule.data.PeriodTo();
            // The summaries must judge the same days as the request, whose from and to come from
            // the same two values.
            data.setPeriod(from, to);

            // Both summaries are taken before the create run, so they see the folder as it was
            // before publish wrote to it.
            const bool createRefused = createSummary(data, { "out", "orvan.news" }, folder).refused;
            ExistingRows reached;
            reached.strings = 0;
            reached.news = 0;
            const bool previewRefused = localPreviewSummary(data, PreviewSettings {}, reached).refused;
            // The direct write goes to memory, so a "news" file on disk can only come from the
            // command.
            fakes::MemoryFileSystem memory;
            const NewsWriteResult created = NewsFile(data, memory).write("news");

            const int checked = HeadlessPublish(out, err, noInput, archiver).run(request);
            // The check refuses if either summary does, while create heeds only its own. With
            // createRefused false and previewRefused true, this run must give ExitRefused and the
            // next one ExitDone.
            QVERIFY2(checked == ((createRefused || previewRefused) ? ExitRefused : ExitDone),
                where + ": " + QByteArray::fromStdString(err.str()));

            // `out` and `err` are not cleared between the runs, so a failure message below may
            // also hold text from the check.
            request.create = true;
            const int published = HeadlessPublish(out, err, noInput, archiver).run(request);
            QVERIFY2((published == ExitRefused) == createRefused,
                where + ": " + QByteArray::fromStdString(err.str()));
            QVERIFY2((created.status == NewsWriteStatus::Refused) == createRefused, where);
            if (!createRefused) {
                QVERIFY2(published == ExitDone, where + ": " + QByteArray::fromStdString(err.str()));
                QVERIFY2(fileText(folder / "news") == memory.files["news"], where);
                ++written;
            } else {
                // This also catches a check run that wrote the file, since both runs share the
                // folder.
                QVERIFY2(!fs::exists(folder / "news"), where);
                ++refusedByCreate;
            }
            // The bool adds 0 or 1. These schedules are also counted in `written`, so the other
            // three counters alone add up to 2000.
            refusedByPreviewOnly += previewRefused && !createRefused;
            fs::remove_all(folder);
        }
        // The schedules reached every outcome.
        QVERIFY(refusedByCreate > 200);
        QVERIFY(written > 200);
        // At most 999 unreadable leaves at least 1001 schedules that were really judged.
        QVERIFY(unreadable < 1000);
        qInfo("%d refused by Create, %d by the preview only, %d written, %d with a key twice",
            refusedByCreate, refusedByPreviewOnly, written, unreadable);
    }
};

QTEST_MAIN(PublishAgreementTest)
#include "PublishAgreement_test.moc"
