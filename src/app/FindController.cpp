/*
 * Ties the find bar to the message table and to the grid's row filter: it searches, steps through
 * the matches, replaces text and narrows the rows shown. Searching, counting and replacing go
 * through refresh(), which searches again only when something the result depends on has changed;
 * the matches, the matcher and the pattern error therefore belong together with the state in
 * searched_. The bar's buttons run named commands instead of calling methods here. Setting or
 * clearing the filter raises a generation number, which makes the next refresh() search anew.
 */
#include "app/FindController.h"

#include "app/CommandList.h"
#include "app/FindBar.h"
#include "app/MessageFilterDialog.h"
#include "app/MessagePanel.h"
#include "app/ReplaceAllDialog.h"
#include "data/DateValue.h"
#include "find/Pcre2Matcher.h"
#include "find/Replacement.h"
#include "widgets/Cp1252.h"
#include "widgets/DbGrid.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace qb {

FindController::FindController(NewsData& data, PeriodHost& host, MessagePanel& messages, MessageBoxes& boxes,
    const CommandList& commands, std::function<bool(std::int32_t)> hasProblem, QStatusBar* statusBar,
    QWidget* window)
    : QObject(window)
    , data_(data)
    , host_(host)
    , messages_(messages)
    , boxes_(boxes)
    , hasProblem_(std::move(hasProblem))
    , window_(window)
{
    bar_ = new FindBar(&messages);
    messages.addBelowGrid(bar_);
    results_ = new QTreeWidget(&messages);
    results_->setObjectName("FindResults");
    results_->setRootIsDecorated(false);
    results_->setHeaderLabels({ "Date", "Message outside the period" });
    results_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    results_->setMaximumHeight(120);
    results_->hide();
    messages.addBelowGrid(results_);
    connect(results_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
        // showResults() fills the list in the order of outside_, so a row's index is also the
        // index of its match.
        const int index = results_->indexOfTopLevelItem(item);
        if (index >= 0 && index < static_cast<int>(outside_.size()))
            offerWidening(outside_[static_cast<std::size_t>(index)]);
    });
    connect(bar_, &FindBar::optionsChanged, this, [this] { showCount(); });
    // These lambdas hold `commands` by reference, so the list must outlive the connections.
    connect(bar_, &FindBar::nextWanted, this, [&commands] { commands.trigger("FindNext1"); });
    connect(bar_, &FindBar::previousWanted, this, [&commands] { commands.trigger("FindPrevious1"); });
    connect(bar_, &FindBar::replaceWanted, this, [&commands] { commands.trigger("ReplaceOne1"); });
    connect(bar_, &FindBar::replaceAllWanted, this, [&commands] { commands.trigger("ReplaceAll1"); });
    connect(bar_, &FindBar::closed, this, [this] { closeBar(); });

    filterStatus_ = new QPushButton(statusBar);
    filterStatus_->setObjectName("FilterStatus");
    filterStatus_->setFlat(true);
    filterStatus_->setToolTip("Click to clear the filter (Ctrl+Shift+F)");
    filterStatus_->hide();
    statusBar->addWidget(filterStatus_);
    connect(filterStatus_, &QPushButton::clicked, this, [&commands] { commands.trigger("ClearFilter1"); });
    connect(messages.model(), &QAbstractItemModel::modelReset, this, [this] { showFilterStatus(); });
    connect(messages.model(), &QAbstractItemModel::dataChanged, this, [this] { showFilterStatus(); });
    // The count follows the grid: at once for a move, once edits pause for a change of the rows.
    countTimer_ = new QTimer(this);
    // Each start() begins the wait afresh, so a burst of edits gives one count: changes at 0, 100
    // and 200 ms are counted at 450 ms.
    countTimer_->setSingleShot(true);
    connect(countTimer_, &QTimer::timeout, this, [this] {
        if (bar_->isVisible())
            showCount();
    });
    const auto countSoon = [this] { countTimer_->start(250); };
    connect(messages.model(), &QAbstractItemModel::modelReset, countTimer_, countSoon);
    connect(messages.model(), &QAbstractItemModel::dataChanged, countTimer_, countSoon);
    // With the change count as it was at the last search, only the "3 of 12" part can be out of
    // date, and it is cheap to renew. After an edit the timer does the counting instead, so moving
    // while editing does not search each time.
    connect(messages.model(), &TableModel::currentRowChanged, this, [this] {
        if (bar_->isVisible() && searched_ && searched_->changes == data_.MessTable.changeCount())
            showCount();
    });
    // Alt+A only while the bar has the focus.
    bar_->addAction(commands["ReplaceAll1"]);
}

FindController::~FindController()
{
    // The narrowing callback captures `this`; left in the panel it would be called on a destroyed
    // object.
    messages_.setRowNarrowing({});
}

SearchScope FindController::scope() const
{
    return bar_->wholeSchedule() ? SearchScope::WholeSchedule : SearchScope::Period;
}

// The search runs again when the pattern, its options, the rows, the period or the filter changed.
bool FindController::refresh()
{
    const FindOptions options = bar_->options();
    // The table's change count stands for its rows and filterGeneration_ for the filter, so
    // neither has to be compared in full.
    const SearchedState state { data_.MessTable.changeCount(), data_.PeriodFrom(), data_.PeriodTo(),
        options.pattern, options.matchCase, options.wholeWords, options.regularExpression,
        bar_->wholeSchedule(), filterGeneration_ };
    // The same state gives the same answer without searching. A null matcher_ means the pattern
    // was empty or refused, so a bad pattern is not compiled again until something changes.
    if (searched_ == state)
        return matcher_ != nullptr;
    searched_ = state;
    found_.clear();
    outside_.clear();
    matcher_.reset();
    // An empty pattern and a bad one both return false; only the bad one leaves a text here, which
    // is how showCount() tells them apart.
    patternError_.clear();
    if (options.pattern.empty())
        return false;
    try {
        matcher_ = std::make_unique<Pcre2Matcher>(options);
    } catch (const PatternError& error) {
        patternError_ = error.what();
        return false;
    }
    // Matches outside the period go to the list without asking the filter. Those inside keep the
    // order they were found in, and go() counts on that order being by position.
    for (FoundMessage& found : findMessages(data_, *matcher_, scope())) {
        if (!found.inPeriod)
            outside_.push_back(std::move(found));
        else if (reachable(found))
            found_.push_back(std::move(found));
    }
    return true;
}

const std::vector<FoundMessage>& FindController::matches()
{
    // The result is a reference to found_, whose contents last only until a later refresh()
    // searches again.
    refresh();
    return found_;
}

// A match of the period that the grid's filter hides is passed over.
bool FindController::reachable(const FoundMessage& found) const
{
    return !narrowing_ || narrowing_->accepts(found.position);
}

void FindController::showFind()
{
    bar_->open(false);
    showCount();
}

void FindController::showReplace()
{
    bar_->open(true);
    showCount();
}

void FindController::findNext()
{
    go(true);
}

void FindController::findPrevious()
{
    go(false);
}

// The next or previous match after the grid's current message, wrapping round.
void FindController::go(bool forwards)
{
    // With the bar closed but a pattern still in it, the search goes on without opening the bar.
    if (!bar_->isVisible() && bar_->options().pattern.empty()) {
        showFind();
        return;
    }
    if (!refresh() || found_.empty()) {
        showCount();
        return;
    }
    Table& messages = data_.MessTable;
    const std::optional<std::size_t> cursor = messages.cursorPosition();
    // The strict comparisons pass over the current message. With matches at 2, 5 and 9 and the
    // cursor at 5, next is 9 and previous is 2; from 9, next wraps round to 2. Without a cursor,
    // next takes the first match and previous the last.
    const auto after = std::find_if(found_.begin(), found_.end(),
        [&](const FoundMessage& found) { return !cursor || found.position > *cursor; });
    // Searching from the back makes the first hit the nearest match before the cursor.
    const auto before = std::find_if(found_.rbegin(), found_.rend(),
        [&](const FoundMessage& found) { return cursor && found.position < *cursor; });
    const FoundMessage& target = forwards ? (after != found_.end() ? *after : found_.front())
                                          : (before != found_.rend() ? *before : found_.back());
    messages.moveTo(target.position);
    showCount();
}

void FindController::showCount()
{
    const bool usable = refresh();
    if (!patternError_.empty()) {
        bar_->showCount(QString::fromStdString(patternError_), true);
    } else if (!usable) {
        bar_->showCount(QString());
    } else {
        const std::optional<std::size_t> cursor = data_.MessTable.cursorPosition();
        const auto current = std::find_if(found_.begin(), found_.end(),
            [&](const FoundMessage& found) { return cursor && found.position == *cursor; });
        // On the third of 12 matches this reads "3 of 12"; with the cursor on a message that does
        // not match, "12 matches".
        QString text = found_.empty() ? QStringLiteral("No match in the period")
            : current != found_.end()
            ? QString("%1 of %2").arg(current - found_.begin() + 1).arg(found_.size())
            : found_.size() == 1 ? QStringLiteral("1 match")
                                 : QString("%1 matches").arg(found_.size());
        if (!outside_.empty())
            text += QString(", %1 outside the period").arg(outside_.size());
        // Red is for no match anywhere: matches outside the period alone still count as a success.
        bar_->showCount(text, found_.empty() && outside_.empty());
    }
    // This runs in the failing cases too, where refresh() has emptied outside_, so no old results
    // stay on show.
    showResults();
}

void FindController::showResults()
{
    results_->clear();
    QList<QTreeWidgetItem*> items;
    for (const FoundMessage& found : outside_)
        items << new QTreeWidgetItem(
            QStringList { QString::fromStdString(displayDate(found.date)), Cp1252::toQString(found.text) });
    results_->addTopLevelItems(items);
    // Find Next also works with the bar closed, and the list must not appear then.
    results_->setVisible(bar_->isVisible() && !outside_.empty());
}

void FindController::closeBar()
{
    // The pattern stays in the hidden bar for the next search.
    bar_->hide();
    results_->hide();
    messages_.messageGrid()->setFocus();
}

// A match outside the period: the period may grow to its day, and the grid goes to it.
void FindController::offerWidening(const FoundMessage& found)
{
    const std::string day = displayDate(found.date);
    if (!boxes_.choose("Outside the period",
            "The message of " + day + " is outside the period. Widen the period to " + day + "?", "Widen",
            "Cancel"))
        return;
    // floor() drops the time of day, and min and max only ever widen the period. For a message at
    // 45000.75 and a period from 45002 to 45005, the new period runs from 45000 to 45005, the days
    // between included.
    const double from = std::min(data_.PeriodFrom(), std::floor(found.date));
    const double to = std::max(data_.PeriodTo(), std::floor(found.date));
    data_.setPeriod(from, to);
    host_.ShowPeriod();
    host_.DateTimePickerChange(); // writes "range" with the new period
    if (const auto position = data_.MessTable.findByKey(MessFields::PK, Value { found.pk }))
        data_.MessTable.moveTo(*position);
    showCount();
    messages_.messageGrid()->setFocus();
}

void FindController::replaceOne()
{
    if (!refresh() || found_.empty()) {
        showCount();
        return;
    }
    const std::optional<std::size_t> cursor = data_.MessTable.cursorPosition();
    const auto current = std::find_if(found_.begin(), found_.end(),
        [&](const FoundMessage& found) { return cursor && found.position == *cursor; });
    // As in any editor: the first press goes to a match, the next replaces it.
    if (current != found_.end()) {
        const PlannedReplacement planned = planReplacement(*current, *matcher_, bar_->replacement());
        if (planned.characterNotHeld)
            boxes_.information("The new text of the message of " + displayDate(current->date)
                + " has a character Windows-1252 cannot hold; the message is left as it is.");
        else
            storeReplacements(data_, { planned }, false);
    }
    // go() refreshes first, so a stored change is searched again before the next match is picked.
    // It also moves on when the new text was refused, or when the cursor was not on a match to
    // begin with.
    go(true);
}

void FindController::replaceAll()
{
    if (!refresh()) {
        showCount();
        return;
    }
    // An empty found_ is no reason to stop here, since a search of the whole schedule may have
    // matches only outside the period.
    const std::vector<PlannedReplacement> plan = planAll();
    if (plan.empty()) {
        boxes_.information("No message would change.");
        return;
    }
    ReplaceAllDialog preview(plan, window_);
    if (preview.exec() != QDialog::Accepted)
        return;
    // The plan stored is the one the preview showed; it is not worked out again after the user
    // agrees.
    storeReplacements(data_, plan);
    showCount();
}

std::size_t FindController::replaceAllNow()
{
    // Without a usable pattern nothing is stored and no box is shown; the caller just gets 0.
    if (!refresh())
        return 0;
    const std::size_t stored = storeReplacements(data_, planAll());
    showCount();
    return stored;
}

// Every match the bar reaches: the filter's hidden messages of the period are left alone.
std::vector<PlannedReplacement> FindController::planAll() const
{
    // matcher_ is dereferenced unchecked, so refresh() must have returned true before this is
    // called.
    std::vector<PlannedReplacement> plan = planReplaceAll(data_, *matcher_, bar_->replacement(), scope());
    std::erase_if(
        plan, [this](const PlannedReplacement& p) { return p.message.inPeriod && !reachable(p.message); });
    return plan;
}

void FindController::chooseFilter()
{
    MessageFilterDialog dialog(window_);
    // The dialog opens on the filter in force, or on an empty one. Accepting one that narrows
    // nothing removes the filter through setFilter().
    dialog.showFilter(narrowing_ ? narrowing_->filter() : MessageFilter {});
    if (dialog.exec() != QDialog::Accepted)
        return;
    setFilter(dialog.filter());
}

void FindController::setFilter(const MessageFilter& filter)
{
    // A filter that narrows nothing counts as none, so a narrowing_ that is set always hides rows
    // by some condition.
    if (!filter.narrows()) {
        clearFilter();
        return;
    }
    // A pattern that is no regular expression is refused here, with the filter as it was.
    auto narrowing = std::make_unique<MessageNarrowing>(data_.MessTable, filter, hasProblem_);
    // This comes before setRowNarrowing() because the callback reads narrowing_ through `this`
    // whenever it is called, and does so without a null check.
    narrowing_ = std::move(narrowing);
    ++filterGeneration_;
    messages_.setRowNarrowing([this](std::size_t position) { return narrowing_->accepts(position); });
    // The current message hidden: the first one shown becomes current.
    TableModel* model = messages_.model();
    // A negative current row means that the grid has none.
    if (model->currentRow() < 0 && model->rowCount() > 0)
        model->setCurrentRow(0);
    showFilterStatus();
    if (bar_->isVisible())
        showCount();
}

void FindController::clearFilter()
{
    if (!narrowing_)
        return;
    // The callback has to go before narrowing_ does, since it would otherwise dereference a null
    // pointer.
    messages_.setRowNarrowing({});
    narrowing_.reset();
    ++filterGeneration_;
    showFilterStatus();
    if (bar_->isVisible())
        showCount();
}

std::optional<std::string> FindController::filterDescription() const
{
    // No value means no filter, which a caller can tell from any description text.
    if (!narrowing_)
        return std::nullopt;
    return narrowing_->filter().description();
}

void FindController::showFilterStatus()
{
    if (!narrowing_) {
        filterStatus_->hide();
        return;
    }
    const TableModel* model = messages_.model();
    // The empty row for a new message is in rowCount() but is no message: 13 rows with it count as
    // 12.
    filterStatus_->setText(QString::fromStdString(filterStatusText(narrowing_->filter(),
        static_cast<std::size_t>(model->rowCount()) - (model->hasNewRow() ? 1 : 0), model->viewSize())));
    filterStatus_->show();
}

} // namespace qb
