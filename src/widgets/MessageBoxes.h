#pragma once

#include "ports/EditorUi.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <vector>

namespace qb {

// The Qt face of EditorUi. In scripted mode no modal box opens: confirmations take pre-set
// answers and every box is recorded, so tests can drive commands and check what was said.
class MessageBoxes : public EditorUi {
public:
    enum class Kind { Information, Error, Confirmation };

    struct Shown {
        Kind kind;
        QString text;
        bool operator==(const Shown&) const = default;
    };

    explicit MessageBoxes(QWidget* parent = nullptr);

    void information(const std::string& text) override;
    void error(const std::string& text) override;
    bool confirm(const std::string& text) override;
    void focusMessageGrid() override;
    // A question with two named answers, the first the default (Enter, Esc and the close box), the
    // second given only by its own button; true for the first. Scripted like confirm().
    bool choose(const std::string& caption, const std::string& text, const std::string& first,
        const std::string& second);

    void setParentWidget(QWidget* parent) { m_parent = parent; }
    void setMessageGrid(QWidget* grid) { m_messageGrid = grid; }
    QWidget* messageGrid() const { return m_messageGrid; }

    // Switches to scripted mode; a confirmation with no answer left is answered No.
    void setScriptedAnswers(std::deque<bool> answers);
    bool isScripted() const { return m_scripted; }
    const std::vector<Shown>& shown() const { return m_shown; }
    void clearShown() { m_shown.clear(); }

private:
    bool nextScriptedAnswer();

    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_messageGrid;
    bool m_scripted = false;
    std::deque<bool> m_answers;
    std::vector<Shown> m_shown;
};

} // namespace qb
