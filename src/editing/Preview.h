#pragma once

#include "data/NewsData.h"
#include "data/ObserverList.h"
#include "ports/PreviewView.h"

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

// A message holds at most this many characters.
inline constexpr int MaxMessageLength = 125;

// What the status bar says while a text is typed: "57 of 125 characters", and for a hint
// "; width 293 of 160: too wide".
std::string typingStatus(int type, std::string_view text);

// The message broken into device lines at spaces; every line but the last ends with its space.
std::vector<std::string> PreviewLines(std::string_view message);

HintStrip hintStripFor(std::string_view message, int panelWidth);

// Keeps the screen in step with the current message: the hub bound to MessTable's
// after-scroll and after-post events.
class MessagePreview {
public:
    MessagePreview(NewsData& data, PreviewView& view);
    MessagePreview(const MessagePreview&) = delete;
    MessagePreview& operator=(const MessagePreview&) = delete;

    void MessTableAfterScroll(Table& table);
    void PreviewMess();
    // While the current message's text is being edited: shows `typed` as it will show once stored.
    void PreviewTyped(std::string_view typed);
    // Moves to the next message of the list ("<Press Enter to turn over a page>").
    void Label2Click();

private:
    NewsData& data_;
    PreviewView& view_;
    bool memoCleared_ = false; // the hub itself emptied the memo and has not written it since
    // The message table tells the hub of its scrolls and posts for as long as the hub lives.
    Subscription scrolls_;
    Subscription posts_;
};

} // namespace qb
