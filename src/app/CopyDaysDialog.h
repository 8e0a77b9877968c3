#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDateEdit;
class QLabel;

namespace qb {

// "Copy Days": the days to copy and the day their copies begin on, with what the copy will make
// shown as the days are chosen.
class CopyDaysDialog : public QDialog {
    Q_OBJECT
public:
    struct Days {
        double from = 0.0;
        double to = 0.0;
        double onto = 0.0;
    };
    // The lines telling what copying these days would make.
    using Describe = std::function<std::vector<std::string>(const Days&)>;

    CopyDaysDialog(Describe describe, QWidget* parent = nullptr);

    // The days chosen, starting from `first` the first time and from the last choice after; none
    // when cancelled.
    std::optional<Days> ask(const Days& first);

private:
    Days chosen() const;
    void showPlan();

    Describe describe_;
    bool asked_ = false;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QDateEdit* onto_ = nullptr;
    QLabel* plan_ = nullptr;
};

} // namespace qb
