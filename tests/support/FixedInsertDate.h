#pragma once

#include "data/NewsData.h"
#include "ports/InsertDateSource.h"

namespace qb::test {

// The insert-date picker, standing on a day the test chooses.
class FixedInsertDate : public InsertDateSource {
public:
    explicit FixedInsertDate(double day = InitialInsertDate)
        : day(day)
    {
    }
    double day;
    double insertDate() const override { return day; }
};

} // namespace qb::test
