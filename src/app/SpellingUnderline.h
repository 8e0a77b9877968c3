#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "spelling/Words.h"
#endif

#include <QObject>

#include <vector>

class QMenu;
class QTimer;

namespace qb {

class Cp1252LineEdit;
class SpellingController;

// The red wavy underline of the misspelt words of one cell editor, a moment after each change, and
// the editor's context menu for the word under the mouse: up to 8 corrections, "Add to Dictionary",
// "Ignore in This Run".
class SpellingUnderline : public QObject {
    Q_OBJECT
public:
    static constexpr int DelayMs = 150;

    SpellingUnderline(Cp1252LineEdit* editor, SpellingController& spelling);

    // The words underlined now.
    const std::vector<WordInText>& misspelt() const { return misspelt_; }
    // Checks the text now rather than after the delay.
    void checkNow();
    // What the context menu offers before the editor's own items, for the word at `position`.
    void addMenuItems(QMenu& menu, int position);

private:
    void underline();
    void replaceWord(const WordInText& word, const QString& correction);

    Cp1252LineEdit* editor_;
    SpellingController& spelling_;
    QTimer* delay_ = nullptr;
    std::vector<WordInText> misspelt_;
};

} // namespace qb
