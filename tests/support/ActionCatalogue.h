#pragma once

// The news tables with a small action catalogue, shared by the action tests of the commands and of the
// real dialog; free of any test framework so that both kinds of test can use it.

#include "data/NewsData.h"
#include "support/ScheduleBuilder.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qb::test {

// Which of the dialog's panels are visible: Panel1 (" Val"), Panel2 (covers the parameter box),
// Panel3 (covers the value's place).
struct Panels {
    bool panel1;
    bool panel2;
    bool panel3;
    bool operator==(const Panels&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Panels& p)
{
    return out << "{" << p.panel1 << "," << p.panel2 << "," << p.panel3 << "}";
}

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

struct CatalogueEntry {
    int type;
    int group;
    int id;
    std::string name;
};

// The catalogue the action tests share, in load order; keys start at -1.
enum CataloguePK : std::int32_t {
    TaxRate = -1, // type 0, group 0: a typed number
    GrainSale = 0, // type 0, group 8: a parameter and a price
    Weather = 1, // type 0, group 3: a parameter
    Festival = 2, // type 0, group -1: a parameter, the value's place covered; a Windows-1252 name
    Rumour = 3, // type 0, group 5, which has no parameters
    ZimbitWeather = 4, // type 1, group 3
};

inline const std::vector<CatalogueEntry> StandardCatalogue { { 0, 0, 10, "Tax rate" },
    { 0, 8, 11, "Grain sale" }, { 0, 3, 12, "Weather" }, { 0, -1, 13, "F\xEAte" }, { 0, 5, 14, "Rumour" },
    { 1, 3, 15, "Zimbit weather" } };

inline void addParam(Table& t, int group, int val, const std::string& name)
{
    t.insert();
    t.setInteger(ParamFields::NGroup, group);
    t.setInteger(ParamFields::Val, val);
    t.setString(ParamFields::Name, name);
    t.post();
}

// The entries in load order, then the same parameters (groups 8, 3 and -1) in both parameter tables.
inline void addCatalogue(NewsData& data, const std::vector<CatalogueEntry>& entries)
{
    for (const CatalogueEntry& entry : entries) {
        Table& t = data.ActTable;
        t.append(); // load order
        t.setInteger(ActFields::Type, entry.type);
        t.setInteger(ActFields::NParamGroup, entry.group);
        t.setInteger(ActFields::ID, entry.id);
        t.setString(ActFields::Name, entry.name);
        t.post();
    }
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

// The tables opened with the catalogue and the week from 01.09.2000 as the period.
inline void openWithCatalogue(NewsData& data, const std::vector<CatalogueEntry>& entries = StandardCatalogue)
{
    data.openAll();
    addCatalogue(data, entries);
    data.setPeriod(Sep01, Sep01 + 6);
}

inline std::int32_t addMessageOfSep01(NewsData& data, int type, const std::string& text)
{
    return addMessage(data.MessTable, Sep01, type, text);
}

// Stores an action of the current message directly, leaves the action list on its first row and
// returns the new key.
inline std::int32_t addActionOfCurrentMessage(
    NewsData& data, std::int32_t pkAct, std::int32_t pkParam, std::int32_t param, const std::string& shown)
{
    const std::int32_t key = addAction(data.ActionTable, data.MessTable.value(MessFields::PK),
        { .pkAct = Value { pkAct }, .pkParam = Value { pkParam }, .param = Value { param }, .shown = shown });
    data.ActionTable.first();
    return key;
}

// The stored fields of the current action after PK.
inline std::vector<Value> currentActionContents(const NewsData& data)
{
    std::vector<Value> values;
    for (const char* field : { ActionFields::PKMess, ActionFields::PKAct, ActionFields::PKParam,
             ActionFields::Param, ActionFields::DysplayParam })
        values.push_back(data.ActionTable.value(field));
    return values;
}

} // namespace qb::test
