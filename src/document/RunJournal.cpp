/*
 * Keeps a run's changes in a journal, so that work from a run that ended early can be replayed at
 * the next start. begin() searches the state folder and the other folders, offers what it finds
 * newest first until one is recovered, sets the rest aside and starts this run's journal. That
 * journal is attached to the history, and saves made through savingFiles() are recorded in it,
 * until ended() closes it. The history holds a plain pointer to the journal, so it is detached
 * before the journal is replaced or destroyed.
 */
#include "document/RunJournal.h"

#include "data/NewsData.h"
#include "data/Recovery.h"
#include "data/Table.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>

namespace qb {

namespace {

// The files the program replaces through a temporary beside them.
const char* const replacedFiles[]
    = { "MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV", "range", "name", "preview", "news" };

// Each file is tried by itself, so a failure on one does not keep the others from being removed.
void removeOwnTemporaries(FileSystem& working)
{
    for (const char* file : replacedFiles) {
        const std::filesystem::path temporary = FileReplacement::temporaryFor(file);
        try {
            if (working.exists(temporary))
                working.remove(temporary);
        } catch (const std::exception&) {
            // One left behind takes some room and nothing else.
        }
    }
}

} // namespace

// Empty when the folder can be searched or is not there, otherwise the system's reason. Both
// permissions are needed: read to list the folder, execute to reach a file in it.
std::string folderSearchProblem(const std::filesystem::path& folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return {}; // nothing there to look at
    if (::access(folder.c_str(), R_OK | X_OK) == 0)
        return {};
    return std::strerror(errno);
}

// Symbolic links are resolved, so two ways to the same folder give one name and therefore one
// journal. A folder that cannot be resolved gives its absolute path.
std::string realFolderOf(const std::filesystem::path& folder)
{
    std::error_code error;
    const auto real = std::filesystem::canonical(folder, error);
    return (error ? std::filesystem::absolute(folder) : real).string();
}

// path_ is worked out from the members, because the parameters have been moved from by then;
// state_ and realFolder_ must stay declared before it.
RunJournal::RunJournal(
    NewsData& data, FileSystem& workingFolder, std::filesystem::path stateFolder, std::string realFolder)
    : data_(data)
    , working_(workingFolder)
    , state_(std::move(stateFolder))
    , realFolder_(std::move(realFolder))
    , path_(journalPathFor(state_, realFolder_))
{
}

RunJournal::~RunJournal()
{
    // The tables and their history outlive this object, and would be left pointing at a journal
    // destroyed with it.
    data_.history.setJournal(nullptr);
}

void RunJournal::searchAlso(std::vector<std::filesystem::path> folders)
{
    otherFolders_ = std::move(folders);
}

namespace {

// A journal found at the start, read as far as it can be.
struct FoundJournal {
    std::filesystem::path path;
    std::optional<JournalContents> contents;
    std::string unreadable; // why it cannot be replayed, when it cannot
};

// A failure becomes text in `unreadable` instead of an exception, so one bad file does not end the
// search. A journal of another folder keeps its contents, but the same text bars it from being
// offered.
FoundJournal readFound(FileSystem& state, const std::filesystem::path& path, const std::string& realFolder)
{
    FoundJournal found { path, {}, {} };
    try {
        found.contents = readJournal(state, path);
        if (found.contents->header.workingFolder != realFolder)
            found.unreadable = "it belongs to " + found.contents->header.workingFolder;
    } catch (const std::exception& error) {
        found.unreadable = error.what();
    }
    return found;
}

// A loss counts as work even with nothing to replay, so that the editor hears of it. A journal
// with only its header holds none.
bool holdsWork(const JournalContents& contents)
{
    return !contents.commands.empty() || !contents.saves.empty() || contents.loss.any() || contents.draft;
}

} // namespace

// Where the journal of an earlier run may be: this run's state folder first, then the others.
std::vector<RunJournal::Place> RunJournal::searchedPlaces() const
{
    // This run's own state folder is skipped among the others, or its journal would be found
    // twice.
    std::vector<Place> places { { state_, path_ } };
    for (const std::filesystem::path& folder : otherFolders_)
        if (folder != state_)
            places.push_back({ folder, journalPathFor(folder, realFolder_) });
    return places;
}

void RunJournal::begin(const Questions& questions, const Fingerprints& fingerprints)
{
    FileSystem& state = FileSystem::local();
    JournalHeader header;
    header.workingFolder = realFolder_;
    header.started = state.now();
    header.files = journalledFiles(data_.history);
    // One fingerprint per file, in the same order: replaySetAside() later compares base[t] with
    // the file at files[t].
    for (const std::string& file : header.files)
        header.base.push_back(fingerprints ? fingerprints(file) : fingerprintOf(working_, file));

    std::vector<FoundJournal> found;
    for (const Place& place : searchedPlaces()) {
        // Has to come before the exists() test below, since taking back an interrupted rewrite can
        // put a journal at this path.
        if (folderSearchProblem(place.folder).empty())
            takeBackRewrite(place.journal, questions);
        if (const std::string problem = folderSearchProblem(place.folder); !problem.empty())
            questions.tell("Quillbox cannot look into " + place.folder.string()
                + " for the change journal of an earlier run (" + problem
                + "). Changes left there by a run that did not end normally are not offered.");
        else if (state.exists(place.journal))
            found.push_back(readFound(state, place.journal, realFolder_));
    }
    // The newest run's journal is offered; any older one is set aside, still to be recovered by hand.
    std::stable_sort(found.begin(), found.end(), [](const FoundJournal& a, const FoundJournal& b) {
        // A journal without contents counts as started at 0 and goes last: starts of 300, none and
        // 500 are visited as 500, 300, none. Equal starts keep the order searched, this run's
        // state folder first.
        const auto started
            = [](const FoundJournal& f) { return f.contents ? f.contents->header.started : 0; };
        return started(a) > started(b);
    });
    std::vector<JournalCommand> recovered;
    std::optional<JournalDraft> typing;
    std::optional<std::filesystem::path> recoveredFrom;
    bool keepOld = false;
    for (const FoundJournal& journal : found) {
        // Declining one journal leaves recoveredFrom empty, so the next older one is offered in
        // turn. `unreadable` is tested before the contents are used, as they may be absent when it
        // is set.
        const bool offered = !recoveredFrom && journal.unreadable.empty() && holdsWork(*journal.contents);
        if (offered && journal.contents->commands.empty() && journal.contents->saves.empty()
            && !journal.contents->draft) {
            // Nothing whole to replay: what was lost is told, and the journal kept.
            setAside(journal.path, questions, describeLoss(journal.contents->loss) + "\n\n");
            continue;
        }
        if (offered
            && questions.choose(
                describeLeftJournal({ journal.path, *journal.contents }), "Recover", "Set Aside")) {
            const RecoveryResult result = recoverTables(data_.history, *journal.contents, working_);
            // The recovered commands belong with the base returned by the replay, so it replaces
            // the fingerprints taken at the top.
            header.base = result.base;
            recovered = result.applied;
            typing = journal.contents->draft;
            recoveredFrom = journal.path;
            // After damage or a problem the old journal may hold work that did not come across, so
            // it is kept as a file.
            keepOld = journal.contents->loss.kind == JournalLoss::Kind::Damaged || !result.problems.empty();
            std::string told;
            for (const std::string& problem : result.problems)
                told += problem + "\n";
            if (!told.empty())
                questions.tell("Not everything could be recovered:\n\n" + told);
            data_.MessTable.refresh();
            data_.ActionTable.refresh();
            continue;
        }
        std::string why;
        if (!journal.unreadable.empty())
            why = "The change journal " + journal.path.string() + " could not be read (" + journal.unreadable
                + ").\n\n";
        else if (recoveredFrom)
            why = "An older change journal of this folder was found beside the one recovered.\n\n";
        // The editor is told of a journal that was declined, could not be read or comes after the
        // one recovered. One without work, met before any recovery, is moved silently: the empty
        // Questions has no tell to call.
        if (offered || !why.empty())
            setAside(journal.path, questions, why);
        else
            setAside(journal.path, {}, {});
    }
    removeOwnTemporaries(working_);
    // Set before startJournal(), which hands it to the new journal as its failure handler.
    tell_ = questions.tell;
    startJournal(header);
    if (recoveredFrom) {
        // The new journal takes over the recovered commands before one from another folder is
        // retired, so the work is never in neither. A journal at path_ is not retired, because
        // that path is now this run's own.
        const auto kept = journal_->startWith(recovered, keepOld);
        if (!kept.empty())
            questions.tell("The journal recovered from is kept as " + kept.string() + ".");
        if (*recoveredFrom != path_)
            retire(*recoveredFrom, keepOld, questions);
    }
    // The text being typed becomes its cell's, a command of this run's journal like any other.
    if (typing) {
        // Waits until the journal is attached to the history; done earlier, the command would not
        // be recorded in it.
        if (const std::string problem = recoverDraft(data_.history, *typing); !problem.empty())
            questions.tell(problem);
        data_.MessTable.refresh();
        data_.ActionTable.refresh();
    }
}

// The history and saving_ both refer to the old journal, so they let go before it is replaced and
// are connected again afterwards. The failure handler is in place before the history can use the
// new journal.
void RunJournal::startJournal(const JournalHeader& header)
{
    data_.history.setJournal(nullptr);
    saving_.reset();
    journal_ = std::make_unique<ChangeJournal>(FileSystem::local(), path_, header);
    journal_->onFailure = tell_;
    data_.history.setJournal(journal_.get());
    saving_ = std::make_unique<SaveRecordingFileSystem>(working_, *journal_);
}

// Starts the journal over from the table files as they are now, with new fingerprints and start
// time but the same list of files. The draft is copied out before discard() and given to the new
// journal. Does nothing until begin() has started one.
void RunJournal::restartFromSaved()
{
    if (!journal_)
        return;
    JournalHeader header = journal_->header();
    header.started = FileSystem::local().now();
    header.base.clear();
    for (const std::string& file : header.files)
        header.base.push_back(fingerprintOf(working_, file));
    const std::optional<JournalDraft> typing = journal_->draft();
    journal_->discard();
    startJournal(header);
    if (typing)
        journal_->draftTyped(*typing); // the cell editor is still open
}

std::vector<LeftJournal> RunJournal::setAsideJournals() const
{
    std::vector<LeftJournal> found;
    for (const Place& place : searchedPlaces()) {
        // With a journal whose stem is "abc", "abc-2.qbj" is considered while "abcd.qbj" and
        // "abc-2.txt" are passed over. The name only narrows the search; the folder in the header
        // decides.
        const std::string prefix = place.journal.stem().string() + "-";
        std::error_code error;
        // With the error code, a folder that cannot be opened gives no entries instead of an
        // exception.
        for (const auto& entry : std::filesystem::directory_iterator(place.folder, error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) != 0 || entry.path().extension() != ".qbj")
                continue;
            try {
                LeftJournal journal { entry.path(), readJournal(FileSystem::local(), entry.path()) };
                if (journal.contents.header.workingFolder == realFolder_)
                    found.push_back(std::move(journal));
            } catch (const std::exception&) {
                // Not a journal that can be replayed: left where it is.
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const LeftJournal& a, const LeftJournal& b) {
        return a.contents.header.started > b.contents.header.started;
    });
    return found;
}

// Replays set-aside work onto the open tables and returns the text to show the editor, whether it
// worked or not. It refuses, with the tables untouched, once this run's journal has changes
// written or when a table file no longer has the fingerprint the work began from.
std::string RunJournal::replaySetAside(const std::filesystem::path& path)
{
    FileSystem& state = FileSystem::local();
    JournalContents contents;
    try {
        contents = readJournal(state, path);
    } catch (const std::exception& error) {
        return "The set-aside journal " + path.string() + " cannot be read: " + error.what();
    }
    const std::string kept = "\n\nThe journal is kept as " + path.string() + ".";
    if (journal_ && journal_->changesWritten() > 0)
        return "The set-aside work began from the table files as they were, so it can only be replayed "
               "before this run changes anything."
            + kept;
    const std::vector<std::string> files = journalledFiles(data_.history);
    for (std::size_t t = 0; t < files.size(); ++t) {
        // The size checks come before the lookups, so a journal listing too few files or
        // fingerprints is refused instead of read past its end: with four files expected and three
        // listed, t = 3 fails.
        const bool same = t < contents.header.files.size() && contents.header.files[t] == files[t]
            && t < contents.header.base.size()
            && contents.header.base[t] == fingerprintOf(working_, files[t]);
        if (!same)
            return files[t] + " has changed since the set-aside work began, so it cannot be replayed." + kept;
    }
    contents.saves.clear(); // its tables are the files as they are: no end-of-run save to match
    const RecoveryResult result = recoverTables(data_.history, contents, working_);
    std::vector<EditStep::Change> changes;
    for (const JournalCommand& command : result.applied)
        for (const JournalChange& record : command.changes)
            changes.push_back({ record.table, record.change });
    // Changes of all the commands are joined in their order: commands of 3 and 1 changes become
    // one step of 4, the number told to the editor.
    data_.history.record("Recover Set-Aside Work", changes);
    data_.MessTable.refresh();
    data_.ActionTable.refresh();
    std::string told = std::to_string(changes.size()) + (changes.size() == 1 ? " change" : " changes")
        + " of the set-aside work were replayed as one step; Edit, Undo takes them back.";
    for (const std::string& problem : result.problems)
        told += "\n\n" + problem;
    if (contents.loss.any())
        told += "\n\n" + describeLoss(contents.loss);
    std::string typing;
    if (contents.draft) {
        // Comes after the step above, so Undo takes back the typed text first and the replayed
        // changes next.
        typing = recoverDraft(data_.history, *contents.draft);
        told += "\n\n"
            + (typing.empty() ? "The text being typed in " + contents.draft->where
                        + " was stored as its text, a step of its own."
                              : typing);
        data_.MessTable.refresh();
    }
    // The file is removed only when everything came across: no problem, no loss and no failed
    // draft. Otherwise it stays as the one full copy of the work.
    if (result.problems.empty() && !contents.loss.any() && typing.empty()) {
        try {
            state.remove(path);
        } catch (const std::exception&) {
            // Its work is in this run's journal now; a copy left behind is refused later, as the
            // table files will have changed.
        }
    } else {
        told += kept;
    }
    return told;
}

// A start killed while it rewrote the journal left the journal it recovered from: it is offered again.
void RunJournal::takeBackRewrite(const std::filesystem::path& journal, const Questions& questions)
{
    try {
        // The qualified name is needed: inside the class, the bare one finds this member, which
        // hides the function of the namespace.
        qb::takeBackRewrite(FileSystem::local(), journal);
    } catch (const std::exception& error) {
        if (questions.tell)
            questions.tell("The change journal " + rewritePathFor(journal).string()
                + ", left by a start that was ended while it recovered, cannot be taken back: "
                + error.what());
    }
}

// Moves a journal out of the way under a dated name; with `why`, the editor is told where it went.
void RunJournal::setAside(
    const std::filesystem::path& journal, const Questions& questions, const std::string& why)
{
    FileSystem& state = FileSystem::local();
    try {
        const auto aside = setAsidePathFor(state, journal);
        state.rename(journal, aside);
        // The new name is an entry of the folder, not part of the file, so it is the folder that
        // is synced.
        state.syncFolder(journal.parent_path());
        if (questions.tell)
            questions.tell(why + "The work of the earlier run was set aside as " + aside.string()
                + ".\nFile, Recover Set-Aside Work... can still bring it back.");
    } catch (const std::exception& error) {
        if (questions.tell)
            questions.tell(why + "The change journal " + journal.string()
                + " could not be set aside: " + error.what() + "\nIt is offered again at the next start.");
    }
}

// A journal recovered from another folder than this run's: its work now lives in this run's journal.
void RunJournal::retire(const std::filesystem::path& journal, bool keep, const Questions& questions)
{
    // Runs after the new journal holds the work, so a failure here costs nothing but a leftover
    // file, and is told instead of thrown.
    FileSystem& state = FileSystem::local();
    try {
        if (keep)
            state.rename(journal, setAsidePathFor(state, journal));
        else
            state.remove(journal);
        state.syncFolder(journal.parent_path());
    } catch (const std::exception& error) {
        questions.tell("The change journal " + journal.string()
            + " was recovered but cannot be removed: " + error.what()
            + "\nIt is offered again at the next start; once the tables are saved, its changes are refused "
              "there, as the table files will have changed since it began.");
    }
}

// Before begin() there is no journal to record saves in, so the plain working folder is given. Ask
// again after restartFromSaved(): it replaces the recording file system, and an earlier reference
// no longer holds.
FileSystem& RunJournal::savingFiles()
{
    return saving_ ? *saving_ : working_;
}

// The journal is detached first, so clearing the history does not touch it. With every table saved
// its work is in the files and it is discarded; otherwise it is kept, for begin() to find at the
// next start.
void RunJournal::ended(bool everyTableSaved)
{
    data_.history.setJournal(nullptr);
    data_.history.clear();
    if (journal_ && everyTableSaved)
        journal_->discard();
    else if (journal_)
        journal_->commit();
}

} // namespace qb
