#pragma once

#include "data/NewsData.h"

#include <string>

namespace qb {

// The "Actions Edit" dialog as the action commands see it. Its boxes write into ActionTable's
// current row; the panel layout comes from ActionDialogLayout (the catalogue's after-scroll rule).
class ActionDialog : public ActionDialogLayout {
public:
    // Shows the dialog modally over the current action; true when it closed with OK.
    virtual bool showModal() = 0;
    // The text in the value box " Val".
    virtual std::string valueText() const = 0;
};

} // namespace qb
