#pragma once

// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "data/NewsData.h"
#include "spelling/PeriodSpelling.h"
#include "spelling/Speller.h"
#endif

#include <QFutureWatcher>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace qb {

class Cp1252LineEdit;
class MessageBoxes;
class ProblemsController;

// The spelling check of the window: the folder's dictionary and words, the whole period checked in
// the background after each change (its misspellings go to the Problems panel and the grid's
// marks), and the underline of the message cell editor with its context menu.
class SpellingController : public QObject, private TableObserver {
    Q_OBJECT
public:
    SpellingController(NewsData& data, ProblemsController& problems, MessageBoxes& boxes, QObject* parent);
    ~SpellingController() override;

    // Loads the language of the working folder's "spelling" file and its "words.txt". A dictionary or
    // list that cannot be had is told once by note() and nothing is checked; the window starts anyway.
    // A "spelling" naming no dictionary is told by note() too, the default language checked.
    void load();
    const std::string& note() const { return note_; }
    const std::string& language() const { return language_; }
    // Another language, written to "spelling"; throws FileError when it cannot be.
    void setLanguage(const std::string& language);

    const Speller& speller() const { return speller_; }
    // Both take effect at once, in the open cell editor and in the whole period.
    void addToKnownWords(const std::string& word);
    void ignoreInRun(const std::string& word);

    // Underlines the misspelt words of a message cell editor and offers corrections in its menu.
    void attach(Cp1252LineEdit* editor);
    // Ends the check under way, and runs a pending one, so that what is listed is up to date.
    void finishChecking();

signals:
    // The known or ignored words changed: open editors check their text again.
    void wordsChanged();

private:
    void tableChanged(Table& table, TableChange change) override;
    void checkSoon();
    void startCheck();
    void readSlice();
    void checkDone();

    NewsData& data_;
    ProblemsController& problems_;
    MessageBoxes& boxes_;
    Speller speller_;
    std::string language_;
    std::string note_;
    QTimer* delay_ = nullptr;
    // The texts are read from the tables in the event loop a slice at a time, then checked in the
    // background; a change of the messages while they are read starts the reading again.
    QTimer* slice_ = nullptr;
    bool reading_ = false;
    std::size_t readPosition_ = 0;
    std::uint64_t readChanges_ = 0;
    std::vector<TextToCheck> texts_;
    // The misspellings found are moved out, not copied: the future would keep its own copy of
    // them, a period's worth, until the next check.
    QFutureWatcher<std::shared_ptr<std::vector<Problem>>> running_;
    bool checking_ = false; // a check was started and its result not yet listed
    bool again_ = false; // the tables changed while a check ran
};

} // namespace qb
