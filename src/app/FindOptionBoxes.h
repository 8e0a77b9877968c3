#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "find/FindOptions.h"
#endif

#include <QWidget>

#include <string>

class QCheckBox;

namespace qb {

// "Match case", "Whole words" and "Regular expression" side by side, as the find bar and the filter
// both offer them; each box's object name is the prefix and its option ("FindMatchCase").
class FindOptionBoxes : public QWidget {
    Q_OBJECT
public:
    FindOptionBoxes(const QString& namePrefix, bool mnemonics, QWidget* parent);

    FindOptions options(std::string pattern) const;
    void showOptions(const FindOptions& options);

signals:
    void changed();

private:
    QCheckBox* matchCase_ = nullptr;
    QCheckBox* wholeWords_ = nullptr;
    QCheckBox* regex_ = nullptr;
};

} // namespace qb
