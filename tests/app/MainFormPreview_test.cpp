// "Preview Database..." and "Make Local Preview" reached through the real window's Options and Actions menus.
#include "../publish/PreviewTestDatabase.h"
#include "app/FindController.h"
#include "app/LocalPreviewRun.h"
#include "app/TMainForm.h"
#include "app/TPreviewForm.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/PieGauge.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::test::Backend;
using qb::test::PreviewTestDatabase;

namespace {

constexpr double Sep1 = 36770.0;

int rowsOf(PreviewTestDatabase& database, const char* table)
{
    auto connection = database.connect();
    OdbcStatement count(*connection, std::string("select count(*) from ") + table);
    count.execute();
    return count.fetch() ? count.getInt(1) : -1;
}

} // namespace

class MainFormPreviewTest : public MainWindowTest {
    Q_OBJECT

private slots:
    void cleanup() { closeWindow(); }

    void makeLocalPreviewWritesThePeriodThroughTheMenu()
    {
        enterFreshFolder();
        PreviewTestDatabase database(Backend::SQLite);
        const PreviewSettings settings = database.settings();
        QFile preview("preview");
        QVERIFY(preview.open(QIODevice::WriteOnly));
        preview.write(QByteArray::fromStdString(
            settings.dataSource + "\r\n" + settings.catalog + "\r\n" + settings.user + "\r\n"));
        preview.close();
        openWindow(); // reads "preview"

        Table& messages = data().MessTable;
        for (int type : { EconomicMessage, HintOfTheDay }) {
            messages.insert();
            messages.setDate("Date", Sep1);
            messages.setInteger("Type", type);
            messages.setString("Message", "News of the day");
            messages.post();
        }
        data().setPeriod(Sep1, Sep1);
        messages.refresh();

        QVERIFY(command("PreviewDatabase1"));
        QVERIFY(form().previewRun()->previewForm());
        trigger("UpdateSite1");
        QCOMPARE(boxes().shown().size(), std::size_t(1));
        // The success text, then how many rows the run wrote.
        QVERIFY(boxes().shown().front().text.startsWith(
            QStringLiteral("Site Updated complete.\n2 rows written to OrvaniaNewsStrings and ")));
        QCOMPARE(rowsOf(database, "OrvaniaNewsStrings"), 2);
        QVERIFY(part<PieGauge>("SiteGauge")->isHidden());
    }

    void makeLocalPreviewWithAFilterOnWritesTheWholePeriodAndItsSummarySaysSo()
    {
        enterFreshFolder();
        PreviewTestDatabase database(Backend::SQLite);
        const PreviewSettings settings = database.settings();
        QFile preview("preview");
        QVERIFY(preview.open(QIODevice::WriteOnly));
        preview.write(QByteArray::fromStdString(
            settings.dataSource + "\r\n" + settings.catalog + "\r\n" + settings.user + "\r\n"));
        preview.close();
        openWindow();
        Table& messages = data().MessTable;
        for (int type : { EconomicMessage, HintOfTheDay }) {
            messages.insert();
            messages.setDate("Date", Sep1);
            messages.setInteger("Type", type);
            messages.setString("Message", "News of the day");
            messages.post();
        }
        data().setPeriod(Sep1, Sep1);
        messages.refresh();

        MessageFilter hintsOnly;
        hintsOnly.economic = hintsOnly.zimbits = false;
        form().finder()->setFilter(hintsOnly);
        QCOMPARE(gridMessages().size(), 1);
        QVERIFY(command("PreviewDatabase1"));
        trigger("UpdateSite1");
        QCOMPARE(rowsOf(database, "OrvaniaNewsStrings"), 2);
        const std::vector<std::string>& facts = form().publishGate().asked().back().facts;
        QCOMPARE(QString::fromStdString(facts.back()),
            QString("The grid shows a filter (Hints); the whole period is published."));
    }
};

QTEST_MAIN(MainFormPreviewTest)
#include "MainFormPreview_test.moc"
