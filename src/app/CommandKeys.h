#pragma once

class QWidget;

namespace qb {

class CommandList;

// Gives each daily command its key, shown in its menu item and in the tooltip of its tool button.
// Keys the grids handle themselves (Ctrl+Up, Ctrl+Down, Ctrl+Delete) are shown, not registered, so
// each grid keeps acting on its own rows.
void assignCommandKeys(const CommandList& commands, QWidget* window);

} // namespace qb
