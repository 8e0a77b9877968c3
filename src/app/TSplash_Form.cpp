#include "app/TSplash_Form.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

namespace qb {

TSplash_Form::TSplash_Form(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("Splash_Form");
    setFixedSize(299, 124);
    auto* picture = new QLabel(this);
    picture->setObjectName("Image1");
    picture->setGeometry(0, 0, 299, 124);
    picture->setPixmap(QPixmap(":/pictures/splash.png"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplash_Form::showAndPaint()
{
    show();
    repaint();
    QApplication::processEvents();
}

} // namespace qb
