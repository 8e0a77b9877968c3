#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "publish/ProblemCheck.h"
#include "publish/ProblemFollowing.h"
#endif

#include <QAbstractTableModel>

#include <vector>

namespace qb {

// The problems of the period as rows of date, start of the text and what is wrong, made when a row
// is shown: a period of years may have hundreds of thousands, and nothing is held per row beside the
// problem itself. What stops publishing is red; the description is its own tooltip.
class ProblemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DateColumn, TextColumn, ProblemColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setProblems(std::vector<Problem> problems);
    // Entries checked again: only these rows are taken out and put in.
    void replaceRows(ListRange old, const std::vector<Problem>& fresh);
    // Many days' entries at once, in one pass over the list; the selection stays on its rows.
    void replaceDays(std::vector<DayProblems> days, DayPart part);
    const std::vector<Problem>& problems() const { return problems_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<Problem> problems_;
};

} // namespace qb
