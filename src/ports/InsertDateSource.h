#pragma once

namespace qb {

// The window's insert-date picker, which the before-post rule reads for DayFlag.
class InsertDateSource {
public:
    virtual ~InsertDateSource() = default;
    virtual double insertDate() const = 0;
};

} // namespace qb
