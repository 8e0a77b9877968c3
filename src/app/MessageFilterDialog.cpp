/*
 * Shows a MessageFilter as a form and reads one back. The caller fills the boxes with
 * showFilter(), runs the dialog and takes the result from filter(). Nothing is applied here, and
 * Cancel does not restore the boxes, so filter() is meaningful as the user's choice only after the
 * dialog was accepted.
 */
#include "app/MessageFilterDialog.h"

#include "app/FindOptionBoxes.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace qb {

MessageFilterDialog::MessageFilterDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("MessageFilterDialog");
    setWindowTitle("Filter");
    auto* layout = new QFormLayout(this);
    auto* types = new QHBoxLayout;
    hints_ = box("FilterHints", "&Hints");
    economic_ = box("FilterEconomic", "&Economic");
    zimbits_ = box("FilterZimbits", "&Zimbits");
    for (QCheckBox* type : { hints_, economic_, zimbits_ })
        types->addWidget(type);
    layout->addRow("Type:", types);
    withProblems_ = box("FilterWithProblems", "Only messages with a &problem");
    layout->addRow(withProblems_);
    text_ = new QLineEdit(this);
    text_->setObjectName("FilterText");
    // A row label with a mnemonic becomes the field's buddy, so Alt+T puts the cursor in the text
    // box.
    layout->addRow("&Text:", text_);
    options_ = new FindOptionBoxes("Filter", true, this);
    layout->addRow(options_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

QCheckBox* MessageFilterDialog::box(const char* name, const QString& text)
{
    auto* check = new QCheckBox(text, this);
    check->setObjectName(name);
    return check;
}

void MessageFilterDialog::showFilter(const MessageFilter& filter)
{
    hints_->setChecked(filter.hints);
    economic_->setChecked(filter.economic);
    zimbits_->setChecked(filter.zimbits);
    withProblems_->setChecked(filter.withProblems);
    // showOptions() sets just the three check boxes, so the pattern has to be put into the line
    // edit separately.
    text_->setText(QString::fromStdString(filter.text.pattern));
    options_->showOptions(filter.text);
}

MessageFilter MessageFilterDialog::filter() const
{
    MessageFilter filter;
    filter.hints = hints_->isChecked();
    filter.economic = economic_->isChecked();
    filter.zimbits = zimbits_->isChecked();
    filter.withProblems = withProblems_->isChecked();
    // The reverse of showFilter(): the pattern comes from the line edit, and options() adds the
    // three flags to it.
    filter.text = options_->options(text_->text().toStdString());
    return filter;
}

} // namespace qb
