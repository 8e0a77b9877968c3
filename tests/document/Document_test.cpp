// The document without a window: a working folder opened, what a killed run left recovered,
// File, Save, the end of a run that cannot write its folder, and a folder another run holds.
#include "data/NewsData.h"
#include "data/TableFile.h"
#include "document/Document.h"
#include "document/FolderStore.h"
#include "support/FileBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace qb;
namespace fs = std::filesystem;

namespace {

// Both the copying in Place and the comparison in tableBytes walk this list, so a name added here
// has to exist in the demo folder too.
const char* const tableFiles[] = { "MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV" };

// A copy of the demo's tables, a state folder for the journal and a recovery folder for rows.
struct Place {
    // Declared before the three paths because their initialisers use it, and members are
    // initialised in the order they are declared.
    test::TempFolder root { "quillbox-document" };
    fs::path work = root / "work";
    fs::path state = root / "state";
    // Named but not created by the constructor, so a test can check that the folder never came
    // into being. A test that needs it beforehand creates it itself.
    fs::path recovery = root / "recovery";
    Place()
    {
        fs::create_directories(work);
        fs::create_directories(state);
        for (const char* name : tableFiles)
            fs::copy_file(fs::path(QB_SOURCE_DIR) / "demo" / name, work / name);
        for (const char* name : { "range", "name", "preview" })
            fs::copy_file(fs::path(QB_SOURCE_DIR) / "demo" / name, work / name);
        // Open to a run that is not root, for the test that takes root's rights away.
        for (const fs::path& folder : { root.path(), work, state })
            fs::permissions(folder, fs::perms::all);
    }
};

// "range" as the doubles it holds, little-endian.
std::string rangeBytes(std::initializer_list<double> values)
{
    // The shifts take the lowest byte first, so the result is the same whatever the byte order of
    // the machine. For example, 36770.0 has the bits 0x40E1F44000000000 and gives 00 00 00 00 40
    // F4 E1 40. Three values make 24 bytes.
    std::string bytes;
    for (double value : values) {
        auto bits = std::bit_cast<std::uint64_t>(value);
        for (int i = 0; i < 8; ++i, bits >>= 8)
            bytes.push_back(static_cast<char>(bits & 0xFF));
    }
    return bytes;
}

// The file has to go first, because a folder cannot be created under a name that a regular file
// still has.
void replaceByFolder(const fs::path& file)
{
    fs::remove(file);
    fs::create_directory(file);
}

// One run of the program on the place, without a window.
class EditorRun {
public:
    // Builds the chain from file system to store to document but opens nothing. A test can
    // therefore look at the state before open(), or use the lock and the settings alone.
    explicit EditorRun(Place& place)
        : files_(place.work)
        , store_(files_)
        , document_(store_)
    {
    }
    Document& document() { return document_; }
    NewsData& data() { return document_.data(); }
    // Opens the tables and the journal; an earlier run's journal is recovered when `recover`.
    // Opens the tables on the first week of the demo's schedule.
    void open()
    {
        // The period is set after the tables are open. Tests that check the opening itself call
        // document().open() directly and do without it.
        document_.open();
        data().setPeriod(36770.0, 36776.0);
    }
    // Answers the journal's questions from a script and keeps their texts. An empty `asked`
    // afterwards means that no earlier journal was offered for recovery. The callbacks hold
    // `this`, so the run has to stay alive and in place while they may be called.
    void start(Place& place, bool recover = true)
    {
        // The tables come first, since the work recovered by beginJournal shows up as changed rows
        // in them.
        open();
        RunJournal::Questions questions;
        questions.choose = [this, recover](const std::string& text, const std::string&, const std::string&) {
            asked.push_back(text);
            return recover;
        };
        questions.tell = [this](const std::string& text) { told.push_back(text); };
        document_.beginJournal(questions, { place.state });
    }
    // Reads the stored text by row position, without moveTo. A key that is not there gives an
    // empty string, the same as a row whose text is empty, so tests compare against a text that is
    // not empty.
    std::string message(std::int32_t key)
    {
        Table& messages = data().MessTable;
        const auto row = messages.findByKey("PK", Value { key });
        return row ? asString(messages.storedValueAt(*row, messages.fieldIndex("Message"))) : std::string();
    }
    // Changes one text as an editor would: move to the row, edit, set, post. The key must exist,
    // as the result of findByKey is used without a check. The change stays out of MESS.CSV until a
    // save or a finish.
    void retype(std::int32_t key, const std::string& text)
    {
        Table& messages = data().MessTable;
        messages.moveTo(*messages.findByKey("PK", Value { key }));
        messages.edit();
        messages.setString("Message", text);
        messages.post();
    }
    std::vector<std::string> asked;
    std::vector<std::string> told;

private:
    // The order of these three matters: store_ is built from files_ and document_ from store_.
    // Destruction runs the other way, so the document goes first.
    LocalFileSystem files_;
    FolderStore store_;
    Document document_;
};

// Whole contents keyed by file name, so comparing two of these maps with == shows whether a single
// byte of the four tables has changed.
std::map<std::string, std::string> tableBytes(const fs::path& folder)
{
    std::map<std::string, std::string> bytes;
    for (const char* name : tableFiles)
        bytes[name] = test::fileBytes(folder / name);
    return bytes;
}

// Root may write anywhere: the run takes the rights of nobody while it must not.
class AsNobody {
public:
    // The group is changed before the user, because once the effective user is no longer root the
    // process may not change its group. For a run that is not root, root_ is false and nothing is
    // changed.
    AsNobody()
        : root_(::geteuid() == 0)
    {
        if (root_) {
            EXPECT_EQ(::setegid(65534), 0);
            EXPECT_EQ(::seteuid(65534), 0);
        }
    }
    // The reverse order of the constructor: root's user id comes back first, and with it the right
    // to set the group back.
    ~AsNobody()
    {
        if (root_) {
            EXPECT_EQ(::seteuid(0), 0);
            EXPECT_EQ(::setegid(0), 0);
        }
    }
    // A copy would give root's rights back when it is destroyed, while the first object still
    // counts on being without them.
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

private:
    bool root_;
};

// The picker's time of day at the start, which the day read from "range" keeps.
double startTimeOfDay()
{
    // Dates are counted in days, so cutting off the whole days leaves the time as a fraction. A
    // date of 36770.75 would give 0.75.
    return InitialInsertDate - std::trunc(InitialInsertDate);
}

} // namespace

TEST(Document, OpensEveryTableOfTheFolderAsTheFilesHoldThem)
{
    Place place;
    EditorRun run(place);
    // Later reports overwrite earlier ones, so the map ends up with the last fraction told for
    // each file.
    std::map<std::string, double> reached;
    run.document().open([&reached](const std::string& file, double fraction) { reached[file] = fraction; });
    ASSERT_TRUE(run.document().isOpen());

    // The same files read straight into tables of their own.
    NewsData direct;
    LocalFileSystem files(place.work);
    direct.openAll([&files](Table& table) { LoadPersistent(table, files); });
    // Both sides list their tables in the same opening order, so the loop below can compare them
    // index by index.
    const auto expected = direct.openingOrder();
    const auto opened = run.data().openingOrder();
    ASSERT_EQ(opened.size(), expected.size());
    for (std::size_t i = 0; i < opened.size(); ++i)
        EXPECT_EQ(opened[i]->rowCount(), expected[i]->rowCount()) << expected[i]->persistence.PersistentFile;
    // Without this, two sides that both loaded nothing would agree and the test would pass.
    EXPECT_GT(run.data().MessTable.rowCount(), 0u);
    // A file that was never reported gets 0.0 from operator[] and fails here.
    for (const char* name : tableFiles)
        EXPECT_EQ(reached[name], 1.0) << name;
    EXPECT_TRUE(run.document().loadNotes().empty());
}

TEST(Document, RowsTheFormatChangesAreNotedOncePerFile)
{
    Place place;
    std::string messages = test::fileBytes(place.work / "MESS.CSV");
    // 130 more characters at the start of the first message text, past its 125.
    const std::size_t line = messages.find("\r\n") + 2;
    // Starts at the first row after the heading line. The inner find passes the separator after
    // the first field, the outer one the separator after the second, which leaves the start of the
    // third. In "1","2","Text" with the row at 0, the inner result is 5, the outer separator is at
    // 6 and the text begins at 9.
    const std::size_t text = messages.find("\",\"", messages.find("\",\"", line) + 3) + 3;
    messages.insert(text, std::string(130, 'x'));
    test::writeFileBytes(place.work / "MESS.CSV", messages);
    EditorRun run(place);
    run.document().open();
    const std::vector<std::string> notes = run.document().loadNotes();
    ASSERT_EQ(notes.size(), 1u);
    // rfind with position 0 can match at the very start alone, so this checks how the note begins
    // and leaves the rest of its wording free.
    EXPECT_EQ(notes[0].rfind("MESS.CSV: 1 row", 0), 0u) << notes[0];
}

TEST(Document, ATableFileThatCannotBeReadLeavesItClosedAndUnsaved)
{
    Place place;
    test::writeFileBytes(place.work / "ACTS.CSV",
        test::fileBytes(place.work / "ACTS.CSV") + "\"12x\",\"1\",\"1\",\"0\",\"0\",\"0\",,,\r\n");
    // Taken after the unreadable row was added, so the comparison at the end includes the spoiled
    // file as it stands.
    const auto before = tableBytes(place.work);
    EditorRun run(place);
    EXPECT_THROW(run.document().open(), std::exception);
    EXPECT_FALSE(run.document().isOpen());
    // After a failed open, finish has nothing to write. It reports no failures, leaves the files
    // as they were and does not even create the recovery folder.
    EXPECT_TRUE(run.document().finish({ place.recovery }).empty());
    EXPECT_EQ(tableBytes(place.work), before);
    EXPECT_FALSE(fs::exists(place.recovery));
}

TEST(Document, TheWorkOfAKilledRunIsRecoveredAtTheNextStart)
{
    Place place;
    const auto before = tableBytes(place.work);
    {
        EditorRun killed(place);
        killed.start(place);
        EXPECT_TRUE(killed.asked.empty());
        // Posted but neither saved nor finished. Leaving the scope destroys the run, which stands
        // in for a killed program.
        killed.retype(2, "The harvest is late.");
    } // killed: nothing saved, the journal stays
    EXPECT_EQ(tableBytes(place.work), before);
    EditorRun next(place);
    next.start(place, true);
    ASSERT_EQ(next.asked.size(), 1u);
    EXPECT_EQ(next.message(2), "The harvest is late.");
    // Finishing writes the recovered row to the tables and ends the journal. This is why `after`
    // below can start while `next` is still in scope.
    EXPECT_TRUE(next.document().finish({ place.recovery }).empty());

    EditorRun after(place);
    after.start(place);
    EXPECT_TRUE(after.asked.empty()); // the journal went with the save at the end
    EXPECT_EQ(after.message(2), "The harvest is late.");
}

TEST(Document, SaveWritesTheTablesAndStartsTheJournalAfresh)
{
    Place place;
    {
        EditorRun run(place);
        run.start(place);
        run.retype(2, "The harvest is late.");
        EXPECT_TRUE(run.document().save({ place.recovery }).empty());
        // The reader opens the tables but begins no journal, so it sees what is in the files and
        // leaves the journal of `run` alone.
        EditorRun reader(place);
        reader.open();
        EXPECT_EQ(reader.message(2), "The harvest is late.");
        run.retype(3, "No Zimbits near Mirefen.");
    } // killed after the save: only the later change is in the journal
    EditorRun next(place);
    next.start(place, true);
    ASSERT_EQ(next.asked.size(), 1u);
    // This text comes from the saved MESS.CSV and the next one from the journal, so the two
    // together show that nothing was lost on either side of the save.
    EXPECT_EQ(next.message(2), "The harvest is late.");
    EXPECT_EQ(next.message(3), "No Zimbits near Mirefen.");
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(next.told.empty()) << next.told.front();
}

TEST(Document, TheEndOfARunThatCannotWriteItsFolderPutsTheRowsInTheRecoveryFolder)
{
    Place place;
    // Created and opened up beforehand, because finish runs below without root's rights and still
    // has to write here.
    fs::create_directories(place.recovery);
    fs::permissions(place.recovery, fs::perms::all);
    const auto before = tableBytes(place.work);
    EditorRun run(place);
    run.start(place);
    run.retype(2, "The harvest is late.");
    // Takes the write right from everyone and keeps reading and entering. The files can still be
    // read, but none can be created or replaced in the folder.
    fs::permissions(place.work,
        fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);
    // Declared outside the block so that the results can be checked after the rights have come
    // back.
    std::vector<SaveFailure> failures;
    std::string warning;
    {
        AsNobody nobody;
        warning = run.document().writeWarning({ place.recovery });
        failures = run.document().finish({ place.recovery });
    }
    // Restored before the first ASSERT, which would leave the test at once and could otherwise
    // leave a folder that cannot be written behind.
    fs::permissions(place.work, fs::perms::all);
    EXPECT_EQ(warning.rfind("The working folder " + place.work.string() + " cannot be written", 0), 0u)
        << warning;
    ASSERT_FALSE(failures.empty());
    bool messagesKept = false;
    for (const SaveFailure& failure : failures) {
        // A failed save must still say where the rows went, so each failure needs a path inside
        // the recovery folder. The flag then makes sure that MESS.CSV was among them, with the
        // changed text in it.
        ASSERT_FALSE(failure.recoveryPath.empty()) << failure.file << ": " << failure.recoveryError;
        EXPECT_EQ(failure.recoveryPath.parent_path(), place.recovery);
        if (failure.file == "MESS.CSV")
            messagesKept
                = test::fileBytes(failure.recoveryPath).find("The harvest is late.") != std::string::npos;
    }
    EXPECT_TRUE(messagesKept);
    EXPECT_EQ(tableBytes(place.work), before);
}

TEST(Document, AFolderAnotherRunHoldsIsRefused)
{
    Place place;
    // `first` stays in scope to the end and keeps its lock. Both runs live in one process, so the
    // lock has to refuse a second holder even there.
    EditorRun first(place);
    std::string refusal;
    ASSERT_TRUE(first.document().lock(refusal)) << refusal;
    EditorRun second(place);
    EXPECT_FALSE(second.document().lock(refusal));
    EXPECT_EQ(refusal.rfind("Another Quillbox", 0), 0u) << refusal;
}

TEST(Document, TheSettingsFilesAreThoseBesideItsTables)
{
    Place place;
    EditorRun run(place);
    // The settings work from the folder alone: this run never calls open().
    const DocumentSettings& settings = run.document().settings();
    const std::optional<RangeValues> demo = settings.range();
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->periodFrom, 36770.0);
    ASSERT_TRUE(settings.setRange(RangeValues { 36771.0, 36772.0, 36771.5 }));
    EXPECT_EQ(settings.range()->periodTo, 36772.0);
    // Three doubles without a heading or separators, the same layout that rangeBytes builds.
    EXPECT_EQ(test::fileBytes(place.work / "range").size(), 3 * sizeof(double));
    settings.setName("orvan.news", "out2");
    EXPECT_EQ(settings.name().lines, (std::vector<std::string> { "orvan.news", "out2" }));
    EXPECT_EQ(test::fileBytes(place.work / "name"), "orvan.news\r\nout2\r\n");
    // Read whole, changed in one field and written back whole, so the other preview settings keep
    // their values.
    PreviewSettings preview = settings.preview();
    preview.dataSource = "Elsewhere";
    settings.setPreview(preview);
    EXPECT_EQ(settings.preview().dataSource, "Elsewhere");
    EXPECT_TRUE(test::fileBytes(place.work / "preview").find("Elsewhere") != std::string::npos);
}

TEST(DocumentInsertDate, TheDayOfRangeIsTakenAtOpenAndTheTablesAskTheDocument)
{
    struct Case {
        const char* what;
        std::optional<std::string> range; // nullopt: no "range" at all
        double insertDate;
    };
    // With a range file present, the whole day of its third double is kept and the time of day is
    // replaced: 36774.25 becomes 36774 plus the starting time. Where that double is missing or out
    // of reach, the day counts as 0 and the starting time alone remains. Without the file, the
    // initial date holds unchanged.
    const Case cases[] = {
        { "the demo's range", std::nullopt, 36770.0 + startTimeOfDay() },
        { "a day with a time of day", rangeBytes({ 36770.0, 36776.0, 36774.25 }),
            36774.0 + startTimeOfDay() },
        { "a range without an insert date", rangeBytes({ 36770.0, 36776.0 }), startTimeOfDay() },
        { "an insert date no date can show", rangeBytes({ 36770.0, 36776.0, 1e300 }), startTimeOfDay() },
        { "no range", std::string(), InitialInsertDate },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place place;
        // An empty string removes the file and other bytes replace it. With nullopt neither branch
        // runs, and the copy of the demo's range stays.
        if (c.range && c.range->empty())
            fs::remove(place.work / "range");
        else if (c.range)
            test::writeFileBytes(place.work / "range", *c.range);
        EditorRun run(place);
        // Before the open the file has had no effect yet, so the tables still get the initial
        // date.
        EXPECT_EQ(run.data().insertDate(), InitialInsertDate);
        run.open();
        EXPECT_DOUBLE_EQ(run.document().settings().insertDate(), c.insertDate);
        EXPECT_DOUBLE_EQ(run.data().insertDate(), c.insertDate);
        EXPECT_TRUE(run.document().settingsNotes().empty());
    }
}

TEST(DocumentInsertDate, AChangedInsertDateIsWrittenBackAndReadByTheNextRun)
{
    Place place;
    {
        EditorRun run(place);
        run.open();
        // The tables see the new date at once and exactly, time of day included, as they ask the
        // document for it.
        run.document().settings().setInsertDate(36775.5);
        EXPECT_EQ(run.data().insertDate(), 36775.5);
        // Nothing is written until the range is saved.
        EXPECT_EQ(test::fileBytes(place.work / "range"),
            test::fileBytes(fs::path(QB_SOURCE_DIR) / "demo" / "range"));
        ASSERT_TRUE(run.document().settings().saveRange(36771.0, 36777.0));
    }
    // saveRange is given the period alone and adds the insert date it holds as the third value.
    EXPECT_EQ(test::fileBytes(place.work / "range"), rangeBytes({ 36771.0, 36777.0, 36775.5 }));
    EditorRun next(place);
    next.open();
    // The file holds 36775.5, but a new run takes the day from it and puts the starting time in
    // place of the half day.
    EXPECT_DOUBLE_EQ(next.document().settings().insertDate(), 36775.0 + startTimeOfDay());
}

TEST(DocumentSettingsNotes, EachFileThatCannotBeReadIsNotedAtOpenAndItsDefaultsHold)
{
    // One byte over the limit, the smallest size that has to be refused. The lambdas below hold it
    // by reference, so it must outlive the cases.
    const std::string tooBig(SettingsFileLimit + 1, 'x');
    struct Case {
        const char* what;
        std::function<void(const fs::path& work)> spoil;
        std::vector<std::string> notes;
        double insertDate;
    };
    const double demoInsertDate = 36770.0 + startTimeOfDay();
    const Case cases[] = {
        { "range is a folder", [](const fs::path& work) { replaceByFolder(work / "range"); },
            { "\"range\" was passed over (it is a folder, not a file); its defaults hold" },
            InitialInsertDate },
        { "name is too big", [&tooBig](const fs::path& work) { test::writeFileBytes(work / "name", tooBig); },
            { "\"name\" was passed over (it is larger than 64 KiB); its defaults hold" }, demoInsertDate },
        { "preview is a named pipe",
            [](const fs::path& work) {
                fs::remove(work / "preview");
                // The regular file is removed first, as mkfifo fails on a name that exists.
                // Opening a pipe to read normally waits for a writer, and none ever comes here, so
                // a plain read would hang the test.
                ASSERT_EQ(mkfifo((work / "preview").c_str(), 0600), 0);
            },
            { "\"preview\" was passed over (it is a named pipe, not a regular file); its defaults hold" },
            demoInsertDate },
        { "all three, in the order the start tells them",
            [&tooBig](const fs::path& work) {
                // Spoiled in another order than the notes are expected in, so that the order
                // checked is the document's own: name, range, preview.
                replaceByFolder(work / "preview");
                replaceByFolder(work / "range");
                test::writeFileBytes(work / "name", tooBig);
            },
            { "\"name\" was passed over (it is larger than 64 KiB); its defaults hold",
                "\"range\" was passed over (it is a folder, not a file); its defaults hold",
                "\"preview\" was passed over (it is a folder, not a file); its defaults hold" },
            InitialInsertDate },
        { "missing files are no news",
            [](const fs::path& work) {
                for (const char* file : { "range", "name", "preview" })
                    fs::remove(work / file);
            },
            {}, InitialInsertDate },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place place;
        c.spoil(place.work);
        EditorRun run(place);
        run.open();
        // Compares the number, the wording and the order of the notes. The insert date falls back
        // to its initial value just in the cases where "range" itself is unreadable or missing.
        EXPECT_EQ(run.document().settingsNotes(), c.notes);
        EXPECT_DOUBLE_EQ(run.document().settings().insertDate(), c.insertDate);
    }
}
