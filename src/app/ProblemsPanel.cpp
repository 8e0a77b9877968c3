/*
 * Shows the problem list under a caption of running counts, and turns keys, double clicks and
 * calls from outside into a selected row. Updates come in whole, by day or for many days. Each
 * adjusts the counts for the rows leaving and arriving, hands the rows to the model and then
 * redraws the caption, so counts and rows must change together. Navigation ends in one step that
 * selects the row and then signals its index, while a plain selection sends no signal of the
 * panel's own.
 */
#include "app/ProblemsPanel.h"

#include "app/ProblemsModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace qb {

namespace {

// Identity leaves out the excerpt and description, so a problem still counts as the same one after
// its wording has changed.
bool sameProblem(const Problem& a, const Problem& b)
{
    return a.kind == b.kind && a.day == b.day && a.messagePK == b.messagePK && a.actionPK == b.actionPK;
}

// A total of 12 with 3 refusing and 2 misspelt gives "Problems: 12 (3 stop Create) (2 misspelt)"
// followed by the key hints. A count of zero drops its bracket, and an empty list drops the hints
// too.
QString captionFor(std::size_t total, std::size_t refusing, std::size_t misspelt)
{
    if (total == 0)
        return QStringLiteral("Problems: none");
    QString caption = QStringLiteral("Problems: %1").arg(total);
    if (refusing > 0)
        caption += QStringLiteral(" (%1 stop Create)").arg(refusing);
    if (misspelt > 0)
        caption += QStringLiteral(" (%1 misspelt)").arg(misspelt);
    caption += QStringLiteral("  -  F8 next, Shift+F8 previous, F7 next misspelling, Enter goes to it");
    return caption;
}

} // namespace

ProblemsPanel::ProblemsPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("ProblemsPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    caption_ = new QLabel(captionFor(0, 0, 0), this);
    caption_->setObjectName("ProblemsCaption");
    layout->addWidget(caption_);
    model_ = new ProblemsModel(this);
    list_ = new QTreeView(this);
    list_->setObjectName("ProblemsList");
    list_->setModel(model_);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    // Lets the view take one row's height for all of them instead of measuring each, which matters
    // for very long lists.
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->header()->resizeSection(ProblemsModel::DateColumn, 80);
    list_->header()->resizeSection(ProblemsModel::TextColumn, 280);
    list_->header()->setStretchLastSection(true);
    // Key presses arrive at the list, not at this widget, so Enter has to be caught through a
    // filter on the list.
    list_->installEventFilter(this);
    layout->addWidget(list_);
    connect(
        list_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) { choose(index.row()); });
}

void ProblemsPanel::setProblems(std::vector<Problem> problems)
{
    const int selected = currentProblem();
    // A copy, because the row it comes from goes away when the model takes the new list.
    std::optional<Problem> kept;
    if (selected >= 0)
        kept = model_->problems()[static_cast<std::size_t>(selected)];
    refusing_ = 0;
    misspelt_ = 0;
    // Counted before the move below, which leaves this vector without its rows.
    countIn(problems, 0, problems.size(), 1);
    model_->setProblems(std::move(problems));
    showCaption();
    if (!kept)
        return;
    const std::vector<Problem>& listed = model_->problems();
    const auto same = std::find_if(listed.begin(), listed.end(),
        [&kept](const Problem& problem) { return sameProblem(*kept, problem); });
    // Selects without signalling, so a refresh never sends the editor to a message. If the problem
    // is gone, no row is selected again.
    if (same != listed.end())
        select(static_cast<int>(same - listed.begin()));
}

void ProblemsPanel::replaceProblemsOfDay(const DayProblems& fresh)
{
    replaceRows(problemsOfDay(model_->problems(), fresh.day), fresh.problems);
}

void ProblemsPanel::replaceMisspellingsOfDay(const DayProblems& fresh)
{
    replaceRows(misspellingsOfDay(model_->problems(), fresh.day), fresh.problems);
}

void ProblemsPanel::replaceDays(std::vector<DayProblems> days, DayPart part)
{
    // Row by row, each day moves the rest of the list: fine for the days of a command, not of a slice.
    constexpr std::size_t RowByRowDays = 4;
    if (days.size() <= RowByRowDays) {
        // Each call looks up its day's range afresh, because the day before it may have shifted
        // the rows.
        for (const DayProblems& day : days)
            part == DayPart::Problems ? replaceProblemsOfDay(day) : replaceMisspellingsOfDay(day);
        return;
    }
    // All the old ranges are read from the list while it is still unchanged, and the model then
    // swaps them together. Each day may therefore appear only once: a repeated day would have its
    // old rows subtracted twice.
    for (const DayProblems& day : days) {
        const ListRange old = part == DayPart::Problems ? problemsOfDay(model_->problems(), day.day)
                                                        : misspellingsOfDay(model_->problems(), day.day);
        countIn(model_->problems(), old.first, old.count, -1);
        countIn(day.problems, 0, day.problems.size(), 1);
    }
    model_->replaceDays(std::move(days), part);
    showCaption();
}

void ProblemsPanel::replaceRows(ListRange old, const std::vector<Problem>& fresh)
{
    countIn(model_->problems(), old.first, old.count, -1);
    countIn(fresh, 0, fresh.size(), 1);
    model_->replaceRows(old, fresh);
    showCaption();
}

// Adds or takes away a range's share of both counts. A sign of -1 becomes the largest unsigned
// value, and unsigned addition wraps, so 5 plus it gives 4. Rows must be taken away under the same
// kinds they were added with, or the counts drift from the list.
void ProblemsPanel::countIn(
    const std::vector<Problem>& problems, std::size_t first, std::size_t count, int sign)
{
    for (std::size_t i = first; i < first + count; ++i) {
        if (stopsCreate(problems[i].kind))
            refusing_ += static_cast<std::size_t>(sign);
        if (problems[i].kind == ProblemKind::Misspelling)
            misspelt_ += static_cast<std::size_t>(sign);
    }
}

void ProblemsPanel::showCaption()
{
    caption_->setText(captionFor(model_->problems().size(), refusing_, misspelt_));
}

const std::vector<Problem>& ProblemsPanel::problems() const
{
    return model_->problems();
}

int ProblemsPanel::currentProblem() const
{
    const QModelIndex current = list_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ProblemsPanel::focusList()
{
    list_->setFocus(Qt::OtherFocusReason);
}

void ProblemsPanel::goToNext()
{
    if (problems().empty())
        return;
    const int count = static_cast<int>(problems().size());
    const int current = currentProblem();
    // With 5 rows, row 4 leads to row 0; with no selection the first row is taken.
    choose(current < 0 ? 0 : (current + 1) % count);
}

void ProblemsPanel::goToPrevious()
{
    if (problems().empty())
        return;
    const int count = static_cast<int>(problems().size());
    const int current = currentProblem();
    // Adding the count first keeps the value from going negative: with 5 rows, row 0 gives (0 + 5
    // - 1) % 5 = 4.
    choose(current < 0 ? count - 1 : (current + count - 1) % count);
}

// Looks at every row once, starting after the selected one and ending on it, so a sole match that
// is already selected is chosen again. With no selection, current is -1 and the first step gives
// (-1 + 1 + count) % count = 0. An empty list never enters the loop, so there is no division by
// zero.
void ProblemsPanel::goToNextOf(ProblemKind kind)
{
    const std::vector<Problem>& listed = problems();
    const int count = static_cast<int>(listed.size());
    const int current = currentProblem();
    for (int step = 1; step <= count; ++step) {
        const int index = (current + step + count) % count;
        if (listed[static_cast<std::size_t>(index)].kind == kind) {
            choose(index);
            return;
        }
    }
}

// Scans from the top and leaves the selection alone when the message has no problem listed.
void ProblemsPanel::selectMessage(std::int32_t messagePK)
{
    const std::vector<Problem>& listed = problems();
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (listed[i].messagePK == messagePK) {
            select(static_cast<int>(i));
            return;
        }
}

// The range test also absorbs the -1 that stands for no selection. The row is selected before the
// signal goes out, so a receiver that asks for the current problem gets this one.
void ProblemsPanel::choose(int index)
{
    if (index < 0 || index >= static_cast<int>(problems().size()))
        return;
    select(index);
    emit problemChosen(index);
}

void ProblemsPanel::select(int index)
{
    list_->setCurrentIndex(model_->index(index, ProblemsModel::DateColumn));
}

bool ProblemsPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Enter and a double click go to the problem, whatever the style's activation rule.

    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            choose(currentProblem());
            // Stops the key here, even with nothing selected, so the list does not act on Enter as
            // well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qb
