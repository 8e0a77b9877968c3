#pragma once

// The tables with the preview hub and both command sets, as the window drives them, and the moves
// and commands a random run of an editor's work is made of.

#include "ActionFixture.h"
#include "editing/MessageCommands.h"
#include "editing/Preview.h"

#include <functional>
#include <string>
#include <vector>

namespace qb::test {

class Picker : public InsertDateSource {
public:
    double day = Sep01;
    double insertDate() const override { return day; }
};

class QuietView : public PreviewView {
public:
    void setMemoLines(const std::vector<std::string>&) override { }
    void showHintStrip(const HintStrip&) override { }
    void setHintPanelVisible(bool) override { }
    int hintPanelWidth() const override { return 213; }
};

class CommandDesk {
public:
    // How many commands runCommand knows.
    static constexpr unsigned CommandCount = 12;

    // Opens the tables with a small catalogue, the insert date taken from the picker and actions
    // edited through the scripted dialog.
    CommandDesk()
    {
        data.setInsertDateSource(&picker);
        openWithCatalogue(data,
            { { 0, 0, 10, "Tax rate" }, { 0, 8, 11, "Grain sale" }, { 0, 3, 12, "Weather" },
                { 0, -1, 13, "Festival" }, { 1, 3, 15, "Zimbit weather" } });
        data.setActionDialog(&dialog);
    }
    ~CommandDesk() { data.setActionDialog(nullptr); }
    CommandDesk(const CommandDesk&) = delete;
    CommandDesk& operator=(const CommandDesk&) = delete;

    // The n-th listed message, counted round.
    void goToRow(std::size_t n)
    {
        Table& t = data.MessTable;
        std::vector<std::size_t> visible;
        for (std::size_t p = 0; p < t.rowCount(); ++p)
            if (t.passesFilterAt(p))
                visible.push_back(p);
        if (!visible.empty())
            t.moveTo(visible[n % visible.size()]);
    }

    void editText(const std::string& text)
    {
        Table& t = data.MessTable;
        if (t.isEmpty())
            return;
        t.edit();
        t.setString("Message", text);
        t.post();
    }

    // The current message's n-th listed action, the first when it has fewer.
    void goToAction(std::size_t n)
    {
        Table& t = data.ActionTable;
        if (!data.ActionSource.Enabled() || t.isEmpty())
            return;
        t.first();
        for (std::size_t i = 0; i < n && !t.eof(); ++i)
            t.next();
        if (t.eof())
            t.first();
    }

    // Runs the command numbered `which` (below CommandCount) on the current message, removals
    // confirmed; `pick` draws the action it goes to, `text` what a cell edit types.
    void runCommand(unsigned which, const std::function<unsigned(unsigned)>& pick,
        const std::function<std::string()>& text)
    {
        switch (which) {
        case 0:
            return messages.InsE();
        case 1:
            return messages.InsC();
        case 2:
            return messages.InsH();
        case 3:
            ui.answers = { true };
            return messages.MessRem();
        case 4:
            return messages.MessUp();
        case 5:
            return messages.MessDown();
        case 6:
            return messages.CopyMessClick();
        case 7:
            return editText(text());
        case 8:
            return actions.ActIns();
        case 9:
            goToAction(pick(3));
            return actions.ActEdit();
        case 10:
            goToAction(pick(3));
            ui.answers = { true };
            return actions.ActRem();
        default:
            goToAction(pick(3));
            if (pick(2) == 0)
                actions.ActUp();
            else
                actions.ActDown();
        }
    }

    NewsData data;
    int typed = 0;
    Picker picker;
    QuietView view;
    MessagePreview preview { data, view };
    ScriptedUi ui;
    FakeActionDialog dialog { data };
    MessageCommands messages { data, ui };
    ActionCommands actions { data, ui, dialog };
};

} // namespace qb::test
