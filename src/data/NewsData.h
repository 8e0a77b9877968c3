#pragma once

#include "data/DataSource.h"
#include "data/Table.h"

#include <vector>

namespace qb {

// Message type codes of MessTable.Type and ActTable.Type.
enum MessageType : int { EconomicMessage = 0, ZimbitsMessage = 1, HintOfTheDay = 2 };

// The insert-date picker's value before "range" is read: 30.08.2000 17:17:41.
inline constexpr double InitialInsertDate = 36768.7206161343;

// The window's insert-date picker, which the before-post rule reads for DayFlag.
class InsertDateSource {
public:
    virtual ~InsertDateSource() = default;
    virtual double insertDate() const = 0;
};

// The action edit dialog as the catalogue's after-scroll rule sees it.
class ActionDialogLayout {
public:
    virtual ~ActionDialogLayout() = default;
    // Panel1: the number " Val"; Panel2 covers the parameter list; Panel3 covers the number's place.
    virtual void setPanels(bool panel1Visible, bool panel2Visible, bool panel3Visible) = 0;
    virtual bool isOnScreen() const = 0;
};

// The six tables of the news schedule and its catalogues, with the rules that bind them.
class NewsData {
public:
    NewsData();
    NewsData(const NewsData&) = delete;
    NewsData& operator=(const NewsData&) = delete;

    // Declared in their opening order.
    Table MessTable { "MessTable" };
    Table ActTable { "ActTable" };
    Table ActionTable { "ActionTable" };
    Table AllParamTable { "AllParamTable" };
    Table ParamTable { "ParamTable" };
    Table TmpActionTable { "TmpActionTable" };

    DataSource MessSource { MessTable };
    DataSource ActionSource { ActionTable };
    DataSource ActSource { ActTable };
    DataSource ParamSource { ParamTable };

    double PeriodFrom = 0.0;
    double PeriodTo = 0.0;

    void setInsertDateSource(const InsertDateSource* source) { insertDate_ = source; }
    double insertDate() const;
    void setActionDialog(ActionDialogLayout* dialog) { actionDialog_ = dialog; }

    // Opens the tables in their order; `loadPersistent` runs where each table reads its file.
    void openAll(const Table::Handler& loadPersistent = {});
    std::vector<Table*> openingOrder();

    // Stores each message's position within its run of equal SortX; run when the window is closed.
    void RenumberStartPK();

    void MessTableBeforePost(Table& table);
    void MessTableCalcFields(Table& table);
    void MessTableFilterRecord(Table& table, bool& accept);
    void MessTableAfterOpen(Table& table);
    void ActionTableAfterOpen(Table& table);
    void ActionTableFilterRecord(Table& table, bool& accept);
    void ActTableFilterRecord(Table& table, bool& accept);
    void ActTableAfterScroll(Table& table);
    void ParamTableAfterOpen(Table& table);
    void ParamTableFilterRecord(Table& table, bool& accept);

private:
    void defineMessTable();
    void defineActionTables();
    void defineCatalogueTables();

    const InsertDateSource* insertDate_ = nullptr;
    ActionDialogLayout* actionDialog_ = nullptr;
};

} // namespace qb
