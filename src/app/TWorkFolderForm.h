#pragma once

#include "publish/OutputSettings.h"

#include <QDialog>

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

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void readName();
};

} // namespace qb
