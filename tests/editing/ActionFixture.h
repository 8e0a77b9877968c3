#pragma once

#include "data/NewsData.h"
#include "editing/ActionCommands.h"
#include "ports/ActionDialog.h"
#include "support/ActionCatalogue.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qb::test {

// An "Actions Edit" dialog whose user is a script run while it is on screen.
class FakeActionDialog : public ActionDialog {
public:
    explicit FakeActionDialog(NewsData& data)
        : data_(data)
    {
    }

    // The user's steps; the dialog closes with OK when the script returns true, else with Cancel.
    std::function<bool(FakeActionDialog&, ActionDialogEvents&)> user;
    // What is typed in the value box; until then it shows the row's Param, as a box bound to it does.
    std::optional<std::string> typed;

    Panels panels { false, true, true }; // the layout now; the one the dialog opens with
    int showings = 0;
    Panels panelsAtShow { false, true, true };
    Value pkParamAtShow;

    void setPanels(bool panel1Visible, bool panel2Visible, bool panel3Visible) override
    {
        panels = { panel1Visible, panel2Visible, panel3Visible };
    }
    bool isOnScreen() const override { return onScreen_; }
    std::string valueText() const override
    {
        return typed ? *typed : std::to_string(data_.ActionTable.asInteger(ActionFields::Param));
    }

    bool showModal(ActionDialogEvents& events) override
    {
        ++showings;
        panelsAtShow = panels;
        pkParamAtShow = data_.ActionTable.value(ActionFields::PKParam);
        onScreen_ = true;
        const bool ok = user && user(*this, events);
        onScreen_ = false;
        return ok;
    }

    // Presses OK; a refused value keeps the dialog open, so the script may go on.
    static bool pressOk(ActionDialogEvents& events) { return events.Button1Click(); }

private:
    NewsData& data_;
    bool onScreen_ = false;
};

// The news tables with a small catalogue and three messages of one day, the commands and a scripted dialog.
class ActionFixture : public ::testing::Test {
protected:
    ActionFixture()
    {
        openWithCatalogue(data, StandardCatalogue);
        hint = addMessageOfSep01(data, HintOfTheDay, "Sunny day");
        economic = addMessageOfSep01(data, EconomicMessage, "Grain is cheap");
        zimbits = addMessageOfSep01(data, ZimbitsMessage, "Storm ahead");
        data.setActionDialog(&dialog);
        selectMessage(economic);
    }

    ~ActionFixture() override { data.setActionDialog(nullptr); }

    // Makes a message current and brings the action list in step, as the preview hub would.
    void selectMessage(std::int32_t key)
    {
        Table& t = data.MessTable;
        for (t.first(); !t.eof() && t.asInteger(MessFields::PK) != key; t.next()) { }
        ASSERT_FALSE(t.eof()) << "no message " << key;
        data.ActionSource.setEnabled(t.asInteger(MessFields::Type) != HintOfTheDay);
        data.ActionTable.refresh();
        data.ActTable.refresh();
    }

    std::int32_t addAction(
        std::int32_t pkAct, std::int32_t pkParam, std::int32_t param, const std::string& shown)
    {
        return addActionOfCurrentMessage(data, pkAct, pkParam, param, shown);
    }

    // The action list, top to bottom.
    struct Listed {
        std::int32_t pk;
        std::string shown;
        bool operator==(const Listed&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Listed& l)
        {
            return out << l.pk << ":" << l.shown;
        }
    };
    std::vector<Listed> actionList()
    {
        std::vector<Listed> listed;
        const Table& t = data.ActionTable;
        for (std::size_t p = 0; p < t.rowCount(); ++p)
            if (t.passesFilterAt(p))
                listed.push_back({ qb::asInteger(t.valueAt(p, t.fieldIndex(ActionFields::PK))),
                    qb::asString(t.valueAt(p, t.fieldIndex(ActionFields::DysplayParam))) });
        return listed;
    }

    std::vector<Value> currentContents() const { return currentActionContents(data); }

    void moveToAction(std::int32_t key)
    {
        Table& t = data.ActionTable;
        for (t.first(); !t.eof() && t.asInteger(ActionFields::PK) != key; t.next()) { }
        ASSERT_FALSE(t.eof()) << "no action " << key;
    }

    NewsData data;
    ScriptedUi ui;
    FakeActionDialog dialog { data };
    ActionCommands commands { data, ui, dialog };
    std::int32_t hint = 0;
    std::int32_t economic = 0;
    std::int32_t zimbits = 0;
};

} // namespace qb::test
