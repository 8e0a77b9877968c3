#pragma once

#include <QString>

class QWidget;

namespace qb {

// Help contexts: one page per window.
enum HelpContext : int {
    MainWindowHelp = 1000,
    OutputSettingsHelp = 1003,
    PublicationPeriodHelp = 1004,
    ActionsEditHelp = 1005,
    PreviewDatabaseHelp = 1006,
    InspectNewsHelp = 1007,
    PublishSummaryHelp = 1008,
};

// The help file, relative to the working folder: HTML with one anchor per context number.
inline const char* const HelpFileName = "help/qbx7.hlp";

// Shows the help at the page of `context` above `parent`'s window, modal dialogs included; a working
// folder without its own help file gets the copy built into the program.
void showHelp(QWidget* parent, int context);
// The help file's path as it will be opened.
QString helpFilePath();

} // namespace qb
