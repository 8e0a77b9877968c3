/*
 * Paints a pie whose slice grows with progress, with the percentage across it in contrasting
 * colours. The setters store a value and schedule a repaint; paintEvent derives the slice from
 * progress and maximum each time.
 */
#include "widgets/PieGauge.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qb {

PieGauge::PieGauge(QWidget* parent)
    : QWidget(parent)
{
}

void PieGauge::setMaxValue(int maxValue)
{
    // The new maximum is stored first because setProgress clamps against it: 80 of 100 becomes 50
    // when the maximum drops to 50. Keeping it at 1 or more also protects the divisions.
    m_maxValue = std::max(1, maxValue);
    setProgress(m_progress);
    // An unchanged progress still fills a different share of the pie.
    update();
}

void PieGauge::setProgress(int progress)
{
    const int clamped = std::clamp(progress, 0, m_maxValue);
    // An unchanged value neither repaints nor signals.
    if (clamped == m_progress)
        return;
    m_progress = clamped;
    update();
    emit progressChanged(m_progress);
}

int PieGauge::percentDone() const
{
    // Widened before multiplying, since progress times 100 can exceed an int. 2 of 3 gives 66.
    return static_cast<int>(static_cast<long long>(m_progress) * 100 / m_maxValue);
}

void PieGauge::setForegroundColor(const QColor& color)
{
    m_foreground = color;
    update();
}

void PieGauge::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

QPainterPath PieGauge::slicePath(const QRectF& pie) const
{
    // Clockwise from twelve o'clock, as a clock hand would sweep.
    QPainterPath slice;
    if (m_progress >= m_maxValue) {
        slice.addEllipse(pie);
    } else if (m_progress > 0) {
        slice.moveTo(pie.center());
        // Qt measures angles counterclockwise from three o'clock, so 90 is the top and a negative
        // sweep runs clockwise: 25 of 100 sweeps -90 degrees.
        slice.arcTo(pie, 90.0, -360.0 * m_progress / m_maxValue);
        slice.closeSubpath();
    }
    return slice;
}

void PieGauge::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pie = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QPainterPath slice = slicePath(pie);

    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(m_background);
    painter.drawEllipse(pie);
    painter.fillPath(slice, m_foreground);

    // The percentage lies over both colours, so each part of it takes the other colour.
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    const QString percent = QStringLiteral("%1%").arg(percentDone());
    // Covers the whole widget except the slice, so text reaching past the pie is drawn too.
    QPainterPath outsideSlice;
    outsideSlice.addRect(QRectF(rect()));
    outsideSlice = outsideSlice.subtracted(slice);
    drawTextClipped(painter, outsideSlice, m_foreground, percent);
    drawTextClipped(painter, slice, m_background, percent);
}

void PieGauge::drawTextClipped(
    QPainter& painter, const QPainterPath& clip, const QColor& color, const QString& text) const
{
    painter.save();
    painter.setClipPath(clip);
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter, text);
    painter.restore();
}

} // namespace qb
