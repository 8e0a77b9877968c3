#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>

namespace qb {

MessageBoxes::MessageBoxes(QWidget* parent)
    : m_parent(parent)
{
}

namespace {

// Room the title bar takes beside its caption: the window manager's buttons, icon and margins.
constexpr int TitleBarButtons = 160;

// A box at least as wide as its whole caption, which a window manager would otherwise cut short. The
// box sizes itself to its text whenever it lays itself out; only then can it be widened.
class CaptionWideBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent* event) override
    {
        // The base class has to lay the box out first, as its own sizing would undo a width set
        // before it.
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            widenToCaption();
        return handled;
    }

private:
    // Only ever widens. A caption 300 pixels wide asks for 460, so a box of 380 grows to 460 while
    // one of 500 stays as it is.
    void widenToCaption()
    {
        // Title bars draw their caption in a bold face, often larger than the box's own.
        QFont titleFont = font();
        titleFont.setBold(true);
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
        const int wanted = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + TitleBarButtons;
        if (width() < wanted)
            setFixedWidth(wanted);
    }
};

QMessageBox::StandardButton showBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
    const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault)
{
    CaptionWideBox box(icon, caption, text, buttons, parent);
    box.setDefaultButton(byDefault);
    // exec returns the value of the standard button pressed, which holds because callers pass
    // standard buttons only.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void MessageBoxes::information(const std::string& text)
{
    const QString message = QString::fromStdString(text);
    m_shown.push_back({ Kind::Information, message });
    if (!m_scripted)
        showBox(m_parent, QMessageBox::Information, QApplication::applicationName(), message, QMessageBox::Ok,
            QMessageBox::Ok);
}

void MessageBoxes::error(const std::string& text)
{
    const QString message = QString::fromStdString(text);
    m_shown.push_back({ Kind::Error, message });
    if (!m_scripted)
        showBox(m_parent, QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok,
            QMessageBox::Ok);
}

// Anything other than Yes counts as a refusal, including closing the box.
bool MessageBoxes::confirm(const std::string& text)
{
    const QString message = QString::fromStdString(text);
    m_shown.push_back({ Kind::Confirmation, message });
    if (m_scripted)
        return nextScriptedAnswer();
    const auto answer = showBox(m_parent, QMessageBox::Question, QStringLiteral("Confirmation"), message,
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

bool MessageBoxes::choose(
    const std::string& caption, const std::string& text, const std::string& first, const std::string& second)
{
    const QString message = QString::fromStdString(text);
    m_shown.push_back({ Kind::Confirmation, message });
    if (m_scripted)
        return nextScriptedAnswer();
    QMessageBox box(
        QMessageBox::Question, QString::fromStdString(caption), message, QMessageBox::NoButton, m_parent);
    QPushButton* yes = box.addButton(QString::fromStdString(first), QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(QString::fromStdString(second), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Esc and the close box answer as Enter does: only the second answer's own button gives it.
    box.setEscapeButton(yes);
    box.exec();
    return box.clickedButton() != no;
}

void MessageBoxes::focusMessageGrid()
{
    // The pointer clears itself when the grid is destroyed; without a grid the call does nothing.
    if (m_messageGrid)
        m_messageGrid->setFocus(Qt::OtherFocusReason);
}

// Replaces any answers left over from an earlier call, while the record in m_shown is kept. An
// empty queue is valid and still switches the mode.
void MessageBoxes::setScriptedAnswers(std::deque<bool> answers)
{
    m_scripted = true;
    m_answers = std::move(answers);
}

// Answers are used up in order, shared between confirm and choose: with { true, false } queued,
// the first question gets true, the second false, and a third false because the queue is empty.
bool MessageBoxes::nextScriptedAnswer()
{
    if (m_answers.empty())
        return false;
    const bool answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

} // namespace qb
