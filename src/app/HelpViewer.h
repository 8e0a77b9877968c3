#pragma once

#include <QString>

class QWidget;

namespace qb {

// Help contexts of the windows that have help.
enum HelpContext : int { MainWindowHelp = 1000, OutputSettingsHelp = 1003, PublicationPeriodHelp = 1004 };

// The help file, relative to the working folder: HTML with one anchor per context number.
inline const char* const HelpFileName = "help/qbx7.hlp";

// Opens the help at the page of `context` in a small viewer; tells the editor when the file is missing.
void showHelp(QWidget* parent, int context);
// The help file's path as it will be opened.
QString helpFilePath();

} // namespace qb
