#include "app/KeyboardHome.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTimer>

namespace qb {

KeyboardHome::KeyboardHome(QWidget* mainWindow, QMenuBar* menuBar, QWidget* home)
    : QObject(mainWindow)
    , mainWindow_(mainWindow)
    , menuBar_(menuBar)
    , home_(home)
{
    qApp->installEventFilter(this);
}

void KeyboardHome::goHome()
{
    if (home_ && home_->isVisible())
        home_->setFocus(Qt::OtherFocusReason);
}

bool KeyboardHome::isOtherWindow(QObject* watched) const
{
    if (!watched->isWidgetType())
        return false;
    const auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || widget == mainWindow_)
        return false;
    // Menus, lists of combo boxes and tooltips close back into the control that opened them.
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip;
}

// What the menu bar uses in its keyboard mode: the arrows, Enter, Space, Esc and the mnemonics.
bool KeyboardHome::leavesMenuBar(const QKeyEvent& event) const
{
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return false; // a key of a chord still being pressed
    default:
        break;
    }
    if (event.modifiers() & Qt::ControlModifier)
        return true;
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        return event.text().isEmpty();
    }
}

bool KeyboardHome::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && isOtherWindow(watched)) {
        // After the window has gone, so that the main window is active again when the focus moves.
        QTimer::singleShot(0, this, [this] { goHome(); });
    } else if (event->type() == QEvent::ShortcutOverride && watched == menuBar_ && menuBar_->hasFocus()
        && !QApplication::activePopupWidget() && leavesMenuBar(*static_cast<QKeyEvent*>(event))) {
        // Every key comes here before its shortcut is looked for. While the menu bar holds the focus,
        // the menu items' grid keys are its own (Ctrl+Delete twice, so neither runs): Esc gives the
        // focus back to where it was, and the key then goes there.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(menuBar_, &escape);
        if (menuBar_->hasFocus())
            goHome();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qb
