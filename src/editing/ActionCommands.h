#pragma once

#include "data/NewsData.h"
#include "editing/ActionDialog.h"
#include "editing/EditorUi.h"

namespace qb {

// The commands that change the actions of the current message, and the OK rule of "Actions Edit".
class ActionCommands {
public:
    ActionCommands(NewsData& data, EditorUi& ui, ActionDialog& dialog);

    void ActIns();
    void ActEdit();
    void ActRem();
    void ActUp();
    void ActDown();

    // Copies the current action's fields after PK into a new scratch row.
    void ActToTmp();
    // Copies the current scratch row's fields after PK into the current action and stores it.
    void TmpToAct();
    // OK in the dialog: sets Param and DysplayParam by the catalogue entry's group.
    void Button1Click();

private:
    NewsData& data_;
    EditorUi& ui_;
    ActionDialog& dialog_;
};

} // namespace qb
