#pragma once

namespace qb {

// The window's pie gauge and event loop, as the local preview run moves them.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void showGauge(bool visible) = 0;
    // 0 to 10.
    virtual void setGauge(int progress) = 0;
    // Lets the window repaint; the run goes on afterwards.
    virtual void processEvents() = 0;
    // True once the editor has asked the run to stop; asked after each processEvents.
    virtual bool cancelRequested() const { return false; }
};

} // namespace qb
