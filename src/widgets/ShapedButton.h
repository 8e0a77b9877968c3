#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

class QAction;

namespace qb {

// A push button drawn as a shape (rectangle, rounded rectangle, regular polygon or star) that can be
// turned, filled plainly or with a gradient, linked to a command, and spun by a timer.
class ShapedButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(Kind ButtonKind READ buttonKind WRITE setButtonKind)
    Q_PROPERTY(int PeaksNumber READ peaksNumber WRITE setPeaksNumber)
    Q_PROPERTY(int ButtonAngle READ buttonAngle WRITE setButtonAngle NOTIFY buttonAngleChanged)
    Q_PROPERTY(QColor ButtonColor READ buttonColor WRITE setButtonColor)
    Q_PROPERTY(QColor ButtonColor1 READ buttonColor1 WRITE setButtonColor1)
    Q_PROPERTY(Gradient GradientKind READ gradientKind WRITE setGradientKind)

public:
    enum Kind { Rectangle, RoundRect, Polygon, Star };
    Q_ENUM(Kind)
    enum Gradient { gkNone, gkLinear, gkCircular };
    Q_ENUM(Gradient)

    explicit ShapedButton(QWidget* parent = nullptr);
    explicit ShapedButton(const QString& caption, QWidget* parent = nullptr);

    // The platform's button-face colour, which a button starts with and hover handlers restore.
    static QColor systemFaceColor();

    Kind buttonKind() const { return m_kind; }
    void setButtonKind(Kind kind);
    int peaksNumber() const { return m_peaks; }
    void setPeaksNumber(int peaks);
    // Tenths of a degree, counter-clockwise; 1800 turns a triangle to point down.
    int buttonAngle() const { return m_angle; }
    void setButtonAngle(int angle);
    QColor buttonColor() const { return m_color; }
    void setButtonColor(const QColor& color);
    QColor buttonColor1() const { return m_color1; }
    void setButtonColor1(const QColor& color);
    Gradient gradientKind() const { return m_gradient; }
    void setGradientKind(Gradient gradient);

    bool captionBold() const { return m_captionBold; }
    void setCaptionBold(bool bold);
    QColor captionColor() const { return m_captionColor; }
    void setCaptionColor(const QColor& color);
    // Degrees, counter-clockwise.
    int captionAngle() const { return m_captionAngle; }
    void setCaptionAngle(int degrees);
    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap& picture);

    // Links the button to a command: it shows the command's text unless it has a caption of its own,
    // and a click triggers the command.
    void setCommand(QAction* command);
    QAction* command() const { return m_command; }

    // Adds step to ButtonAngle on every tick until stopped.
    void startRotation(int step);
    void stopRotation();
    bool isRotating() const { return m_rotationTimer.isActive(); }
    int rotationStep() const { return m_rotationStep; }
    void setRotationInterval(int milliseconds) { m_rotationTimer.setInterval(milliseconds); }
    int rotationInterval() const { return m_rotationTimer.interval(); }

    // The outline in widget coordinates, turned by ButtonAngle; clicks count only inside it.
    QPainterPath shapePath() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void mouseEntered(qb::ShapedButton* sender);
    void mouseExited(qb::ShapedButton* sender);
    void buttonAngleChanged(int angle);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void rotateOneStep();
    void syncFromCommand();
    QPainterPath rectanglePath(qreal cornerRadius) const;
    QPolygonF unitOutline(int corners, qreal innerRatio) const;
    QPolygonF peakedOutline() const;
    QPointF captionCentre() const;
    QBrush fillBrush(const QPainterPath& shape) const;
    QColor shownColor(const QColor& color) const;
    QFont captionFont() const;
    QSize pictureSize() const;
    int pictureGap() const;
    QPixmap shownPicture() const;
    void drawCaption(QPainter& painter) const;

    Kind m_kind = Rectangle;
    int m_peaks = 3;
    int m_angle = 0;
    QColor m_color;
    QColor m_color1 = Qt::white;
    Gradient m_gradient = gkNone;
    bool m_captionBold = false;
    QColor m_captionColor;
    int m_captionAngle = 0;
    QPixmap m_picture;
    QPointer<QAction> m_command;
    bool m_captionFromCommand = false;
    QMetaObject::Connection m_commandClick;
    QTimer m_rotationTimer;
    int m_rotationStep = 0;
};

} // namespace qb
