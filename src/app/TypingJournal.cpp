/*
 * Hands the text of an open cell editor to the change journal as a draft. typed() keeps the newest
 * text and starts the timer; writeNow() finds the table, key and field of the current cell and
 * writes the draft; ended() drops what is pending and reports the end to the journal. One grid is
 * followed at a time, the one last typed in.
 */
#include "app/TypingJournal.h"

#include "data/DateValue.h"
#include "data/NewsData.h"
#include "data/Table.h"
#include "widgets/Cp1252.h"
#include "widgets/DbGrid.h"

#include <QGuiApplication>

#include <algorithm>

namespace qb {

TypingJournal::TypingJournal(NewsData& data, std::function<ChangeJournal*()> journal, QObject* parent)
    : QObject(parent)
    , data_(data)
    , journal_(std::move(journal))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TypingJournal::writeNow);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            writeNow();
    });
}

void TypingJournal::watch(DbGrid* grid)
{
    connect(grid, &DbGrid::cellTextEdited, this, [this, grid](const QString& text) { typed(grid, text); });
    connect(grid, &DbGrid::cellEditEnded, this, [this, grid] { ended(grid); });
}

void TypingJournal::typed(DbGrid* grid, const QString& text)
{
    grid_ = grid;
    text_ = text;
    unwritten_ = true;
    // Not restarted by later keys: steady typing is written every second, not only after a pause.
    if (!timer_.isActive())
        timer_.start(delayMs);
}

void TypingJournal::ended(DbGrid* grid)
{
    // An editor closing in another grid must not withdraw the draft of this one. A grid in which
    // nothing was typed ends here too.
    if (grid != grid_)
        return;
    timer_.stop();
    unwritten_ = false;
    grid_.clear();
    if (ChangeJournal* journal = journal_ ? journal_() : nullptr)
        journal->draftEnded();
}

void TypingJournal::writeNow()
{
    timer_.stop();
    ChangeJournal* journal = journal_ ? journal_() : nullptr;
    // Leaves unwritten_ set, so the text is still pending for a later call.
    if (!unwritten_ || !grid_ || !journal || !grid_->tableModel())
        return;
    // Cleared before the checks below: text that cannot be placed or encoded is not tried again
    // until the next key.
    unwritten_ = false;
    const TableModel& model = *grid_->tableModel();
    Table& table = model.table();
    const QModelIndex cell = grid_->currentIndex();
    const auto position = cell.isValid() ? model.tablePositionOf(cell.row()) : std::nullopt;
    const auto& tables = data_.history.tables();
    // For a table outside the list this equals tables.size(), which is refused below before the
    // number is narrowed to a byte.
    const auto number = std::find(tables.begin(), tables.end(), &table) - tables.begin();
    const int keyField = table.fieldIndex(KeyField);
    const auto text = Cp1252::fromQString(text_);
    // A new row not yet stored is kept by the key it was given: should it not be stored before a
    // kill, the next start finds no such row and tells the text instead.
    const bool newRow = cell.isValid() && model.isNewRow(cell.row());
    if ((!position && !newRow) || keyField < 0 || !text
        || number >= static_cast<std::ptrdiff_t>(tables.size()))
        return;
    JournalDraft draft;
    draft.time = FileSystem::local().now();
    draft.table = static_cast<std::uint8_t>(number);
    // A stored row gives the key kept at its position; a new row has no position, so its key comes
    // from the table's current values.
    draft.key = position ? table.storedValueAt(*position, keyField) : table.value(keyField);
    draft.field = model.column(cell.column()).field;
    draft.text = *text;
    if (&table == &data_.MessTable) {
        const Value day = position ? table.storedValueAt(*position, table.fieldIndex(MessFields::Date))
                                   : table.value(MessFields::Date);
        draft.where
            = isNull(day) ? std::string("a new message") : "the message of " + displayDate(asDate(day));
    } else {
        draft.where = "the " + draft.field + " of an action";
    }
    journal->draftTyped(draft);
}

} // namespace qb
