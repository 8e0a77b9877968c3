#pragma once

#include <string>
#include <vector>

namespace qb {

// How a hint is shown: one strip whose length stands for its width against a device line.
struct HintStrip {
    std::string panelCaption; // "Hint len = " + width
    std::string labelCaption; // the hint's text
    int width = 0;
    int left = 0; // may be negative when the strip is wider than the panel
    bool red = false; // the hint does not fit one line
};

// The preview controls of the main window, as the preview hub drives them.
class PreviewView {
public:
    virtual ~PreviewView() = default;
    virtual void setMemoLines(const std::vector<std::string>& lines) = 0; // OvMemo; empty vector clears it
    virtual void showHintStrip(const HintStrip& strip)
        = 0; // Panel5 caption, Label5 caption/width/left/colour
    virtual void setHintPanelVisible(bool visible) = 0; // Panel5
    virtual int hintPanelWidth() const = 0; // Panel5's width, 213 on the main window
};

} // namespace qb
