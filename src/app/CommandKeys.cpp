/*
 * Gives commands their shortcut, tooltip and reach from a single table. An entry's reach settles
 * where its key works: window shortcuts are attached to the window and fire from Qt itself,
 * whereas grid keys are only displayed by the action and must be handled by the grid's own key
 * code. The reach also goes into the tooltip and into a property of the action. The command list
 * has to be filled before the keys are assigned.
 */
#include "app/CommandKeys.h"

#include "app/CommandList.h"
#include "app/KeyboardShortcutsDialog.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

namespace qb {

namespace {

// Says who acts on a key. Keeping the two grids apart lets them share keys: Ctrl+Up moves a
// message in one and an action in the other, which as two window shortcuts would be ambiguous to
// Qt, and neither would run.
enum class Reach {
    Window, // a shortcut of the whole window
    MessageGrid, // handled by the message grid's own keys
    ActionGrid, // handled by the action grid's own keys
    FindBar, // while the find bar has the focus
};

// One row of the table. The command is the name it is looked up by in the command list, so it must
// match that spelling exactly, and the description is read as Latin-1.
struct CommandKey {
    const char* command;
    QKeySequence key;
    Reach reach;
    const char* describes; // the tooltip's words for what the command does
};

// Window gives an empty text, which the caller takes as a sign to add no place to the tooltip. The
// switch has no default, so that a compiler can warn when a new reach is left out.
QString reachName(Reach reach)
{
    switch (reach) {
    case Reach::MessageGrid:
        return QStringLiteral("the message grid");
    case Reach::ActionGrid:
        return QStringLiteral("the action grid");
    case Reach::FindBar:
        return QStringLiteral("the find bar");
    case Reach::Window:
        break;
    }
    return {};
}

} // namespace

// Each command in the table must exist in the list, because its action is used as soon as it is
// looked up. The window is the widget that the whole-window shortcuts are attached to.
void assignCommandKeys(const CommandList& commands, QWidget* window)
{
    // Built once, on the first call. Up, Down and Delete with Ctrl each appear twice, once for
    // each grid; a key with window reach must be unique, since Qt runs neither of two shortcuts
    // that match in the same place.
    static const CommandKey keys[] = {
        { "Create1", QKeySequence(Qt::Key_F9), Reach::Window, "Create the news of the period" },
        { "Folder1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), Reach::Window, "Set the output folder" },
        { "Period1", QKeySequence(Qt::CTRL | Qt::Key_P), Reach::Window, "Set the publication period" },
        { "ActionMessUp", QKeySequence(Qt::CTRL | Qt::Key_Up), Reach::MessageGrid, "Move the message up" },
        { "ActionMessDown", QKeySequence(Qt::CTRL | Qt::Key_Down), Reach::MessageGrid,
            "Move the message down" },
        { "ActionInsE", QKeySequence(Qt::CTRL | Qt::Key_1), Reach::Window, "Insert an economic message" },
        { "ActionInsC", QKeySequence(Qt::CTRL | Qt::Key_2), Reach::Window, "Insert a Zimbits message" },
        { "ActionInsH", QKeySequence(Qt::CTRL | Qt::Key_3), Reach::Window, "Insert the hint of the day" },
        { "ActionCopy", QKeySequence(Qt::CTRL | Qt::Key_D), Reach::Window,
            "Copy the message and its actions onto the insert date" },
        { "RemAction", QKeySequence(Qt::CTRL | Qt::Key_Delete), Reach::MessageGrid,
            "Remove the message and its actions" },
        { "ActionActUo", QKeySequence(Qt::CTRL | Qt::Key_Up), Reach::ActionGrid, "Move the action up" },
        { "ActionActDown", QKeySequence(Qt::CTRL | Qt::Key_Down), Reach::ActionGrid, "Move the action down" },
        { "ActIns", QKeySequence(Qt::CTRL | Qt::Key_I), Reach::Window, "Insert an action" },
        { "ActEdit", QKeySequence(Qt::CTRL | Qt::Key_E), Reach::Window, "Edit the action" },
        { "RemActAction", QKeySequence(Qt::CTRL | Qt::Key_Delete), Reach::ActionGrid, "Remove the action" },
        { "MoveToDay1", QKeySequence(Qt::CTRL | Qt::Key_M), Reach::Window,
            "Move the selected messages and their actions to another day" },
        { "CopyDays1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), Reach::Window,
            "Copy every message of a range of days onto other days" },
        { "Exit1", QKeySequence(Qt::CTRL | Qt::Key_Q), Reach::Window, "Save and leave" },
        { "Save1", QKeySequence(Qt::CTRL | Qt::Key_S), Reach::Window, "Save the tables now" },
        { "RecoverSetAside1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), Reach::Window,
            "Bring back work set aside after a crash" },
        { "NextMisspelling", QKeySequence(Qt::Key_F7), Reach::Window, "Go to the next misspelt word" },
        { "Find1", QKeySequence(Qt::CTRL | Qt::Key_F), Reach::Window, "Find text in the messages" },
        { "Replace1", QKeySequence(Qt::CTRL | Qt::Key_H), Reach::Window, "Replace text in the messages" },
        { "FindNext1", QKeySequence(Qt::Key_F3), Reach::Window, "Go to the next match" },
        { "FindPrevious1", QKeySequence(Qt::SHIFT | Qt::Key_F3), Reach::Window, "Go to the previous match" },
        { "ReplaceAll1", QKeySequence(Qt::ALT | Qt::Key_A), Reach::FindBar,
            "Replace every match, after a list of the changes" },
        { "ClearFilter1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), Reach::Window,
            "Show every message of the period again" },
    };
    for (const CommandKey& entry : keys) {
        QAction* action = commands[entry.command];
        action->setShortcut(entry.key);
        const QString reach = reachName(entry.reach);
        // Set for every entry, so a window command carries an empty text here, not a missing
        // property.
        action->setProperty(KeyReachProperty, reach);
        // ActionActUo, for example, gets "Ctrl+Up in the action grid" where the platform writes
        // the key that way, and Create1 just "F9". Native text follows the platform's own names
        // and symbols.
        const QString keyText
            = entry.key.toString(QKeySequence::NativeText) + (reach.isEmpty() ? QString() : " in " + reach);
        // Both markers are filled in one call, so a percent sign in the description could not be
        // taken for the place of the key. The result reads like "Create the news of the period
        // (F9)".
        action->setToolTip(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(entry.describes), keyText));
        // The context decides whether Qt fires the shortcut by itself. An action also has to
        // belong to a widget for its key to work, and only the window's commands are given one
        // here.
        if (entry.reach == Reach::Window) {
            // Commands that no menu holds still answer their key anywhere in the window.
            action->setShortcutContext(Qt::WindowShortcut);
            window->addAction(action);
        } else if (entry.reach == Reach::FindBar) {
            // The key works while the focus is in a widget that holds this action or in one of its
            // children. Nothing is attached here, so the action must be added to the find bar
            // elsewhere for Alt+A to answer.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        } else {
            // Shown in the menu; only its grid acts on the key, so the other grid keeps its own.
            action->setShortcutContext(Qt::WidgetShortcut);
        }
    }
}

} // namespace qb
