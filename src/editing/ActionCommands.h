#pragma once

#include "data/NewsData.h"
#include "ports/ActionDialog.h"
#include "ports/EditorUi.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qb {

// The commands that change the actions of the current message, and the rules of "Actions Edit".
// The dialog binds itself to the catalogue's panel rule (NewsData::bindActionDialog).
class ActionCommands : public ActionDialogEvents {
public:
    ActionCommands(NewsData& data, EditorUi& ui, ActionDialog& dialog);

    // Each stores the row when the dialog closes with OK and undoes every change of the dialog otherwise.
    void ActIns();
    void ActEdit();
    void ActRem();
    void ActUp();
    void ActDown();

    // Copies the current action's fields after PK into a new scratch row.
    void ActToTmp();
    // Copies the current scratch row's fields after PK into the current action and stores it.
    void TmpToAct();

    bool chooseAction(std::int32_t actPK) override;
    bool chooseParam(std::int32_t paramPK) override;
    // Sets Param and DysplayParam by the catalogue entry's group; PKParam too wherever a parameter is used.
    bool Button1Click() override;

    // The value box's text as a whole number; nothing when it is not one.
    static std::optional<std::int32_t> wholeNumber(const std::string& text);

private:
    bool hasActions() const;
    void runGuarded(const std::function<void()>& command);
    void FormShow();
    bool editedInDialog();
    void editAction();
    void storeChoices(std::int32_t group, std::int32_t number, const std::string& typed);
    void move(bool up);

    NewsData& data_;
    EditorUi& ui_;
    ActionDialog& dialog_;
};

} // namespace qb
