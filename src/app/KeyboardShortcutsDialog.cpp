#include "app/KeyboardShortcutsDialog.h"

#include "app/DialogManners.h"
#include "app/HelpViewer.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QTreeWidget>
#include <QVBoxLayout>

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
    { "Action grid", "Enter or double click", "Edit the action" },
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

QString windowOf(const QAction& action)
{
    const QString reach = action.property(KeyReachProperty).toString();
    if (reach.isEmpty())
        return QStringLiteral("Main window");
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
    const qsizetype bracket = tip.lastIndexOf(QStringLiteral(" ("));
    if (bracket > 0 && tip != what)
        what = tip.left(bracket);
    return what;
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
    resize(560, 560);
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
    std::map<QString, std::map<QString, QString>> byWindow;
    for (const QAction* action : mainWindow_->findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        if (!action->shortcut().isEmpty())
            byWindow[windowOf(*action)][keysOf(*action)] = whatOf(*action);
    QStringList windows { QStringLiteral("Main window") };
    for (const auto& [window, keys] : byWindow)
        if (!windows.contains(window))
            windows << window;
    std::map<QString, std::vector<std::pair<QString, QString>>> fixed;
    for (const FixedKey& key : controlKeys) {
        fixed[key.window].emplace_back(key.key, key.what);
        if (!windows.contains(key.window))
            windows << key.window;
    }
    list_->clear();
    for (const QString& window : windows) {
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
}

QStringList KeyboardShortcutsDialog::rows() const
{
    QStringList rows;
    QString window;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->isFirstColumnSpanned())
            window = item->text(0);
        else
            rows << QStringLiteral("%1: %2: %3").arg(window, item->text(0), item->text(1));
    }
    return rows;
}

} // namespace qb
