#pragma once

#include "data/NewsData.h"
#include "editing/EditorUi.h"

namespace qb {

// The commands that change the list of messages: insert by type, remove, move within the group, copy.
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
    NewsData& data_;
    EditorUi& ui_;
};

} // namespace qb
