/*
 * Lets the user edit the preview connection's settings while keeping two copies: the fields hold
 * what is being typed, and confirmed_ holds what the rest of the program gets. The constructor
 * loads confirmed_ from the settings and fills the fields from it. OK copies the fields into
 * confirmed_ and then stores it, while Cancel copies confirmed_ back into the fields.
 */
#include "app/TPreviewForm.h"

#include "app/DialogManners.h"
#include "app/HelpViewer.h"
#include "data/FileSystem.h"
#include "document/PreviewSettingsFile.h"
#include "document/SettingsFiles.h"
#include "widgets/MessageBoxes.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {

QLineEdit* edit(QFormLayout* form, const QString& caption, const char* name)
{
    auto* result = new QLineEdit;
    result->setObjectName(name);
    result->setMinimumWidth(240);
    // The field has no parent yet; the dialog takes ownership once this form is added to its own
    // layout.
    form->addRow(caption, result);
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

TPreviewForm::TPreviewForm(QWidget* parent, DocumentSettings& settings)
    : QDialog(parent)
    , settings_(settings)
{
    setObjectName("PreviewForm");
    setWindowTitle(QStringLiteral("Preview Database"));
    setModal(true);
    auto* form = new QFormLayout;
    DataSourceEdit = edit(form, QStringLiteral("&Data source name"), "DataSourceEdit");
    CatalogEdit = edit(form, QStringLiteral("&Catalog"), "CatalogEdit");
    UserEdit = edit(form, QStringLiteral("&User name"), "UserEdit");
    PasswordEdit = edit(form, QStringLiteral("&Password"), "PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    OkButton->setObjectName("OkButton");
    CancelButton = buttons->button(QDialogButtonBox::Cancel);
    CancelButton->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &TPreviewForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TPreviewForm::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    giveDialogManners(this, PreviewDatabaseHelp);
    std::string problem;
    confirmed_ = settings_.preview(&problem);
    if (!problem.empty())
        passedOver_ = passedOverText(PreviewSettingsFile, problem);
    showValues(confirmed_);
}

PreviewSettings TPreviewForm::previewSettings() const
{
    PreviewSettings settings = confirmed_;
    // Filled in on the returned copy at each call, so the path follows the current root folder and
    // confirmed_ never holds it.
    settings.dataSourceFile = folderDataSourcesOf(FileSystem::local().root());
    return settings;
}

void TPreviewForm::setPassword(const std::string& password)
{
    // Both copies change together: with only the field set, Cancel would bring back the old
    // password, and with only confirmed_ set, the next OK would overwrite it with the old field
    // text.
    confirmed_.password = password;
    PasswordEdit->setText(text(password));
}

void TPreviewForm::accept()
{
    // Taken over before the write, so a FileError cannot lose it; the dialog then still closes as
    // accepted.
    confirmed_ = typed();
    try {
        settings_.setPreview(confirmed_);
    } catch (const FileError& error) {
        MessageBoxes(this).error(error.what());
    }
    QDialog::accept();
}

void TPreviewForm::reject()
{
    // Escape and the window's close button end here too, so the next opening starts from the
    // confirmed values.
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
    // Values go in by position, so their order must match the members of PreviewSettings.
    return { value(DataSourceEdit), value(CatalogEdit), value(UserEdit), value(PasswordEdit), {} };
}

} // namespace qb
