#pragma once

#include <QDialog>

#include <cstddef>
#include <optional>

class QCalendarWidget;
class QLabel;

namespace qb {

// "Move to Day": the day the selected messages go to, picked on a calendar; Enter accepts.
class MoveToDayDialog : public QDialog {
    Q_OBJECT
public:
    explicit MoveToDayDialog(QWidget* parent = nullptr);

    // The day chosen for `count` messages, starting from `defaultDay`; none when cancelled.
    std::optional<double> ask(double defaultDay, std::size_t count);

private:
    QLabel* caption_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
};

} // namespace qb
