#pragma once

#include "data/NewsData.h"

#include <cmath>

namespace qb {

// The insert date for a new period: kept when its day lies in the period, else the period's first
// day at the same time of day, so that inserting works at once.
inline double insertDateForPeriod(double insertDate, double periodFrom, double periodTo)
{
    const double day = std::trunc(insertDate);
    if (day >= periodFrom && day <= periodTo)
        return insertDate;
    return std::trunc(periodFrom) + (insertDate - day);
}

// What the period dialog needs of the main window, which owns the period and the insert-date picker.
class PeriodHost {
public:
    virtual ~PeriodHost() = default;
    virtual NewsData& newsData() = 0;
    virtual double insertDateValue() const = 0; // the picker's value, time of day included
    virtual void setInsertDateValue(double value) = 0; // sets the picker without writing "range"
    virtual void ShowPeriod() = 0; // status panel 0
    virtual void DateTimePickerChange() = 0; // writes "range"
};

} // namespace qb
