#include "app/ProblemsController.h"

#include "app/MessagePanel.h"
#include "app/MonthCalendar.h"
#include "app/ProblemsPanel.h"
#include "data/DateValue.h"
#include "data/ScopeGuard.h"
#include "editing/Preview.h"
#include "widgets/Cp1252.h"
#include "widgets/DbGrid.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qb {

ProblemsController::ProblemsController(
    NewsData& data, PeriodHost& host, MessagePanel& messages, QWidget* window)
    : QObject(window)
    , data_(data)
    , host_(host)
    , messages_(messages)
    , window_(window)
{
    panel_ = new ProblemsPanel(window);
    panel_->hide();
    connect(panel_, &ProblemsPanel::problemChosen, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(panel_->problems().size()))
            goTo(panel_->problems()[static_cast<std::size_t>(index)]);
    });
    messages_.setProblemMark([this](std::int32_t key) { return hasProblem(key); });
    data_.MessTable.addObserver(this);
    data_.ActionTable.addObserver(this);
    storedChanges_ = data_.history.subscribeStored([this](const Table& table, const RowChange& change) {
        touched_.note(table, change);
        if (whole_ && whole_->sliceRunning)
            sinceSlice_.note(table, change);
    });
    sliceTimer_ = new QTimer(this);
    sliceTimer_->setSingleShot(true);
    connect(sliceTimer_, &QTimer::timeout, this, [this] { readSlice(); });
    connect(&slice_, &QFutureWatcherBase::finished, this, [this] { sliceDone(); });
    noteTimer_ = new QTimer(this);
    noteTimer_->setSingleShot(true);
    connect(noteTimer_, &QTimer::timeout, this, [this] {
        if (inputNote_)
            inputNote_->clear();
    });
    refreshSoon();
}

ProblemsController::~ProblemsController()
{
    slice_.waitForFinished();
    data_.MessTable.removeObserver(this);
    data_.ActionTable.removeObserver(this);
    messages_.setProblemMark({});
    messages_.setSpellingMark({});
}

void ProblemsController::setPanelAction(QAction* action)
{
    panelAction_ = action;
    action->setCheckable(true);
    // isVisibleTo tells whether the panel would show once its parent does; isVisible would be
    // false as long as the main window is not yet on screen.
    action->setChecked(panel_->isVisibleTo(panel_->parentWidget()));
}

void ProblemsController::panelChosen(bool visible)
{
    chosenVisible_ = visible;
    showPanel();
}

const std::vector<Problem>& ProblemsController::problems() const
{
    return panel_->problems();
}

void ProblemsController::showPanel()
{
    // Once the editor has chosen, that choice holds whatever the check finds; before that, the
    // panel follows whether there are problems.
    const bool visible = chosenVisible_.value_or(!problems().empty());
    panel_->setVisible(visible);
    if (panelAction_)
        panelAction_->setChecked(visible);
}

void ProblemsController::tableChanged(Table& table, TableChange change)
{
    if (change != TableChange::CursorMoved) {
        if (!data_.history.started())
            wholeCheckDue_ = true;
        refreshSoon();
        return;
    }
    // The status bar tells of the message now current until its text is edited.
    if (&table == &data_.MessTable && typingStatus_)
        typingStatus_->setText(table.currentRowVisible() ? QString::fromStdString(qb::typingStatus(
                                   table.asInteger(MessFields::Type), table.asString(MessFields::Message)))
                                                         : QString());
}

void ProblemsController::refreshSoon()
{
    // The changes are followed day by day, at once after the command; a whole check of a big schedule
    // goes to the background, its slices read between the commands.
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] { refresh(false); });
}

void ProblemsController::refreshNow()
{
    refresh(true);
}

void ProblemsController::refresh(bool complete)
{
    refreshPending_ = false;
    // Most notices only say a view was re-read (every cursor move refreshes the action list): with the
    // same rows and period the problems are the same, and re-checking a big period per key costs.
    const CheckedState state { data_.MessTable.changeCount(), data_.ActionTable.changeCount(),
        data_.ActTable.changeCount(), data_.AllParamTable.changeCount(), data_.PeriodFrom(),
        data_.PeriodTo() };
    if (checked_ == state) {
        if (complete)
            finishWholeCheck();
        return;
    }
    // Only the days the changes touched are checked again while the period and the catalogue stay.
    const bool followable = checked_ && !wholeCheckDue_ && checked_->catalogue == state.catalogue
        && checked_->parameters == state.parameters && checked_->from == state.from
        && checked_->to == state.to;
    checked_ = state;
    if (followable)
        if (const auto fresh = checkDays(data_, touched_.take())) {
            followDays(*fresh);
            if (complete)
                finishWholeCheck();
            return;
        }
    wholeCheckDue_ = false;
    touched_.clear();
    if (!complete && data_.MessTable.rowCount() >= BigScheduleRows && gridInDateOrder(data_)
        && data_.PeriodFrom() <= data_.PeriodTo()) {
        startWholeCheck();
        return;
    }
    // A slice still in the background belongs to a check now replaced.
    slice_.waitForFinished();
    whole_.reset();
    sliceTimer_->stop();
    // The panel keeps the one list: a big period's problems are worth not holding twice.
    listProblems(findPeriodProblems(data_));
    showCheckedState();
}

void ProblemsController::startWholeCheck()
{
    // A slice still in the background belongs to the check now replaced; its result is dropped.
    slice_.waitForFinished();
    whole_ = WholeCheck { wholeDays(data_.PeriodFrom()), wholeDays(data_.PeriodTo()), 0, 0, false };
    listProblems({});
    showCheckedState();
    sliceTimer_->start(0);
}

void ProblemsController::readSlice()
{
    if (!whole_ || whole_->sliceRunning)
        return;
    if (whole_->nextDay > whole_->lastDay) {
        whole_.reset();
        return;
    }
    // About SliceMessages messages from the first day not yet read, to the end of the last day they reach.
    const Table& messages = data_.MessTable;
    const double from = data_.PeriodFrom();
    const double to = data_.PeriodTo();
    const std::size_t start = firstPositionOfDay(data_, whole_->nextDay, from);
    long long last = whole_->lastDay;
    if (start + SliceMessages < messages.rowCount()) {
        const Value date = messages.valueAt(start + SliceMessages, messages.fieldIndex(MessFields::Date));
        if (!isNull(date))
            last = std::clamp(wholeDays(asDate(date)), whole_->nextDay, whole_->lastDay);
    }
    std::vector<long long> days;
    for (long long day = whole_->nextDay; day <= last; ++day)
        days.push_back(day);
    const MessagesInPlace reader(data_, from, to, days);
    std::vector<MessageRead> snapshot;
    snapshot.reserve(reader.size());
    for (std::size_t i = 0; i < reader.size(); ++i)
        snapshot.push_back(reader.read(i));
    whole_->sliceFirst = whole_->nextDay;
    whole_->sliceLast = last;
    whole_->nextDay = last + 1;
    whole_->sliceRunning = true;
    sinceSlice_.clear();
    slice_.setFuture(QtConcurrent::run([snapshot = std::move(snapshot), days = std::move(days), from, to] {
        std::vector<std::vector<Problem>> found = findProblemsOfDays(MessageList(snapshot), days, from, to);
        std::vector<DayProblems> result;
        result.reserve(days.size());
        for (std::size_t i = 0; i < days.size(); ++i)
            result.push_back({ days[i], std::move(found[i]) });
        return result;
    }));
}

void ProblemsController::sliceDone()
{
    // finishWholeCheck may have taken the result before the watcher tells of it.
    if (!whole_ || !whole_->sliceRunning || !slice_.isFinished())
        return;
    whole_->sliceRunning = false;
    followDays(slice_.result());
    // What changed in the slice's days after it was read is checked again from the tables.
    std::vector<long long> changed = sinceSlice_.take();
    std::erase_if(
        changed, [this](long long day) { return day < whole_->sliceFirst || day > whole_->sliceLast; });
    if (!changed.empty())
        if (const auto fresh = checkDays(data_, changed))
            followDays(*fresh);
    if (whole_->nextDay > whole_->lastDay)
        whole_.reset();
    else
        sliceTimer_->start(0);
}

void ProblemsController::finishWholeCheck()
{
    if (!whole_)
        return;
    sliceTimer_->stop();
    if (whole_->sliceRunning) {
        slice_.waitForFinished();
        sliceDone();
    }
    if (!whole_)
        return;
    std::vector<long long> days;
    for (long long day = whole_->nextDay; day <= whole_->lastDay; ++day)
        days.push_back(day);
    whole_.reset();
    if (const auto fresh = checkDays(data_, days))
        followDays(*fresh);
}

void ProblemsController::showCheckedState()
{
    if (calendar_ && calendarWindow_ && calendarWindow_->isVisible())
        calendar_->setPeriod(data_.PeriodFrom(), data_.PeriodTo());
}

void ProblemsController::mark(const Problem& problem, bool on)
{
    if (!problem.messagePK || problem.kind == ProblemKind::Misspelling)
        return;
    if (on) {
        ++marked_[*problem.messagePK];
        return;
    }
    const auto found = marked_.find(*problem.messagePK);
    if (found != marked_.end() && --found->second == 0)
        marked_.erase(found);
}

void ProblemsController::followDays(const std::vector<DayProblems>& days)
{
    for (const DayProblems& day : days) {
        const ListRange old = problemsOfDay(problems(), day.day);
        for (std::size_t i = old.first; i < old.first + old.count; ++i)
            mark(problems()[i], false);
        for (const Problem& problem : day.problems)
            mark(problem, true);
    }
    panel_->replaceDays(days, DayPart::Problems);
    showPanel();
    messages_.setProblemMark([this](std::int32_t key) { return hasProblem(key); });
    showCheckedState();
}

// The problems found and the misspellings, day by day, each day's problems before its misspellings.
void ProblemsController::listProblems(std::vector<Problem> found)
{
    if (misspellingsShown_ && !misspellings_.empty()) {
        std::vector<Problem> merged;
        merged.reserve(found.size() + misspellings_.size());
        std::merge(found.begin(), found.end(), misspellings_.begin(), misspellings_.end(),
            std::back_inserter(merged), [](const Problem& a, const Problem& b) { return a.day < b.day; });
        found = std::move(merged);
    }
    panel_->setProblems(std::move(found));
    marked_.clear();
    for (const Problem& problem : problems())
        mark(problem, true);
    showPanel();
    messages_.setProblemMark([this](std::int32_t key) { return hasProblem(key); });
}

// A new run of the spelling check mostly finds what the last one found: only the days whose
// misspellings differ are put in place, so that no change costs a walk over the whole list.
void ProblemsController::setMisspellings(std::vector<Problem> misspellings)
{
    const std::vector<long long> changed = daysThatDiffer(misspellings_, misspellings);
    const auto count = [this](const std::vector<Problem>& list, ListRange range, int sign) {
        for (std::size_t i = range.first; i < range.first + range.count; ++i) {
            if (!list[i].messagePK)
                continue;
            auto& n = misspelt_[*list[i].messagePK];
            n += static_cast<std::uint32_t>(sign);
            if (n == 0)
                misspelt_.erase(*list[i].messagePK);
        }
    };
    std::vector<DayProblems> fresh;
    fresh.reserve(changed.size());
    for (const long long day : changed) {
        count(misspellings_, entriesOfDay(misspellings_, day), -1);
        const ListRange now = entriesOfDay(misspellings, day);
        count(misspellings, now, 1);
        fresh.push_back({ day,
            { misspellings.begin() + static_cast<std::ptrdiff_t>(now.first),
                misspellings.begin() + static_cast<std::ptrdiff_t>(now.first + now.count) } });
    }
    // The last run's entries are freed on a worker: hundreds of thousands of them take a moment.
    if (misspellings_.size() >= BigScheduleRows)
        (void)QtConcurrent::run([old = std::exchange(misspellings_, std::move(misspellings))] {});
    else
        misspellings_ = std::move(misspellings);
    if (!misspellingsShown_)
        return;
    const bool any = !fresh.empty();
    panel_->replaceDays(std::move(fresh), DayPart::Misspellings);
    if (any) {
        showPanel();
        messages_.setSpellingMark([this](std::int32_t key) { return hasMisspelling(key); });
    }
}

void ProblemsController::showMisspellings(bool shown)
{
    misspellingsShown_ = shown;
    // Hidden, they leave the grid's marks too: the View menu's choice is of the whole window.
    if (shown)
        messages_.setSpellingMark([this](std::int32_t key) { return hasMisspelling(key); });
    else
        messages_.setSpellingMark({});
    std::vector<Problem> found = problems();
    std::erase_if(found, [](const Problem& problem) { return problem.kind == ProblemKind::Misspelling; });
    listProblems(std::move(found));
}

void ProblemsController::goToNextMisspelling()
{
    if (refreshPending_ || whole_)
        refreshNow();
    panel_->goToNextOf(ProblemKind::Misspelling);
}

// Docked beside the grid it navigates, so the message a day leads to stays in sight.
void ProblemsController::showCalendar()
{
    if (!calendarWindow_) {
        auto* dock = new QDockWidget(QStringLiteral("Month Calendar"), window_);
        dock->setObjectName("MonthCalendarWindow");
        calendar_ = new MonthCalendar(dock);
        dock->setWidget(calendar_);
        calendar_->setOverviewSource(
            [this](double from, double to) { return overviewOfDays(data_, from, to); });
        calendar_->showMonthOf(data_.PeriodFrom());
        connect(calendar_, &MonthCalendar::dayChosen, this, [this](double day) {
            if (day < std::floor(data_.PeriodFrom()) || day > data_.PeriodTo())
                tell(QString::fromStdString(displayDate(day)) + " is outside the period.");
            else
                goToDay(day);
        });
        connect(calendar_, &MonthCalendar::closeRequested, dock, &QWidget::hide);
        // Closed with Esc or its close button, it gives the keys back to the grid.
        connect(dock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
            if (!visible)
                messages_.messageGrid()->setFocus();
        });
        if (auto* main = qobject_cast<QMainWindow*>(window_.data())) {
            main->addDockWidget(Qt::RightDockWidgetArea, dock);
            main->resizeDocks({ dock }, { calendar_->minimumSizeHint().width() }, Qt::Horizontal);
        } else
            dock->setFloating(true);
        calendarWindow_ = dock;
        connect(calendar_, &MonthCalendar::messagesDropped, this,
            [this](const std::vector<std::int32_t>& keys, double day, bool copy) {
                if (onMessagesDropped)
                    onMessagesDropped(keys, day, copy);
            });
    }
    calendar_->setPeriod(data_.PeriodFrom(), data_.PeriodTo());
    calendarWindow_->show();
    calendarWindow_->raise();
    calendar_->setFocus(Qt::OtherFocusReason);
}

void ProblemsController::goToNext()
{
    goFromHere(true);
}

void ProblemsController::goToPrevious()
{
    goFromHere(false);
}

// F8 goes on through the list while the editor stays on the problem it went to, and otherwise from
// the current message: to the nearest problem after it (Shift+F8: before it), wrapping round.
void ProblemsController::goFromHere(bool forwards)
{
    // F8 right after a change goes by the problems as they are now, not as last checked.
    if (refreshPending_ || whole_)
        refreshNow();
    const std::vector<Problem>& all = problems();
    const std::optional<std::size_t> cursor = data_.MessTable.cursorPosition();
    if (all.empty())
        return;
    if (panel_->currentProblem() >= 0 && cursor == visitedPosition_) {
        forwards ? panel_->goToNext() : panel_->goToPrevious();
        return;
    }
    const GridPlace here { cursor.value_or(0), cursor ? 1 : 0 };
    // The list is in day order, but within a day the misspellings follow the other problems: the
    // day is found by halving, and the nearest entry by looking at that day's entries only.
    using Entry = std::vector<Problem>::const_iterator;
    const auto dayBefore = [](const Problem& problem, double day) { return problem.day < day; };
    const auto dayAfter = [](double day, const Problem& problem) { return day < problem.day; };
    // The nearest entry of [first, last) on the wanted side of `from` (ties: the first in list
    // order forwards, the last backwards, as the list is walked), or `last` if none is.
    const auto nearestIn = [&](Entry first, Entry last, std::optional<GridPlace> from) {
        Entry best = last;
        GridPlace bestPlace {};
        for (Entry entry = first; entry != last; ++entry) {
            const GridPlace place = placeOf(*entry);
            if (from && (forwards ? !(*from < place) : !(place < *from)))
                continue;
            if (best == last || (forwards ? place < bestPlace : !(place < bestPlace))) {
                best = entry;
                bestPlace = place;
            }
        }
        return best;
    };
    // The current message's day; without one, F8 looks from the list's start and Shift+F8 from its end.
    std::optional<double> hereDay;
    if (cursor && data_.MessTable.currentRowVisible())
        if (const Value date = data_.MessTable.value(MessFields::Date); !isNull(date))
            hereDay = static_cast<double>(wholeDays(asDate(date)));
    Entry found = all.end();
    if (forwards) {
        Entry dayStart = all.begin();
        if (hereDay)
            dayStart = std::lower_bound(all.begin(), all.end(), *hereDay, dayBefore);
        while (dayStart != all.end() && found == all.end()) {
            const Entry dayEnd = std::upper_bound(dayStart, all.end(), dayStart->day, dayAfter);
            found = nearestIn(dayStart, dayEnd, here);
            if (found == dayEnd)
                found = all.end();
            dayStart = dayEnd;
        }
        if (found == all.end()) // round to the first day's nearest to the grid's start
            found = nearestIn(all.begin(),
                std::upper_bound(all.begin(), all.end(), all.front().day, dayAfter), std::nullopt);
    } else {
        Entry dayEnd = all.end();
        if (hereDay)
            dayEnd = std::upper_bound(all.begin(), all.end(), *hereDay, dayAfter);
        else if (!cursor)
            dayEnd = all.begin(); // nothing lies before the grid's start
        while (dayEnd != all.begin() && found == all.end()) {
            const Entry dayStart = std::lower_bound(all.begin(), dayEnd, std::prev(dayEnd)->day, dayBefore);
            found = nearestIn(dayStart, dayEnd, here);
            if (found == dayEnd)
                found = all.end();
            dayEnd = dayStart;
        }
        if (found == all.end()) // round to the last day's nearest to the grid's end
            found = nearestIn(
                std::lower_bound(all.begin(), all.end(), all.back().day, dayBefore), all.end(), std::nullopt);
    }
    panel_->goToProblem(static_cast<int>(found - all.begin()));
}

// A message's problem sits at its row; a day's problem just before the first row of its day.
ProblemsController::GridPlace ProblemsController::placeOf(const Problem& problem) const
{
    const Table& messages = data_.MessTable;
    if (problem.messagePK)
        if (const auto position = messages.findVisible(MessFields::PK, Value { *problem.messagePK }))
            return { *position, 1 };
    const double day = std::floor(problem.day);
    if (messages.currentOrderIsAscendingBy(MessFields::Date))
        return { messages.lowerBoundInCurrentOrder(Value { DateValue { day } }), 0 };
    const int dateField = messages.fieldIndex(MessFields::Date);
    std::size_t position = 0;
    while (position < messages.rowCount()
        && (!messages.passesFilterAt(position) || isNull(messages.valueAt(position, dateField))
            || asDate(messages.valueAt(position, dateField)) < day))
        ++position;
    return { position, 0 };
}

void ProblemsController::goTo(const Problem& problem)
{
    Table& messages = data_.MessTable;
    if (!problem.messagePK) {
        goToDay(problem.day);
        return;
    }
    const auto position = messages.findVisible(MessFields::PK, Value { *problem.messagePK });
    if (!position)
        return;
    messages.moveTo(*position);
    visitedPosition_ = messages.cursorPosition();
    QWidget* focus = messages_.messageGrid();
    if (problem.actionPK) {
        Table& actions = data_.ActionTable;
        if (const auto action = actions.findVisible(ActionFields::PK, Value { *problem.actionPK })) {
            actions.moveTo(*action);
            if (QWidget* actionGrid = window_ ? window_->findChild<QWidget*>("DBGrid2") : nullptr)
                focus = actionGrid;
        }
    }
    if (focus)
        focus->setFocus();
}

void ProblemsController::goToDay(double day)
{
    Table& messages = data_.MessTable;
    const ScopeGuard visited([this] { visitedPosition_ = data_.MessTable.cursorPosition(); });
    const int dateField = messages.fieldIndex(MessFields::Date);
    for (std::size_t position = 0; position < messages.rowCount(); ++position) {
        if (!messages.passesFilterAt(position))
            continue;
        const Value date = messages.valueAt(position, dateField);
        if (!isNull(date) && wholeDays(asDate(date)) == wholeDays(day)) {
            messages.moveTo(position);
            messages_.messageGrid()->setFocus();
            return;
        }
    }
    // An empty day: the insert date goes there, so that the next insert fills it.
    const double insertDate = host_.insertDateValue();
    host_.setInsertDateValue(std::floor(day) + (insertDate - std::floor(insertDate)));
    host_.DateTimePickerChange();
    tell("No message on " + QString::fromStdString(displayDate(day)) + ": the insert date is now that day.");
}

// The connections keep using preview and typingStatus, so both must live as long as the grid can
// be edited. Until this has run, tell has no label and drops its notes; a second call would
// connect everything twice.
void ProblemsController::followTyping(MessagePreview& preview, QLabel* typingStatus, QLabel* inputNote)
{
    inputNote_ = inputNote;
    typingStatus_ = typingStatus;
    DbGrid* grid = messages_.messageGrid();
    const auto follow = [this, &preview, typingStatus](std::string_view bytes) {
        preview.PreviewTyped(bytes);
        if (typingStatus)
            typingStatus->setText(
                QString::fromStdString(qb::typingStatus(data_.MessTable.asInteger(MessFields::Type), bytes)));
    };
    // Typed text that has no Cp1252 form is followed as an empty string.
    connect(grid, &DbGrid::cellTextEdited, this,
        [follow](const QString& text) { follow(Cp1252::fromQString(text).value_or(std::string())); });
    // A cell edit dropped with Esc leaves the stored text, which the preview shows again.
    connect(grid, &DbGrid::cellEditEnded, this,
        [this, follow] { follow(data_.MessTable.asString(MessFields::Message)); });
    connect(grid, &DbGrid::cellInputNote, this, [this](const QString& note) { tell(note); });
}

void ProblemsController::tell(const QString& note)
{
    if (!inputNote_)
        return;
    inputNote_->setText(note);
    inputNote_->setToolTip(note);
    // A new note restarts the 15 seconds, so an earlier note's timer cannot clear it too soon.
    noteTimer_->start(15000);
}

} // namespace qb
