#pragma once

#include "app/PeriodHost.h"
#include "document/SettingsFiles.h"

namespace qb::test {

// The main window as the period and output dialogs see it: its tables, the insert date, and a
// count of what the dialogs asked of it; "range" is written as the window writes it.
struct FakePeriodHost : PeriodHost {
    NewsData data;
    double picker = InitialInsertDate;
    int showPeriodCalls = 0;
    int rangeWrites = 0;

    FakePeriodHost() { data.openAll(); }
    NewsData& newsData() override { return data; }
    double insertDateValue() const override { return picker; }
    void setInsertDateValue(double value) override { picker = value; }
    void ShowPeriod() override { ++showPeriodCalls; }
    void DateTimePickerChange() override
    {
        ++rangeWrites;
        writeRange("range", { data.PeriodFrom(), data.PeriodTo(), picker });
    }
};

} // namespace qb::test
