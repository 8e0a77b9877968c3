#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

namespace qb {

// A pie-style progress gauge: a slice for progress / maximum and the percentage in the middle.
class PieGauge : public QWidget {
    Q_OBJECT
public:
    explicit PieGauge(QWidget* parent = nullptr);

    int maxValue() const { return m_maxValue; }
    // A maximum below 1 is taken as 1; the progress is kept within the new range.
    void setMaxValue(int maxValue);
    int progress() const { return m_progress; }
    // Clamped to 0..maxValue.
    void setProgress(int progress);
    void addProgress(int amount) { setProgress(m_progress + amount); }
    // Whole percent, rounded down, as shown in the middle.
    int percentDone() const;

    QColor foregroundColor() const { return m_foreground; }
    void setForegroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);

    QSize sizeHint() const override { return { 137, 49 }; }

signals:
    void progressChanged(int progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainterPath slicePath(const QRectF& pie) const;
    void drawTextClipped(
        QPainter& painter, const QPainterPath& clip, const QColor& color, const QString& text) const;

    int m_maxValue = 100;
    int m_progress = 0;
    QColor m_foreground = Qt::white;
    QColor m_background = QColor(64, 0, 128);
};

} // namespace qb
