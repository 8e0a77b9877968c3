#include "app/ProblemsPanel.h"

#include "data/DateValue.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb {

namespace {

enum Column { DateColumn, TextColumn, ProblemColumn };

bool sameProblem(const Problem& a, const Problem& b)
{
    return a.kind == b.kind && a.day == b.day && a.messagePK == b.messagePK && a.actionPK == b.actionPK;
}

// A row of the list that makes its texts when they are shown from the panel's problems, rather than
// holding three strings of its own: a period of years may have tens of thousands of problems.
class ProblemItem : public QTreeWidgetItem {
public:
    ProblemItem(const std::vector<Problem>& problems, std::size_t index)
        : problems_(problems)
        , index_(index)
    {
    }

    QVariant data(int column, int role) const override
    {
        const Problem& problem = problems_[index_];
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
        return QTreeWidgetItem::data(column, role);
    }

private:
    const std::vector<Problem>& problems_;
    std::size_t index_;
};

QString captionFor(const std::vector<Problem>& problems)
{
    if (problems.empty())
        return QStringLiteral("Problems: none");
    std::size_t refusing = 0;
    std::size_t misspelt = 0;
    for (const Problem& problem : problems) {
        refusing += stopsCreate(problem.kind) ? 1 : 0;
        misspelt += problem.kind == ProblemKind::Misspelling ? 1 : 0;
    }
    QString caption = QStringLiteral("Problems: %1").arg(problems.size());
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
    caption_ = new QLabel(captionFor({}), this);
    caption_->setObjectName("ProblemsCaption");
    layout->addWidget(caption_);
    list_ = new QTreeWidget(this);
    list_->setObjectName("ProblemsList");
    list_->setColumnCount(3);
    list_->setHeaderLabels({ "Date", "Message", "Problem" });
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->header()->resizeSection(DateColumn, 80);
    list_->header()->resizeSection(TextColumn, 280);
    list_->header()->setStretchLastSection(true);
    list_->installEventFilter(this);
    layout->addWidget(list_);
    connect(list_, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* item, int) { choose(list_->indexOfTopLevelItem(item)); });
}

void ProblemsPanel::setProblems(std::vector<Problem> problems)
{
    const int selected = currentProblem();
    std::optional<Problem> kept;
    if (selected >= 0)
        kept = problems_[static_cast<std::size_t>(selected)];
    // The rows read the problems they show: they go before the problems do.
    list_->clear();
    problems_ = std::move(problems);
    caption_->setText(captionFor(problems_));
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(problems_.size()));
    int reselect = -1;
    for (std::size_t i = 0; i < problems_.size(); ++i) {
        const Problem& problem = problems_[i];
        items.push_back(new ProblemItem(problems_, i));
        if (kept && reselect < 0 && sameProblem(*kept, problem))
            reselect = static_cast<int>(i);
    }
    list_->addTopLevelItems(items);
    if (reselect >= 0)
        list_->setCurrentItem(list_->topLevelItem(reselect));
}

int ProblemsPanel::currentProblem() const
{
    QTreeWidgetItem* item = list_->currentItem();
    return item ? list_->indexOfTopLevelItem(item) : -1;
}

void ProblemsPanel::goToNext()
{
    if (problems_.empty())
        return;
    const int count = static_cast<int>(problems_.size());
    const int current = currentProblem();
    choose(current < 0 ? 0 : (current + 1) % count);
}

void ProblemsPanel::goToPrevious()
{
    if (problems_.empty())
        return;
    const int count = static_cast<int>(problems_.size());
    const int current = currentProblem();
    choose(current < 0 ? count - 1 : (current + count - 1) % count);
}

void ProblemsPanel::goToNextOf(ProblemKind kind)
{
    const int count = static_cast<int>(problems_.size());
    const int current = currentProblem();
    for (int step = 1; step <= count; ++step) {
        const int index = (current + step + count) % count;
        if (problems_[static_cast<std::size_t>(index)].kind == kind) {
            choose(index);
            return;
        }
    }
}

void ProblemsPanel::selectMessage(std::int32_t messagePK)
{
    for (std::size_t i = 0; i < problems_.size(); ++i)
        if (problems_[i].messagePK == messagePK) {
            list_->setCurrentItem(list_->topLevelItem(static_cast<int>(i)));
            return;
        }
}

void ProblemsPanel::choose(int index)
{
    if (index < 0 || index >= static_cast<int>(problems_.size()))
        return;
    list_->setCurrentItem(list_->topLevelItem(index));
    emit problemChosen(index);
}

bool ProblemsPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Enter and a double click go to the problem, whatever the style's activation rule.

    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            choose(currentProblem());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qb
