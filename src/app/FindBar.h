#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "find/FindOptions.h"
#endif

#include <QWidget>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {

class FindOptionBoxes;

// The bar under the message grid: what to find, what to put instead, the options, and how many
// messages match. Enter and Shift+Enter in a box go to the next and previous match; Esc closes it.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    // Shows the bar, with the replacement box or without, the find box focused and selected.
    void open(bool replacing);
    bool replacing() const;

    FindOptions options() const;
    bool wholeSchedule() const;
    std::string replacement() const; // UTF-8
    void showCount(const QString& text, bool failed = false);
    QLineEdit* findBox() const { return findBox_; }

signals:
    void optionsChanged();
    void nextWanted();
    void previousWanted();
    void replaceWanted();
    void replaceAllWanted();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* findBox_ = nullptr;
    QLabel* replaceLabel_ = nullptr;
    QLineEdit* replaceBox_ = nullptr;
    QPushButton* replaceOne_ = nullptr;
    QPushButton* replaceAll_ = nullptr;
    FindOptionBoxes* options_ = nullptr;
    QCheckBox* wholeSchedule_ = nullptr;
    QLabel* count_ = nullptr;
};

} // namespace qb
