// "Preview Database..." and "Make Local Preview" reached through the real window's Options and Actions menus.
#include "../publish/PreviewTestDatabase.h"
#include "app/LocalPreviewRun.h"
#include "app/StartUp.h"
#include "app/TMainForm.h"
#include "app/TPreviewForm.h"
#include "widgets/PieGauge.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using qb::test::Backend;
using qb::test::PreviewTestDatabase;

namespace {

constexpr double Sep1 = 36770.0;

QAction* menuItem(TMainForm& form, const char* name)
{
    return form.findChild<QAction*>(name);
}

int rowsOf(PreviewTestDatabase& database, const char* table)
{
    auto connection = database.connect();
    OdbcStatement count(*connection, std::string("select count(*) from ") + table);
    count.execute();
    return count.fetch() ? count.getInt(1) : -1;
}

} // namespace

class MainFormPreviewTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

private slots:
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(folder_.path()));
        QApplication::setQuitOnLastWindowClosed(false);
        loadPictures();
    }

    void makeLocalPreviewWritesThePeriodThroughTheMenu()
    {
        PreviewTestDatabase database(Backend::SQLite);
        const PreviewSettings settings = database.settings();
        QFile preview("preview");
        QVERIFY(preview.open(QIODevice::WriteOnly));
        preview.write(QByteArray::fromStdString(
            settings.dataSource + "\r\n" + settings.catalog + "\r\n" + settings.user + "\r\n"));
        preview.close();

        TMainForm form;
        form.Boxes.setScriptedAnswers({});
        Table& messages = form.data.MessTable;
        for (int type : { EconomicMessage, HintOfTheDay }) {
            messages.insert();
            messages.setDate("Date", Sep1);
            messages.setInteger("Type", type);
            messages.setString("Message", "News of the day");
            messages.post();
        }
        form.data.setPeriod(Sep1, Sep1);
        messages.refresh();

        QVERIFY(menuItem(form, "PreviewDatabase1"));
        QVERIFY(form.previewRun()->previewForm());
        menuItem(form, "UpdateSite1")->trigger();
        QCOMPARE(form.Boxes.shown().size(), std::size_t(1));
        QCOMPARE(form.Boxes.shown().front().text, QStringLiteral("Site Updated complete."));
        QCOMPARE(rowsOf(database, "OrvaniaNewsStrings"), 2);
        QVERIFY(form.SiteGauge->isHidden());
    }
};

QTEST_MAIN(MainFormPreviewTest)
#include "MainFormPreview_test.moc"
