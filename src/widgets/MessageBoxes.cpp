#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace qb {

MessageBoxes::MessageBoxes(QWidget* parent)
    : m_parent(parent)
{
}

void MessageBoxes::information(const std::string& text)
{
    const QString message = QString::fromStdString(text);
    m_shown.push_back({ Kind::Information, message });
    if (!m_scripted)
        QMessageBox::information(m_parent, QApplication::applicationName(), message, QMessageBox::Ok);
}

void MessageBoxes::error(const std::string& text)
{
    const QString message = QString::fromStdString(text);
    m_shown.push_back({ Kind::Error, message });
    if (!m_scripted)
        QMessageBox::critical(m_parent, QApplication::applicationName(), message, QMessageBox::Ok);
}

bool MessageBoxes::confirm(const std::string& text)
{
    const QString message = QString::fromStdString(text);
    m_shown.push_back({ Kind::Confirmation, message });
    if (m_scripted)
        return nextScriptedAnswer();
    const auto answer = QMessageBox::question(m_parent, QStringLiteral("Confirmation"), message,
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

void MessageBoxes::focusMessageGrid()
{
    if (m_messageGrid)
        m_messageGrid->setFocus(Qt::OtherFocusReason);
}

void MessageBoxes::setScriptedAnswers(std::deque<bool> answers)
{
    m_scripted = true;
    m_answers = std::move(answers);
}

bool MessageBoxes::nextScriptedAnswer()
{
    if (m_answers.empty())
        return false;
    const bool answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

} // namespace qb
