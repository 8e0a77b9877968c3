// Work set aside at a start and brought back later with File, "Recover Set-Aside Work...": replayed
// as one undoable step while the table files are those it began from, refused (the journal kept)
// once they are not.
// moc cannot parse the std concepts that the core headers pull in.
#ifndef Q_MOC_RUN
#include "app/SetAsideDialog.h"
#include "data/NewsData.h"
#include "data/TableFile.h"
#include "document/RunJournal.h"
#include "support/TempFolder.h"
#endif

#include <QtTest>

#include <fstream>
#include <memory>
#include <sstream>

using namespace qb;
namespace fs = std::filesystem;

namespace {

std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A copy of the demo and a state folder, and runs of the program on them, without a window.
struct Place {
    test::TempFolder root { "quillbox-runjournal" };
    fs::path work = root / "work";
    fs::path state = root / "state";
    Place()
    {
        fs::create_directories(work);
        for (const char* name : { "MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV" })
            fs::copy_file(fs::path(QB_SOURCE_DIR) / "demo" / name, work / name);
    }
};

class Run {
public:
    Run(Place& place, bool recover)
        : files_(place.work)
    {
        data_.openAll([this](Table& table) { LoadPersistent(table, files_); });
        data_.setPeriod(36770.0, 36776.0);
        journal_ = std::make_unique<RunJournal>(data_, files_, place.state, realFolderOf(place.work));
        RunJournal::Questions questions;
        questions.choose = [this, recover](const std::string& text, const std::string&, const std::string&) {
            asked.push_back(text);
            return recover;
        };
        questions.tell = [this](const std::string& text) { told.push_back(text); };
        journal_->begin(questions);
    }
    NewsData& data() { return data_; }
    RunJournal& journal() { return *journal_; }
    std::string message(std::int32_t key)
    {
        const auto row = data_.MessTable.findByKey("PK", Value { key });
        return row ? asString(data_.MessTable.storedValueAt(*row, data_.MessTable.fieldIndex("Message")))
                   : std::string();
    }
    void retype(std::int32_t key, const std::string& text)
    {
        Table& messages = data_.MessTable;
        messages.moveTo(*messages.findByKey("PK", Value { key }));
        messages.edit();
        messages.setString("Message", text);
        messages.post();
    }
    // Text typed into message 3 (01.09.2000) and not yet stored, as the cell editor journals it.
    void typeWithoutStoring(const std::string& text)
    {
        JournalDraft draft;
        draft.key = Value { 3 };
        draft.field = "Message";
        draft.text = text;
        draft.where = "the message of 01.09.2000";
        journal().journal()->draftTyped(draft);
    }
    std::vector<std::string> asked;
    std::vector<std::string> told;

private:
    LocalFileSystem files_;
    NewsData data_;
    std::unique_ptr<RunJournal> journal_;
};

// A run that retyped two messages and was killed; the next start set its work aside.
void setAsideWork(Place& place)
{
    {
        Run killed(place, true);
        killed.retype(2, "The harvest is late.");
        killed.retype(3, "No Zimbits near Mirefen.");
    } // killed: nothing saved, the journal stays
    Run next(place, false);
    QCOMPARE(next.asked.size(), std::size_t(1));
    QCOMPARE(next.message(2),
        std::string("The harvest has begun in Harrowgate. Grain sells at 90 crowns a sack."));
}

} // namespace

class RunJournalTest : public QObject {
    Q_OBJECT
private slots:
    void setAsideWorkIsListedAndReplayedAsOneUndoableStep()
    {
        Place place;
        setAsideWork(place);
        Run later(place, true);
        QVERIFY(later.asked.empty()); // set aside is not asked about again
        const auto journals = later.journal().setAsideJournals();
        QCOMPARE(journals.size(), std::size_t(1));
        const QString line = SetAsideDialog::describe(journals[0]);
        QVERIFY2(
            line.contains(": 2 changes, first \"The harvest is late.\", last \"No Zimbits near Mirefen.\""),
            qPrintable(line));
        const std::string told = later.journal().replaySetAside(journals[0].path);
        QVERIFY2(told.find("2 changes of the set-aside work were replayed as one step") != std::string::npos,
            told.c_str());
        QCOMPARE(later.message(2), std::string("The harvest is late."));
        QCOMPARE(later.message(3), std::string("No Zimbits near Mirefen."));
        QVERIFY(!fs::exists(journals[0].path));
        QCOMPARE(later.data().history.undoCount(), std::size_t(1));
        QCOMPARE(later.data().history.undoName(), std::string("Recover Set-Aside Work"));
        later.data().history.undo();
        QCOMPARE(later.message(2),
            std::string("The harvest has begun in Harrowgate. Grain sells at 90 crowns a sack."));
    }

    void typingInSetAsideWorkIsStoredToo()
    {
        Place place;
        {
            Run killed(place, true);
            killed.retype(2, "The harvest is late.");
            killed.typeWithoutStoring("half typed");
        }
        {
            Run next(place, false);
        }
        Run later(place, true);
        const auto journals = later.journal().setAsideJournals();
        QCOMPARE(journals.size(), std::size_t(1));
        const QString line = SetAsideDialog::describe(journals[0]);
        QVERIFY2(line.endsWith(", and the text being typed in the message of 01.09.2000, \"half typed\""),
            qPrintable(line));
        const std::string told = later.journal().replaySetAside(journals[0].path);
        QVERIFY2(
            told.find("The text being typed in the message of 01.09.2000 was stored") != std::string::npos,
            told.c_str());
        QCOMPARE(later.message(2), std::string("The harvest is late."));
        QCOMPARE(later.message(3), std::string("half typed"));
    }

    // Once a table file has changed, the replay would put the work onto other rows: refused, with
    // the file named, and the journal kept.
    void aChangedTableFileIsNamedAndTheJournalKept()
    {
        Place place;
        setAsideWork(place);
        {
            std::ofstream(place.work / "MESS.CSV", std::ios::app)
                << "\"99\",\"0\",\"Later.\",\"02/09/2000\",\"0\",\"0\",\"0\",\r\n";
        }
        Run later(place, true);
        const auto journals = later.journal().setAsideJournals();
        QCOMPARE(journals.size(), std::size_t(1));
        const std::string before = bytesOf(journals[0].path);
        const std::string told = later.journal().replaySetAside(journals[0].path);
        QVERIFY2(told.find("MESS.CSV has changed since the set-aside work began") != std::string::npos,
            told.c_str());
        QVERIFY2(told.find(journals[0].path.string()) != std::string::npos, told.c_str());
        QCOMPARE(bytesOf(journals[0].path), before);
        QCOMPARE(later.message(2),
            std::string("The harvest has begun in Harrowgate. Grain sells at 90 crowns a sack."));
        QCOMPARE(later.data().history.undoCount(), std::size_t(0));
    }

    // A run killed while a cell editor held text, with or without stored commands before it: the
    // question counts the text, and Recover stores it as the cell's text, journalled in turn.
    void theTextBeingTypedIsAskedAboutAndStored_data()
    {
        QTest::addColumn<bool>("withCommands");
        QTest::newRow("after a stored command") << true;
        QTest::newRow("the typing alone") << false;
    }
    void theTextBeingTypedIsAskedAboutAndStored()
    {
        QFETCH(bool, withCommands);
        Place place;
        {
            Run killed(place, true);
            if (withCommands)
                killed.retype(2, "The harvest is late.");
            killed.typeWithoutStoring("half typed when the power went");
        }
        {
            Run next(place, true);
            QCOMPARE(next.asked.size(), std::size_t(1));
            QVERIFY2(
                next.asked[0].find("the text being typed in the message of 01.09.2000") != std::string::npos,
                next.asked[0].c_str());
            QCOMPARE(next.message(3), std::string("half typed when the power went"));
            QCOMPARE(next.data().history.undoName(), std::string("Recover Typing"));
        } // killed again: the typing is a stored command of this run's journal now
        Run third(place, true);
        QCOMPARE(third.asked.size(), std::size_t(1));
        QVERIFY2(third.asked[0].find("the text being typed") == std::string::npos, third.asked[0].c_str());
        QCOMPARE(third.message(3), std::string("half typed when the power went"));
        QCOMPARE(third.message(2), withCommands ? std::string("The harvest is late.") : third.message(2));
    }

    void aRunThatChangedSomethingAlreadyIsRefused()
    {
        Place place;
        setAsideWork(place);
        Run later(place, true);
        later.retype(4, "Changed first.");
        const auto journals = later.journal().setAsideJournals();
        QCOMPARE(journals.size(), std::size_t(1));
        const std::string told = later.journal().replaySetAside(journals[0].path);
        QVERIFY2(told.find("only be replayed before this run changes anything") != std::string::npos,
            told.c_str());
        QVERIFY(fs::exists(journals[0].path));
        QCOMPARE(later.message(2),
            std::string("The harvest has begun in Harrowgate. Grain sells at 90 crowns a sack."));
    }
};

QTEST_GUILESS_MAIN(RunJournalTest)
#include "RunJournal_test.moc"
