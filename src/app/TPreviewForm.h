#pragma once

#include "document/DocumentSettings.h"
#include "publish/PreviewConnection.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace qb {

// "Preview Database...": where "Make Local Preview" writes. Data source, catalog and user name
// are kept in "preview" in the working folder; the password stays in this dialog's memory only.
class TPreviewForm : public QDialog {
    Q_OBJECT
public:
    // Reads "preview" from the working folder.
    explicit TPreviewForm(QWidget* parent = nullptr, DocumentSettings& settings = DocumentSettings::local());

    QLineEdit* DataSourceEdit = nullptr;
    QLineEdit* CatalogEdit = nullptr;
    QLineEdit* UserEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr; // masked
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // The values as last confirmed, the password included.
    PreviewSettings previewSettings() const;
    // A password typed when the server asked for one; kept like one typed here.
    void setPassword(const std::string& password);

    // Keeps the values and writes "preview"; a failure is shown and the values stay for this run.
    void accept() override;
    // Puts back the values last confirmed.
    void reject() override;

    // Why "preview" was passed over at start-up; empty when it was read or is missing.
    const std::string& passedOver() const { return passedOver_; }

private:
    void showValues(const PreviewSettings& settings);
    PreviewSettings typed() const;

    DocumentSettings& settings_;
    PreviewSettings confirmed_;
    std::string passedOver_;
};

} // namespace qb
