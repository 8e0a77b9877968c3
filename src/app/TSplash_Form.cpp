#include "app/TSplash_Form.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// Loads shorter than this say nothing; after it the line is refreshed at most this often.
constexpr qint64 QuietMilliseconds = 300;
constexpr qint64 RefreshMilliseconds = 50;
// How long the splash waits for the window manager to map it before painting anyway.
constexpr int ExposeWaitMilliseconds = 500;

} // namespace

TSplash_Form::TSplash_Form(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("Splash_Form");
    setFixedSize(299, 124);
    auto* picture = new QLabel(this);
    picture->setObjectName("Image1");
    picture->setGeometry(0, 0, 299, 124);
    picture->setPixmap(QPixmap(":/pictures/splash.png"));
    progress_ = new QLabel(this);
    progress_->setObjectName("LoadingLine");
    progress_->setGeometry(0, 104, 299, 20);
    progress_->setAlignment(Qt::AlignCenter);
    progress_->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 160); color: white;"));
    progress_->hide();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplash_Form::showAndPaint()
{
    show();
    sinceShown_.start();
    // A window is painted only once the window manager has mapped it; until then it stays black.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < ExposeWaitMilliseconds)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    paintNow();
}

void TSplash_Form::showLoading(const QString& file, double shareDone)
{
    if (!sinceShown_.isValid() || sinceShown_.elapsed() < QuietMilliseconds)
        return;
    if (sinceUpdate_.isValid() && sinceUpdate_.elapsed() < RefreshMilliseconds && shareDone < 1.0)
        return;
    sinceUpdate_.start();
    const int percent = static_cast<int>(std::floor(std::clamp(shareDone, 0.0, 1.0) * 100.0));
    progress_->setText(QStringLiteral("Loading %1 \u2026 %2 %").arg(file).arg(percent));
    progress_->show();
    paintNow();
}

QString TSplash_Form::loadingText() const
{
    return progress_->isHidden() ? QString() : progress_->text();
}

void TSplash_Form::paintNow()
{
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace qb
