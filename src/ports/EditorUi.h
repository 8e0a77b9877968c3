#pragma once

#include <string>

namespace qb {

// What the editing and publishing commands need of the window: the boxes they show and the grid focus.
// The Qt window implements it; tests script the answers and record what was shown.
class EditorUi {
public:
    virtual ~EditorUi() = default;

    // A plain information box with an OK button (texts as given, spaces included).
    virtual void information(const std::string& text) = 0;
    // An error box with an OK button.
    virtual void error(const std::string& text) = 0;
    // A Yes/No question captioned "Confirmation"; true only when answered Yes.
    virtual bool confirm(const std::string& text) = 0;
    // Gives the keyboard focus to the message grid.
    virtual void focusMessageGrid() = 0;
};

} // namespace qb
