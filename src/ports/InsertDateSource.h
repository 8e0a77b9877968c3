#pragma once

namespace qb {

// The insert date the window's picker shows (the document holds it), which the before-post rule
// reads for DayFlag.
class InsertDateSource {
public:
    virtual ~InsertDateSource() = default;
    virtual double insertDate() const = 0;
};

} // namespace qb
