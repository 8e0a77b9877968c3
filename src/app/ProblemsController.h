#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "app/PeriodHost.h"
#include "data/NewsData.h"
#include "publish/ProblemCheck.h"
#include "publish/ProblemFollowing.h"
#endif

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QTimer;
class QWidget;

namespace qb {

class MessagePanel;
class MessagePreview;
class MonthCalendar;
class ProblemsPanel;

// Keeps the Problems panel, the grid's problem marks and the month calendar in step with the
// tables, and takes the editor to a problem's message. The check runs once after each change
// (coalesced), never in the middle of a command.
class ProblemsController : public QObject, private TableObserver {
    Q_OBJECT
public:
    ProblemsController(NewsData& data, PeriodHost& host, MessagePanel& messages, QWidget* window);
    ~ProblemsController() override;

    ProblemsPanel* panel() const { return panel_; }
    // The View menu's "Problems" item, checked while the panel shows.
    void setPanelAction(QAction* action);
    // The editor's own choice from the View menu; until then the panel shows when there is a problem.
    void panelChosen(bool visible);

    void showCalendar();
    MonthCalendar* calendar() const { return calendar_; }
    // What a drop of messages on a day of the calendar does (keys, day, copy rather than move).
    std::function<void(const std::vector<std::int32_t>&, double, bool)> onMessagesDropped;

    void goToNext();
    void goToPrevious();
    void goTo(const Problem& problem);

    // While a message cell is edited: the preview and the status bar follow each keystroke.
    void followTyping(MessagePreview& preview, QLabel* typingStatus, QLabel* inputNote);

    void refreshNow();
    const std::vector<Problem>& problems() const;
    bool hasProblem(std::int32_t messagePK) const { return marked_.count(messagePK) > 0; }

    // The spelling check's findings, listed beside the problems while shown (View menu).
    void setMisspellings(std::vector<Problem> misspellings);
    void showMisspellings(bool shown);
    const std::vector<Problem>& misspellings() const { return misspellings_; }
    bool misspellingsShown() const { return misspellingsShown_; }
    bool hasMisspelling(std::int32_t messagePK) const { return misspelt_.count(messagePK) > 0; }
    // F7: the next misspelling in the list, wrapping round.
    void goToNextMisspelling();

private:
    void tableChanged(Table& table, TableChange change) override;
    void refreshSoon();
    // What refreshNow does; without `complete` a whole check of a big schedule goes to the background.
    void refresh(bool complete);
    // The whole check of a big schedule: the period read a slice of days at a time in the event loop,
    // each slice checked in the background and put in place as it lands.
    void startWholeCheck();
    void readSlice();
    void sliceDone();
    void finishWholeCheck();
    void goToDay(double day);
    // A place in the grid's order: a row, and 0 before its messages or 1 at its message.
    using GridPlace = std::pair<std::size_t, int>;
    void goFromHere(bool forwards);
    GridPlace placeOf(const Problem& problem) const;
    void tell(const QString& note);
    void showPanel();
    void listProblems(std::vector<Problem> found);
    // The days the last changes touched, checked again and put in place of their old problems.
    void followDays(const std::vector<DayProblems>& days);
    void mark(const Problem& problem, bool on);
    void showCheckedState();

    NewsData& data_;
    PeriodHost& host_;
    MessagePanel& messages_;
    QPointer<QWidget> window_;
    ProblemsPanel* panel_ = nullptr;
    QPointer<QWidget> calendarWindow_;
    MonthCalendar* calendar_ = nullptr;
    QPointer<QAction> panelAction_;
    QPointer<QLabel> inputNote_;
    QPointer<QLabel> typingStatus_;
    // Schedules of this many messages have their whole check in the background.
    static constexpr std::size_t BigScheduleRows = 20'000;
    QTimer* noteTimer_ = nullptr;
    std::optional<bool> chosenVisible_;
    bool refreshPending_ = false;
    // What the problems were last found for: the tables' change counts and the period.
    struct CheckedState {
        std::uint64_t messages = 0, actions = 0, catalogue = 0, parameters = 0;
        double from = 0.0, to = 0.0;
        friend bool operator==(const CheckedState&, const CheckedState&) = default;
    };
    std::optional<CheckedState> checked_;

    // The days the changes since the last check touched; a whole check is due when a change was
    // made that the history did not hear (one applied with it stopped, as recovery does).
    TouchedDays touched_ { data_ };
    bool wholeCheckDue_ = false;
    struct WholeCheck {
        long long nextDay = 0; // the first day not yet read
        long long lastDay = 0;
        long long sliceFirst = 0, sliceLast = 0; // the slice in the background
        bool sliceRunning = false;
    };
    std::optional<WholeCheck> whole_;
    // Each slice read is a snapshot: the days changed after it was read are checked again when it lands.
    TouchedDays sinceSlice_ { data_ };
    QTimer* sliceTimer_ = nullptr;
    QFutureWatcher<std::vector<DayProblems>> slice_;
    static constexpr std::size_t SliceMessages = 4'000;

    // How many of the listed problems (misspellings aside) each marked message has.
    std::unordered_map<std::int32_t, std::uint32_t> marked_;
    // Where the last problem gone to left the cursor.
    std::optional<std::size_t> visitedPosition_;
    std::vector<Problem> misspellings_;
    // How many misspellings each marked message has.
    std::unordered_map<std::int32_t, std::uint32_t> misspelt_;
    bool misspellingsShown_ = true;
    // Last, so it ends first: the history stops telling before the days it notes into go.
    Subscription storedChanges_;
};

} // namespace qb
