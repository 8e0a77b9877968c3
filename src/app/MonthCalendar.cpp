/*
 * Draws one month as a fixed grid of day buttons and turns clicks, keys and drops on them into
 * signals carrying date values. showMonth() works out the first day, the length and the starting
 * column, from which the conversions between cell and day follow. refresh() then asks the source
 * for the month's facts and stores a style on each cell, and frameCurrentDay() applies these
 * styles and adds the frame. The widget changes no messages itself; that is left to whoever
 * receives its signals.
 */
#include "app/MonthCalendar.h"

#include "app/MessageDrag.h"
#include "data/DateValue.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qb {

namespace {

const char* const MonthNames[] = { "January", "February", "March", "April", "May", "June", "July", "August",
    "September", "October", "November", "December" };
const char* const DayNames[] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };

// There is no default case, so a compiler can warn here when HintState gains a value.
QString hintMark(HintState hint)
{
    switch (hint) {
    case HintState::Present:
        return QStringLiteral("H");
    case HintState::TooWide:
        return QStringLiteral("H!");
    case HintState::Missing:
        break;
    }
    return QStringLiteral("-");
}

QString hintWords(HintState hint)
{
    switch (hint) {
    case HintState::Present:
        return QStringLiteral("hint");
    case HintState::TooWide:
        return QStringLiteral("hint too wide");
    case HintState::Missing:
        break;
    }
    return QStringLiteral("no hint");
}

} // namespace

MonthCalendar::MonthCalendar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("MonthCalendar");
    // The calendar takes the keys itself; its buttons are set to NoFocus so that a click on one
    // does not take the arrow keys away.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true); // messages dragged from the grid onto a day
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* previous = new QToolButton(this);
    previous->setObjectName("PreviousMonth");
    previous->setArrowType(Qt::LeftArrow);
    previous->setFocusPolicy(Qt::NoFocus);
    previous->setToolTip("Previous month (Page Up)");
    auto* next = new QToolButton(this);
    next->setObjectName("NextMonth");
    next->setArrowType(Qt::RightArrow);
    next->setFocusPolicy(Qt::NoFocus);
    next->setToolTip("Next month (Page Down)");
    title_ = new QLabel(this);
    title_->setObjectName("MonthTitle");
    title_->setAlignment(Qt::AlignCenter);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    header->addWidget(previous);
    header->addWidget(title_, 1);
    header->addWidget(next);
    layout->addLayout(header);
    connect(previous, &QToolButton::clicked, this, &MonthCalendar::previousMonth);
    connect(next, &QToolButton::clicked, this, &MonthCalendar::nextMonth);

    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    for (int column = 0; column < 7; ++column) {
        auto* name = new QLabel(DayNames[column], this);
        name->setAlignment(Qt::AlignCenter);
        grid->addWidget(name, 0, column);
    }
    for (int i = 0; i < Cells; ++i) {
        auto* cell = new QToolButton(this);
        cell->setFocusPolicy(Qt::NoFocus);
        // Small enough for the calendar to sit beside the message grid on a laptop's screen.
        cell->setMinimumSize(50, 36);
        cell->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        grid->addWidget(cell, 1 + i / 7, i % 7);
        // Only the cell number is captured. The day is worked out at the time of the click, so one
        // connection serves whatever month is shown. In a month that starts in column 5, cell 5 is
        // the 1st and cell 4 does nothing.
        connect(cell, &QToolButton::clicked, this, [this, i] {
            const int day = i - firstColumn_;
            if (day >= 0 && day < static_cast<int>(daysInMonth_)) {
                // Comes before the signal, so a receiver that reads currentDay() gets the day
                // clicked.
                setCurrentDay(static_cast<unsigned>(day) + 1);
                emit dayChosen(firstDay_ + day);
            }
        });
        cells_[i] = cell;
    }
    layout->addLayout(grid, 1);
    auto* legend = new QLabel(this);
    legend->setObjectName("CalendarLegend");
    legend->setWordWrap(true);
    legend->setText(QStringLiteral(
        "H the day has its hint, - it has none, H! its hint is too wide for the device; E economic and "
        "Z Zimbits messages of the day; ! and red: a problem (see View, Problems). Shaded days are in "
        "the period.\nArrows: a day; Page Up/Page Down: a month; Enter: the day's first message; Esc: "
        "close."));
    layout->addWidget(legend);
    // Has to come last, as it fills the title and cells made above. It also raises daysInMonth_
    // from 0, which std::clamp() in setCurrentDay() needs for a valid range.
    showMonth(2000, 1);
}

void MonthCalendar::setOverviewSource(OverviewSource source)
{
    source_ = std::move(source);
    refresh();
}

void MonthCalendar::setPeriod(double fromDay, double toDay)
{
    periodFrom_ = fromDay;
    periodTo_ = toDay;
    refresh();
}

// The month goes first because setCurrentDay() limits the day to the month shown: with a February
// of 28 days still in place, the 31st would become the 28th.
void MonthCalendar::showMonthOf(double day)
{
    const std::chrono::year_month_day date = toCalendarDay(day);
    showMonth(static_cast<int>(date.year()), static_cast<unsigned>(date.month()));
    setCurrentDay(static_cast<unsigned>(date.day()));
}

// month must be 1 to 12, as it also indexes MonthNames. For January 2000 the first day has the
// value 36526, and (36526 + 5) % 7 is 5, the Saturday column. The second % 7 is for days before
// day 0, where the C++ remainder is negative.
void MonthCalendar::showMonth(int year, unsigned month)
{
    using namespace std::chrono;
    year_ = year;
    month_ = month;
    const year_month first { std::chrono::year { year }, std::chrono::month { month } };
    firstDay_ = fromCalendarDay(first / 1);
    daysInMonth_ = static_cast<unsigned>((first / last).day());
    // Monday first; 30.12.1899, day 0, was a Saturday.
    firstColumn_ = static_cast<int>(((static_cast<long long>(std::floor(firstDay_)) + 5) % 7 + 7) % 7);
    title_->setText(QStringLiteral("%1 %2").arg(MonthNames[month - 1]).arg(year));
    // A shorter month pulls the current day back, and it stays there: from 31 January to February
    // 2001 gives the 28th, and March then keeps the 28th.
    currentDay_ = std::min(currentDay_, daysInMonth_);
    refresh();
}

void MonthCalendar::setCurrentDay(unsigned day)
{
    currentDay_ = std::clamp(day, 1u, daysInMonth_);
    frameCurrentDay();
}

void MonthCalendar::moveCurrentDay(int days)
{
    // firstDay_ is a double, so the whole sum is done in double and a negative step does not wrap
    // round in unsigned arithmetic. From 3 January, a step of -7 gives 27 December, and
    // showMonthOf() changes the month.
    const double target = firstDay_ + currentDay_ - 1 + days;
    if (target < firstDay_ || target >= firstDay_ + daysInMonth_) {
        showMonthOf(target);
        return;
    }
    setCurrentDay(static_cast<unsigned>(target - firstDay_) + 1);
}

// The current day's cell is framed; the others keep their own look.
void MonthCalendar::frameCurrentDay()
{
    for (unsigned day = 1; day <= daysInMonth_; ++day) {
        QToolButton* cell = dayCell(day);
        // Starts from the stored style and not from the sheet now on the cell, so the frame
        // vanishes from the previous day and does not pile up.
        QString style = cell->property("dayStyle").toString();
        if (day == currentDay_)
            style += QStringLiteral("border: 2px solid palette(highlight);");
        cell->setStyleSheet(style.isEmpty() ? QString() : QStringLiteral("QToolButton { %1 }").arg(style));
    }
}

void MonthCalendar::nextMonth()
{
    if (month_ == 12)
        showMonth(year_ + 1, 1);
    else
        showMonth(year_, month_ + 1);
}

void MonthCalendar::previousMonth()
{
    if (month_ == 1)
        showMonth(year_ - 1, 12);
    else
        showMonth(year_, month_ - 1);
}

// The reverse of the sum in the click handler: with firstColumn_ at 5, day 1 is cell 5 and day 31
// is cell 35. Even a start in column 6 needs only 37 of the 42 cells. A day outside the month
// gives nullptr.
QToolButton* MonthCalendar::dayCell(unsigned day) const
{
    if (day < 1 || day > daysInMonth_)
        return nullptr;
    return cells_[firstColumn_ + static_cast<int>(day) - 1];
}

void MonthCalendar::refresh()
{
    std::vector<DayOverview> days;
    if (source_)
        days = source_(firstDay_, firstDay_ + daysInMonth_ - 1);
    for (int i = 0; i < Cells; ++i) {
        QToolButton* cell = cells_[i];
        const int day = i - firstColumn_;
        if (day < 0 || day >= static_cast<int>(daysInMonth_)) {
            // Cells outside the month lose their name too, or a search for "Day31" could find a
            // cell left over from a longer month.
            cell->setObjectName(QString());
            cell->setText(QString());
            cell->setToolTip(QString());
            cell->setEnabled(false);
            cell->setStyleSheet(QString());
            cell->setProperty("dayStyle", QString());
            continue;
        }
        const double date = firstDay_ + day;
        DayOverview facts;
        // A source that is not set or returns fewer days leaves the remaining days with a default
        // DayOverview.
        if (static_cast<std::size_t>(day) < days.size())
            facts = days[static_cast<std::size_t>(day)];
        // Both ends count as whole days, so a time of day in the period's limits does not cut off
        // its first day.
        const bool inPeriod = date >= std::floor(periodFrom_) && date <= std::floor(periodTo_);
        cell->setObjectName(QStringLiteral("Day%1").arg(day + 1));
        cell->setEnabled(true);
        // For the 5th with a problem, a hint too wide, 2 economic and 1 Zimbits message, this
        // gives "5 !" above "H! E2 Z1".
        cell->setText(QStringLiteral("%1%2\n%3 E%4 Z%5")
                          .arg(day + 1)
                          .arg(facts.problems > 0 ? QStringLiteral(" !") : QString())
                          .arg(hintMark(facts.hint))
                          .arg(facts.economic)
                          .arg(facts.zimbits));
        QString tip = QStringLiteral("%1: %2, %3 economic, %4 Zimbits")
                          .arg(QString::fromStdString(displayDate(date)))
                          .arg(hintWords(facts.hint))
                          .arg(facts.economic)
                          .arg(facts.zimbits);
        if (facts.problems > 0)
            tip += QStringLiteral(", %1 problem%2").arg(facts.problems).arg(facts.problems == 1 ? "" : "s");
        if (!inPeriod)
            tip += QStringLiteral(" (outside the period)");
        cell->setToolTip(tip);
        QString style;
        if (inPeriod)
            style += QStringLiteral("background-color: rgb(255, 246, 192);");
        if (facts.problems > 0 || facts.hint == HintState::TooWide)
            style += QStringLiteral("color: rgb(192, 0, 0); font-weight: bold;");
        // Only stored here; the cell changes its look in frameCurrentDay(), which therefore has to
        // run after the loop.
        cell->setProperty("dayStyle", style);
    }
    frameCurrentDay();
}

void MonthCalendar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        moveCurrentDay(-1);
        return;
    case Qt::Key_Right:
        moveCurrentDay(1);
        return;
    case Qt::Key_Up:
        // One row of the grid is a week, so Up and Down keep the weekday, also across the edge of
        // a month.
        moveCurrentDay(-7);
        return;
    case Qt::Key_Down:
        moveCurrentDay(7);
        return;
    case Qt::Key_PageUp:
        previousMonth();
        return;
    case Qt::Key_PageDown:
        nextMonth();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit dayChosen(firstDay_ + currentDay_ - 1);
        return;
    case Qt::Key_Escape:
        emit closeRequested();
        return;
    default:
        // Keys not used here go to the base class, which ignores them so that the parent widget
        // can have them.
        QWidget::keyPressEvent(event);
    }
}

std::optional<double> MonthCalendar::dayAt(const QPoint& point) const
{
    // childAt() gives the innermost widget, so the search climbs from there until it meets a day's
    // cell. Day names, title, legend and the cells outside the month match none.
    for (QWidget* child = childAt(point); child && child != this; child = child->parentWidget()) {
        for (unsigned day = 1; day <= daysInMonth_; ++day)
            if (child == dayCell(day))
                return firstDay_ + day - 1;
    }
    return std::nullopt;
}

void MonthCalendar::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepted anywhere on the calendar, since Qt sends no move events to a widget that refuses
    // the enter; the day is tested while moving.
    if (event->mimeData()->hasFormat(MessageKeysMime))
        event->acceptProposedAction();
}

void MonthCalendar::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(MessageKeysMime) && dayAt(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MonthCalendar::dropEvent(QDropEvent* event)
{
    const std::optional<double> day = dayAt(event->position().toPoint());
    // Tested again for the point of the drop itself, before anything is accepted or decoded.
    if (!day || !event->mimeData()->hasFormat(MessageKeysMime))
        return;
    const bool copy = event->modifiers() & Qt::ControlModifier;
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    // accept() keeps the action just set, where acceptProposedAction() would put the proposed one
    // back.
    event->accept();
    emit messagesDropped(decodeMessageKeys(event->mimeData()->data(MessageKeysMime)), *day, copy);
}

} // namespace qb
