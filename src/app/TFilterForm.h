#pragma once

#include <QDialog>

class QCalendarWidget;
class QPushButton;

namespace qb {

class PeriodHost;

// "Publication Period": two month calendars; however it is closed, the dates shown become the period.
class TFilterForm : public QDialog {
    Q_OBJECT
public:
    // Reads "range" from the working folder and sets the period and the insert date when it is there.
    TFilterForm(PeriodHost& host, QWidget* parent = nullptr);

    QCalendarWidget* Calendar1 = nullptr; // "From Date"
    QCalendarWidget* Calendar2 = nullptr; // "To Date"
    QPushButton* Button1 = nullptr; // "Close"

    void FormShow();
    void FormHide();
    void Calendar1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void readRange();
    void buildControls();

    PeriodHost& host_;
};

} // namespace qb
