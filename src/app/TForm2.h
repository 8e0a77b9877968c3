#pragma once

// moc cannot parse the std headers that the core headers pull in.
#ifndef Q_MOC_RUN
#include "data/ObserverList.h"
#include "ports/ActionDialog.h"
#endif

#include <QDialog>

#include <cstdint>
#include <string>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {

class NewsData;

// "Actions Edit": the catalogue entry, the parameter and the value of the current action.
// Its boxes list the catalogue and the parameter list as their views stand; the user's choices go to the
// action commands, which write the row. Created once and only hidden between uses.
class TForm2 : public QDialog, public ActionDialog {
    Q_OBJECT
public:
    explicit TForm2(NewsData& data, QWidget* parent = nullptr);

    // In creation order; a later control lies over an earlier one.
    QLabel* Label1 = nullptr; // "Action"
    QFrame* Bevel1 = nullptr;
    QLabel* Label2 = nullptr; // "Param"
    QComboBox* DBLookupComboBox2 = nullptr; // the group's parameters
    QFrame* Panel2 = nullptr; // covers the parameter box
    QPushButton* Button1 = nullptr; // "OK"
    QLabel* Panel1 = nullptr; // " Val", holds DBEdit1
    QLineEdit* DBEdit1 = nullptr; // the action's Param
    QLabel* ValNote = nullptr; // what the news file gets of a value it cannot hold
    QComboBox* DBLookupComboBox1 = nullptr; // the catalogue entries of the message's type
    QFrame* Panel3 = nullptr; // covers the value's place
    QPushButton* Button2 = nullptr; // "Cancel"

    void setPanels(bool panel1Visible, bool panel2Visible, bool panel3Visible) override;
    bool isOnScreen() const override { return onScreen_; }
    bool showModal(ActionDialogEvents& events) override;
    std::string valueText() const override;

    void FormShow();
    void Button1Click();

private:
    void showValNote();
    void buildControls();
    void bindControls();
    void orderTabs();
    void centreOnScreen();
    void actionChosen(int index);
    void actionListOpened();
    void paramChosen(int index);
    void fillActionBox();
    void fillParamBox();

    NewsData& data_;
    Subscription bound_; // the tables' panel rule lays this dialog out while it exists
    ActionDialogEvents* events_ = nullptr;
    bool onScreen_ = false;
};

} // namespace qb
