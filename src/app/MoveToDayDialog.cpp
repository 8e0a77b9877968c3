/*
 * The constructor builds the caption, calendar and buttons once, and each call of ask fills in the
 * caption and the starting day, runs the dialog modally and turns the selected date back into a
 * day value. Cancelling gives an empty result, so the caller can tell it from a chosen day.
 */
#include "app/MoveToDayDialog.h"

#include "app/DateConversion.h"
#include "app/DialogManners.h"
#include "app/HelpViewer.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

MoveToDayDialog::MoveToDayDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("MoveToDayForm");
    setWindowTitle("Move to Day");
    auto* layout = new QVBoxLayout(this);
    caption_ = new QLabel(this);
    caption_->setObjectName("MoveCaption");
    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName("DayCalendar");
    calendar_->setGridVisible(true);
    caption_->setBuddy(calendar_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("Move");
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter or a double click on a date accepts at once, without going through the Move button.
    connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
    layout->addWidget(caption_);
    layout->addWidget(calendar_);
    layout->addWidget(buttons);
    giveDialogManners(this, MainWindowHelp);
}

std::optional<double> MoveToDayDialog::ask(double defaultDay, std::size_t count)
{
    caption_->setText(count == 1 ? QStringLiteral("Move the message and its actions to:")
                                 : QStringLiteral("Move the %1 messages and their actions to:").arg(count));
    calendar_->setSelectedDate(qDateFromValue(defaultDay));
    calendar_->setFocus();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // A QDate holds no time of day, so the result comes from the date alone, whatever fraction
    // defaultDay had.
    return valueFromQDate(calendar_->selectedDate());
}

} // namespace qb
