#include "app/ProblemsModel.h"

#include "data/DateValue.h"

#include <QBrush>
#include <QColor>

namespace qb {

void ProblemsModel::setProblems(std::vector<Problem> problems)
{
    beginResetModel();
    problems_ = std::move(problems);
    endResetModel();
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
