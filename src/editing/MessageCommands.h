#pragma once

#include "data/NewsData.h"
#include "ports/EditorUi.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace qb {

// The commands that change the list of messages: insert by type, remove, move within the group, copy.
// The list is MessTable's view: the messages of the period in SortX order.
class MessageCommands {
public:
    MessageCommands(NewsData& data, EditorUi& ui);

    void InsMess(int type);
    void InsE() { InsMess(EconomicMessage); }
    void InsC() { InsMess(ZimbitsMessage); }
    void InsH() { InsMess(HintOfTheDay); }
    void MessRem();
    void MessUp();
    void MessDown();
    void CopyMessClick();

private:
    enum class Direction { Up, Down };

    void moveWithinGroup(Direction direction);
    void exchangeRows(std::size_t current, std::size_t neighbour);
    std::int32_t beginMessage(int type);
    void removeActionsOfCurrent();
    void copyActionsToScratch();
    void copyScratchActionsTo(std::int32_t messageKey, std::vector<std::int32_t>& added);
    void undoCopy(const std::optional<std::int32_t>& copyKey, const std::vector<std::int32_t>& copiedActions);
    // Makes the first listed message of these keys current while the display is on, so the preview
    // and the action list follow it; with none listed, the nearest message of the list.
    void showListed(std::initializer_list<Value> keys);

    NewsData& data_;
    EditorUi& ui_;
};

} // namespace qb
