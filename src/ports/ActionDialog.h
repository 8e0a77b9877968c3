#pragma once

#include "ports/ActionDialogLayout.h"

#include <cstdint>
#include <string>

namespace qb {

// What the "Actions Edit" dialog reports while it is on screen; the action commands implement it.
// Every call works on ActionTable's current row, the action being inserted or edited.
class ActionDialogEvents {
public:
    virtual ~ActionDialogEvents() = default;

    // The user picked a catalogue entry in the action box, by its PK (closing the list on the same entry
    // counts too): writes PKAct and moves the catalogue there, which lays the panels out and resets PKParam
    // to the group's first parameter. False when no visible entry has that key; nothing changes then.
    virtual bool chooseAction(std::int32_t actPK) = 0;
    // The user picked a parameter in the parameter box, by its PK: writes PKParam and makes it the
    // parameter list's current entry. False when the group's list holds no such parameter.
    virtual bool chooseParam(std::int32_t paramPK) = 0;
    // OK pressed. True: the values are in the row and the dialog closes with OK. False: the OK step was
    // refused (the value box holds no whole number, which leaves the row untouched, or the row could not
    // take the values); the editor has been told why in an error box and the dialog must stay open.
    virtual bool Button1Click() = 0;
};

// The "Actions Edit" dialog as the action commands see it. Its lists show the catalogue and the parameter
// list as their views stand (ActTable, ParamTable); its value box starts from the row's Param. The panel
// layout comes from ActionDialogLayout (the catalogue's after-scroll rule); isOnScreen() must be true
// exactly while showModal() runs. The commands position the catalogue and the parameter list on the
// action before calling showModal(), so showing the dialog must not move either of them.
class ActionDialog : public ActionDialogLayout {
public:
    // Shows the dialog modally over the current action, reporting the user's choices to `events`.
    // Returns true only when it closed with OK after events.Button1Click() returned true; false for
    // Cancel, Esc and the close box. The commands then store or undo the row.
    virtual bool showModal(ActionDialogEvents& events) = 0;
    // The text in the value box " Val".
    virtual std::string valueText() const = 0;
};

} // namespace qb
