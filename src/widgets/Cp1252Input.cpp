/*
 * Keeps the text of a line edit within Windows-1252. Keys and input methods go through
 * typeComposed, which refuses a character that does not fit; pastes by shortcut, menu, middle
 * button or drop go through pasteText, which replaces or drops such characters and cuts the text
 * to the room left. Both use composeInput to join a leading mark to the letter before it and
 * insertComposed to put the result in place, and both report what was refused or altered by a beep
 * and inputNote.
 */
#include "widgets/Cp1252Input.h"

#include "widgets/Cp1252.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace qb {

namespace {

// Letters that have no decomposition into a base letter and a mark.
struct Plain {
    char16_t from;
    const char* to;
};
constexpr Plain plainLetters[] = {
    { u'\u0141', "L" },
    { u'\u0142', "l" },
    { u'\u0110', "D" },
    { u'\u0111', "d" },
    { u'\u0126', "H" },
    { u'\u0127', "h" },
    { u'\u0131', "i" },
    { u'\u0166', "T" },
    { u'\u0167', "t" },
    { u'\u0138', "k" },
    { u'\u013F', "L" },
    { u'\u0140', "l" },
    { u'\u014A', "N" },
    { u'\u014B', "n" },
    { u'\u0132', "IJ" },
    { u'\u0133', "ij" },
    { u'\u0149', "n" },
};

// "\"Ł\" (U+0141)", whatever the plane of the character.
QString named(char32_t codePoint)
{
    // Padding gives at least four digits: 0x141 becomes "0141", while a five-digit code point
    // stays as it is.
    return QStringLiteral("\"%1\" (U+%2)")
        .arg(QString::fromUcs4(&codePoint, 1))
        .arg(QString::number(codePoint, 16).toUpper().rightJustified(4, QChar('0')));
}

// Control characters come with Ctrl keys and are the line editor's business, not text.
bool isTypedText(char32_t codePoint)
{
    return QChar::category(codePoint) != QChar::Other_Control;
}

// The first character of `text` that Windows-1252 cannot hold, if any.
std::optional<char32_t> firstRefused(const QString& text)
{
    // Going by code points keeps a surrogate pair together, so the note names the whole character
    // and not half of it.
    for (const char32_t codePoint : text.toUcs4())
        if (isTypedText(codePoint) && !Cp1252::canEncode(QString::fromUcs4(&codePoint, 1)))
            return codePoint;
    return std::nullopt;
}

} // namespace

// The table is tried first, then the compatibility decomposition without its marks: "ā" gives "a",
// and the ligature "ﬁ" gives "fi". Ask it only about characters that Windows-1252 lacks, since "é"
// would come back as "e".
std::optional<QString> plainLetterFor(QChar c)
{
    for (const Plain& plain : plainLetters)
        if (c.unicode() == plain.from)
            return QString::fromLatin1(plain.to);
    QString base;
    for (QChar part : QString(c).normalized(QString::NormalizationForm_KD))
        if (!part.isMark() && Cp1252::canEncode(part))
            base += part;
    if (base.isEmpty() || base == QString(c))
        return std::nullopt;
    return base;
}

QString refusedKeystrokeText(char32_t codePoint)
{
    QString text = QStringLiteral(
        "%1 cannot be typed: the device's character set (Windows-1252) has no such character")
                       .arg(named(codePoint));
    // A QChar holds one UTF-16 unit, so a character beyond U+FFFF gets no advice.
    if (const auto plain = codePoint <= 0xFFFF ? plainLetterFor(QChar(codePoint)) : std::nullopt)
        text += QStringLiteral("; type %1 instead").arg(*plain);
    return text + '.';
}

ComposedInput composeInput(const QString& before, const QString& typed)
{
    // A combining mark joins the letter before it when the two make one Windows-1252 letter (e + U+0301).
    if (!before.isEmpty() && !typed.isEmpty() && typed.at(0).isMark()) {
        // When the last character is a surrogate pair both halves are taken, as a mark cannot be
        // composed with one half.
        const int tail = before.size() >= 2 && before.back().isLowSurrogate() ? 2 : 1;
        const QString joined = (before.right(tail) + typed).normalized(QString::NormalizationForm_C);
        // After "e", a typed U+0301 gives { 1, "é" }: one unit is taken back and the joined letter
        // goes in. After "x" nothing in Windows-1252 matches, so the mark is returned alone and
        // the caller refuses or drops it.
        if (Cp1252::canEncode(joined))
            return { tail, joined };
    }
    return { 0, typed.normalized(QString::NormalizationForm_C) };
}

FittedPaste fitPaste(const QString& pasted, int room)
{
    FittedPaste fitted;
    QString held;
    // Composing comes first; otherwise "e" and U+0301 would be judged apart and the accent lost.
    for (const char32_t codePoint : pasted.normalized(QString::NormalizationForm_C).toUcs4()) {
        if (codePoint == '\n' || codePoint == '\r' || codePoint == '\t') {
            held += ' '; // a message is one line
            continue;
        }
        const QString character = QString::fromUcs4(&codePoint, 1);
        if (Cp1252::canEncode(character)) {
            held += character;
            continue;
        }
        if (codePoint > 0xFFFF) {
            if (!fitted.dropped.contains(character))
                fitted.dropped << character;
            continue;
        }
        const QChar c(codePoint);
        if (const auto plain = plainLetterFor(c)) {
            held += *plain;
            const QString note = QStringLiteral("%1 as %2").arg(c).arg(*plain);
            // The letter is replaced each time but noted once: "łł" becomes "ll" with the single
            // note "ł as l".
            if (!fitted.replaced.contains(note))
                fitted.replaced << note;
        } else if (!fitted.dropped.contains(QString(c))) {
            fitted.dropped << QString(c);
        }
    }
    // The room is measured after the replacements, which can lengthen the text: "aĳb" with room 3
    // becomes "aijb", keeps "aij" and cuts "b". A negative room means no limit.
    if (room >= 0 && held.size() > room) {
        fitted.cut = held.mid(room);
        held.truncate(room);
    }
    fitted.text = held;
    return fitted;
}

QString pasteNote(const FittedPaste& paste, int maxLength)
{
    QStringList parts;
    if (!paste.replaced.isEmpty())
        parts
            << QStringLiteral("pasted %1 (Windows-1252 has no such letters)").arg(paste.replaced.join(", "));
    if (!paste.dropped.isEmpty())
        parts << QStringLiteral("could not keep %1: Windows-1252 has no such characters")
                     .arg(paste.dropped.join(" "));
    if (!paste.cut.isEmpty())
        parts << QStringLiteral("cut at %1 characters, leaving out \"%2\"").arg(maxLength).arg(paste.cut);
    if (parts.isEmpty())
        return {};
    QString note = parts.join("; ");
    // The parts start in lower case because any of them may come first; only the finished note
    // gets its capital.
    note[0] = note[0].toUpper();
    return note + '.';
}

Cp1252LineEdit::Cp1252LineEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void Cp1252LineEdit::pasteText(const QString& text)
{
    if (isReadOnly())
        return;
    const ComposedInput composed = composeInput(textBeforeInput(), text);
    // The selection is about to be replaced and the letter taken back is removed, so neither uses
    // up room. In a full field ending in "e", pasting U+0301 leaves room for 1, enough for "é".
    const int room = maxLength() - (this->text().size() - selectedText().size()) + composed.takesBack;
    const FittedPaste fitted = fitPaste(composed.text, room);
    // A selection is replaced even when nothing of the paste could be kept.
    if (!fitted.text.isEmpty() || hasSelectedText() || composed.takesBack > 0)
        insertComposed(composed.takesBack, fitted.text);
    const QString note = pasteNote(fitted, maxLength());
    if (!note.isEmpty()) {
        QApplication::beep();
        emit inputNote(note);
    }
}

void Cp1252LineEdit::keyPressEvent(QKeyEvent* event)
{
    // The shortcut is caught here because QLineEdit would insert the clipboard's text without
    // fitting it.
    if (event->matches(QKeySequence::Paste)) {
        pasteText(QApplication::clipboard()->text());
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (typeComposed(typed)) {
        event->accept();
        return;
    }
    // This only tells the user: the event still goes on to QLineEdit, whose own limit keeps the
    // character out. Selected text is not counted, since typing replaces it.
    if (!typed.isEmpty() && typed.at(0).isPrint() && text().size() - selectedText().size() >= maxLength()) {
        QApplication::beep();
        emit inputNote(
            QStringLiteral("The text is full: a message holds at most %1 characters.").arg(maxLength()));
    }
    QLineEdit::keyPressEvent(event);
}

// A composed character (dead keys, input methods) is composed and refused like a typed one.
void Cp1252LineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // While a character is still being composed the commit string is empty, so typeComposed
    // declines and QLineEdit shows the unfinished input.
    if (typeComposed(event->commitString())) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

QString Cp1252LineEdit::textBeforeInput() const
{
    // A selection will be replaced, so the letter that a mark can join is the one before its
    // start.
    return text().left(hasSelectedText() ? selectionStart() : cursorPosition());
}

void Cp1252LineEdit::insertComposed(int takesBack, const QString& text)
{
    if (takesBack > 0) {
        const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
        // The selection is widened to the left so that insert replaces it and the letters taken
        // back in one step. In "cafe" with the cursor at 4 and one to take back, it selects from 3
        // for 1, and "é" makes "café".
        setSelection(end - selectedText().size() - takesBack, selectedText().size() + takesBack);
    }
    insert(text);
}

// True means the input is dealt with, inserted or refused, and the caller must not pass it on;
// false leaves it to QLineEdit.
bool Cp1252LineEdit::typeComposed(const QString& typed)
{
    if (typed.isEmpty() || Cp1252::canEncode(typed))
        return false; // the line editor's own typing
    const ComposedInput composed = composeInput(textBeforeInput(), typed);
    if (const auto refused = firstRefused(composed.text)) {
        QApplication::beep();
        emit inputNote(refusedKeystrokeText(*refused));
        return true;
    }
    if (firstRefused(typed) == std::nullopt)
        return false; // only control characters, for the line editor's keys
    // What was typed does not fit but its composed form does, so that form is inserted here;
    // QLineEdit would receive the uncomposed text.
    insertComposed(composed.takesBack, composed.text);
    return true;
}

void Cp1252LineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) {
            // The action's own connection to this widget is removed first, or one click would
            // paste twice, once without fitting.
            disconnect(action, nullptr, this, nullptr);
            connect(
                action, &QAction::triggered, this, [this] { pasteText(QApplication::clipboard()->text()); });
        }
    }
    if (menuAdditions_)
        menuAdditions_(*menu, cursorPositionAt(event->pos()));
    menu->exec(event->globalPos());
    // The menu belongs to the caller, and exec returns only once it has closed.
    delete menu;
}

void Cp1252LineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The X11 selection is pasted with the middle button; it goes through the same fitting.
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        // Moving the cursor also clears a selection, so the text goes in where the click was and
        // replaces nothing.
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        pasteText(QApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void Cp1252LineEdit::dropEvent(QDropEvent* event)
{
    if (event->mimeData()->hasText()) {
        // As with the middle button, the text lands under the pointer and not at the old cursor.
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        pasteText(event->mimeData()->text());
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dropEvent(event);
}

} // namespace qb
