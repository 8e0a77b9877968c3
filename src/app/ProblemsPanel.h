#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "publish/ProblemCheck.h"
#include "publish/ProblemFollowing.h"
#endif

#include <QWidget>

#include <vector>

class QLabel;
class QTreeView;

namespace qb {

class ProblemsModel;

// The list of every problem of the period: date, start of the text, what is wrong. Enter or a double
// click asks the window to go to the problem's message (and action). The list is a view of the
// problems themselves, however many there are.
class ProblemsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ProblemsPanel(QWidget* parent = nullptr);

    // Keeps the selection on the same problem where it still exists.
    void setProblems(std::vector<Problem> problems);
    // A day's problems checked again, the rest of the list left as it is.
    void replaceProblemsOfDay(const DayProblems& fresh);
    // A day's misspellings from a new run of the spelling check.
    void replaceMisspellingsOfDay(const DayProblems& fresh);
    // Each day's problems or misspellings checked again; a few days row by row, many in one pass.
    void replaceDays(std::vector<DayProblems> days, DayPart part);
    const std::vector<Problem>& problems() const;
    int currentProblem() const; // -1 when none is selected
    // The keys go to the list, on the problem selected.
    void focusList();

    // The next or previous problem of the list, wrapping round: selected and gone to.
    void goToNext();
    void goToPrevious();
    // Selects the problem at this index of problems() and goes to it.
    void goToProblem(int index) { choose(index); }
    // The next problem of this kind after the selected one, wrapping round, and goes to it.
    void goToNextOf(ProblemKind kind);
    // Selects the first problem of a message, without going to it.
    void selectMessage(std::int32_t messagePK);

signals:
    // The problem at this index of problems() was chosen.
    void problemChosen(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int index);
    void select(int index);

    void replaceRows(ListRange old, const std::vector<Problem>& fresh);
    void countIn(const std::vector<Problem>& problems, std::size_t first, std::size_t count, int sign);
    void showCaption();

    QLabel* caption_ = nullptr;
    // What the caption counts, kept as the list changes so that no change counts the whole list.
    std::size_t refusing_ = 0;
    std::size_t misspelt_ = 0;
    ProblemsModel* model_ = nullptr;
    QTreeView* list_ = nullptr;
};

} // namespace qb
