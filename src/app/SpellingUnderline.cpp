/*
 * Keeps the list of misspelt words of one line editor and draws the wavy line under them. A text
 * change restarts a timer; when it runs out, checkNow() refills misspelt_ from the controller's
 * speller and underline() hands the positions to the editor. The context menu looks up the clicked
 * word in the same list, after a fresh check. Its entries either replace the word in the editor or
 * pass it to the controller.
 */
#include "app/SpellingUnderline.h"

#include "app/SpellingController.h"
#include "widgets/Cp1252.h"
#include "widgets/Cp1252Input.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QTextCharFormat>
#include <QTimer>

#include <algorithm>

namespace qb {

// The editor is also the parent, so this object is deleted with it and needs no cleanup of its
// own.
SpellingUnderline::SpellingUnderline(Cp1252LineEdit* editor, SpellingController& spelling)
    : QObject(editor)
    , editor_(editor)
    , spelling_(spelling)
{
    delay_ = new QTimer(this);
    delay_->setSingleShot(true);
    connect(delay_, &QTimer::timeout, this, &SpellingUnderline::checkNow);
    // While a word is being typed it is no misspelling yet: the check waits for a pause.
    connect(editor, &QLineEdit::textChanged, this, [this] { delay_->start(DelayMs); });
    editor->setMenuAdditions([this](QMenu& menu, int position) { addMenuItems(menu, position); });
}

void SpellingUnderline::checkNow()
{
    delay_->stop();
    // Cp1252 has one byte per character, so a word's start and length also count as positions in
    // the editor's text. A text that cannot be converted is checked as empty and gets no
    // underline.
    misspelt_
        = spelling_.speller().misspellings(Cp1252::fromQString(editor_->text()).value_or(std::string()));
    underline();
}

// A line editor draws formats only as an input method's: the underline is handed to it as one,
// with no text to commit, positions counted from the cursor.
void SpellingUnderline::underline()
{
    QTextCharFormat wavy;
    wavy.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wavy.setUnderlineColor(Qt::red);
    QList<QInputMethodEvent::Attribute> formats;
    const int cursor = editor_->cursorPosition();
    // With the cursor at 10, a word starting at 4 is passed with start -6.
    for (const WordInText& word : misspelt_)
        formats.push_back({ QInputMethodEvent::TextFormat, static_cast<int>(word.start) - cursor,
            static_cast<int>(word.length), wavy });
    // The formats replace those of the event before, so an empty list takes the old underlines
    // away.
    QInputMethodEvent event(QString(), formats);
    QCoreApplication::sendEvent(editor_, &event);
}

void SpellingUnderline::addMenuItems(QMenu& menu, int position)
{
    // The timer may still be running, and positions from an older text could point at the wrong
    // word.
    checkNow();
    // Both ends count: a word at 4 with length 5 matches positions 4 to 9, so a click just behind
    // its last letter still finds it.
    const auto under = std::find_if(misspelt_.begin(), misspelt_.end(), [position](const WordInText& word) {
        return position >= static_cast<int>(word.start)
            && position <= static_cast<int>(word.start + word.length);
    });
    if (under == misspelt_.end())
        return;
    // Copied, because the next check refills misspelt_ while the menu's actions still need the
    // word.
    const WordInText word = *under;
    // Everything is inserted before this action, so the entries appear in the order of the calls
    // below. In an empty menu it is null, and inserting then appends.
    QAction* first = menu.actions().value(0);
    const auto add = [&menu, first](const QString& text, const char* name) {
        auto* action = new QAction(text, &menu);
        action->setObjectName(name);
        menu.insertAction(first, action);
        return action;
    };
    const std::vector<std::string> suggestions = spelling_.speller().suggestions(word.word);
    if (suggestions.empty())
        add(QStringLiteral("(no suggestions)"), "SpellingNone")->setEnabled(false);
    for (const std::string& suggestion : suggestions) {
        const QString correction = QString::fromStdString(suggestion);
        connect(add(correction, "SpellingSuggestion"), &QAction::triggered, this,
            [this, word, correction] { replaceWord(word, correction); });
    }
    menu.insertSeparator(first);
    connect(add(QStringLiteral("Add to Dictionary"), "SpellingAdd"), &QAction::triggered, this,
        [this, word] { spelling_.addToKnownWords(word.word); });
    connect(add(QStringLiteral("Ignore in This Run"), "SpellingIgnore"), &QAction::triggered, this,
        [this, word] { spelling_.ignoreInRun(word.word); });
    menu.insertSeparator(first);
}

void SpellingUnderline::replaceWord(const WordInText& word, const QString& correction)
{
    // A correction the device cannot show is no correction.
    if (!Cp1252::canEncode(correction))
        return;
    // insert() replaces the selected word, and the textChanged it causes starts the delay for a
    // new check.
    editor_->setSelection(static_cast<int>(word.start), static_cast<int>(word.length));
    editor_->insert(correction);
}

} // namespace qb
