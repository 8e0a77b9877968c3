/*
 * Lays out the find and replace boxes with their buttons and turns what the user does there into
 * signals; it does no searching itself. Changes to the pattern, the options or the check box all
 * come out as optionsChanged, after which a listener can read the state back and answer through
 * showCount(). The bar starts hidden, open() shows it, and on closed it is the listener that has
 * to hide it.
 */
#include "app/FindBar.h"

#include "app/FindOptionBoxes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qb {

FindBar::FindBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("FindBar");
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setVerticalSpacing(2);
    auto* findLabel = new QLabel("Find:", this);
    findBox_ = new QLineEdit(this);
    findBox_->setObjectName("FindText");
    findBox_->setClearButtonEnabled(true);
    findLabel->setBuddy(findBox_);
    replaceLabel_ = new QLabel("Replace with:", this);
    replaceBox_ = new QLineEdit(this);
    replaceBox_->setObjectName("ReplaceText");
    replaceBox_->setToolTip("\\1 to \\9 put in the groups of a regular expression");
    replaceLabel_->setBuddy(replaceBox_);
    // Watching both boxes lets eventFilter() take Enter before the box itself handles it.
    for (QLineEdit* box : { findBox_, replaceBox_ })
        box->installEventFilter(this);
    auto* previous = new QPushButton("Previous", this);
    previous->setObjectName("FindPreviousButton");
    auto* next = new QPushButton("Next", this);
    next->setObjectName("FindNextButton");
    replaceOne_ = new QPushButton("Replace", this);
    replaceOne_->setObjectName("ReplaceButton");
    replaceAll_ = new QPushButton("Replace All", this);
    replaceAll_->setObjectName("ReplaceAllButton");
    options_ = new FindOptionBoxes("Find", false, this);
    connect(options_, &FindOptionBoxes::changed, this, &FindBar::optionsChanged);
    wholeSchedule_ = new QCheckBox("Whole schedule", this);
    wholeSchedule_->setObjectName("FindWholeSchedule");
    connect(wholeSchedule_, &QCheckBox::toggled, this, &FindBar::optionsChanged);
    wholeSchedule_->setToolTip("Look in every day of the schedule, not only in the period");
    count_ = new QLabel(this);
    count_->setObjectName("FindCount");
    // A longer count must not push the boxes and buttons about under the editor's mouse.
    count_->setFixedWidth(230);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("FindClose");
    close->setToolTip("Close the find bar (Esc)");
    // Replacing takes a second row, as in Qt Creator, so that both boxes keep a width to type in.
    int column = 0;
    for (QWidget* widget : std::initializer_list<QWidget*> {
             findLabel, findBox_, previous, next, options_, wholeSchedule_, count_, close })
        layout->addWidget(widget, 0, column++);
    // Counting from 0 again lines the second row up with the first: label under label, box under
    // box, Replace and Replace All under Previous and Next in columns 2 and 3.
    column = 0;
    for (QWidget* widget :
        std::initializer_list<QWidget*> { replaceLabel_, replaceBox_, replaceOne_, replaceAll_ })
        layout->addWidget(widget, 1, column++);
    // Column 1 holds both text boxes, so they take the spare width.
    layout->setColumnStretch(1, 1);
    // In a QDialog an auto-default button could answer an Enter meant for something else.
    for (QPushButton* button : { previous, next, replaceOne_, replaceAll_, close })
        button->setAutoDefault(false);
    connect(findBox_, &QLineEdit::textChanged, this, &FindBar::optionsChanged);
    connect(previous, &QPushButton::clicked, this, &FindBar::previousWanted);
    connect(next, &QPushButton::clicked, this, &FindBar::nextWanted);
    connect(replaceOne_, &QPushButton::clicked, this, &FindBar::replaceWanted);
    connect(replaceAll_, &QPushButton::clicked, this, &FindBar::replaceAllWanted);
    connect(close, &QPushButton::clicked, this, &FindBar::closed);
    hide();
}

void FindBar::open(bool replacing)
{
    // Only the visibility changes, so a replacement typed earlier is still there when the second
    // row comes back.
    for (QWidget* widget :
        std::initializer_list<QWidget*> { replaceLabel_, replaceBox_, replaceOne_, replaceAll_ })
        widget->setVisible(replacing);
    show();
    findBox_->setFocus(Qt::ShortcutFocusReason);
    // With the old pattern selected, typing replaces it, while Enter searches for it again.
    findBox_->selectAll();
}

bool FindBar::replacing() const
{
    // isVisibleTo() leaves the bar's own visibility out, so a closed bar still tells the mode it
    // was last opened in.
    return replaceBox_->isVisibleTo(this);
}

FindOptions FindBar::options() const
{
    return options_->options(findBox_->text().toStdString());
}

bool FindBar::wholeSchedule() const
{
    return wholeSchedule_->isChecked();
}

std::string FindBar::replacement() const
{
    return replaceBox_->text().toStdString();
}

// The label has a fixed width, so the tooltip carries the whole text when a long one, such as a
// pattern error, is cut off.
void FindBar::showCount(const QString& text, bool failed)
{
    count_->setText(text);
    count_->setToolTip(text);
    count_->setStyleSheet(failed ? "color: rgb(192, 0, 0);" : QString());
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                emit previousWanted();
            else
                emit nextWanted();
            // Returning true ends the key here, so the line edit never sees Enter; other events go
            // on as usual.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent* event)
{
    // A key that a child widget leaves unhandled climbs to its parent, which is how Esc typed in a
    // box arrives here.
    if (event->key() == Qt::Key_Escape) {
        emit closed();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace qb
