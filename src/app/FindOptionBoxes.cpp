/*
 * Maps three check boxes to a FindOptions value and back, and reports a toggle of whichever box
 * through the one signal changed().
 */
#include "app/FindOptionBoxes.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace qb {

FindOptionBoxes::FindOptionBoxes(const QString& namePrefix, bool mnemonics, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto box = [&](const char* option, const QString& text) {
        // QCheckBox takes '&' as a mnemonic mark, so without mnemonics "Match &case" becomes
        // "Match case" and claims no Alt key.
        auto* check = new QCheckBox(mnemonics ? text : QString(text).remove('&'), this);
        check->setObjectName(namePrefix + option);
        connect(check, &QCheckBox::toggled, this, &FindOptionBoxes::changed);
        layout->addWidget(check);
        return check;
    };
    matchCase_ = box("MatchCase", "Match &case");
    wholeWords_ = box("WholeWords", "&Whole words");
    regex_ = box("RegularExpression", "&Regular expression");
}

FindOptions FindOptionBoxes::options(std::string pattern) const
{
    return FindOptions { std::move(pattern), matchCase_->isChecked(), wholeWords_->isChecked(),
        regex_->isChecked() };
}

void FindOptionBoxes::showOptions(const FindOptions& options)
{
    // setChecked emits toggled just when the state differs, so changed() can fire while later
    // boxes still show old values.
    matchCase_->setChecked(options.matchCase);
    wholeWords_->setChecked(options.wholeWords);
    regex_->setChecked(options.regularExpression);
}

} // namespace qb
