#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "find/MessageFilter.h"
#endif

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace qb {

class FindOptionBoxes;

// View, "Filter...": which messages of the period the grid shows.
class MessageFilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit MessageFilterDialog(QWidget* parent);

    void showFilter(const MessageFilter& filter);
    MessageFilter filter() const;

private:
    QCheckBox* box(const char* name, const QString& text);

    QCheckBox* hints_ = nullptr;
    QCheckBox* economic_ = nullptr;
    QCheckBox* zimbits_ = nullptr;
    QCheckBox* withProblems_ = nullptr;
    QLineEdit* text_ = nullptr;
    FindOptionBoxes* options_ = nullptr;
};

} // namespace qb
