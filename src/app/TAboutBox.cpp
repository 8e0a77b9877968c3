/*
 * Builds a frameless dialog from a scaled picture with a shaped button over it, and centres it on
 * the primary screen whenever it is shown. A label has no click signal, so the dialog filters the
 * picture's events and turns a left-button release there into the button's rotation. The button
 * itself accepts the dialog.
 */
#include "app/TAboutBox.h"

#include "app/DialogManners.h"
#include "app/HelpViewer.h"
#include "widgets/ShapedButton.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

namespace qb {

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("AboutBox");
    setFixedSize(300, 150);
    setHelpContext(this, MainWindowHelp);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(53, 53, 53));
    setPalette(background);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 0, 300, 150);
    Image1->setPixmap(QPixmap(":/pictures/about.png"));
    Image1->setScaledContents(true);
    Image1->installEventFilter(this);

    CloseButton = new ShapedButton("CLOSE", this);
    CloseButton->setObjectName("CloseButton");
    CloseButton->setButtonKind(ShapedButton::Star);
    CloseButton->setPeaksNumber(8);
    CloseButton->setButtonColor(QColor(120, 188, 188));
    CloseButton->setCaptionAngle(25);
    CloseButton->setCaptionBold(true);
    // Leaves 4 pixels free at the right and bottom edges: the 68-pixel button starts at 228, 78.
    CloseButton->setGeometry(300 - 68 - 4, 150 - 68 - 4, 68, 68);
    connect(CloseButton, &QAbstractButton::clicked, this, &QDialog::accept);
}

void TAboutBox::Image1Click()
{
    CloseButton->startRotation(-10);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, which is valid only for mouse events; whatever does not
    // match goes on to QDialog.
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Image1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qb
