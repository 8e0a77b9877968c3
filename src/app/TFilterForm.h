#pragma once

#include "document/DocumentSettings.h"

#include <QDialog>

#include <string>

class QCalendarWidget;
class QPushButton;

namespace qb {

class PeriodHost;

// "Publication Period": two month calendars; however it is closed, the dates shown become the period.
class TFilterForm : public QDialog {
    Q_OBJECT
public:
    // Reads "range" from the working folder and sets the period and the insert date when it is there.
    // Reads "range" from `settings`.
    TFilterForm(
        PeriodHost& host, QWidget* parent = nullptr, DocumentSettings& settings = DocumentSettings::local());

    QCalendarWidget* Calendar1 = nullptr; // "From Date"
    QCalendarWidget* Calendar2 = nullptr; // "To Date"
    QPushButton* Button1 = nullptr; // "Close"

    void FormShow();
    void FormHide();
    void Calendar1Click();

    // Why "range" was passed over at start-up; empty when it was read or is missing.
    const std::string& passedOver() const { return passedOver_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void readRange();
    void buildControls();

    PeriodHost& host_;
    DocumentSettings& settings_;
    std::string passedOver_;
};

} // namespace qb
