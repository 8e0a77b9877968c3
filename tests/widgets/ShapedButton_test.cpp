/*
 * Checks a push button that can be a rectangle, polygon or star, turned by an angle and filled
 * with a plain colour or a gradient. The outline from shapePath() is tested for its corners, and
 * mouse clicks and grabbed pixels then show that hits and painting keep to the same shape. Further
 * tests cover a linked QAction that supplies text and receives clicks, timed rotation, enter and
 * leave signals, and the layout of picture and caption. Most tests set a size first, because
 * outline, hit points and pixel positions all depend on it.
 */
#include "widgets/ShapedButton.h"

#include <QAction>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QtTest>

using qb::ShapedButton;

// Lets the enum travel in a QVariant, which the test tables need for a column of this type. It has
// to stand at global scope and before the first such use.
Q_DECLARE_METATYPE(ShapedButton::Kind)

namespace {

// Close enough for antialiased and gradient pixels.
bool near(QColor actual, QColor expected, int tolerance = 12)
{
    // Each channel is compared by itself and a difference equal to the tolerance still passes: 200
    // against 188 is near at the default of 12.
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QColor pixelAt(ShapedButton& button, QPoint point)
{
    return button.grab().toImage().pixelColor(point);
}

// Returns the first outline of the shape, or an empty polygon when there is none, so a size check
// fails cleanly instead of reading from an empty list. A closed outline repeats its first point at
// the end, which callers remove before counting.
QPolygonF corners(const ShapedButton& button)
{
    const QList<QPolygonF> polygons = button.shapePath().toFillPolygons();
    return polygons.isEmpty() ? QPolygonF() : polygons.first();
}

} // namespace

class ShapedButtonTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithTheButtonFaceAndNoGradient()
    {
        ShapedButton button;
        QCOMPARE(button.buttonColor(), button.palette().color(QPalette::Button));
        QCOMPARE(button.buttonColor(), ShapedButton::systemFaceColor());
        QCOMPARE(button.gradientKind(), ShapedButton::gkNone);
        QCOMPARE(button.buttonKind(), ShapedButton::Rectangle);
        QCOMPARE(button.buttonAngle(), 0);
        QVERIFY(!button.isRotating());
    }

    // setProperty returns true only for a property declared in the class. A wrong name would
    // create a dynamic property and return false, so each QVERIFY also checks the spelling,
    // capitals included.
    void propertiesAreReachableByName()
    {
        ShapedButton button;
        QVERIFY(button.setProperty("ButtonKind", QVariant::fromValue(ShapedButton::Star)));
        QVERIFY(button.setProperty("PeaksNumber", 8));
        QVERIFY(button.setProperty("ButtonAngle", 1800));
        QVERIFY(button.setProperty("ButtonColor", QColor(120, 188, 188)));
        QVERIFY(button.setProperty("ButtonColor1", QColor(Qt::red)));
        QVERIFY(button.setProperty("GradientKind", QVariant::fromValue(ShapedButton::gkCircular)));
        QCOMPARE(button.buttonKind(), ShapedButton::Star);
        QCOMPARE(button.peaksNumber(), 8);
        QCOMPARE(button.buttonAngle(), 1800);
        QCOMPARE(button.buttonColor(), QColor(120, 188, 188));
        QCOMPARE(button.buttonColor1(), QColor(Qt::red));
        QCOMPARE(button.gradientKind(), ShapedButton::gkCircular);
        QCOMPARE(button.property("GradientKind").value<ShapedButton::Gradient>(), ShapedButton::gkCircular);
    }

    // Angles are in tenths of a degree and are kept from 0 to 3599. The C++ remainder of -7210 by
    // 3600 is -10, so a further turn has to be added to reach 3590.
    void angleStaysWithinOneTurn_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("kept");
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("down") << 1800 << 1800;
        QTest::newRow("full turn") << 3600 << 0;
        QTest::newRow("past a turn") << 3610 << 10;
        QTest::newRow("negative") << -10 << 3590;
        QTest::newRow("two turns back") << -7210 << 3590;
    }

    void angleStaysWithinOneTurn()
    {
        QFETCH(int, given);
        QFETCH(int, kept);
        ShapedButton button;
        button.setButtonAngle(given);
        QCOMPARE(button.buttonAngle(), kept);
    }

    // A star has an inner corner between neighbouring peaks, so 8 peaks give 16 corners. A
    // rectangle ignores the number of peaks and keeps its 4 corners even when 3 is set.
    void shapeHasOneCornerPerPeak_data()
    {
        QTest::addColumn<ShapedButton::Kind>("kind");
        QTest::addColumn<int>("peaks");
        QTest::addColumn<int>("cornerCount");
        QTest::newRow("triangle") << ShapedButton::Polygon << 3 << 3;
        QTest::newRow("hexagon") << ShapedButton::Polygon << 6 << 6;
        QTest::newRow("star of eight") << ShapedButton::Star << 8 << 16;
        QTest::newRow("rectangle") << ShapedButton::Rectangle << 3 << 4;
    }

    void shapeHasOneCornerPerPeak()
    {
        QFETCH(ShapedButton::Kind, kind);
        QFETCH(int, peaks);
        QFETCH(int, cornerCount);
        ShapedButton button;
        button.resize(68, 68);
        button.setButtonKind(kind);
        button.setPeaksNumber(peaks);
        QPolygonF outline = corners(button);
        if (outline.isClosed())
            outline.removeLast();
        QCOMPARE(outline.size(), cornerCount);
        // A corner outside the widget would be clipped when painted. QRectF counts points on its
        // edge as inside.
        for (const QPointF& corner : outline)
            QVERIFY(QRectF(button.rect()).contains(corner));
    }

    // The outline stays half a pixel inside the widget, so at a height of 30 it runs from 0.5 to
    // 29.5. Turned by 1800 the triangle still fills the whole height, with tip and base swapped.
    void triangleFillsTheButtonAndTurnsToPointDown_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<QPointF>("tip");
        QTest::addColumn<qreal>("baseY");
        QTest::newRow("up") << 0 << QPointF(20, 0.5) << 29.5;
        QTest::newRow("down") << 1800 << QPointF(20, 29.5) << 0.5;
    }

    void triangleFillsTheButtonAndTurnsToPointDown()
    {
        QFETCH(int, angle);
        QFETCH(QPointF, tip);
        QFETCH(qreal, baseY);
        ShapedButton button;
        button.resize(40, 30);
        button.setButtonKind(ShapedButton::Polygon);
        button.setPeaksNumber(3);
        button.setButtonAngle(angle);
        QPolygonF outline = corners(button);
        if (outline.isClosed())
            outline.removeLast();
        QCOMPARE(outline.size(), 3);
        int tips = 0;
        int baseCorners = 0;
        for (const QPointF& corner : outline) {
            // Each corner is sorted as tip or base corner with a small tolerance for rounding. A
            // base corner must also lie within one pixel of the left or right edge, which shows
            // that the full width is used.
            if ((corner - tip).manhattanLength() < 0.01)
                ++tips;
            else if (qAbs(corner.y() - baseY) < 0.01 && (corner.x() < 1 || corner.x() > 39))
                ++baseCorners;
        }
        // One tip and two base corners account for all three points, so none was left unmatched.
        QCOMPARE(tips, 1);
        QCOMPARE(baseCorners, 2);
    }

    // In the 60 by 40 button the upward triangle is only about 14 pixels wide at y = 10, so x = 10
    // misses it although it is within the widget. At y = 37 it is almost full width and x = 5
    // hits. The rows for 1800 mirror this from top to bottom.
    void onlyClicksInsideTheShapeCount_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("clicked");
        QTest::newRow("up, centre") << 0 << QPoint(30, 25) << true;
        QTest::newRow("up, near the tip") << 0 << QPoint(30, 4) << true;
        QTest::newRow("up, near a base corner") << 0 << QPoint(5, 37) << true;
        QTest::newRow("up, top left corner") << 0 << QPoint(5, 5) << false;
        QTest::newRow("up, beside the upper half") << 0 << QPoint(10, 10) << false;
        QTest::newRow("down, centre") << 1800 << QPoint(30, 15) << true;
        QTest::newRow("down, near the tip") << 1800 << QPoint(30, 36) << true;
        QTest::newRow("down, near a base corner") << 1800 << QPoint(5, 3) << true;
        QTest::newRow("down, bottom left corner") << 1800 << QPoint(5, 35) << false;
        QTest::newRow("down, beside the lower half") << 1800 << QPoint(10, 30) << false;
    }

    void onlyClicksInsideTheShapeCount()
    {
        QFETCH(int, angle);
        QFETCH(QPoint, point);
        QFETCH(bool, clicked);
        ShapedButton button;
        button.resize(60, 40);
        button.setButtonKind(ShapedButton::Polygon);
        button.setPeaksNumber(3);
        button.setButtonAngle(angle);
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        // The point is in the button's own coordinates. The press reaches the widget at every
        // point in the table, so it is the button that decides by its shape whether a click
        // counts.
        QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, point);
        QCOMPARE(clicks.count(), clicked ? 1 : 0);
    }

    void enterAndLeaveAreSignalledWithTheSender()
    {
        ShapedButton button;
        QSignalSpy entered(&button, &ShapedButton::mouseEntered);
        QSignalSpy exited(&button, &ShapedButton::mouseExited);
        // Sending the events directly makes this independent of the real mouse position and needs
        // no visible window.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &enter);
        QCOMPARE(entered.count(), 1);
        // The signal passes the button itself, so one slot can serve several buttons.
        QCOMPARE(entered.first().first().value<ShapedButton*>(), &button);
        QCOMPARE(exited.count(), 0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        QCOMPARE(exited.count(), 1);
        QCOMPARE(exited.first().first().value<ShapedButton*>(), &button);
    }

    void movingTheMouseOverAndOffSignalsEnterAndLeave()
    {
        QWidget window;
        window.resize(200, 100);
        auto* button = new ShapedButton(QStringLiteral("CREATE"), &window);
        button->setGeometry(10, 10, 80, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy entered(button, &ShapedButton::mouseEntered);
        QSignalSpy exited(button, &ShapedButton::mouseExited);
        // The pointer is first parked outside the button, which covers x 10 to 89 and y 10 to 49,
        // so that the next move is a real entry.
        QTest::mouseMove(&window, QPoint(150, 80));
        QTest::mouseMove(&window, QPoint(40, 30));
        // Moves over a shown window may be handled later by the event loop, so the count is polled
        // instead of read once.
        QTRY_COMPARE(entered.count(), 1);
        QTest::mouseMove(&window, QPoint(150, 80));
        QTRY_COMPARE(exited.count(), 1);
        QCOMPARE(exited.first().first().value<ShapedButton*>(), button);
    }

    void commandLinkTakesTheTextAndIsTriggeredByAClick()
    {
        // The action is declared before the button and so is destroyed after it, which keeps the
        // link valid for the button's whole life.
        QAction up(QStringLiteral("UP"));
        QSignalSpy triggered(&up, &QAction::triggered);
        ShapedButton button;
        button.resize(60, 40);
        button.setCommand(&up);
        QCOMPARE(button.command(), &up);
        QCOMPARE(button.text(), QStringLiteral("UP"));
        QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
        QCOMPARE(triggered.count(), 1);

        // The button has no caption of its own, so it has to follow later changes to the action's
        // text as well.
        up.setText(QStringLiteral("Up again"));
        QCOMPARE(button.text(), QStringLiteral("Up again"));
    }

    void ownCaptionWinsOverTheCommandText()
    {
        QAction copy(QStringLiteral("Copy Message"));
        // A caption given by the button's creator takes precedence both when the command is linked
        // and when its text changes later.
        ShapedButton button(QStringLiteral("Copy"));
        button.setCommand(&copy);
        QCOMPARE(button.text(), QStringLiteral("Copy"));
        copy.setText(QStringLiteral("Copy it"));
        QCOMPARE(button.text(), QStringLiteral("Copy"));
    }

    void relinkingLeavesOnlyTheNewCommandAndOtherListeners()
    {
        QAction first(QStringLiteral("first"));
        QAction second(QStringLiteral("second"));
        QSignalSpy firstTriggered(&first, &QAction::triggered);
        QSignalSpy secondTriggered(&second, &QAction::triggered);
        ShapedButton button;
        button.resize(60, 40);
        // The spy connects to clicked before any command is linked. Relinking must undo just the
        // link to the first action, since dropping every connection of the signal would silence
        // this spy too.
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        button.setCommand(&first);
        button.setCommand(&second);
        QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
        QCOMPARE(firstTriggered.count(), 0);
        QCOMPARE(secondTriggered.count(), 1);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(button.text(), QStringLiteral("second"));
    }

    void rotationAddsTheStepOnEachTick()
    {
        ShapedButton button;
        button.setButtonAngle(5);
        // The spy is created after the angle is set, so its first entry comes from the rotation.
        QSignalSpy turned(&button, &ShapedButton::buttonAngleChanged);
        button.startRotation(-10);
        QVERIFY(button.isRotating());
        QCOMPARE(button.rotationStep(), -10);
        // wait() runs the event loop until the next signal. The angle goes from 5 to -5, which is
        // kept as 3595, and on the next tick to 3585.
        QVERIFY(turned.wait());
        QCOMPARE(turned.first().first().toInt(), 3595);
        QVERIFY(turned.wait());
        QCOMPARE(turned.last().first().toInt(), 3585);
        button.stopRotation();
        QVERIFY(!button.isRotating());
        const int stoppedAt = button.buttonAngle();
        // Three intervals are long enough for a timer that was still running to change the angle.
        QTest::qWait(3 * button.rotationInterval());
        QCOMPARE(button.buttonAngle(), stoppedAt);
    }

    void fillFollowsTheGradientKind()
    {
        ShapedButton button;
        button.resize(60, 60);
        button.setButtonColor(QColor(200, 0, 0));
        button.setButtonColor1(QColor(0, 0, 200));
        const QPoint centre(30, 30);
        QVERIFY(near(pixelAt(button, centre), QColor(200, 0, 0)));

        button.setGradientKind(ShapedButton::gkCircular);
        // The circular gradient has the second colour in the middle and moves towards the first at
        // the rim. The wider tolerance allows for the change that begins right beside the centre.
        QVERIFY(near(pixelAt(button, centre), QColor(0, 0, 200), 30));
        QVERIFY(pixelAt(button, QPoint(4, 30)).red() > 120);

        button.setGradientKind(ShapedButton::gkLinear);
        // The linear gradient runs downwards, from the first colour at the top to the second at
        // the bottom. Only the leading channel is checked, as both points lie a little inside the
        // ends.
        QVERIFY(pixelAt(button, QPoint(30, 5)).red() > 150);
        QVERIFY(pixelAt(button, QPoint(30, 55)).blue() > 150);
    }

    void outsideTheShapeNothingIsFilled()
    {
        ShapedButton button;
        button.resize(60, 40);
        button.setButtonKind(ShapedButton::Polygon);
        button.setButtonColor(QColor(200, 0, 0));
        // Here a wide tolerance makes the check stricter: the corner must differ from the fill by
        // more than 60 in at least one channel.
        QVERIFY(!near(pixelAt(button, QPoint(2, 2)), QColor(200, 0, 0), 60));
        QVERIFY(near(pixelAt(button, QPoint(30, 25)), QColor(200, 0, 0)));
    }

    void sizeHintMakesRoomForThePictureAndABoldCaption()
    {
        ShapedButton button(QStringLiteral("Out folder..."));
        const QSize plain = button.sizeHint();
        QPixmap picture(16, 16);
        picture.fill(Qt::green);
        button.setPicture(picture);
        // A picture adds its own width of 16 and a gap of 4 before the caption.
        QCOMPARE(button.sizeHint().width(), plain.width() + 16 + 4);
        QVERIFY(button.sizeHint().height() >= 16);
        button.setCaptionBold(true);
        // The picture alone accounts for 20 more than the plain width, so anything above that
        // comes from the wider bold letters.
        QVERIFY(button.sizeHint().width() > plain.width() + 20);
    }

    void pictureIsDrawnLeftOfTheCaption()
    {
        ShapedButton button(QStringLiteral("Economic"));
        QPixmap picture(16, 16);
        picture.fill(QColor(0, 255, 0));
        button.setPicture(picture);
        // At exactly the hinted size there is no spare room that could shift the picture away from
        // the expected place.
        button.resize(button.sizeHint());
        const QImage image = button.grab().toImage();
        // The left margin of 6 and half the picture's 16 give x = 14, the middle of the picture.
        // The same distance from the right edge falls outside it and must not be green.
        QCOMPARE(image.pixelColor(6 + 8, image.height() / 2), QColor(0, 255, 0));
        QVERIFY(image.pixelColor(image.width() - 6 - 8, image.height() / 2) != QColor(0, 255, 0));
    }

    void pressedIsDarkerAndDisabledIsGrey()
    {
        ShapedButton button;
        button.resize(60, 40);
        button.setButtonColor(QColor(0, 200, 0));
        const QPoint centre(30, 20);
        // setDown changes the look without a mouse event, so the pressed state can be grabbed at
        // leisure. It is undone before the button is disabled, so that the two looks do not mix.
        button.setDown(true);
        const QColor pressed = pixelAt(button, centre);
        QVERIFY(pressed.green() < 190);
        button.setDown(false);
        button.setEnabled(false);
        const QColor disabled = pixelAt(button, centre);
        // Equal red, green and blue mean a grey of any brightness, so the exact shade is left
        // open.
        QCOMPARE(disabled.red(), disabled.green());
        QCOMPARE(disabled.green(), disabled.blue());
    }
};

QTEST_MAIN(ShapedButtonTest)
#include "ShapedButton_test.moc"
