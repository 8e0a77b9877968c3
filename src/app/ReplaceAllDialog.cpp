/*
 * Builds a confirmation dialog from a replacement plan: a caption with the count, a table with one
 * row per entry, and the two buttons. All of it happens in the constructor, which copies what it
 * shows into the widgets and keeps no reference to the plan. Nothing is replaced here; the caller
 * reads the answer from the dialog's result, accepted or rejected.
 */
#include "app/ReplaceAllDialog.h"

#include "data/DateValue.h"
#include "widgets/Cp1252.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

ReplaceAllDialog::ReplaceAllDialog(const std::vector<PlannedReplacement>& plan, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("ReplaceAllDialog");
    setWindowTitle("Replace All");
    // Entries that change nothing are listed too but not counted: with 5 planned and 3 changing,
    // the caption reads "3 of 5 messages will change:".
    const auto changing
        = std::count_if(plan.begin(), plan.end(), [](const PlannedReplacement& p) { return p.changes(); });
    auto* layout = new QVBoxLayout(this);
    auto* caption
        = new QLabel(QString("%1 of %2 messages will change:").arg(changing).arg(plan.size()), this);
    caption->setObjectName("ReplaceAllCaption");
    layout->addWidget(caption);
    list_ = new QTreeWidget(this);
    list_->setObjectName("ReplaceAllList");
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({ "Date", "Now", "New text", "On the device" });
    // The items are made without a parent; the tree owns them once addTopLevelItems takes them,
    // all in one call.
    QList<QTreeWidgetItem*> items;
    for (const PlannedReplacement& planned : plan) {
        auto* item
            = new QTreeWidgetItem(QStringList { QString::fromStdString(displayDate(planned.message.date)),
                Cp1252::toQString(planned.message.text), Cp1252::toQString(planned.newText),
                QString::fromStdString(planned.deviceEffects()) });
        if (!planned.deviceEffects().empty())
            item->setForeground(3, QColor(192, 0, 0));
        for (int column : { 1, 2 })
            item->setToolTip(column, item->text(column));
        items << item;
    }
    list_->addTopLevelItems(items);
    // The texts share the width and are cut short, so what changes for the device stays in sight.
    QHeaderView* header = list_->header();
    // A stretched last section would override the ResizeToContents mode that column 3 gets below.
    header->setStretchLastSection(false);
    for (int column : { 0, 3 })
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    for (int column : { 1, 2 })
        header->setSectionResizeMode(column, QHeaderView::Stretch);
    layout->addWidget(list_, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* replace = buttons->addButton("Replace All", QDialogButtonBox::AcceptRole);
    replace->setObjectName("ReplaceAllConfirm");
    // When no entry changes anything, the list can still be read but only Cancel is left to press.
    replace->setEnabled(changing > 0);
    buttons->addButton(QDialogButtonBox::Cancel);
    replace->setDefault(true);
    replace->setFocus();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(900, 420);
}

} // namespace qb
