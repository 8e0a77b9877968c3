#pragma once

#include "document/DocumentSettings.h"
#include "document/SettingsFiles.h"
#include "ports/EditorUi.h"
#include "publish/OutputSettings.h"
#include "widgets/MessageBoxes.h"

#include <QDialog>

#include <memory>
#include <string>

class QLineEdit;
class QPushButton;

namespace qb {

// "Set Output Properties": the output folder and file name, kept in "name" in the working folder.
class TWorkFolderForm : public QDialog {
    Q_OBJECT
public:
    // Reads "name"; an empty first line sets the output folder to the working folder.
    // Warnings go to `ui`, or to boxes of the dialog's own when it is not given.
    explicit TWorkFolderForm(QWidget* parent = nullptr, EditorUi* ui = nullptr,
        DocumentSettings& settings = DocumentSettings::local());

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

    DocumentSettings& settings_;
    NameFile name_;
    std::string passedOver_;
    // OK: warns when the output folder cannot be made; the editor may keep it all the same.
    void okClicked();

    std::unique_ptr<MessageBoxes> ownBoxes_;
    EditorUi* ui_ = nullptr;
};

} // namespace qb
