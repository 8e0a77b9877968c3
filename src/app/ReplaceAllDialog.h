#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "find/Replacement.h"
#endif

#include <QDialog>

#include <vector>

class QTreeWidget;

namespace qb {

// Before Replace All changes anything: every message it would change, its new text and what
// changes for the device. "Replace All" is the default button.
class ReplaceAllDialog : public QDialog {
    Q_OBJECT
public:
    ReplaceAllDialog(const std::vector<PlannedReplacement>& plan, QWidget* parent);

    QTreeWidget* list() const { return list_; }

private:
    QTreeWidget* list_ = nullptr;
};

} // namespace qb
