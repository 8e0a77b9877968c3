/*
 * Draws a push button shaped as a rectangle, polygon or star that can be turned, and takes clicks
 * only inside that shape. shapePath derives the outline from kind, angle and size, and both
 * painting and hit testing use it, so the two cannot drift apart. Likewise drawCaption and
 * sizeHint share the same font, picture size and gap. The button can follow a QAction, which
 * receives its clicks and supplies its tooltip, enabled state and, if the button has none of its
 * own, its caption. A timer can keep changing the angle.
 */
#include "widgets/ShapedButton.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QtMath>

#include <algorithm>

namespace qb {

namespace {

constexpr int kFullTurn = 3600; // ButtonAngle units in a full turn
constexpr int kMargin = 6; // space between the outline and the caption
constexpr int kPictureGap = 4; // space between the picture and the caption
// Distance of a star's inner corners from the centre, as a share of the outer ones.
constexpr qreal kStarInnerRatio = 0.6;

// Reduces a colour to its brightness and lifts it by 15 percent, so a grey of 100 becomes about
// 115.
QColor greyed(const QColor& color)
{
    const int grey = qGray(color.rgb());
    return QColor(grey, grey, grey).lighter(115);
}

} // namespace

ShapedButton::ShapedButton(QWidget* parent)
    : ShapedButton(QString(), parent)
{
}

// The colours are copied from the palette once, here; a later palette change does not reach them.
ShapedButton::ShapedButton(const QString& caption, QWidget* parent)
    : QAbstractButton(parent)
    , m_color(palette().color(QPalette::Button))
    , m_captionColor(palette().color(QPalette::ButtonText))
{
    setText(caption);
    // In milliseconds, so about 25 steps a second while rotating.
    m_rotationTimer.setInterval(40);
    connect(&m_rotationTimer, &QTimer::timeout, this, &ShapedButton::rotateOneStep);
}

QColor ShapedButton::systemFaceColor()
{
    return QApplication::palette().color(QPalette::Button);
}

void ShapedButton::setButtonKind(Kind kind)
{
    m_kind = kind;
    update();
}

void ShapedButton::setPeaksNumber(int peaks)
{
    // Fewer than three corners enclose no area. A star gets twice this many corners, outer and
    // inner.
    m_peaks = std::max(3, peaks);
    update();
}

void ShapedButton::setButtonAngle(int angle)
{
    // The second remainder is needed because C++ keeps the sign of a negative one: -100 becomes
    // 3500, and 3650 becomes 50.
    const int normalised = ((angle % kFullTurn) + kFullTurn) % kFullTurn;
    if (normalised == m_angle)
        return;
    m_angle = normalised;
    update();
    emit buttonAngleChanged(m_angle);
}

void ShapedButton::setButtonColor(const QColor& color)
{
    m_color = color;
    update();
}

void ShapedButton::setButtonColor1(const QColor& color)
{
    m_color1 = color;
    update();
}

void ShapedButton::setGradientKind(Gradient gradient)
{
    m_gradient = gradient;
    update();
}

void ShapedButton::setCaptionBold(bool bold)
{
    // sizeHint measures the caption in this weight, so the layout has to ask again.
    m_captionBold = bold;
    updateGeometry();
    update();
}

void ShapedButton::setCaptionColor(const QColor& color)
{
    m_captionColor = color;
    update();
}

// Whole degrees, unlike the button angle, which counts tenths.
void ShapedButton::setCaptionAngle(int degrees)
{
    m_captionAngle = degrees;
    update();
}

void ShapedButton::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    updateGeometry();
    update();
}

void ShapedButton::setCommand(QAction* command)
{
    // This removes only connections from the command to the button. The click runs the other way
    // and is dropped through its own handle; otherwise the old command would still be triggered.
    if (m_command)
        disconnect(m_command, nullptr, this, nullptr);
    disconnect(m_commandClick);
    m_command = command;
    // A caption taken from the previous command is not the button's own.
    m_captionFromCommand = command && (m_captionFromCommand || text().isEmpty());
    if (!command)
        return;
    // With the command as context object, the connection ends when the command is destroyed, so
    // the captured pointer is not used after that.
    m_commandClick = connect(this, &QAbstractButton::clicked, command, [command] { command->trigger(); });
    connect(command, &QAction::changed, this, &ShapedButton::syncFromCommand);
    // The changed signal reports later changes only, so the present state is copied now.
    syncFromCommand();
}

void ShapedButton::syncFromCommand()
{
    if (!m_command)
        return;
    if (m_captionFromCommand)
        setText(m_command->text());
    // The command's tooltip names its key, so the button says how to reach it from the keyboard.
    setToolTip(m_command->toolTip());
    setEnabled(m_command->isEnabled());
}

// The step is in tenths of a degree and may be negative; positive turns counterclockwise. A step
// of 50 needs 72 ticks, about 2.9 seconds, for a full turn. Calling it again while turning
// replaces the step.
void ShapedButton::startRotation(int step)
{
    m_rotationStep = step;
    m_rotationTimer.start();
}

void ShapedButton::stopRotation()
{
    m_rotationTimer.stop();
}

void ShapedButton::rotateOneStep()
{
    // setButtonAngle wraps the sum, so the angle never grows without bound.
    setButtonAngle(m_angle + m_rotationStep);
}

QPainterPath ShapedButton::rectanglePath(qreal cornerRadius) const
{
    // The half-pixel inset puts the one-pixel outline on pixel centres, inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, cornerRadius, cornerRadius);
    if (m_angle == 0)
        return path;
    QTransform turn;
    // Steps apply to a point in reverse order: the centre moves to the origin, the turn happens
    // there, then it moves back. The angle is negated because Qt turns clockwise for positive
    // values.
    turn.translate(box.center().x(), box.center().y());
    turn.rotate(-m_angle / 10.0);
    turn.translate(-box.center().x(), -box.center().y());
    return turn.map(path);
}

// Corners on the unit circle, the first pointing up before the turn; with innerRatio < 1 every
// second corner is pulled in, which makes a star.
QPolygonF ShapedButton::unitOutline(int corners, qreal innerRatio) const
{
    const qreal start = 90.0 + m_angle / 10.0;
    const qreal stepDegrees = 360.0 / corners;
    QPolygonF outline;
    for (int i = 0; i < corners; ++i) {
        // Outer and inner corners alternate by index, which closes properly only with an even
        // count; peakedOutline passes twice the peaks for a star.
        const qreal ratio = (i % 2 == 1) ? innerRatio : 1.0;
        const qreal radians = qDegreesToRadians(start + i * stepDegrees);
        // The sine is negated because y grows downwards on screen.
        outline << QPointF(ratio * qCos(radians), -ratio * qSin(radians));
    }
    return outline;
}

// A polygon is stretched so that it fills the button at any turn. A star keeps its corners on the
// ellipse filling the button instead, so that it keeps its size while it spins.
QPolygonF ShapedButton::peakedOutline() const
{
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool star = m_kind == Star;
    const QPolygonF unit = star ? unitOutline(2 * m_peaks, kStarInnerRatio) : unitOutline(m_peaks, 1.0);
    // The source area mapped onto the button. An upright triangle spans y from -1 to 0.5, so its
    // own bounds are stretched to the full height; a star maps the whole unit square whatever its
    // turn.
    const QRectF from = star ? QRectF(-1, -1, 2, 2) : unit.boundingRect();
    QTransform fit;
    fit.translate(box.left(), box.top());
    fit.scale(box.width() / from.width(), box.height() / from.height());
    fit.translate(-from.left(), -from.top());
    return fit.map(unit);
}

QPainterPath ShapedButton::shapePath() const
{
    if (m_kind == Rectangle)
        return rectanglePath(0);
    if (m_kind == RoundRect)
        return rectanglePath(std::min(width(), height()) / 4.0);
    // A quarter of the shorter side was the rounded case above; the remaining kinds are both drawn
    // from corners.
    QPainterPath path;
    path.addPolygon(peakedOutline());
    path.closeSubpath();
    return path;
}

// The middle of a triangle lies nearer its base than the middle of the button does.
QPointF ShapedButton::captionCentre() const
{
    if (m_kind != Polygon)
        return QRectF(rect()).center();
    // The average of the corners serves as the middle. In an upright triangle it lies two thirds
    // of the way down, at 40 in a height of 60.
    const QPolygonF outline = peakedOutline();
    QPointF sum;
    for (const QPointF& corner : outline)
        sum += corner;
    return sum / outline.size();
}

bool ShapedButton::hitButton(const QPoint& pos) const
{
    // Tests the centre of the pixel rather than its top left corner. Clicks in the widget's
    // corners outside the shape do not press the button.
    return shapePath().contains(QPointF(pos) + QPointF(0.5, 0.5));
}

QColor ShapedButton::shownColor(const QColor& color) const
{
    // Disabled wins over pressed, so a greyed button shows no pressed tone.
    if (!isEnabled())
        return greyed(color);
    return isDown() ? color.darker(120) : color;
}

QBrush ShapedButton::fillBrush(const QPainterPath& shape) const
{
    const QColor face = shownColor(m_color);
    const QColor second = shownColor(m_color1);
    // Gradients span the shape's bounds, not the widget's, so they follow a turned outline.
    const QRectF box = shape.boundingRect();
    switch (m_gradient) {
    case gkNone:
        break;
    case gkLinear: {
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, face);
        gradient.setColorAt(1, second);
        return gradient;
    }
    // The second colour sits in the middle and the face colour at the rim, the reverse of what the
    // order of the setters might suggest.
    case gkCircular: {
        QRadialGradient gradient(box.center(), std::max(box.width(), box.height()) / 2);
        gradient.setColorAt(0, second);
        gradient.setColorAt(1, face);
        return gradient;
    }
    }
    return face;
}

void ShapedButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = shapePath();
    painter.fillPath(shape, fillBrush(shape));

    // A light rim above and a dark one below give the raised look; pressing swaps them.
    const QColor light = shownColor(m_color).lighter(150);
    const QColor dark = shownColor(m_color).darker(250);
    painter.save();
    // Clipping keeps only the inner part of each shifted stroke: the one moved down and right
    // shows along the top left, the other along the bottom right.
    painter.setClipPath(shape);
    painter.strokePath(shape.translated(1, 1), QPen(isDown() ? dark : light, 2));
    painter.strokePath(shape.translated(-1, -1), QPen(isDown() ? light : dark, 1.5));
    painter.restore();
    // Drawn after the restore so that the clip does not cut off the outer half of the line.
    painter.strokePath(shape, QPen(dark, 1));

    drawCaption(painter);
}

QFont ShapedButton::captionFont() const
{
    QFont captionFont = font();
    captionFont.setBold(m_captionBold);
    return captionFont;
}

QSize ShapedButton::pictureSize() const
{
    // Measured in logical pixels: a 32-pixel picture with a device pixel ratio of 2 counts as 16.
    return m_picture.isNull() ? QSize(0, 0) : m_picture.deviceIndependentSize().toSize();
}

int ShapedButton::pictureGap() const
{
    return (!m_picture.isNull() && !text().isEmpty()) ? kPictureGap : 0;
}

// The picture and the caption side by side, centred on the shape and turned by the caption angle.
void ShapedButton::drawCaption(QPainter& painter) const
{
    const QFont font = captionFont();
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(text());
    const QSize picture = pictureSize();
    const int gap = pictureGap();
    // Positions are relative to the caption's centre at the origin. With a picture of 16, a gap of
    // 4 and text of 40, the picture starts at -30 and the text at -10.
    const qreal left = -(picture.width() + gap + textWidth) / 2.0;

    painter.save();
    painter.setFont(font);
    painter.setPen(isEnabled() ? m_captionColor : palette().color(QPalette::Disabled, QPalette::ButtonText));
    // Moving before rotating makes the caption turn about its own centre, and the one-pixel shift
    // of a pressed button stays along the screen's axes.
    painter.translate(captionCentre());
    if (isDown())
        painter.translate(1, 1);
    painter.rotate(-m_captionAngle);
    if (!m_picture.isNull())
        painter.drawPixmap(QPointF(left, -picture.height() / 2.0), shownPicture());
    const QRectF textBox(
        left + picture.width() + gap, -metrics.height() / 2.0, textWidth + 1, metrics.height());
    painter.drawText(textBox, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    painter.restore();
}

QPixmap ShapedButton::shownPicture() const
{
    if (isEnabled())
        return m_picture;
    // The style makes the disabled look, using this widget's palette and state from the option.
    QStyleOption option;
    option.initFrom(this);
    return style()->generatedIconPixmap(QIcon::Disabled, m_picture, &option);
}

// Text 40 wide and 16 high without a picture gives 52 by 28; for a polygon or star that becomes a
// square of 78.
QSize ShapedButton::sizeHint() const
{
    const QFontMetrics metrics(captionFont());
    const QSize picture = pictureSize();
    const int width = picture.width() + pictureGap() + metrics.horizontalAdvance(text()) + 2 * kMargin;
    const int height = std::max(picture.height(), metrics.height()) + 2 * kMargin;
    if (m_kind == Polygon || m_kind == Star) {
        // Pointed shapes leave little room at the corners, so they need more space round the caption.
        const int side = std::max(width, height) * 3 / 2;
        return { side, side };
    }
    return { width, height };
}

QSize ShapedButton::minimumSizeHint() const
{
    // Deliberately independent of the caption, so a layout may make the button smaller than its
    // text needs.
    return { 16, 16 };
}

void ShapedButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // Passes the button itself, so one slot can tell several buttons apart.
    emit mouseEntered(this);
}

void ShapedButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    emit mouseExited(this);
}

} // namespace qb
