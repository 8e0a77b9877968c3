#include "app/TPreviewForm.h"

#include "app/PreviewSettingsFile.h"
#include "data/FileSystem.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace qb {

namespace {

QLineEdit* editUnder(QWidget* parent, const QString& caption, int top, const char* name)
{
    auto* label = new QLabel(caption, parent);
    label->setGeometry(8, top, 240, 16);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(8, top + 18, 264, 22);
    label->setBuddy(edit);
    return edit;
}

QPushButton* button(QWidget* parent, const QString& caption, int top, const char* name)
{
    auto* result = new QPushButton(caption, parent);
    result->setObjectName(name);
    result->setGeometry(284, top, 80, 25);
    return result;
}

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

std::string value(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

} // namespace

TPreviewForm::TPreviewForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("PreviewForm");
    setWindowTitle(QStringLiteral("Preview Database"));
    setFixedSize(372, 216);
    setModal(true);
    DataSourceEdit = editUnder(this, QStringLiteral("&Data source name"), 8, "DataSourceEdit");
    CatalogEdit = editUnder(this, QStringLiteral("&Catalog"), 58, "CatalogEdit");
    UserEdit = editUnder(this, QStringLiteral("&User name"), 108, "UserEdit");
    PasswordEdit = editUnder(this, QStringLiteral("&Password"), 158, "PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    OkButton = button(this, QStringLiteral("OK"), 26, "OkButton");
    OkButton->setDefault(true);
    CancelButton = button(this, QStringLiteral("Cancel"), 58, "CancelButton");
    connect(OkButton, &QPushButton::clicked, this, &TPreviewForm::accept);
    connect(CancelButton, &QPushButton::clicked, this, &TPreviewForm::reject);
    confirmed_ = readPreviewSettings(PreviewSettingsFile);
    showValues(confirmed_);
}

PreviewSettings TPreviewForm::previewSettings() const
{
    return confirmed_;
}

void TPreviewForm::setPassword(const std::string& password)
{
    confirmed_.password = password;
    PasswordEdit->setText(text(password));
}

void TPreviewForm::accept()
{
    confirmed_ = typed();
    try {
        writePreviewSettings(PreviewSettingsFile, confirmed_);
    } catch (const FileError& error) {
        QMessageBox::critical(this, QStringLiteral("Quillbox"), text(error.what()));
    }
    QDialog::accept();
}

void TPreviewForm::reject()
{
    showValues(confirmed_);
    QDialog::reject();
}

void TPreviewForm::showValues(const PreviewSettings& settings)
{
    DataSourceEdit->setText(text(settings.dataSource));
    CatalogEdit->setText(text(settings.catalog));
    UserEdit->setText(text(settings.user));
    PasswordEdit->setText(text(settings.password));
}

PreviewSettings TPreviewForm::typed() const
{
    return { value(DataSourceEdit), value(CatalogEdit), value(UserEdit), value(PasswordEdit) };
}

} // namespace qb
