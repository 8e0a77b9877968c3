// The real program, started as the editor starts it: a run that is killed writes no table file.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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

} // namespace

class LifetimeTest : public QObject {
    Q_OBJECT

private slots:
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
