#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "publish/ProblemCheck.h"
#endif

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QToolButton;

namespace qb {

// A month of the schedule at a glance: each day with its hint (present "H", missing "-", too wide
// "H!"), its numbers of economic and Zimbits messages and a problem mark "!", the period
// highlighted, and a legend of these marks. A click on a day, or Enter on the current day, asks
// for its first message; the arrow keys move the current day, Page Up/Page Down and the arrow
// buttons show another month, Esc asks to close.
class MonthCalendar : public QWidget {
    Q_OBJECT
public:
    using OverviewSource = std::function<std::vector<DayOverview>(double fromDay, double toDay)>;

    explicit MonthCalendar(QWidget* parent = nullptr);

    void setOverviewSource(OverviewSource source);
    void setPeriod(double fromDay, double toDay);
    void showMonthOf(double day);
    void showMonth(int year, unsigned month);
    void nextMonth();
    void previousMonth();
    // Asks the source again for the month shown.
    void refresh();

    int year() const { return year_; }
    unsigned month() const { return month_; }
    // The day of the month shown that the keys act on, framed.
    unsigned currentDay() const { return currentDay_; }
    void setCurrentDay(unsigned day);
    // Moves the current day by `days`, into the month before or after if need be.
    void moveCurrentDay(int days);
    // The cell of a day of the month shown (1 to its last day), named "Day<d>".
    QToolButton* dayCell(unsigned day) const;

signals:
    // A day of the month shown was clicked; `day` is its date value.
    void dayChosen(double day);
    // Esc was pressed.
    void closeRequested();
    // Messages of the grid were dropped on a day: to be copied there (Ctrl held) or moved.
    void messagesDropped(const std::vector<std::int32_t>& keys, double day, bool copy);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static constexpr int Cells = 42;

    void frameCurrentDay();
    // The day of the month shown under `point`; none between the cells or outside the month.
    std::optional<double> dayAt(const QPoint& point) const;

    OverviewSource source_;
    double periodFrom_ = 0.0;
    double periodTo_ = 0.0;
    int year_ = 2000;
    unsigned month_ = 1;
    double firstDay_ = 0.0;
    unsigned daysInMonth_ = 0;
    int firstColumn_ = 0;
    unsigned currentDay_ = 1;
    QLabel* title_ = nullptr;
    QToolButton* cells_[Cells] = {};
};

} // namespace qb
