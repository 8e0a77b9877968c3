#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "publish/PublishSummary.h"
#endif

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;

namespace qb {

// The summary shown before Create or Make Local Preview writes anything: Publish or Cancel, Publish
// the default only when there are no problems. A period the command must refuse offers no Publish.
class PublishSummaryDialog : public QDialog {
    Q_OBJECT
public:
    PublishSummaryDialog(const PublishSummary& summary, QWidget* parent = nullptr);

    QPushButton* publishButton() const { return publish_; } // null when refused
    QPushButton* cancelButton() const { return cancel_; }
    // Offered when the summary lists only some of the problems: closes it for the Problems panel.
    QPushButton* problemsPanelButton() const { return problemsPanel_; }

    // What the dialog ends with when the editor chose to see every problem in the Problems panel.
    static constexpr int ShowProblemsPanel = 2;

private:
    QPushButton* publish_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* problemsPanel_ = nullptr;
};

// Asks before a publishing command. Shows the dialog modally, unless answers are scripted
// (tests): then each summary is recorded and answered from the script, Publish when it runs
// out, Cancel for a refused period.
class PublishGate {
public:
    // `scriptedByDefault`: the window's boxes are scripted, so the gate is too unless told to show.
    bool mayPublish(const PublishSummary& summary, QWidget* parent, bool scriptedByDefault = false);

    // Shows the real dialog even while the window's boxes are scripted.
    void setShowsDialog(bool shows) { showsDialog_ = shows; }
    void setScriptedAnswers(std::vector<bool> answers) { answers_ = std::move(answers); }
    // What the summary's button for the rest of the problems does (the window shows its panel).
    void setShowProblemsPanel(std::function<void()> show) { showProblemsPanel_ = std::move(show); }
    const std::vector<PublishSummary>& asked() const { return asked_; }

private:
    bool showsDialog_ = false;
    std::vector<bool> answers_;
    std::vector<PublishSummary> asked_;
    std::function<void()> showProblemsPanel_;
};

} // namespace qb
