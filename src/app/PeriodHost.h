#pragma once

#include "data/NewsData.h"

namespace qb {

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
