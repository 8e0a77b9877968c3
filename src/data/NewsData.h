#pragma once

#include "data/DataSource.h"
#include "data/EditHistory.h"
#include "data/ObserverList.h"
#include "data/Table.h"
#include "ports/ActionDialogLayout.h"
#include "ports/InsertDateSource.h"

#include <optional>
#include <vector>

namespace qb {

// Message type codes of MessTable.Type and ActTable.Type.
enum MessageType : int { EconomicMessage = 0, ZimbitsMessage = 1, HintOfTheDay = 2 };

// Field names, one namespace per table, so that a misspelt name fails to compile. They are the names
// the table files carry, spelling included.

// Every table's auto-increment key, the name the generic key lookups use.
inline constexpr const char* KeyField = "PK";

namespace MessFields {
inline constexpr const char* PK = KeyField;
inline constexpr const char* StartPK = "StartPK";
inline constexpr const char* Message = "Message";
inline constexpr const char* Date = "Date";
inline constexpr const char* Type = "Type";
inline constexpr const char* SortX = "SortX";
inline constexpr const char* DayFlag = "DayFlag";
inline constexpr const char* CalcOvDay = "CalcOvDay";
} // namespace MessFields

// ActionTable; TmpActionTable has the first six.
namespace ActionFields {
inline constexpr const char* PK = KeyField;
inline constexpr const char* PKMess = "PKMess";
inline constexpr const char* PKAct = "PKAct";
inline constexpr const char* PKParam = "PKParam";
inline constexpr const char* Param = "Param";
inline constexpr const char* DysplayParam = "DysplayParam";
inline constexpr const char* LookAct = "LookAct";
inline constexpr const char* LookMasterParam = "LookMasterParam";
} // namespace ActionFields

// ActTable, the action catalogue.
namespace ActFields {
inline constexpr const char* PK = KeyField;
inline constexpr const char* NParamGroup = "NParamGroup";
inline constexpr const char* Type = "Type";
inline constexpr const char* ID = "ID";
inline constexpr const char* BasePrice = "BasePrice";
inline constexpr const char* Name = "Name";
} // namespace ActFields

// ParamTable and AllParamTable, the parameter list.
namespace ParamFields {
inline constexpr const char* PK = KeyField;
inline constexpr const char* NGroup = "NGroup";
inline constexpr const char* Val = "Val";
inline constexpr const char* Name = "Name";
} // namespace ParamFields

// The insert-date picker's value before "range" is read: 30.08.2000 17:17:41.
inline constexpr double InitialInsertDate = 36768.7206161343;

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

    // The stored changes of the messages and actions: undo, redo and the change journal.
    EditHistory history { { &MessTable, &ActionTable } };

    // The publication period, whole days, both ends included; it filters MessTable.
    double PeriodFrom() const { return periodFrom_; }
    double PeriodTo() const { return periodTo_; }
    // Sets the period and re-filters the open messages table, so no writer can forget to.
    void setPeriod(double from, double to);

    // The insert-date picker and the action dialog, each bound for as long as the subscription lives.
    [[nodiscard]] Subscription bindInsertDateSource(const InsertDateSource& source)
    {
        return insertDate_.bind(source);
    }
    [[nodiscard]] Subscription bindActionDialog(ActionDialogLayout& dialog)
    {
        return actionDialog_.bind(dialog);
    }
    void setInsertDateSource(const InsertDateSource* source) { insertDate_.set(source); }
    double insertDate() const;
    void setActionDialog(ActionDialogLayout* dialog) { actionDialog_.set(dialog); }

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
    // What the period and action filters answer, found through the tables' order and indexes.
    std::optional<ViewNarrowing> MessTableNarrowView(const Table& table) const;
    std::optional<ViewNarrowing> ActionTableNarrowView(const Table& table) const;

private:
    bool renumberInPlace(Table& table);
    void defineMessTable();
    void defineActionTables();
    void defineCatalogueTables();

    double periodFrom_ = 0.0;
    double periodTo_ = 0.0;
    BoundPointer<const InsertDateSource> insertDate_;
    BoundPointer<ActionDialogLayout> actionDialog_;
};

} // namespace qb
