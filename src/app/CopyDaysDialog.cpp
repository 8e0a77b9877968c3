/*
 * Asks for a span of days and the day their copies begin on, and shows what would come of it
 * before the user agrees. A changed date sends all three, as table date values, to the callback
 * given at construction, and the lines it returns go into a label. The pickers keep their dates
 * between calls, so one dialog object can be asked again and again.
 */
#include "app/CopyDaysDialog.h"

#include "app/DateConversion.h"
#include "app/DialogManners.h"
#include "app/HelpViewer.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace qb {

namespace {

QDateEdit* dayPicker(const char* name, QWidget* parent)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat("dd.MM.yyyy");
    return picker;
}

} // namespace

CopyDaysDialog::CopyDaysDialog(Describe describe, QWidget* parent)
    : QDialog(parent)
    , describe_(std::move(describe))
{
    setObjectName("CopyDaysForm");
    setWindowTitle("Copy Days");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    from_ = dayPicker("FromDay", this);
    to_ = dayPicker("ToDay", this);
    onto_ = dayPicker("OntoDay", this);
    form->addRow("&From:", from_);
    form->addRow("&To:", to_);
    form->addRow("&Onto:", onto_);
    plan_ = new QLabel(this);
    plan_->setObjectName("CopyPlan");
    plan_->setWordWrap(true);
    plan_->setMinimumWidth(420);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("Copy");
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The plan depends on all three dates, so each picker refreshes it. The setDate() calls in
    // ask() come through here too when they change a date.
    for (QDateEdit* picker : { from_, to_, onto_ })
        connect(picker, &QDateEdit::dateChanged, this, &CopyDaysDialog::showPlan);
    layout->addLayout(form);
    layout->addWidget(plan_);
    layout->addWidget(buttons);
    giveDialogManners(this, MainWindowHelp);
}

CopyDaysDialog::Days CopyDaysDialog::chosen() const
{
    // The days go out as picked: nothing here checks that From comes before To.
    return { valueFromQDate(from_->date()), valueFromQDate(to_->date()), valueFromQDate(onto_->date()) };
}

void CopyDaysDialog::showPlan()
{
    QStringList lines;
    for (const std::string& line : describe_(chosen()))
        lines << QString::fromStdString(line);
    plan_->setText(lines.join('\n'));
}

std::optional<CopyDaysDialog::Days> CopyDaysDialog::ask(const Days& first)
{
    // The flag is set before exec(), so a cancelled dialog also keeps its dates for the next call,
    // and `first` is then ignored.
    if (!asked_) {
        from_->setDate(qDateFromValue(first.from));
        to_->setDate(qDateFromValue(first.to));
        onto_->setDate(qDateFromValue(first.onto));
        asked_ = true;
    }
    showPlan(); // the tables may have changed since the last time
    from_->setFocus();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return chosen();
}

} // namespace qb
