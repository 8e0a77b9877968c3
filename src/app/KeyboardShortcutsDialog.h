#pragma once

#include <QDialog>

class QTreeWidget;

namespace qb {

// Help, "Keyboard Shortcuts": every key of the program by window. The keys are read from the actions
// of the main window and its dialogs each time the list is shown, so a command given a key anywhere,
// or added later, is listed with it; the keys of the controls themselves come from a table.
class KeyboardShortcutsDialog : public QDialog {
    Q_OBJECT
public:
    explicit KeyboardShortcutsDialog(QWidget* mainWindow);

    // Lists the keys as they are now and shows the window.
    void showKeys();
    // The rows shown, "window: key: what", top to bottom.
    QStringList rows() const;

private:
    void fill();
    void fitList();

    QWidget* mainWindow_;
    QTreeWidget* list_ = nullptr;
};

// The window a command's key acts in, kept on its QAction ("the message grid"); none for the main
// window as a whole.
inline const char* const KeyReachProperty = "keyReach";

} // namespace qb
