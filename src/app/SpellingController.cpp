#include "app/SpellingController.h"

#include "app/ProblemsController.h"
#include "app/SpellingUnderline.h"
#include "data/FileSystem.h"
#include "spelling/SpellingLanguage.h"
#include "widgets/Cp1252Input.h"
#include "widgets/MessageBoxes.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace qb {

namespace {

// Schedules of this many messages are checked once commands pause, this long after the last.
constexpr std::size_t BigScheduleRows = 20'000;
constexpr int BigScheduleDelayMs = 300;
// The rows read in one go of the event loop, a few milliseconds' worth.
constexpr std::size_t SliceRows = 4'000;

} // namespace

SpellingController::SpellingController(
    NewsData& data, ProblemsController& problems, MessageBoxes& boxes, QObject* parent)
    : QObject(parent)
    , data_(data)
    , problems_(problems)
    , boxes_(boxes)
{
    delay_ = new QTimer(this);
    delay_->setSingleShot(true);
    connect(delay_, &QTimer::timeout, this, [this] { startCheck(); });
    slice_ = new QTimer(this);
    slice_->setSingleShot(true);
    connect(slice_, &QTimer::timeout, this, [this] { readSlice(); });
    connect(&running_, &QFutureWatcher<std::shared_ptr<std::vector<Problem>>>::finished, this,
        [this] { checkDone(); });
    data_.MessTable.addObserver(this);
}

SpellingController::~SpellingController()
{
    data_.MessTable.removeObserver(this);
    running_.waitForFinished();
}

void SpellingController::load()
{
    FolderSpeller loaded = loadFolderSpeller(FileSystem::local());
    // The words ignored in this run stay ignored in another language.
    for (const std::string& word : speller_.ignoredInRun())
        loaded.speller.ignoreInRun(word);
    speller_ = std::move(loaded.speller);
    language_ = std::move(loaded.language);
    note_ = std::move(loaded.note);
    emit wordsChanged();
    checkSoon();
}

void SpellingController::setLanguage(const std::string& language)
{
    writeSpellingLanguage(FileSystem::local(), language);
    load();
}

void SpellingController::addToKnownWords(const std::string& word)
{
    // The list on disk first: a word that could not be written is not taken as known either.
    KnownWords words = speller_.knownWords();
    if (!words.add(word))
        return;
    try {
        words.save(FileSystem::local());
    } catch (const Error& error) {
        boxes_.error(error.what());
        return;
    }
    speller_.addToKnownWords(word);
    emit wordsChanged();
    checkSoon();
}

void SpellingController::ignoreInRun(const std::string& word)
{
    speller_.ignoreInRun(word);
    emit wordsChanged();
    checkSoon();
}

void SpellingController::attach(Cp1252LineEdit* editor)
{
    auto* underline = new SpellingUnderline(editor, *this);
    connect(this, &SpellingController::wordsChanged, underline, &SpellingUnderline::checkNow);
}

void SpellingController::tableChanged(Table&, TableChange change)
{
    if (change != TableChange::CursorMoved)
        checkSoon();
}

void SpellingController::checkSoon()
{
    // Each change waits a moment, for a big schedule until a run of commands pauses: a check reads
    // every text of the period before it goes to the background.
    delay_->start(data_.MessTable.rowCount() >= BigScheduleRows ? BigScheduleDelayMs : 0);
}

void SpellingController::startCheck()
{
    delay_->stop();
    // A reading under way starts again from the first row (the period or the words may have changed).
    if (running_.isRunning()) {
        again_ = true;
        return;
    }
    again_ = false;
    if (!speller_.hasDictionary()) {
        reading_ = false;
        problems_.setMisspellings({});
        return;
    }
    speller_.takeNamesOf(data_);
    reading_ = true;
    readPosition_ = 0;
    readChanges_ = data_.MessTable.changeCount();
    texts_.clear();
    slice_->stop();
    readSlice();
}

void SpellingController::readSlice()
{
    if (readChanges_ != data_.MessTable.changeCount()) {
        readPosition_ = 0;
        readChanges_ = data_.MessTable.changeCount();
        texts_.clear();
    }
    if (!readPeriodTexts(data_, readPosition_, SliceRows, texts_)) {
        slice_->start(0);
        return;
    }
    reading_ = false;
    checking_ = true;
    running_.setFuture(QtConcurrent::run([speller = speller_, texts = std::exchange(texts_, {})] {
        return std::make_shared<std::vector<Problem>>(findMisspellings(speller, texts));
    }));
}

void SpellingController::checkDone()
{
    // finishChecking may have taken the result before the watcher tells of it.
    if (checking_ && running_.isFinished()) {
        checking_ = false;
        problems_.setMisspellings(std::move(*running_.result()));
    }
    if (again_)
        startCheck();
}

void SpellingController::finishChecking()
{
    while (delay_->isActive() || reading_ || checking_ || again_) {
        if (delay_->isActive() && !running_.isRunning())
            startCheck();
        while (reading_) {
            slice_->stop();
            readSlice();
        }
        running_.waitForFinished();
        checkDone();
    }
}

} // namespace qb
