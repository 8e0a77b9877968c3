#include "app/TWorkFolderForm.h"

#include "app/DialogManners.h"
#include "app/HelpViewer.h"
#include "app/SettingsFiles.h"
#include "data/FileSystem.h"

#include <QDir>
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
    return edit;
}

} // namespace

TWorkFolderForm::TWorkFolderForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("WorkFolderForm");
    setWindowTitle(QStringLiteral("Set Output Properties"));
    setFixedSize(360, 128);
    setModal(true);
    DirEdit = editUnder(this, QStringLiteral("Output folder"), 8, "DirEdit");
    NameEdit = editUnder(this, QStringLiteral("Output file name"), 60, "NameEdit");
    NameEdit->setText(QStringLiteral("orvan.news"));
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(280, 26, 72, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    giveDialogManners(this, OutputSettingsHelp);
    readName();
}

void TWorkFolderForm::readName()
{
    const auto lines = readTextLines("name");
    if (lines.empty())
        return;
    if (lines[0].empty()) {
        DirEdit->setText(QDir::currentPath());
        return;
    }
    NameEdit->setText(QString::fromStdString(lines[0]));
    if (lines.size() > 1)
        DirEdit->setText(QString::fromStdString(lines[1]));
}

OutputSettings TWorkFolderForm::outputSettings() const
{
    return OutputSettings { DirEdit->text().toStdString(), NameEdit->text().toStdString() };
}

void TWorkFolderForm::FormHide()
{
    try {
        writeNameFile("name", NameEdit->text().toStdString(), DirEdit->text().toStdString());
    } catch (const FileError& error) {
        QMessageBox::critical(this, QStringLiteral("Quillbox"), QString::fromStdString(error.what()));
    }
}

void TWorkFolderForm::hideEvent(QHideEvent* event)
{
    FormHide();
    QDialog::hideEvent(event);
}

} // namespace qb
