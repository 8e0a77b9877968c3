/*
 * Lets the user pick a first and a last day on two calendars and hands them to the host as its
 * period. The host's data keeps the period; the calendars are loaded from it on each showing and
 * written back on each hiding. In between, one handler holds the two dates in order. A range
 * stored in the settings is applied once, during construction, before the dialog is ever shown.
 */
#include "app/TFilterForm.h"

#include "app/DateConversion.h"
#include "app/DialogManners.h"
#include "app/HelpViewer.h"
#include "app/PeriodHost.h"
#include "data/FileSystem.h"
#include "document/SettingsFiles.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>

#include <cmath>

namespace qb {

namespace {

void styleCalendar(QCalendarWidget* calendar, const QColor& background, const QColor& title)
{
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    // Only pure black gets white text; another dark background would get black text on it.
    const QColor text = background == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
    // Days of the neighbouring months are drawn in the view's disabled text colour: grey.
    calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: %1; }"
                       "QCalendarWidget QAbstractItemView:enabled { background-color: %2; color: %3; }"
                       "QCalendarWidget QAbstractItemView:disabled { color: rgb(128, 128, 128); }")
            .arg(title.name(), background.name(), text.name()));
    QTextCharFormat header;
    header.setForeground(text);
    header.setBackground(background);
    calendar->setHeaderTextFormat(header);
    QTextCharFormat weekend;
    weekend.setForeground(QColor(Qt::red));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
}

QCalendarWidget* calendarUnder(QWidget* parent, const QString& caption, int left, const char* name)
{
    auto* label = new QLabel(caption, parent);
    label->setGeometry(left, 4, 190, 16);
    auto* calendar = new QCalendarWidget(parent);
    calendar->setObjectName(name);
    calendar->setGeometry(left, 22, 190, 150);
    return calendar;
}

} // namespace

// The host is called back from here through readRange(), so its insert date control and period
// display must exist before this dialog is constructed.
TFilterForm::TFilterForm(PeriodHost& host, QWidget* parent, DocumentSettings& settings)
    : QDialog(parent)
    , host_(host)
    , settings_(settings)
{
    setObjectName("FilterForm");
    buildControls();
    readRange();
}

void TFilterForm::buildControls()
{
    setWindowTitle(QStringLiteral("Publication Period"));
    setFixedSize(411, 209);
    setModal(true);
    Calendar1 = calendarUnder(this, QStringLiteral("From Date"), 8, "Calendar1");
    Calendar2 = calendarUnder(this, QStringLiteral("To Date"), 206, "Calendar2");
    styleCalendar(Calendar1, Qt::black, QColor(0, 102, 51)); // colour value 3368448
    styleCalendar(Calendar2, Qt::white, QColor(0, 0, 128));
    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(168, 178, 75, 25);
    Button1->setDefault(true);
    // accept() hides the dialog, and hiding is what stores the dates, so the button needs no
    // storing step of its own.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // Every change of "From Date", by mouse, keys or code, moves the bound of "To Date", whose own
    // moves, by mouse or keys, its minimum then stops.
    connect(Calendar1, &QCalendarWidget::selectionChanged, this, [this] { Calendar1Click(); });
    connect(Calendar1, &QCalendarWidget::clicked, this, [this] { Calendar1Click(); });
    connect(Calendar2, &QCalendarWidget::clicked, this, [this] { Calendar1Click(); });
    giveDialogManners(this, PublicationPeriodHelp);
}

void TFilterForm::readRange()
{
    std::string problem;
    const auto range = settings_.range(&problem);
    if (!problem.empty())
        passedOver_ = passedOverText("range", problem);
    if (!range)
        return;
    NewsData& data = host_.newsData();
    const double picker = host_.insertDateValue();
    // The day comes from the file, the time of day from the host's present value: a stored 45000
    // and a present 44990.75 give 45000.75.
    host_.setInsertDateValue(std::trunc(range->insertDate) + (picker - std::trunc(picker)));
    data.setPeriod(range->periodFrom, range->periodTo);
    host_.ShowPeriod();
}

void TFilterForm::FormShow()
{
    // The last showing's "From Date" must not bound the "To Date" this one starts from.
    Calendar2->setMinimumDate(QDate(100, 1, 1));
    // Goes first because setting "From Date" below can run Calendar1Click(), which must compare
    // against this showing's "To Date".
    Calendar2->setSelectedDate(qDateFromValue(host_.newsData().PeriodTo()));
    Calendar1->setSelectedDate(qDateFromValue(host_.newsData().PeriodFrom()));
    // Called outright because setting an unchanged "From Date" sends no signal, and the minimum
    // lowered above would then stay low.
    Calendar1Click();
}

void TFilterForm::Calendar1Click()
{
    // Keeps "To Date" from lying before "From Date".
    Calendar2->setMinimumDate(QDate(100, 1, 1));
    Calendar2->setMinimumDate(Calendar1->selectedDate());
    // Equal dates pass, so one day is the shortest period. With "From Date" on 10 May, a "To Date"
    // of 3 May becomes 10 May and one of 12 May stays.
    if (Calendar2->selectedDate() < Calendar2->minimumDate())
        Calendar2->setSelectedDate(Calendar2->minimumDate());
}

void TFilterForm::FormHide()
{
    NewsData& data = host_.newsData();
    data.setPeriod(std::trunc(valueFromQDate(Calendar1->selectedDate())),
        std::trunc(valueFromQDate(Calendar2->selectedDate())));
    const double insertDate = host_.insertDateValue();
    // Works from the period as the data now holds it, so setPeriod() has to come first.
    const double moved = insertDateForPeriod(insertDate, data.PeriodFrom(), data.PeriodTo());
    if (moved != insertDate)
        host_.setInsertDateValue(moved);
    // Needed even when the insert date stayed put, since the host saves the period along with it;
    // it comes last so that both new values are saved.
    host_.DateTimePickerChange();
}

void TFilterForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFilterForm::hideEvent(QHideEvent* event)
{
    FormHide();
    QDialog::hideEvent(event);
}

} // namespace qb
