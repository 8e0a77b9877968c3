/*
 * Serves a vector of problems to a view as a table of three columns, making a cell's text or
 * colour only when the view asks for it. The vector can be swapped whole, over one run of rows, or
 * over many days in a single pass. Each way announces itself with its own kind of model signal,
 * and rows come or go only between a begin or about-to signal and its partner, the order Qt's
 * views rely on.
 */
#include "app/ProblemsModel.h"

#include "data/DateValue.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace qb {

void ProblemsModel::setProblems(std::vector<Problem> problems)
{
    beginResetModel();
    problems_ = std::move(problems);
    endResetModel();
}

// Only the difference in length is announced as rows removed or inserted, at the end of the old
// range; the overlap is announced as changed data. With 5 old rows from row 10 and 3 fresh ones,
// rows 13 to 14 are removed and 10 to 12 reported changed. With equal lengths only the data change
// is sent, and with an empty overlap none is.
void ProblemsModel::replaceRows(ListRange old, const std::vector<Problem>& fresh)
{
    const auto first = static_cast<int>(old.first);
    const auto was = static_cast<int>(old.count);
    const auto now = static_cast<int>(fresh.size());
    if (now < was)
        beginRemoveRows({}, first + now, first + was - 1);
    else if (now > was)
        beginInsertRows({}, first + was, first + now - 1);
    replaceRange(problems_, old, fresh);
    if (now < was)
        endRemoveRows();
    else if (now > was)
        endInsertRows();
    if (std::min(was, now) > 0)
        emit dataChanged(index(first, 0), index(first + std::min(was, now) - 1, ColumnCount - 1));
}

void ProblemsModel::replaceDays(std::vector<DayProblems> days, DayPart part)
{
    emit layoutAboutToBeChanged();
    // Taken before the list changes, since the old row numbers are needed to work out where each
    // selected or otherwise held index ends up.
    const QModelIndexList before = persistentIndexList();
    const std::vector<ReplacedRange> ranges = qb::replaceDays(problems_, std::move(days), part);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const std::size_t row = rowAfter(ranges, static_cast<std::size_t>(index.row()));
        // A row number past the end of the new list becomes an invalid index, which drops that
        // index.
        after.push_back(
            row < problems_.size() ? this->index(static_cast<int>(row), index.column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

int ProblemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(problems_.size());
}

int ProblemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProblemsModel::data(const QModelIndex& index, int role) const
{
    // The row is tested against the present size before the vector is read, so an index kept from
    // a longer list yields an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Problem& problem = problems_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && column == ProblemColumn)) {
        switch (column) {
        case DateColumn:
            return QString::fromStdString(displayDate(problem.day));
        case TextColumn:
            return QString::fromStdString(problem.excerpt);
        case ProblemColumn:
            return QString::fromStdString(problem.description);
        default:
            return {};
        }
    }
    if (role == Qt::ForegroundRole && column == ProblemColumn
        && (stopsCreate(problem.kind) || stopsLocalPreview(problem.kind)))
        return QBrush(QColor(192, 0, 0));
    return {};
}

QVariant ProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DateColumn:
        return QStringLiteral("Date");
    case TextColumn:
        return QStringLiteral("Message");
    case ProblemColumn:
        return QStringLiteral("Problem");
    default:
        return {};
    }
}

} // namespace qb
