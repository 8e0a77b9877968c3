#pragma once

#include "data/NewsData.h"
#include "editing/ActionCommands.h"
#include "editing/ActionDialog.h"
#include "ScriptedUi.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qb::test {

// Which of the dialog's panels are visible: Panel1 (" Val"), Panel2 (covers the parameter box),
// Panel3 (covers the value's place).
struct Panels {
    bool panel1 = false;
    bool panel2 = true;
    bool panel3 = true;
    bool operator==(const Panels&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Panels& p)
{
    return out << "{" << p.panel1 << "," << p.panel2 << "," << p.panel3 << "}";
}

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

    Panels panels; // the layout now
    int showings = 0;
    Panels panelsAtShow;
    Value pkParamAtShow;

    void setPanels(bool panel1Visible, bool panel2Visible, bool panel3Visible) override
    {
        panels = { panel1Visible, panel2Visible, panel3Visible };
    }
    bool isOnScreen() const override { return onScreen_; }
    std::string valueText() const override
    {
        return typed ? *typed : std::to_string(data_.ActionTable.asInteger("Param"));
    }

    bool showModal(ActionDialogEvents& events) override
    {
        ++showings;
        panelsAtShow = panels;
        pkParamAtShow = data_.ActionTable.value("PKParam");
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

// Catalogue keys, in load order (the catalogue's keys start at -1).
enum CataloguePK : std::int32_t {
    TaxRate = -1, // type 0, group 0: a typed number
    GrainSale = 0, // type 0, group 8: a parameter and a price
    Weather = 1, // type 0, group 3: a parameter
    Festival = 2, // type 0, group -1: a parameter, the value's place covered
    Rumour = 3, // type 0, group 5, which has no parameters
    ZimbitWeather = 4, // type 1, group 3
};

// Parameter keys (-1 first); the parameter list shows a group highest key first.
enum ParamPK : std::int32_t {
    Wheat = -1, // group 8
    Iron = 0, // group 8, the group's first
    Sunny = 1, // group 3
    Rainy = 2, // group 3
    Stormy = 3, // group 3, the group's first
    Spring = 4, // group -1
    Autumn = 5, // group -1, the group's first
};

inline constexpr double Sep01 = 36770.0; // 01.09.2000

// The news tables with a small catalogue and three messages of one day, the commands and a scripted dialog.
class ActionFixture : public ::testing::Test {
protected:
    ActionFixture()
    {
        data.openAll();
        addCatalogue();
        data.PeriodFrom = Sep01;
        data.PeriodTo = Sep01 + 6;
        data.MessTable.refresh();
        hint = addMessage(HintOfTheDay, "Sunny day");
        economic = addMessage(EconomicMessage, "Grain is cheap");
        zimbits = addMessage(ZimbitsMessage, "Storm ahead");
        data.setActionDialog(&dialog);
        selectMessage(economic);
    }

    ~ActionFixture() override { data.setActionDialog(nullptr); }

    void addCatalogue()
    {
        addEntry(0, 0, 10, "Tax rate");
        addEntry(0, 8, 11, "Grain sale");
        addEntry(0, 3, 12, "Weather");
        addEntry(0, -1, 13, "Festival");
        addEntry(0, 5, 14, "Rumour");
        addEntry(1, 3, 15, "Zimbit weather");
        for (Table* table : { &data.ParamTable, &data.AllParamTable }) {
            addParam(*table, 8, 100, "Wheat");
            addParam(*table, 8, 200, "Iron");
            addParam(*table, 3, 1, "Sunny");
            addParam(*table, 3, 2, "Rainy");
            addParam(*table, 3, 3, "Stormy");
            addParam(*table, -1, 7, "Spring");
            addParam(*table, -1, 9, "Autumn");
        }
    }

    void addEntry(int type, int group, int id, const std::string& name)
    {
        Table& t = data.ActTable;
        t.append(); // load order
        t.setInteger("Type", type);
        t.setInteger("NParamGroup", group);
        t.setInteger("ID", id);
        t.setString("Name", name);
        t.post();
    }

    static void addParam(Table& t, int group, int val, const std::string& name)
    {
        t.insert();
        t.setInteger("NGroup", group);
        t.setInteger("Val", val);
        t.setString("Name", name);
        t.post();
    }

    std::int32_t addMessage(int type, const std::string& text)
    {
        Table& t = data.MessTable;
        t.insert();
        const std::int32_t key = t.asInteger("PK");
        t.setDate("Date", Sep01);
        t.setInteger("Type", type);
        t.setString("Message", text);
        t.post();
        return key;
    }

    // Makes a message current and brings the action list in step, as the preview hub would.
    void selectMessage(std::int32_t key)
    {
        Table& t = data.MessTable;
        for (t.first(); !t.eof() && t.asInteger("PK") != key; t.next()) { }
        ASSERT_FALSE(t.eof()) << "no message " << key;
        data.ActionSource.setEnabled(t.asInteger("Type") != HintOfTheDay);
        data.ActionTable.refresh();
        data.ActTable.refresh();
    }

    // Stores an action of the current message directly and returns its key.
    std::int32_t addAction(std::int32_t pkAct, std::int32_t pkParam, std::int32_t param, const std::string& shown)
    {
        Table& t = data.ActionTable;
        t.insert();
        const std::int32_t key = t.asInteger("PK");
        t.set("PKMess", data.MessTable.value("PK"));
        t.setInteger("PKAct", pkAct);
        t.setInteger("PKParam", pkParam);
        t.setInteger("Param", param);
        t.setString("DysplayParam", shown);
        t.post();
        t.first();
        return key;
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
                listed.push_back({ qb::asInteger(t.valueAt(p, t.fieldIndex("PK"))),
                    qb::asString(t.valueAt(p, t.fieldIndex("DysplayParam"))) });
        return listed;
    }

    // The stored fields of the current action after PK.
    std::vector<Value> currentContents() const
    {
        std::vector<Value> values;
        for (int field = 1; field <= 5; ++field)
            values.push_back(data.ActionTable.value(field));
        return values;
    }

    void moveToAction(std::int32_t key)
    {
        Table& t = data.ActionTable;
        for (t.first(); !t.eof() && t.asInteger("PK") != key; t.next()) { }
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
