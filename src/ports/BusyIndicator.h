#pragma once

namespace qb {

// Shown while the archiver runs (a busy cursor on the window).
class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void setBusy(bool busy) = 0;
};

} // namespace qb
