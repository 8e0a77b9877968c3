#pragma once

#include "data/NewsData.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// Width of each single-byte character on the device, in device width units.
extern const std::array<int, 256> CharWidths;

// A line fits the device screen while its width stays below this.
inline constexpr int DeviceLineWidth = 160;

// The sum of the widths of all characters but the last.
int TextWidth(std::string_view text);

// The message broken into device lines at spaces; every line but the last ends with its space.
std::vector<std::string> PreviewLines(std::string_view message);

// How a hint is shown: one strip whose length stands for its width against a device line.
struct HintStrip {
    std::string panelCaption; // "Hint len = " + width
    std::string labelCaption; // the hint's text
    int width = 0;
    int left = 0; // may be negative when the strip is wider than the panel
    bool red = false; // the hint does not fit one line
};
HintStrip hintStripFor(std::string_view message, int panelWidth);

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

// Keeps the screen in step with the current message: the hub bound to MessTable's
// after-scroll and after-post events.
class MessagePreview {
public:
    MessagePreview(NewsData& data, PreviewView& view);
    ~MessagePreview();
    MessagePreview(const MessagePreview&) = delete;
    MessagePreview& operator=(const MessagePreview&) = delete;

    void MessTableAfterScroll(Table& table);
    void PreviewMess();
    // Moves to the next message of the list ("<Press Enter to turn over a page>").
    void Label2Click();

private:
    NewsData& data_;
    PreviewView& view_;
};

} // namespace qb
