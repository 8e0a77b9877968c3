/*
 * Lists journals, one line each, and hands back the path of the one picked. The constructor takes
 * over the journals and adds the lines in the same order, so a row number is also an index into
 * journals_, and chosen() relies on that. describe() makes each line from the journal's changes
 * and its draft. The path is there only after the dialog was accepted, so chosen() is asked after
 * exec() or accept().
 */
#include "app/SetAsideDialog.h"

#include "data/DateValue.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// The first text a change's row holds: a message's text, an action's shown value.
std::string textOf(const JournalChange& record)
{
    // A deletion is described by the row as it was before, the other kinds by the row as it
    // became.
    const auto& row
        = record.change.kind == RowChangeKind::Delete ? record.change.before : record.change.after;
    // Values of other types and empty strings are passed over; a row without any text gives an
    // empty string, which quoted() shows as "(no text)".
    for (const Value& value : row)
        if (const auto* text = std::get_if<std::string>(&value); text && !text->empty())
            return *text;
    return {};
}

std::string quoted(const std::string& text)
{
    if (text.empty())
        return "(no text)";
    // A text of 40 chars is shown whole; one of 41 is cut to its first 40 and "...".
    return "\"" + (text.size() > 40 ? text.substr(0, 40) + "..." : text) + "\"";
}

} // namespace

QString SetAsideDialog::describe(const LeftJournal& journal)
{
    const JournalContents& c = journal.contents;
    // Flattened over all commands, so front() and back() are the first and last change of the
    // whole journal. The pointers stay valid because the journal is only read during this call.
    std::vector<const JournalChange*> changes;
    for (const JournalCommand& command : c.commands)
        for (const JournalChange& record : command.changes)
            changes.push_back(&record);
    // The time shown is that of the last change, or the start of the run when the journal holds
    // none.
    std::string line
        = localTimeText(changes.empty() ? c.header.started : changes.back()->time, ShownTimeFormat) + ": "
        + std::to_string(changes.size()) + (changes.size() == 1 ? " change" : " changes");
    if (!changes.empty())
        line += ", first " + quoted(textOf(*changes.front())) + ", last " + quoted(textOf(*changes.back()));
    if (c.draft)
        line += ", and the text being typed in " + c.draft->where + ", " + quoted(c.draft->text);
    return QString::fromStdString(line);
}

SetAsideDialog::SetAsideDialog(std::vector<LeftJournal> journals, QWidget* parent)
    : QDialog(parent)
    , journals_(std::move(journals))
{
    setObjectName("SetAsideDialog");
    setWindowTitle("Recover Set-Aside Work");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Work of earlier runs that was set aside. The one chosen is replayed "
                                 "as one step, when the table files are still those it began from.",
        this));
    JournalList = new QListWidget(this);
    JournalList->setObjectName("JournalList");
    for (const LeftJournal& journal : journals_)
        JournalList->addItem(describe(journal));
    // Preselects the first line, so accepting without a click still chooses a journal; with an
    // empty list the current row stays -1.
    JournalList->setCurrentRow(0);
    JournalList->setMinimumWidth(560);
    layout->addWidget(JournalList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    RecoverButton = buttons->addButton("Recover", QDialogButtonBox::AcceptRole);
    RecoverButton->setObjectName("RecoverButton");
    RecoverButton->setDefault(true);
    RecoverButton->setEnabled(!journals_.empty());
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(JournalList, &QListWidget::itemActivated, this, &QDialog::accept);
}

std::optional<std::filesystem::path> SetAsideDialog::chosen() const
{
    const int row = JournalList->currentRow();
    // A row may be selected in a cancelled dialog too, so the result is checked as well as the
    // range.
    if (result() != QDialog::Accepted || row < 0 || static_cast<std::size_t>(row) >= journals_.size())
        return std::nullopt;
    return journals_[static_cast<std::size_t>(row)].path;
}

} // namespace qb
