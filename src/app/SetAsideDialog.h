#pragma once

#ifndef Q_MOC_RUN
#include "data/Recovery.h"
#endif

#include <QDialog>

#include <optional>
#include <vector>

class QListWidget;
class QPushButton;

namespace qb {

// File, "Recover Set-Aside Work...": the journals of this folder that were set aside, each with
// when it was written, how many changes it holds and the texts of its first and last; the one
// chosen is replayed.
class SetAsideDialog : public QDialog {
    Q_OBJECT
public:
    SetAsideDialog(std::vector<LeftJournal> journals, QWidget* parent = nullptr);

    QListWidget* JournalList = nullptr;
    QPushButton* RecoverButton = nullptr;

    // The journal chosen, once the dialog was accepted.
    std::optional<std::filesystem::path> chosen() const;

    // One line of the list.
    static QString describe(const LeftJournal& journal);

private:
    std::vector<LeftJournal> journals_;
};

} // namespace qb
