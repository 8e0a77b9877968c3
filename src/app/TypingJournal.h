#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "data/ChangeJournal.h"
#endif

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

namespace qb {

class DbGrid;
class NewsData;

// Keeps the text of an open cell editor in the change journal, so that a kill loses at most the
// last second of typing: written at most a second after a keystroke, and at once when the window
// loses the focus or the run is ended by a signal; withdrawn when the editor closes.
class TypingJournal : public QObject {
    Q_OBJECT
public:
    // `journal` answers the run's current journal (File, Save starts a new one); none: nothing kept.
    TypingJournal(NewsData& data, std::function<ChangeJournal*()> journal, QObject* parent = nullptr);

    // Follows the typing in the grid's cell editors.
    void watch(DbGrid* grid);
    // Writes what was typed since the last draft, now.
    void writeNow();
    static constexpr int delayMs = 1000;

private:
    void typed(DbGrid* grid, const QString& text);
    void ended(DbGrid* grid);

    NewsData& data_;
    std::function<ChangeJournal*()> journal_;
    QTimer timer_;
    QPointer<DbGrid> grid_; // whose editor the text is in
    QString text_;
    bool unwritten_ = false;
};

} // namespace qb
