#pragma once

#include <QDate>
#include <QFrame>

class QDateEdit;

namespace qb {

class CommandList;

// The tool panel across the top of the main window ("Panel1"): the CREATE, Out folder and Period
// buttons, the message buttons and the insert-date picker, left to right.
class ToolPanel : public QFrame {
    Q_OBJECT
public:
    ToolPanel(const CommandList& commands, QWidget* parent);

    // Shows a day in the picker without reporting it as picked.
    void showInsertDay(const QDate& day);

signals:
    // The editor picked a day in the insert-date picker.
    void insertDayPicked(const QDate& day);

private:
    QDateEdit* DateTimePicker = nullptr;
    bool showing_ = false;
};

} // namespace qb
