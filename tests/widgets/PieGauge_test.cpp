/*
 * Checks a gauge that shows progress as a pie slice, first through its numbers and then through
 * its painted pixels. Progress is kept between zero and the maximum, whichever of the two was set
 * last, and the percentage follows from both. A signal reports real changes only. The drawing test
 * reads colours at two fixed points while the progress grows.
 */
#include "widgets/PieGauge.h"

#include <QSignalSpy>
#include <QtTest>

using qb::PieGauge;

namespace {

// grab() paints the widget into a pixmap even when it is not shown. The point is in image pixels,
// which match widget coordinates at a device pixel ratio of 1.
QColor pixelAt(PieGauge& gauge, QPoint point)
{
    return gauge.grab().toImage().pixelColor(point);
}

} // namespace

class PieGaugeTest : public QObject {
    Q_OBJECT

private slots:
    void startsEmptyInWhiteOnPurple()
    {
        PieGauge gauge;
        QCOMPARE(gauge.progress(), 0);
        QCOMPARE(gauge.percentDone(), 0);
        QCOMPARE(gauge.foregroundColor(), QColor(Qt::white));
        QCOMPARE(gauge.backgroundColor(), QColor(64, 0, 128));
    }

    void progressIsKeptWithinRange_data()
    {
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("percent");
        // The percentage drops its fraction: 2 of 3 is 66.67 and gives 66. A maximum of 0 is
        // raised to 1, so a progress of 5 is cut to 1 and reads 100, with no division by zero.
        QTest::newRow("six of ten") << 10 << 6 << 6 << 60;
        QTest::newRow("all") << 10 << 10 << 10 << 100;
        QTest::newRow("past the end") << 10 << 11 << 10 << 100;
        QTest::newRow("below zero") << 10 << -1 << 0 << 0;
        QTest::newRow("rounded down") << 3 << 2 << 2 << 66;
        QTest::newRow("maximum below one") << 0 << 5 << 1 << 100;
    }

    void progressIsKeptWithinRange()
    {
        QFETCH(int, maxValue);
        QFETCH(int, given);
        QFETCH(int, kept);
        QFETCH(int, percent);
        PieGauge gauge;
        // The maximum goes first because the progress is limited by the maximum in force when it
        // is set.
        gauge.setMaxValue(maxValue);
        gauge.setProgress(given);
        QCOMPARE(gauge.progress(), kept);
        QCOMPARE(gauge.percentDone(), percent);
    }

    void loweringTheMaximumPullsTheProgressIn()
    {
        PieGauge gauge;
        gauge.setMaxValue(10);
        gauge.setProgress(8);
        gauge.setMaxValue(5);
        QCOMPARE(gauge.progress(), 5);
        QCOMPARE(gauge.percentDone(), 100);
    }

    void addingStepsAndSignalsEachChange()
    {
        PieGauge gauge;
        gauge.setMaxValue(10);
        QSignalSpy changed(&gauge, &PieGauge::progressChanged);
        gauge.addProgress(1);
        gauge.addProgress(1);
        // The progress is already 2 after the two steps, so this call must not signal and the
        // count stays at 2.
        gauge.setProgress(2);
        QCOMPARE(gauge.progress(), 2);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toInt(), 2);
    }

    // The slice sweeps clockwise from twelve o'clock: at 60 % the right half is done and the left
    // lower quarter is not.
    void drawsTheSliceOfTheProgress()
    {
        PieGauge gauge;
        gauge.resize(137, 49);
        gauge.setMaxValue(10);
        // The centre is near (68, 24), so this point lies at three o'clock, a quarter turn in. The
        // slice at 60 % ends at 216 degrees, which the second point lies beyond, so that one
        // changes only at the full turn.
        const QPoint right(110, 24);
        const QPoint lowerLeft(30, 35);
        QCOMPARE(pixelAt(gauge, right), QColor(64, 0, 128));
        gauge.setProgress(6);
        QCOMPARE(pixelAt(gauge, right), QColor(Qt::white));
        QCOMPARE(pixelAt(gauge, lowerLeft), QColor(64, 0, 128));
        gauge.setProgress(10);
        QCOMPARE(pixelAt(gauge, lowerLeft), QColor(Qt::white));
    }
};

QTEST_MAIN(PieGaugeTest)
#include "PieGauge_test.moc"
