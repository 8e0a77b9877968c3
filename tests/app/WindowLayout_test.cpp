// The main window's layout kept per user: its size and place, the splitter and the column widths come
// back at the next start where they fit the screen.
#include "app/WindowLayout.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/DbGrid.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace qb;
using namespace qb::test;

// Qt Test runs every slot on one object, so home_ and the window.ini in it last from slot to slot.
// The first start therefore has to run before the slot that saves a layout.
class WindowLayoutTest : public MainWindowTest {
    Q_OBJECT

    QTemporaryDir home_;

    // QSettings cannot be copied. The braced return builds it directly in the caller's variable.
    QSettings settings() const { return { home_.filePath("window.ini"), QSettings::IniFormat }; }
    QList<int> columnWidths(const QHeaderView* header) const
    {
        QList<int> widths;
        for (int column = 0; column < header->count(); ++column)
            widths << header->sectionSize(column);
        return widths;
    }
    // Opens the window as the program does: the layout restored, then shown.
    bool openWithLayout()
    {
        TMainForm& form = openWindow();
        QSettings kept = settings();
        // Restored before show(), so the window first appears with its kept layout. The result
        // tells whether it opens maximised.
        const bool maximised = WindowLayout(kept).restore(form);
        form.show();
        return maximised;
    }

private slots:
    void cleanup() { closeWindow(); }

    void theFirstStartOpensMaximisedAsBuilt()
    {
        QVERIFY(openWithLayout());
        // The sizes as built, 286 and 806, are also what the last test expects once a kept layout
        // has been turned down.
        QCOMPARE(part<QSplitter>("Splitter1")->sizes().first(), 286);
        QCOMPARE(messageGrid()->horizontalHeader()->sectionSize(MessageColumn), 806);
    }

    void theLayoutLeftComesBackAtTheNextStart()
    {
        QVERIFY(openWithLayout());
        // Leaves the maximised state first, so that the geometry set next is that of a normal
        // window.
        form().showNormal();
        form().setGeometry(QRect(4, 20, 700, 600));
        const QRect place = form().geometry(); // widened to what the window needs
        // A place outside the screen would not be restored, so the test makes sure of its own
        // precondition here.
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(place));
        part<QSplitter>("Splitter1")->setSizes({ 200, 300, 100 });
        // The splitter fits the asked sizes to its real height, so what it made of them is read
        // back for the comparison.
        const QList<int> kept = part<QSplitter>("Splitter1")->sizes();
        messageGrid()->horizontalHeader()->resizeSection(MessageColumn, 500);
        actionGrid()->horizontalHeader()->resizeSection(0, 222);
        part<QTreeView>("ProblemsList")->header()->resizeSection(1, 333);
        {
            // The inner scope destroys the QSettings, which writes its pending values out before
            // the next start reads them.
            QSettings saved = settings();
            WindowLayout(saved).save(form());
        }
        closeWindow();

        // False now: the kept state is a normal window, where the first opening was maximised.
        QVERIFY(!openWithLayout());
        QCOMPARE(form().geometry(), place);
        QCOMPARE(part<QSplitter>("Splitter1")->sizes(), kept);
        QCOMPARE(messageGrid()->horizontalHeader()->sectionSize(MessageColumn), 500);
        QCOMPARE(actionGrid()->horizontalHeader()->sectionSize(0), 222);
        QCOMPARE(part<QTreeView>("ProblemsList")->header()->sectionSize(1), 333);
    }

    // Kept on a bigger screen: the window opens as built, maximised.
    void aLayoutThatDoesNotFitTheScreenIsLeftOut()
    {
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        {
            QSettings kept = settings();
            // Each kept value is too large by itself: a place of twice the screen each way,
            // splitter parts adding up to two screen heights, and a last column two screens wide.
            kept.setValue("window/place", QRect(QPoint(0, 0), screen * 2));
            kept.setValue("window/maximised", false);
            kept.setValue("Splitter1/sizes", QVariantList({ screen.height(), screen.height(), 0 }));
            kept.setValue("MessGrid/widths", QVariantList({ 7, 7, 38, 69, screen.width() * 2 }));
        }
        QVERIFY(openWithLayout());
        QCOMPARE(part<QSplitter>("Splitter1")->sizes().first(), 286);
        QCOMPARE(messageGrid()->horizontalHeader()->sectionSize(MessageColumn), 806);
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "WindowLayout_test.moc"
