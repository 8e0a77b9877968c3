#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "app/PeriodHost.h"
#include "find/MessageFilter.h"
#include "find/Replacement.h"
#include "find/ScheduleSearch.h"
#endif

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QStatusBar;
class QTimer;
class QTreeWidget;
class QWidget;

namespace qb {

class CommandList;
class FindBar;
class MessageBoxes;
class MessagePanel;

// Find, replace and filter in the message grid: the find bar under the grid, the list of matches
// outside the period, the Replace All preview, and the filter with its status bar button.
class FindController : public QObject {
    Q_OBJECT
public:
    FindController(NewsData& data, PeriodHost& host, MessagePanel& messages, MessageBoxes& boxes,
        const CommandList& commands, std::function<bool(std::int32_t)> hasProblem, QStatusBar* statusBar,
        QWidget* window);
    ~FindController() override;

    FindBar* bar() const { return bar_; }
    QTreeWidget* results() const { return results_; }

    void showFind();
    void showReplace();
    void findNext();
    void findPrevious();
    void replaceOne();
    void replaceAll();
    // Replace All without its preview: how many messages changed.
    std::size_t replaceAllNow();
    void chooseFilter();
    void clearFilter();
    void setFilter(const MessageFilter& filter);
    // What the grid's filter shows, while one is on.
    std::optional<std::string> filterDescription() const;
    // The matches as the bar now counts them (the search runs again only after a change).
    const std::vector<FoundMessage>& matches();

private:
    bool refresh();
    bool reachable(const FoundMessage& found) const;
    void go(bool forwards);
    void showCount();
    void showResults();
    void closeBar();
    std::vector<PlannedReplacement> planAll() const;
    void offerWidening(const FoundMessage& found);
    void showFilterStatus();
    SearchScope scope() const;

    NewsData& data_;
    PeriodHost& host_;
    MessagePanel& messages_;
    MessageBoxes& boxes_;
    std::function<bool(std::int32_t)> hasProblem_;
    QPointer<QWidget> window_;
    FindBar* bar_ = nullptr;
    QTreeWidget* results_ = nullptr;
    QPushButton* filterStatus_ = nullptr;
    QTimer* countTimer_ = nullptr;

    std::unique_ptr<TextMatcher> matcher_;
    std::string patternError_;
    std::vector<FoundMessage> found_;
    std::vector<FoundMessage> outside_;
    std::unique_ptr<MessageNarrowing> narrowing_;
    // What found_ was found for.
    struct SearchedState {
        std::uint64_t changes = 0;
        double from = 0.0, to = 0.0;
        std::string pattern;
        bool matchCase = false, wholeWords = false, regex = false, wholeSchedule = false;
        int filterGeneration = 0;
        friend bool operator==(const SearchedState&, const SearchedState&) = default;
    };
    std::optional<SearchedState> searched_;
    int filterGeneration_ = 0;
};

} // namespace qb
