#pragma once

#include "app/SettingsFiles.h"
#include "publish/OutputSettings.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace qb {

// "Set Output Properties": the output folder and file name, kept in "name" in the working folder.
class TWorkFolderForm : public QDialog {
    Q_OBJECT
public:
    // Reads "name"; an empty first line sets the output folder to the working folder.
    explicit TWorkFolderForm(QWidget* parent = nullptr);

    QLineEdit* DirEdit = nullptr;
    QLineEdit* NameEdit = nullptr;
    QPushButton* Button1 = nullptr; // "OK"

    OutputSettings outputSettings() const;
    // Writes "name"; a failure is shown and the values stay for this run.
    void FormHide();
    // Why "name" was passed over at start-up; empty when it was read or is missing.
    const std::string& passedOver() const { return passedOver_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void readName();

    NameFile name_;
    std::string passedOver_;
};

} // namespace qb
