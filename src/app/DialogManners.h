#pragma once

class QDialog;
class QWidget;

namespace qb {

// Gives a dialog the manners a desktop user expects: a fixed size and a close box only (no minimise
// that could hide the whole program), help at F1 above it, Enter pressing the default button wherever
// the focus is (calendars included) and a focus that can be seen.
void giveDialogManners(QDialog* dialog, int helpContext);

// Makes F1 show the help of `window` at `helpContext`, for windows that are not dialogs.
void setHelpContext(QWidget* window, int helpContext);

} // namespace qb
