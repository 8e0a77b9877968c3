/*
 * Builds the dialog that sums up a publishing command, and decides whether that command may go
 * ahead. The dialog adds its kinds, problems and remainder sections only when the summary has
 * something for them, and leaves out the Publish button for a refused period. The gate either runs
 * the dialog and reads its result code, or answers from a prepared script without showing
 * anything. In both cases a refused summary yields false.
 */
#include "app/PublishSummaryDialog.h"

#include "app/DialogManners.h"
#include "app/HelpViewer.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

PublishSummaryDialog::PublishSummaryDialog(const PublishSummary& summary, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("PublishSummary");
    setWindowTitle(QString::fromStdString(summary.title));
    auto* layout = new QVBoxLayout(this);
    QStringList facts;
    for (const std::string& fact : summary.facts)
        facts << QString::fromStdString(fact);
    auto* factsLabel = new QLabel(facts.join('\n'), this);
    factsLabel->setObjectName("SummaryFacts");
    factsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(factsLabel);

    auto* verdict = new QLabel(QString::fromStdString(summary.verdict), this);
    verdict->setObjectName("SummaryVerdict");
    verdict->setWordWrap(true);
    QFont bold = verdict->font();
    bold.setBold(true);
    verdict->setFont(bold);
    if (summary.refused)
        verdict->setStyleSheet("color: rgb(192, 0, 0);");
    layout->addWidget(verdict);

    // The title picks the rule for what is marked red: "Create" uses the Create rule and any other
    // title the local preview rule. This affects colour only; whether Publish is offered depends
    // on the refused flag.
    const auto stops = [&summary](ProblemKind kind) {
        return summary.title == "Create" ? stopsCreate(kind) : stopsLocalPreview(kind);
    };
    if (!summary.kinds.empty()) {
        QStringList lines;
        for (const KindCount& count : summary.kinds) {
            // Escaped because the label below shows rich text, where a "<" or "&" in the line
            // would be read as markup.
            const QString line = QString::fromStdString(kindCountLine(count)).toHtmlEscaped();
            lines << (stops(count.kind) ? "<span style=\"color: rgb(192, 0, 0);\">" + line + "</span>"
                                        : line);
        }
        auto* kinds = new QLabel(lines.join("<br>"), this);
        kinds->setObjectName("SummaryKinds");
        kinds->setTextFormat(Qt::RichText);
        kinds->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(kinds);
    }

    if (!summary.problems.empty()) {
        auto* problems = new QListWidget(this);
        problems->setObjectName("SummaryProblems");
        problems->setUniformItemSizes(true);
        for (const Problem& problem : summary.problems) {
            auto* item = new QListWidgetItem(QString::fromStdString(problemLine(problem)), problems);
            if (stops(problem.kind))
                item->setForeground(QColor(192, 0, 0));
        }
        problems->setMinimumSize(640, 200);
        layout->addWidget(problems, 1);
    }

    if (summary.unlisted > 0) {
        auto* rest = new QHBoxLayout;
        auto* unlisted = new QLabel(QString::fromStdString(unlistedLine(summary.unlisted)), this);
        unlisted->setObjectName("SummaryUnlisted");
        rest->addWidget(unlisted, 1);
        problemsPanel_ = new QPushButton("&Open the Problems Panel", this);
        problemsPanel_->setObjectName("ProblemsPanelButton");
        // Buttons in a dialog are auto-default unless told otherwise, and this one would then take
        // Enter whenever it had the focus.
        problemsPanel_->setAutoDefault(false);
        // Ends with a code that is neither accepted nor rejected, so the gate can tell this choice
        // from a plain Cancel and still not publish.
        connect(problemsPanel_, &QPushButton::clicked, this, [this] { done(ShowProblemsPanel); });
        rest->addWidget(problemsPanel_);
        layout->addLayout(rest);
    }

    auto* buttons = new QDialogButtonBox(this);
    if (!summary.refused) {
        publish_ = buttons->addButton("&Publish", QDialogButtonBox::AcceptRole);
        publish_->setObjectName("PublishButton");
    }
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    cancel_->setObjectName("CancelButton");
    // Enter publishes only a period with nothing to look at; otherwise Publish is a deliberate
    // click or Alt+P.
    QPushButton* byDefault = publish_ && summary.problems.empty() ? publish_ : cancel_;
    // Publish is null for a refused period, hence the test. Only the chosen button stays
    // auto-default; otherwise moving the focus to Publish would be enough for Enter to press it.
    for (QPushButton* button : { publish_, cancel_ })
        if (button)
            button->setAutoDefault(button == byDefault);
    byDefault->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    giveDialogManners(this, PublishSummaryHelp);
    byDefault->setFocus();
}

// The script is used only when the caller asks for it and the gate has not been told to show its
// dialog. Answers are used up from the front: with false then true prepared, the first call gives
// false, the second true, and later ones true because the script has run out.
bool PublishGate::mayPublish(const PublishSummary& summary, QWidget* parent, bool scriptedByDefault)
{
    if (scriptedByDefault && !showsDialog_) {
        asked_.push_back(summary);
        // Comes before the script is read, so a refused summary is recorded but uses up no answer.
        if (summary.refused)
            return false;
        if (answers_.empty())
            return true;
        const bool answer = answers_.front();
        answers_.erase(answers_.begin());
        return answer;
    }
    PublishSummaryDialog dialog(summary, parent);
    const int answer = dialog.exec();
    // Runs after the dialog has closed. The callback may never have been set, and calling an empty
    // std::function throws.
    if (answer == PublishSummaryDialog::ShowProblemsPanel && showProblemsPanel_)
        showProblemsPanel_();
    // Only the accepted code allows publishing, so Cancel, closing the dialog and going to the
    // Problems panel all count as no.
    return answer == QDialog::Accepted && !summary.refused;
}

} // namespace qb
