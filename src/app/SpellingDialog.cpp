/*
 * Asks for a dictionary language in a modal dialog. The constructor builds the form with an empty
 * box; choose() then fills the box and the note, runs the dialog and returns the pick, so the same
 * dialog can be asked repeatedly. Each entry holds a shown text and the plain language as its
 * data, and both selecting and returning go by the data.
 */
#include "app/SpellingDialog.h"

#include "app/DialogManners.h"
#include "app/HelpViewer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

SpellingDialog::SpellingDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("SpellingForm");
    setWindowTitle(QStringLiteral("Spelling"));
    setModal(true);
    // The widgets of the form get no parent here; the dialog becomes their owner when the form
    // joins its layout.
    auto* form = new QFormLayout;
    LanguageBox = new QComboBox;
    LanguageBox->setObjectName("LanguageBox");
    LanguageBox->setMinimumWidth(180);
    form->addRow(QStringLiteral("&Dictionary"), LanguageBox);
    NoteLabel = new QLabel;
    NoteLabel->setObjectName("NoteLabel");
    NoteLabel->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OkButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &SpellingDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SpellingDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(NoteLabel);
    layout->addWidget(buttons);
    // The window keeps to its size hint, so it adapts to the note set in choose() and cannot be
    // resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    giveDialogManners(this, MainWindowHelp);
}

std::optional<std::string> SpellingDialog::choose(
    const std::string& current, const std::vector<std::string>& installed)
{
    // Without this, a second call would list the languages twice.
    LanguageBox->clear();
    for (const std::string& language : installed)
        LanguageBox->addItem(QString::fromStdString(language), QString::fromStdString(language));
    // With "de_DE" current and only "en_US" installed, the box lists "en_US" and "de_DE (not
    // installed)". OK then returns plain "de_DE", so confirming without a change keeps the
    // language.
    if (std::find(installed.begin(), installed.end(), current) == installed.end())
        LanguageBox->addItem(
            QString::fromStdString(current + " (not installed)"), QString::fromStdString(current));
    LanguageBox->setCurrentIndex(LanguageBox->findData(QString::fromStdString(current)));
    NoteLabel->setText(installed.empty()
            ? QStringLiteral("No Hunspell dictionary is installed: install hunspell-en-us or another.")
            : QStringLiteral("The folder's own words are kept in words.txt."));
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return LanguageBox->currentData().toString().toStdString();
}

} // namespace qb
