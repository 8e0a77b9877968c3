/*
 * Builds a small modal dialog with two edits, which are filled from the settings at construction
 * and written back whenever the dialog is hidden. OK only checks the folder and accepts; the
 * writing hangs on the hide event, so closing the dialog in another way saves as well. The content
 * last read or written stays in name_ and goes along with the next write.
 */
#include "app/TWorkFolderForm.h"

#include "app/DialogManners.h"
#include "app/HelpViewer.h"
#include "data/FileSystem.h"
#include "document/SettingsFiles.h"
#include "publish/Packing.h"
#include "widgets/Cp1252.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qb {

namespace {

// The edit sits 18 pixels below its caption: with top 8 it lands at y 26, level with the OK
// button. Both widgets belong to parent.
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

// ownBoxes_ is declared before ui_, so it is already set when ui_ takes its pointer.
TWorkFolderForm::TWorkFolderForm(QWidget* parent, EditorUi* ui, DocumentSettings& settings)
    : QDialog(parent)
    , settings_(settings)
    , ownBoxes_(ui ? nullptr : std::make_unique<MessageBoxes>(this))
    , ui_(ui ? ui : ownBoxes_.get())
{
    setObjectName("WorkFolderForm");
    setWindowTitle(QStringLiteral("Set Output Properties"));
    setFixedSize(360, 128);
    setModal(true);
    DirEdit = editUnder(this, QStringLiteral("Output folder"), 8, "DirEdit");
    NameEdit = editUnder(this, QStringLiteral("Output file name"), 60, "NameEdit");
    // Stands unless readName() finds a first line that is not empty.
    NameEdit->setText(QStringLiteral("orvan.news"));
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(280, 26, 72, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TWorkFolderForm::okClicked);
    giveDialogManners(this, OutputSettingsHelp);
    readName();
}

void TWorkFolderForm::readName()
{
    std::string problem;
    name_ = settings_.name(&problem);
    if (!problem.empty())
        passedOver_ = passedOverText("name", problem);
    const auto& lines = name_.lines;
    if (lines.empty())
        return;
    // Here the default file name stays and a second line is ignored.
    if (lines[0].empty()) {
        DirEdit->setText(QString::fromStdString(FileSystem::local().root().string()));
        return;
    }
    // Windows-1252 in the file like every other file; the edits, and so the folder used, are Unicode.
    NameEdit->setText(Cp1252::toQString(lines[0]));
    if (lines.size() > 1)
        DirEdit->setText(Cp1252::toQString(lines[1]));
}

OutputSettings TWorkFolderForm::outputSettings() const
{
    return OutputSettings { DirEdit->text().toStdString(), NameEdit->text().toStdString() };
}

void TWorkFolderForm::okClicked()
{
    const std::string problem
        = outputFolderProblem(FileSystem::local().root(), DirEdit->text().toStdString());
    // The question comes up only when there is a problem; answering no keeps the dialog open with
    // the folder selected for retyping.
    if (!problem.empty()
        && !ui_->confirm("The output folder cannot be made: " + problem
            + ".\nCREATE will not be able to pack the news there. Keep this folder anyway?")) {
        DirEdit->setFocus(Qt::OtherFocusReason);
        DirEdit->selectAll();
        return;
    }
    accept();
}

void TWorkFolderForm::FormHide()
{
    // Both texts are converted before anything is written, so the file never gets one new value
    // without the other.
    const auto fileName = Cp1252::fromQString(NameEdit->text());
    const auto folder = Cp1252::fromQString(DirEdit->text());
    if (!fileName || !folder) {
        ui_->error(std::string("Could not write file name: the ")
            + (fileName ? "output folder" : "output file name")
            + " holds a character that Windows-1252 cannot hold. The setting is kept for this run only.");
        return;
    }
    try {
        settings_.setName(*fileName, *folder, &name_);
        // Reached only when setName() did not throw, so after a failure name_ still holds the
        // earlier content. "orvan.news" and "out" become "orvan.news\r\nout\r\n".
        name_.bytes = *fileName + "\r\n" + *folder + "\r\n";
        name_.lines = { *fileName, *folder };
    } catch (const FileError& error) {
        ui_->error(error.what());
    }
}

void TWorkFolderForm::hideEvent(QHideEvent* event)
{
    FormHide();
    QDialog::hideEvent(event);
}

} // namespace qb
