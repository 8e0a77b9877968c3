// The settings files "range", "name" and "preview" are replaced whole: a crash at any step of a
// write leaves the old file or the new one.
#include "document/PreviewSettingsFile.h"
#include "document/SettingsFiles.h"

#include "support/CrashingFileSystem.h"

#include <QTest>

#include <functional>
#include <string>

using namespace qb;
using namespace qb::test;

namespace {

using Save = std::function<void(CrashingFileSystem&)>;

} // namespace

// Makes the alias storable in a QVariant, which addColumn and QFETCH rely on. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Save)

class SettingsCrashTest : public QObject {
    Q_OBJECT

private slots:
    void aCrashLeavesTheOldFileOrTheNew_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Save>("save");
        // A failing QVERIFY in here returns from the lambda only; the failure is recorded, but the
        // caller of the lambda goes on.
        QTest::newRow("range") << "range" << Save([](CrashingFileSystem& files) {
            QVERIFY(writeRange("range", { 36770.0, 36776.0, 36771.5 }, files));
        });
        QTest::newRow("name") << "name" << Save([](CrashingFileSystem& files) {
            writeNameFile("name", "orvan.news", "out", files);
        });
        QTest::newRow("preview") << "preview" << Save([](CrashingFileSystem& files) {
            writePreviewSettings("preview", { "Varnix", "news", "orvan", "secret", {} }, files);
        });
    }

    void aCrashLeavesTheOldFileOrTheNew()
    {
        QFETCH(QString, file);
        QFETCH(Save, save);
        // The save must write the very file named in the row's first column, since both go into
        // one check. An empty answer means success, and any other text becomes the failure
        // message.
        const std::string problem = crashSafetyProblem(file.toStdString(), "old bytes", save);
        QVERIFY2(problem.empty(), problem.c_str());
    }
};

QTEST_GUILESS_MAIN(SettingsCrashTest)
#include "SettingsCrash_test.moc"
