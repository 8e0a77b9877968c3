#include "editing/Preview.h"

namespace qb {

// Rows: the high hexadecimal digit of the character code; columns: the low digit.
const std::array<int, 256> CharWidths = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0_
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 1_
    5, 3, 7, 8, 7, 8, 8, 4, 4, 4, 8, 7, 4, 7, 3, 7, // 2_
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 4, 5, 6, 5, 7, // 3_
    7, 6, 6, 6, 6, 6, 6, 7, 6, 5, 6, 6, 6, 8, 7, 6, // 4_
    6, 7, 6, 6, 7, 6, 7, 8, 6, 7, 6, 4, 6, 4, 5, 7, // 5_
    4, 6, 6, 5, 6, 6, 6, 6, 6, 3, 5, 6, 3, 9, 6, 6, // 6_
    6, 6, 6, 6, 5, 6, 6, 9, 6, 6, 6, 5, 3, 5, 7, 6, // 7_
    6, 6, 5, 5, 5, 7, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 8_
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 1, 1, 1, // 9_
    1, 3, 1, 1, 1, 1, 1, 1, 1, 8, 1, 1, 1, 1, 1, 1, // A_
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 7, // B_
    6, 6, 6, 1, 6, 1, 1, 6, 6, 6, 6, 1, 1, 5, 5, 5, // C_
    1, 7, 6, 6, 6, 1, 6, 1, 1, 6, 6, 6, 6, 1, 1, 6, // D_
    6, 6, 6, 1, 6, 1, 1, 5, 6, 6, 6, 1, 1, 3, 5, 5, // E_
    1, 6, 6, 6, 6, 1, 6, 1, 1, 6, 1, 1, 1, 1, 1, 1, // F_
};

int TextWidth(std::string_view text)
{
    if (text.empty())
        return 0;
    int width = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        width += CharWidths[static_cast<unsigned char>(text[i])];
    return width;
}

namespace {

// s[from..to] with positions counting from 1; empty when to < from.
std::string_view part(std::string_view s, std::size_t from, std::size_t to)
{
    if (to < from)
        return {};
    return s.substr(from - 1, to - from + 1);
}

} // namespace

std::vector<std::string> PreviewLines(std::string_view message)
{
    const std::size_t n = message.size();
    std::vector<std::string> lines;
    std::size_t lastBreak = 0; // position of the last space seen
    std::size_t laidOut = 0; // characters already put into lines
    for (std::size_t i = 1; i < n; ++i) { // the last character itself is never tested
        const bool last = i + 1 == n;
        if (message[i - 1] != ' ' && !last)
            continue;
        if (TextWidth(part(message, laidOut + 1, i)) >= DeviceLineWidth) {
            // A first word that alone fills the line gets no empty line before it.
            if (lastBreak > laidOut)
                lines.emplace_back(part(message, laidOut + 1, lastBreak));
            laidOut = lastBreak;
        }
        if (last)
            lines.emplace_back(part(message, laidOut + 1, n));
        lastBreak = i;
    }
    if (lines.empty())
        lines.emplace_back(message);
    return lines;
}

HintStrip hintStripFor(std::string_view message, int panelWidth)
{
    const int w = TextWidth(message);
    HintStrip strip;
    strip.panelCaption = "Hint len = " + std::to_string(w);
    strip.labelCaption = std::string(message);
    const long long product = static_cast<long long>(panelWidth) * w;
    strip.width = static_cast<int>(static_cast<double>(product) * 0.00625);
    strip.left = (panelWidth - strip.width) / 2;
    strip.red = w >= DeviceLineWidth;
    return strip;
}

MessagePreview::MessagePreview(NewsData& data, PreviewView& view)
    : data_(data)
    , view_(view)
{
    scrolls_ = data_.MessTable.subscribeAfterScroll([this](Table& table) { MessTableAfterScroll(table); });
    posts_ = data_.MessTable.subscribeAfterPost([this](Table& table) { MessTableAfterScroll(table); });
}

void MessagePreview::MessTableAfterScroll(Table& table)
{
    // A file being read passes every row by; the hub follows the first row once the table is open.
    if (table.loading())
        return;
    const bool isHint = table.asInteger(MessFields::Type) == HintOfTheDay;
    DataSource& actions = data_.ActionSource;
    if (actions.Enabled() == isHint)
        actions.setEnabled(!isHint);
    const bool suspended = table.ControlsDisabled();
    if (!suspended && isHint)
        view_.showHintStrip(hintStripFor(table.asString(MessFields::Message), view_.hintPanelWidth()));
    view_.setHintPanelVisible(!actions.Enabled());
    if (data_.ActionTable.active() && actions.Enabled() && !suspended) {
        PreviewMess();
        data_.ActionTable.refresh();
    } else if (!memoCleared_) {
        // A walk runs this for every row it passes: the memo is cleared once, not laid out again each time.
        view_.setMemoLines({});
        memoCleared_ = true;
    }
}

void MessagePreview::PreviewMess()
{
    memoCleared_ = false;
    view_.setMemoLines(PreviewLines(data_.MessTable.asString(MessFields::Message)));
}

void MessagePreview::PreviewTyped(std::string_view typed)
{
    if (data_.MessTable.asInteger(MessFields::Type) == HintOfTheDay)
        view_.showHintStrip(hintStripFor(typed, view_.hintPanelWidth()));
    else if (data_.ActionSource.Enabled())
        view_.setMemoLines(PreviewLines(typed));
}

std::string typingStatus(int type, std::string_view text)
{
    std::string status
        = std::to_string(text.size()) + " of " + std::to_string(MaxMessageLength) + " characters";
    if (type == HintOfTheDay) {
        const int width = TextWidth(text);
        status += "; width " + std::to_string(width) + " of " + std::to_string(DeviceLineWidth);
        status += width >= DeviceLineWidth ? ": too wide" : ": fits";
    }
    return status;
}

void MessagePreview::Label2Click()
{
    data_.MessTable.next();
}

} // namespace qb
