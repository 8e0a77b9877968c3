/*
 * Sets up news tables with a preview and message commands on top, and gives tests short ways to
 * fill them and read them back. Rows go in through the schedule builder; moving or storing in the
 * message table then drives the preview, which writes to a recording view instead of a window. The
 * helpers that return lists walk the rows by position and leave the cursor alone, because moving
 * it would itself redraw the preview. goTo moves it on purpose.
 */
#pragma once

#include "data/NewsData.h"
#include "data/TableError.h"
#include "editing/MessageCommands.h"
#include "editing/Preview.h"
#include "support/FixedInsertDate.h"
#include "support/ScheduleBuilder.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qb::test {

// Dates are serial day numbers with day 0 on 30.12.1899. Aug31 and Oct01 lie one day outside the
// September period on either side.
inline constexpr double Aug31 = 36769.0; // 31.08.2000
inline constexpr double Sep01 = 36770.0;
inline constexpr double Sep30 = 36799.0;
inline constexpr double Oct01 = 36800.0;

// Day 1 is Sep01 itself, hence the - 1: september(5) is 36770 + 5 - 1 = 36774. The day is not
// checked, so 0 gives Aug31 and 31 gives Oct01.
inline double september(int day)
{
    return Sep01 + day - 1;
}

// A PreviewView that keeps what it was told last and counts how often.
class RecordingPreviewView : public PreviewView {
public:
    std::vector<std::string> memo;
    int memoWrites = 0;
    std::vector<std::vector<std::string>> memoHistory;
    // Empty until the first strip is drawn, so check it before reading through it. Hiding the
    // panel does not clear it.
    std::optional<HintStrip> strip;
    int stripWrites = 0;
    bool panelVisible = false;
    int panelWidth = 213;

    void setMemoLines(const std::vector<std::string>& lines) override
    {
        memo = lines;
        ++memoWrites;
        memoHistory.push_back(lines);
    }
    void showHintStrip(const HintStrip& shown) override
    {
        strip = shown;
        ++stripWrites;
    }
    void setHintPanelVisible(bool visible) override { panelVisible = visible; }
    int hintPanelWidth() const override { return panelWidth; }
};

struct ListedMessage {
    std::int32_t pk = 0;
    std::string text;
    int type = 0;
    long long day = 0;
    bool operator==(const ListedMessage&) const = default;
    // GoogleTest prints values with this operator when a comparison fails, so a wrong list shows
    // up as readable rows.
    friend std::ostream& operator<<(std::ostream& out, const ListedMessage& m)
    {
        return out << "{" << m.pk << " '" << m.text << "' type " << m.type << " day " << m.day << "}";
    }
};

// An action without its own key and message: what a copy must reproduce.
struct ActionContent {
    std::int32_t pkAct = 0;
    std::int32_t pkParam = 0;
    std::int32_t param = 0;
    std::string display;
    bool operator==(const ActionContent&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ActionContent& a)
    {
        return out << "{act " << a.pkAct << " param " << a.pkParam << "/" << a.param << " '" << a.display
                   << "'}";
    }
};

// The news tables opened empty, the period September 2000, the preview hub bound to a
// recording view, and the message commands talking to a scripted UI.
class NewsFixture : public ::testing::Test {
protected:
    // All members exist before this body runs, so the preview is already bound while the tables
    // open. The view's counters may therefore be above zero when a test starts; compare them with
    // a saved value.
    NewsFixture()
    {
        data.setInsertDateSource(&picker);
        data.openAll();
        setPeriod(Sep01, Sep30);
    }

    void setPeriod(double from, double to) { data.setPeriod(from, to); }

    std::int32_t addMessage(double day, int type, const std::string& text)
    {
        return schedule.message(day, type, text);
    }

    std::int32_t addAction(std::int32_t messageKey, const ActionContent& content)
    {
        return schedule.action(messageKey,
            { .pkAct = content.pkAct,
                .pkParam = content.pkParam,
                .param = content.param,
                .shown = content.display });
    }

    // The message list as the grid shows it, read without moving the cursor.
    std::vector<ListedMessage> listed() const
    {
        const Table& t = data.MessTable;
        std::vector<ListedMessage> rows;
        // p counts all rows of the table, including those the filter hides, so the filter has to
        // be asked for each one.
        for (std::size_t p = 0; p < t.rowCount(); ++p) {
            if (!t.passesFilterAt(p))
                continue;
            rows.push_back({ asInteger(t.valueAt(p, t.fieldIndex(MessFields::PK))),
                asString(t.valueAt(p, t.fieldIndex(MessFields::Message))),
                asInteger(t.valueAt(p, t.fieldIndex(MessFields::Type))),
                wholeDays(asDate(t.valueAt(p, t.fieldIndex(MessFields::Date)))) });
        }
        return rows;
    }

    std::vector<std::string> listedTexts() const
    {
        std::vector<std::string> texts;
        for (const ListedMessage& m : listed())
            texts.push_back(m.text);
        return texts;
    }

    // Every action row of the table in list order (highest key first), visible or not.
    std::vector<std::int32_t> actionKeysOf(std::int32_t messageKey) const
    {
        const Table& t = data.ActionTable;
        std::vector<std::int32_t> keys;
        for (std::size_t p = 0; p < t.rowCount(); ++p)
            if (t.valueAt(p, t.fieldIndex(ActionFields::PKMess)) == Value { messageKey })
                keys.push_back(asInteger(t.valueAt(p, t.fieldIndex(ActionFields::PK))));
        return keys;
    }

    // Walks the same rows in the same order as actionKeysOf, so entry i of both results describes
    // one action.
    std::vector<ActionContent> actionsOf(std::int32_t messageKey) const
    {
        const Table& t = data.ActionTable;
        std::vector<ActionContent> actions;
        for (std::size_t p = 0; p < t.rowCount(); ++p) {
            if (t.valueAt(p, t.fieldIndex(ActionFields::PKMess)) != Value { messageKey })
                continue;
            actions.push_back({ asInteger(t.valueAt(p, t.fieldIndex(ActionFields::PKAct))),
                asInteger(t.valueAt(p, t.fieldIndex(ActionFields::PKParam))),
                asInteger(t.valueAt(p, t.fieldIndex(ActionFields::Param))),
                asString(t.valueAt(p, t.fieldIndex(ActionFields::DysplayParam))) });
        }
        return actions;
    }

    // The keys the action grid shows: the rows its filter passes for the current message.
    std::vector<std::int32_t> shownActionKeys() const
    {
        const Table& t = data.ActionTable;
        std::vector<std::int32_t> keys;
        for (std::size_t p = 0; p < t.rowCount(); ++p)
            if (t.passesFilterAt(p))
                keys.push_back(asInteger(t.valueAt(p, t.fieldIndex(ActionFields::PK))));
        return keys;
    }

    std::int32_t currentKey() const { return data.MessTable.asInteger(MessFields::PK); }
    std::string currentText() const { return data.MessTable.asString(MessFields::Message); }

    // Makes the listed message with this text current, as a click in the grid would.
    void goTo(const std::string& text)
    {
        Table& t = data.MessTable;
        // If several listed messages have this text, the first in table order is taken.
        for (std::size_t p = 0; p < t.rowCount(); ++p) {
            if (t.passesFilterAt(p) && asString(t.valueAt(p, t.fieldIndex(MessFields::Message))) == text) {
                t.moveTo(p);
                return;
            }
        }
        // FAIL() ends only this helper. The calling test runs on with the cursor where it was.
        FAIL() << "no listed message '" << text << "'";
    }

    // Wraps a table event so that its `n`-th call fails.
    static void failOnCall(Table::Handler& event, int n, const std::string& message)
    {
        // The count is shared because a handler can be copied; with a plain int each copy would
        // count on its own.
        auto calls = std::make_shared<int>(0);
        // The old handler is captured before the event is overwritten. With n = 2 the first call
        // runs it, the second throws before reaching it, and the third runs it again.
        event = [original = event, calls, n, message](Table& table) {
            if (++*calls == n)
                throw TableError(message);
            if (original)
                original(table);
        };
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The date source must exist before the tables that point to it, and the preview must
    // go before the view and the data it is bound to.
    FixedInsertDate picker { Sep01 };
    NewsData data;
    ScheduleBuilder schedule { data };
    RecordingPreviewView view;
    MessagePreview preview { data, view };
    ScriptedUi ui;
    MessageCommands commands { data, ui };
};

} // namespace qb::test
