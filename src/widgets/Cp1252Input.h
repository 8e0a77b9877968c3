#pragma once

#include <QLineEdit>
#include <QMenu>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qb {

// The plain letter for a character Windows-1252 cannot hold, where there is one (Ł -> L, ź -> z).
std::optional<QString> plainLetterFor(QChar c);

// Why a typed character is refused, naming it and offering its plain letter.
QString refusedKeystrokeText(char32_t codePoint);

// What typed or pasted text becomes once composed (NFC): `text` replaces the last `takesBack`
// characters of `before`, as a combining mark joins the letter it follows.
struct ComposedInput {
    int takesBack = 0;
    QString text;
};
ComposedInput composeInput(const QString& before, const QString& typed);

// What of a paste goes into a text with `room` characters left.
struct FittedPaste {
    QString text; // what is inserted
    QStringList replaced; // "Ł as L", in the order met
    QStringList dropped; // characters with no plain letter, once each
    QString cut; // what did not fit the room
};
FittedPaste fitPaste(const QString& pasted, int room);

// What the editor is told of a paste that was not taken as it came; empty when it was.
QString pasteNote(const FittedPaste& paste, int maxLength);

// A line editor for Windows-1252 text. Typed and pasted text is composed (NFC) first; a keystroke
// it still cannot hold is refused with a beep and a note naming the character, whatever its plane; a paste
// keeps what can be held, takes plain letters for the rest where they exist, is cut at the maximum length,
// and says what it changed.
class Cp1252LineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit Cp1252LineEdit(QWidget* parent = nullptr);

    // Pastes `text` at the cursor as a paste from the clipboard would be.
    void pasteText(const QString& text);

    // Adds items of its own to the context menu, given the text position under the mouse.
    using MenuAdditions = std::function<void(QMenu& menu, int position)>;
    void setMenuAdditions(MenuAdditions additions) { menuAdditions_ = std::move(additions); }

signals:
    // Why input was refused or changed, for the status bar.
    void inputNote(const QString& note);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What comes before the cursor, or before the selection that typing replaces.
    QString textBeforeInput() const;
    // Inserts `text` in place of the selection and of the `takesBack` characters before it.
    void insertComposed(int takesBack, const QString& text);
    // Types what a line editor would refuse or mangle: composed, or refused with a note. False leaves
    // the keystroke to the line editor.
    bool typeComposed(const QString& typed);
    MenuAdditions menuAdditions_;
};

} // namespace qb
