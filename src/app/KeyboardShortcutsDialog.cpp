/*
 * Builds a two-column list of keys under window headings from two sources: the shortcuts of the
 * QActions found from the main window, and a fixed table of keys that controls handle themselves.
 * showKeys() refills the list on each call; fill() groups both sources by heading and ends with
 * fitList(), which sizes the list to its new contents. Headings and key rows are alike top-level
 * items, told apart by the spanned first column, and rows() depends on that mark to read the list
 * back.
 */
#include "app/KeyboardShortcutsDialog.h"

#include "app/DialogManners.h"
#include "app/HelpViewer.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace qb {

namespace {

struct FixedKey {
    const char* window;
    const char* key;
    const char* what;
};

// Keys that belong to controls rather than to commands.
constexpr FixedKey controlKeys[] = {
    { "Message grid", "F2 or typing", "Edit the message's text" },
    { "Message grid", "Enter", "Store the typed text" },
    { "Message grid", "Esc", "Drop the typed text" },
    { "Message grid", "Insert", "Begin a new row" },
    { "Message grid", "Shift+arrows, Shift+click", "Mark messages from the current one" },
    { "Message grid", "Ctrl+click", "Mark or unmark one more message" },
    { "Message grid", "Drag to a calendar day", "Move there (Ctrl held: copy)" },
    { "Find bar", "Enter, Shift+Enter", "Go to the next, previous match" },
    { "Find bar", "Esc", "Close the find bar" },
    { "Problems list", "Enter or double click", "Go to the problem" },
    { "Month Calendar", "Left, Right, Up, Down", "Move a day, a week" },
    { "Month Calendar", "Page Up, Page Down", "Show the month before, after" },
    { "Month Calendar", "Enter", "Go to the day's first message" },
    { "Month Calendar", "Esc", "Close the calendar" },
    { "Every dialog", "Tab, Shift+Tab", "Go to the next, previous box" },
    { "Every dialog", "Enter", "Press the default button" },
    { "Every dialog", "Esc", "Cancel" },
    { "Every dialog", "F1", "The help of the dialog" },
    { "Menus", "Alt+the underlined letter", "Open the menu" },
};

// The other window of the program (a dialog) that `action` belongs to, if any.
const QWidget* otherWindowOf(const QAction& action, const QWidget* mainWindow)
{
    // The walk stops at the main window, so an action owned by it or by one of its controls gives
    // null, while one owned by a button in a dialog gives the dialog.
    for (const QObject* owner = action.parent(); owner && owner != mainWindow; owner = owner->parent())
        if (owner->isWidgetType()) {
            const auto* widget = static_cast<const QWidget*>(owner);
            // A menu counts as a window in Qt too; passing over popups lets the walk go on to the
            // window the menu belongs to.
            if (widget->isWindow() && widget->windowType() != Qt::Popup)
                return widget;
        }
    return nullptr;
}

// The heading a key is listed under: the dialog it belongs to, the grid its command acts in, or the
// main window.
QString windowOf(const QAction& action, const QWidget* mainWindow)
{
    if (const QWidget* other = otherWindowOf(action, mainWindow))
        return other->windowTitle().isEmpty() ? other->objectName() : other->windowTitle();
    const QString reach = action.property(KeyReachProperty).toString();
    if (reach.isEmpty())
        return QStringLiteral("Main window");
    // "the message grid" becomes "Message grid", the very spelling used in controlKeys. The
    // headings must match letter for letter, or the command keys and the fixed keys of one control
    // end up under two headings.
    QString window = reach;
    window.remove(QStringLiteral("the "));
    window[0] = window[0].toUpper();
    return window;
}

QString keysOf(const QAction& action)
{
    QStringList keys;
    for (const QKeySequence& key : action.shortcuts())
        keys << key.toString(QKeySequence::NativeText);
    return keys.join(QStringLiteral(" or "));
}

QString whatOf(const QAction& action)
{
    QString what = action.text();
    what.remove(QLatin1Char('&'));
    // The tooltip's words, before its key in brackets, say more than a short caption.
    const QString tip = action.toolTip();
    // The last bracket is the cut, so "Copy (all) (Ctrl+C)" gives "Copy (all)". With no bracket
    // (-1), or one at the very start, the caption stays; a tooltip equal to the caption is not
    // cut, as its brackets are part of the name.
    const qsizetype bracket = tip.lastIndexOf(QStringLiteral(" ("));
    if (bracket > 0 && tip != what)
        what = tip.left(bracket);
    return what;
}

// Every action with a key, wherever it was made: the commands, any action given to the window or to
// one of its controls later on, and the dialogs' own.
QList<const QAction*> keyedActionsOf(QWidget* mainWindow)
{
    QList<const QAction*> found;
    // The same action can be a child of the window and also be added to several widgets; the set
    // gives it one row, at the place where it was first met.
    QSet<const QAction*> seen;
    auto take = [&](const QAction* action) {
        if (!action->shortcuts().isEmpty() && !seen.contains(action)) {
            seen.insert(action);
            found << action;
        }
    };
    // This finds actions by ownership, at whatever depth, dialogs parented to the main window
    // included. The two loops after it find actions by use, whose parent may lie elsewhere; the
    // window needs its own loop because findChildren leaves out the object it is called on.
    for (const QAction* action : mainWindow->findChildren<QAction*>())
        take(action);
    for (const QAction* action : mainWindow->actions())
        take(action);
    for (const QWidget* control : mainWindow->findChildren<QWidget*>())
        for (const QAction* action : control->actions())
            take(action);
    return found;
}

} // namespace

KeyboardShortcutsDialog::KeyboardShortcutsDialog(QWidget* mainWindow)
    : QDialog(mainWindow)
    , mainWindow_(mainWindow)
{
    setObjectName("KeyboardShortcuts");
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QTreeWidget(this);
    list_->setObjectName("ShortcutList");
    list_->setHeaderLabels({ QStringLiteral("Key"), QStringLiteral("Does") });
    list_->setRootIsDecorated(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    giveDialogManners(this, MainWindowHelp);
}

void KeyboardShortcutsDialog::showKeys()
{
    fill();
    show();
    raise();
    activateWindow();
}

void KeyboardShortcutsDialog::fill()
{
    // The multimap sorts a window's rows by key text and keeps two actions that share a key as two
    // rows.
    std::map<QString, std::multimap<QString, QString>> byWindow;
    for (const QAction* action : keyedActionsOf(mainWindow_))
        byWindow[windowOf(*action, mainWindow_)].emplace(keysOf(*action), whatOf(*action));
    // "Main window" is put first by hand; the other headings with actions follow in sorted order,
    // then those known just from the table, in table order.
    QStringList windows { QStringLiteral("Main window") };
    for (const auto& [window, keys] : byWindow)
        if (!windows.contains(window))
            windows << window;
    // A vector, unlike the multimap above, keeps the table's own order of keys.
    std::map<QString, std::vector<std::pair<QString, QString>>> fixed;
    for (const FixedKey& key : controlKeys) {
        fixed[key.window].emplace_back(key.key, key.what);
        if (!windows.contains(key.window))
            windows << key.window;
    }
    list_->clear();
    for (const QString& window : windows) {
        // The item has to be in the tree before its first column can be spanned, hence the list as
        // its parent here.
        auto* heading = new QTreeWidgetItem(list_, { window });
        QFont bold = heading->font(0);
        bold.setBold(true);
        heading->setFont(0, bold);
        heading->setFirstColumnSpanned(true);
        for (const auto& [key, what] : byWindow[window])
            new QTreeWidgetItem(list_, { key, what });
        for (const auto& [key, what] : fixed[window])
            new QTreeWidgetItem(list_, { key, what });
    }
    fitList();
}

// The dialog keeps the size its layout asks for: wide enough for every key and text, as tall as the
// list within most of the screen.
void KeyboardShortcutsDialog::fitList()
{
    list_->resizeColumnToContents(0);
    list_->resizeColumnToContents(1);
    const int frame = 2 * list_->frameWidth();
    // Room for the vertical scroll bar is counted even when none shows, so that its appearing does
    // not cover the end of the texts.
    const int width = list_->columnWidth(0) + list_->columnWidth(1) + frame
        + list_->verticalScrollBar()->sizeHint().width();
    int rowsHeight = list_->header()->sizeHint().height() + frame;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        rowsHeight += list_->sizeHintForRow(i);
    const QScreen* screen = mainWindow_->screen();
    // Three quarters of the free screen: 1920 by 1040 leaves 1440 by 780. A longer list is cut to
    // that height and scrolls.
    const QSize room = screen ? screen->availableGeometry().size() * 3 / 4 : QSize(800, 600);
    list_->setMinimumSize(std::min(width, room.width()), std::min(rowsHeight, room.height()));
}

QStringList KeyboardShortcutsDialog::rows() const
{
    QStringList rows;
    QString window;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        // A heading yields no row itself; its text is kept for the rows below it, as in "Message
        // grid: Enter: Store the typed text".
        if (item->isFirstColumnSpanned())
            window = item->text(0);
        else
            rows << QStringLiteral("%1: %2: %3").arg(window, item->text(0), item->text(1));
    }
    return rows;
}

} // namespace qb
