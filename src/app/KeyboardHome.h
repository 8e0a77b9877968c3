#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QMenuBar;
class QWidget;

namespace qb {

// Keeps the keyboard where the editor works, in the message grid: once the main window is shown,
// after each other window of the program closes (dialogs, the calendar, the help), and when a key
// the menu bar cannot use reaches it while it holds the focus (after Alt+E and Esc, say).
class KeyboardHome : public QObject {
    Q_OBJECT
public:
    KeyboardHome(QWidget* mainWindow, QMenuBar* menuBar, QWidget* home);

    // Gives the focus to the home widget.
    void goHome();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isOtherWindow(QObject* watched) const;
    bool leavesMenuBar(const QKeyEvent& event) const;

    QPointer<QWidget> mainWindow_;
    QPointer<QMenuBar> menuBar_;
    QPointer<QWidget> home_;
};

} // namespace qb
