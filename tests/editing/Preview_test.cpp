/*
 * Checks the preview from the bottom up: character widths, the width of a text, the breaking into
 * lines, the strip drawn for a hint, and then the hub that follows the message table and draws on
 * a view. The later parts rest on the earlier ones, so a wrong width also shows up as wrong breaks
 * and strips. The hub tests move through three messages of the fifth, or change one, and read what
 * the recording view was given. A hint is shown as a strip on a panel, other messages as memo
 * lines with their actions.
 */
#include "NewsFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

using namespace qb;
using namespace qb::test;

namespace {

// ---- widths ----

TEST(CharWidths, SampleRowsAndTheSumOfTheTable)
{
    struct Row {
        int high;
        std::array<int, 16> widths;
    };
    // A row holds sixteen neighbouring codes, and the index is high * 16 + low: row 0x9 at
    // position 12 is 9 * 16 + 12 = 156, code 0x9C, which is 9 wide.
    const Row rows[] = {
        { 0x2, { 5, 3, 7, 8, 7, 8, 8, 4, 4, 4, 8, 7, 4, 7, 3, 7 } },
        { 0x4, { 7, 6, 6, 6, 6, 6, 6, 7, 6, 5, 6, 6, 6, 8, 7, 6 } },
        { 0x7, { 6, 6, 6, 6, 5, 6, 6, 9, 6, 6, 6, 5, 3, 5, 7, 6 } },
        { 0x8, { 6, 6, 5, 5, 5, 7, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { 0x9, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 1, 1, 1 } },
        { 0xC, { 6, 6, 6, 1, 6, 1, 1, 6, 6, 6, 6, 1, 1, 5, 5, 5 } },
        { 0xE, { 6, 6, 6, 1, 6, 1, 1, 5, 6, 6, 6, 1, 1, 3, 5, 5 } },
        { 0xF, { 1, 6, 6, 6, 6, 1, 6, 1, 1, 6, 1, 1, 1, 1, 1, 1 } },
    };
    for (const Row& row : rows)
        for (int low = 0; low < 16; ++low)
            EXPECT_EQ(CharWidths[static_cast<std::size_t>(row.high * 16 + low)],
                row.widths[static_cast<std::size_t>(low)])
                << std::hex << "code 0x" << row.high * 16 + low;
    for (int code = 0; code < 32; ++code)
        EXPECT_EQ(CharWidths[static_cast<std::size_t>(code)], 0) << code;
    // The sum covers the codes that the sampled rows leave out: a change to a single width alters
    // it, though two changes that cancel out would not.
    EXPECT_EQ(std::accumulate(CharWidths.begin(), CharWidths.end(), 0), 926);
}

TEST(TextWidth, CountsEveryCharacterButTheLast)
{
    struct Case {
        std::string text;
        int width;
    };
    // The last character is left out of the sum, so "abc" is a + b = 6 + 6 = 12 and "W W" is 8 + 5
    // = 13. Three 0x9C characters give 2 * 9 = 18; with a signed char the index would be negative.
    const Case cases[] = {
        { "", 0 },
        { "a", 0 },
        { "abc", 12 },
        { "ab", 6 },
        { "Hi!", 6 + 3 },
        { "\x9C\x9C\x9C", 18 }, // high byte codes are looked up unsigned
        { std::string("\0\x1F.", 3), 0 }, // control codes have no width
        { "W W", 13 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextWidth(c.text), c.width) << '"' << c.text << '"';
}

// ---- line breaking ----

std::string repeated(const std::string& word, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + word;
    return text;
}

const std::string w10 = std::string(10, 'W'); // 80 units
const std::string to160 = std::string(9, 'W') + "!"; // w10 + ' ' + this = 160 units
const std::string to159 = std::string(8, 'W') + "a("; // w10 + ' ' + this = 159 units

TEST(PreviewLines, BreaksAtTheSpaceBeforeTheWordThatReachesTheLineWidth)
{
    // The closing space takes the place of the uncounted last character, so the whole word is
    // measured: 80 + 5 + 9 * 8 + 3 = 160 and 80 + 5 + 8 * 8 + 6 + 4 = 159. These are checked first
    // because the cases below depend on being just at and just under the limit.
    ASSERT_EQ(TextWidth(w10 + " " + to160 + " "), 160);
    ASSERT_EQ(TextWidth(w10 + " " + to159 + " "), 159);
    const std::string five = repeated("aaaa", 5) + " "; // 140 units; a sixth word makes 169
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    // A line ends when the next word would bring it to 160, so 160 breaks and 159 does not. Words
    // are never split: the 25 W's measure 24 * 8 = 192 and still stay on one line. A first word
    // that is too wide does not leave an empty line before it.
    const Case cases[] = {
        { "empty text", "", { "" } },
        { "one character", "x", { "x" } },
        { "two characters", "ab", { "ab" } },
        { "shorter than a line", "Gold price rises", { "Gold price rises" } },
        { "twelve words of 24 units", repeated("aaaa", 12), { five, five, "aaaa aaaa" } },
        { "reaching 160 breaks", w10 + " " + to160 + " end", { w10 + " ", to160 + " end" } },
        { "159 still fits", w10 + " " + to159 + " end", { w10 + " " + to159 + " ", "end" } },
        { "long first word, no empty line", std::string(20, 'W') + " aa",
            { std::string(20, 'W') + " ", "aa" } },
        { "one word longer than a line", std::string(25, 'W'), { std::string(25, 'W') } },
    };
    for (const Case& c : cases) {
        const auto lines = PreviewLines(c.text);
        EXPECT_EQ(lines, c.lines) << c.name;
        // Joining the lines must give back the text exactly, which holds because the space at a
        // break stays at the end of its line.
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            joined += lines[i];
            if (i + 1 < lines.size()) {
                EXPECT_EQ(lines[i].back(), ' ') << c.name << ": line " << i << " ends with its space";
            }
        }
        EXPECT_EQ(joined, c.text) << c.name << ": no character lost";
    }
}

TEST(PreviewLines, EveryFullLineWouldOverflowWithItsNextWord)
{
    // A text of ordinary words checks the rule itself instead of fixed results: no line is too
    // wide, and no line could have taken one word more.
    const std::string text = "Orvania Central Bank raises the rate of the gold zimbit again; traders expect "
                             "further rises before the end of the month";
    const auto lines = PreviewLines(text);
    ASSERT_GT(lines.size(), 1u);
    // The last line is left out, since it ends where the text ends and not because it is full.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string& next = lines[i + 1];
        // The word is taken with its space, so that its last letter counts in the width.
        const std::string nextWord = next.substr(0, next.find(' ') + 1);
        EXPECT_LT(TextWidth(lines[i]), DeviceLineWidth) << lines[i];
        EXPECT_GE(TextWidth(lines[i] + nextWord), DeviceLineWidth) << lines[i];
    }
}

// ---- hint strip ----

TEST(HintStrip, WidthLeftAndColourFollowTheHintWidth)
{
    // 'c' is 5 units wide, 'm' 9; the last character never counts.
    struct Case {
        std::string text;
        int textWidth;
        int stripWidth;
        int left;
        bool red;
    };
    // The rows agree with width = text width * 213 / 160 and left = (213 - width) / 2, both cut
    // towards zero: 80 gives 106 and 53, while 200 gives 266 and -26, a strip that sticks out on
    // both sides. Red begins at 160 exactly; 159 is not red.
    const Case cases[] = {
        { std::string(16, 'c') + "x", 80, 106, 53, false },
        { std::string(40, 'c') + "x", 200, 266, -26, true },
        { std::string(32, 'c') + "x", 160, 213, 0, true },
        { std::string(30, 'c') + "mx", 159, 211, 1, false },
        { "", 0, 0, 106, false },
    };
    for (const Case& c : cases) {
        // Confirms the sample text before the strip is judged, so that a changed character width
        // is reported as such.
        ASSERT_EQ(TextWidth(c.text), c.textWidth);
        const HintStrip strip = hintStripFor(c.text, 213);
        EXPECT_EQ(strip.panelCaption, "Hint len = " + std::to_string(c.textWidth));
        EXPECT_EQ(strip.labelCaption, c.text);
        EXPECT_EQ(strip.width, c.stripWidth) << c.textWidth;
        EXPECT_EQ(strip.left, c.left) << c.textWidth;
        EXPECT_EQ(strip.red, c.red) << c.textWidth;
    }
}

// ---- the hub ----

class PreviewTest : public NewsFixture {
protected:
    PreviewTest()
    {
        data.ActionTable.AfterScroll = [this](Table&) { ++actionRefreshes; };
        hint = addMessage(september(5), HintOfTheDay, hintText);
        economic = addMessage(september(5), EconomicMessage, economicText);
        zimbits = addMessage(september(5), ZimbitsMessage, "Zimbits at 3");
        // Braces evaluate their elements from left to right, so index 0 is the action added first.
        // The list shows the newest first, which is why tests expect index 1 before index 0.
        economicActions = { addAction(economic, { 1, 2, 0, "x" }), addAction(economic, { 3, 0, 7, "7" }) };
        addAction(zimbits, { 4, 0, 1, "1" });
    }

    const std::string hintText = "Buy low, sell high";
    const std::string economicText
        = "The Orvania Central Bank raises the rate of the gold zimbit again; traders "
          "expect further rises";
    std::int32_t hint = 0;
    std::int32_t economic = 0;
    std::int32_t zimbits = 0;
    std::vector<std::int32_t> economicActions;
    int actionRefreshes = 0;
};

TEST_F(PreviewTest, AnEconomicMessageIsLaidOutAndItsActionsListed)
{
    // Starting on the hint makes the panel visible and the action source disabled, so both have to
    // change when the economic message is reached.
    goTo(hintText);
    const int refreshes = actionRefreshes;
    goTo(economicText);
    EXPECT_TRUE(data.ActionSource.Enabled());
    EXPECT_FALSE(view.panelVisible);
    EXPECT_EQ(view.memo, PreviewLines(economicText));
    EXPECT_GT(view.memo.size(), 1u);
    EXPECT_GT(actionRefreshes, refreshes);
    // The order matters as well as the keys: the action added last is listed first.
    EXPECT_EQ(shownActionKeys(), (std::vector<std::int32_t> { economicActions[1], economicActions[0] }));
}

TEST_F(PreviewTest, AHintShowsItsStripInsteadOfTheMemo)
{
    goTo(economicText);
    const int refreshes = actionRefreshes;
    goTo(hintText);
    EXPECT_FALSE(data.ActionSource.Enabled());
    EXPECT_TRUE(view.panelVisible);
    EXPECT_TRUE(view.memo.empty());
    // With its source disabled the action list is not read again, so the counter stands still for
    // a hint.
    EXPECT_EQ(actionRefreshes, refreshes);
    ASSERT_TRUE(view.strip);
    // 213 is the panel width the recording view has unless a test changes it.
    const HintStrip expected = hintStripFor(hintText, 213);
    EXPECT_EQ(view.strip->panelCaption, expected.panelCaption);
    EXPECT_EQ(view.strip->labelCaption, hintText);
    EXPECT_EQ(view.strip->width, expected.width);
    EXPECT_EQ(view.strip->left, expected.left);
    EXPECT_FALSE(view.strip->red);
}

TEST_F(PreviewTest, TheHubDrawsTheStripOfTheHintItShows)
{
    struct Case {
        int day;
        std::string text; // 'c' is 5 units wide
        int width;
        int left;
        bool red;
    };
    const Case cases[] = {
        { 7, std::string(16, 'c') + "x", 106, 53, false },
        { 8, std::string(40, 'c') + "x", 266, -26, true },
    };
    for (const Case& c : cases) {
        // Storing the hint makes it current, and that alone must draw it; no goTo is needed. The
        // numbers are those of the strip test above, now reached through the table and the hub.
        addMessage(september(c.day), HintOfTheDay, c.text);
        ASSERT_TRUE(view.strip);
        EXPECT_EQ(view.strip->width, c.width);
        EXPECT_EQ(view.strip->left, c.left);
        EXPECT_EQ(view.strip->red, c.red);
        EXPECT_EQ(view.strip->panelCaption, "Hint len = " + std::to_string(TextWidth(c.text)));
        EXPECT_TRUE(view.panelVisible);
    }
}

TEST_F(PreviewTest, TheStripUsesTheViewsPanelWidth)
{
    // Set after the hub was built, so the width has to be read when the strip is drawn and not
    // kept from the start.
    view.panelWidth = 100;
    goTo(hintText);
    ASSERT_TRUE(view.strip);
    EXPECT_EQ(view.strip->width, hintStripFor(hintText, 100).width);
    EXPECT_EQ(view.strip->left, hintStripFor(hintText, 100).left);
}

TEST_F(PreviewTest, WhileSuspendedTheMemoIsClearedAndNothingIsRedrawn)
{
    goTo("Zimbits at 3");
    // Keeps the table's controls suspended until the end of the test, as a command does while it
    // moves rows. The counters are read after this line so that they measure only the suspended
    // time.
    ControlsDetached detached(data.MessTable);
    const int refreshes = actionRefreshes;
    const int strips = view.stripWrites;
    goTo(hintText);
    EXPECT_FALSE(data.ActionSource.Enabled()) << "the enabled state follows even while suspended";
    EXPECT_TRUE(view.panelVisible);
    EXPECT_EQ(view.stripWrites, strips) << "the strip stays as it was";
    goTo(economicText);
    EXPECT_TRUE(data.ActionSource.Enabled());
    EXPECT_FALSE(view.panelVisible);
    // Empty, not one empty line: the old text is removed, and the new one waits until the controls
    // are back.
    EXPECT_TRUE(view.memo.empty());
    EXPECT_EQ(actionRefreshes, refreshes);
}

TEST_F(PreviewTest, StoringAMessageRedrawsIt)
{
    goTo(economicText);
    data.MessTable.edit();
    data.MessTable.setString("Message", "Short now");
    // The current row does not change here, so the redraw has to come from the store and not from
    // a scroll.
    data.MessTable.post();
    EXPECT_EQ(view.memo, (std::vector<std::string> { "Short now" }));
}

TEST_F(PreviewTest, AnEmptyListShowsOneEmptyLineAndNoActions)
{
    // This way the empty list has something to undo: the source must be enabled again and the
    // panel hidden.
    goTo(hintText); // the action source is disabled now
    setPeriod(Oct01, Oct01);
    EXPECT_TRUE(data.MessTable.isEmpty());
    EXPECT_TRUE(data.ActionSource.Enabled());
    EXPECT_FALSE(view.panelVisible);
    // The same single empty line that an empty message gives.
    EXPECT_EQ(view.memo, (std::vector<std::string> { "" }));
    EXPECT_TRUE(shownActionKeys().empty());
}

TEST_F(PreviewTest, Label2ClickTurnsToTheNextMessage)
{
    const std::vector<std::string> order = { hintText, economicText, "Zimbits at 3" };
    ASSERT_EQ(listedTexts(), order);
    data.MessTable.first();
    // Starts at 1 because the hint is already current; the two messages reached by clicking are
    // both shown in the memo.
    for (std::size_t i = 1; i < order.size(); ++i) {
        preview.Label2Click();
        EXPECT_EQ(currentText(), order[i]);
        EXPECT_EQ(view.memo, PreviewLines(order[i]));
    }
}

TEST_F(PreviewTest, Label2ClickOnTheLastMessageChangesNothing)
{
    data.MessTable.last();
    const std::int32_t key = currentKey();
    const auto memo = view.memo;
    const bool panel = view.panelVisible;
    preview.Label2Click();
    EXPECT_EQ(currentKey(), key);
    EXPECT_EQ(view.memo, memo);
    EXPECT_EQ(view.panelVisible, panel);
    // Stepping past the end must not open a new row either, so the count is checked along with the
    // key.
    EXPECT_EQ(listed().size(), 3u);
}

TEST_F(PreviewTest, APreviewFollowsScrollsAndPostsWhileItLivesAndIsNeverToldAfter)
{
    // A second hub beside the fixture's, on its own view; held on the heap so that a call after it is
    // gone reads freed memory (which the sanitizer build reports), not just a stale count.
    int handScrolls = 0;
    // Set before the second hub is made, so that the hub has to leave an existing handler in place
    // both when it begins to listen and when it stops.
    data.MessTable.AfterScroll = [&handScrolls](Table&) { ++handScrolls; };
    // Declared before the hub that writes to it, so it outlives the hub and can be read after the
    // reset.
    RecordingPreviewView watched;
    auto second = std::make_unique<MessagePreview>(data, watched);
    goTo(economicText);
    EXPECT_EQ(watched.memo, PreviewLines(economicText)) << "follows a scroll";
    EXPECT_GT(handScrolls, 0) << "the table's own scroll handler is kept";
    const std::string posted = "Gold zimbit steady";
    data.MessTable.edit();
    data.MessTable.setString(MessFields::Message, posted);
    data.MessTable.post();
    EXPECT_EQ(watched.memo, PreviewLines(posted)) << "follows a post";

    second.reset();
    // Both counters are read after the hub is gone: the first must stand still from here on, while
    // the second must go on rising.
    const int writes = watched.memoWrites;
    const int scrolls = handScrolls;
    goTo("Zimbits at 3");
    // A scroll alone would not be enough: the hub also listens for stores, and that link has to
    // end as well.
    data.MessTable.edit();
    data.MessTable.setString(MessFields::Message, "Zimbits at 4");
    data.MessTable.post();
    EXPECT_EQ(watched.memoWrites, writes) << "told after it was gone";
    EXPECT_GT(handScrolls, scrolls) << "the table's own scroll handler outlives the hub";
    EXPECT_EQ(view.memo, PreviewLines("Zimbits at 4")) << "the fixture's hub still follows";
}

} // namespace

// ---- while typing ----

TEST_F(PreviewTest, TypedTextIsShownBeforeItIsStoredAndTheTableKeepsItsText)
{
    goTo(economicText);
    // The typed text goes straight to the view and the table is not put into edit mode; the
    // current message's type decides between memo and strip.
    preview.PreviewTyped("Short news");
    EXPECT_EQ(view.memo, (std::vector<std::string> { "Short news" }));
    goTo(hintText);
    preview.PreviewTyped(std::string(40, 'c') + "x");
    ASSERT_TRUE(view.strip);
    EXPECT_EQ(view.strip->panelCaption, "Hint len = 200");
    EXPECT_TRUE(view.strip->red);
    // The typed hint was drawn, red and 200 wide, yet the table still holds the stored text.
    EXPECT_EQ(data.MessTable.asString(MessFields::Message), hintText);
}

TEST(TypingStatus, CountsCharactersAndMeasuresAHint)
{
    EXPECT_EQ(typingStatus(EconomicMessage, "abc"), "3 of 125 characters");
    // The count takes in all 33 characters, but the width leaves out the last: 32 * 5 = 160.
    // Reaching 160 is already too wide, the same limit at which the strip turns red. An economic
    // message gets no width, since it is broken into lines.
    EXPECT_EQ(typingStatus(HintOfTheDay, std::string(32, 'c') + "x"),
        "33 of 125 characters; width 160 of 160: too wide");
    EXPECT_EQ(typingStatus(HintOfTheDay, "abc"), "3 of 125 characters; width 12 of 160: fits");
}
