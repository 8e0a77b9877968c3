/*
 * Checks when the splash screen puts its loading line over the picture: not in the first moments,
 * but after a longer wait with the file and the percentage, and at 100 % in any case.
 */
#include "app/StartUp.h"
#include "app/TSplash_Form.h"

#include <QLabel>
#include <QTest>

using namespace qb;

class SplashTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { loadPictures(); }

    void aQuickLoadSaysNothingOverThePicture()
    {
        TSplash_Form splash;
        splash.showAndPaint();
        splash.showLoading("MESS.CSV", 0.5);
        QCOMPARE(splash.loadingText(), QString());
    }

    void aLongLoadSaysWhichFileAndHowFar()
    {
        TSplash_Form splash;
        splash.showAndPaint();
        QTest::qWait(350);
        // The percentage is cut off and not rounded: 0.456 gives 45.
        splash.showLoading("ACTS.CSV", 0.456);
        QCOMPARE(splash.loadingText(), QString("Loading ACTS.CSV \u2026 45 %"));
        // The end of a file is always said, however soon after the last line it comes.
        splash.showLoading("ACTS.CSV", 1.0);
        QCOMPARE(splash.loadingText(), QString("Loading ACTS.CSV \u2026 100 %"));
        QCOMPARE(splash.size(), QSize(299, 124));
        QVERIFY(splash.findChild<QLabel*>("Image1")->isVisible());
    }
};

QTEST_MAIN(SplashTest)
#include "Splash_test.moc"
