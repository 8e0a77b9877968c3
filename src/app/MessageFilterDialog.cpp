#include "app/MessageFilterDialog.h"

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
    layout->addRow("&Text:", text_);
    auto* options = new QHBoxLayout;
    matchCase_ = box("FilterMatchCase", "Match &case");
    wholeWords_ = box("FilterWholeWords", "&Whole words");
    regex_ = box("FilterRegularExpression", "&Regular expression");
    for (QCheckBox* option : { matchCase_, wholeWords_, regex_ })
        options->addWidget(option);
    layout->addRow(options);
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
    text_->setText(QString::fromStdString(filter.text.pattern));
    matchCase_->setChecked(filter.text.matchCase);
    wholeWords_->setChecked(filter.text.wholeWords);
    regex_->setChecked(filter.text.regularExpression);
}

MessageFilter MessageFilterDialog::filter() const
{
    MessageFilter filter;
    filter.hints = hints_->isChecked();
    filter.economic = economic_->isChecked();
    filter.zimbits = zimbits_->isChecked();
    filter.withProblems = withProblems_->isChecked();
    filter.text = FindOptions { text_->text().toStdString(), matchCase_->isChecked(),
        wholeWords_->isChecked(), regex_->isChecked() };
    return filter;
}

} // namespace qb
