#pragma once

namespace qb {

// The action edit dialog as the catalogue's after-scroll rule sees it.
class ActionDialogLayout {
public:
    virtual ~ActionDialogLayout() = default;
    // Panel1: the number " Val"; Panel2 covers the parameter list; Panel3 covers the number's place.
    virtual void setPanels(bool panel1Visible, bool panel2Visible, bool panel3Visible) = 0;
    virtual bool isOnScreen() const = 0;
};

} // namespace qb
