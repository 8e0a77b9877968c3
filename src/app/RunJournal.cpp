/*
 * Ties the change journal to one run of the editor. begin deals with a journal found at this
 * folder's path, then opens a new one there and attaches it to the data's history. The closing
 * save should go through savingFiles, and ended then detaches the journal and removes or keeps it
 * by how that save went. When begin gives up early there is no journal, and the other methods work
 * on without one.
 */
#include "app/RunJournal.h"

#include "data/NewsData.h"
#include "data/Recovery.h"
#include "data/Table.h"

#include <exception>
#include <system_error>

namespace qb {

namespace {

// The files the program replaces through a temporary beside them.
const char* const replacedFiles[]
    = { "MESS.CSV", "ACTS.CSV", "ACTL.CSV", "PARAML.CSV", "range", "name", "preview", "news" };

// Each file has its own try block, so one temporary that cannot be removed does not keep the rest
// from being cleared.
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

// Resolving links gives one spelling for a folder reached by several paths, and so one journal
// path. When that fails, for instance because the folder is missing, the absolute path is used.
std::string realFolderOf(const std::filesystem::path& folder)
{
    std::error_code error;
    const auto real = std::filesystem::canonical(folder, error);
    return (error ? std::filesystem::absolute(folder) : real).string();
}

// path_ is computed from the members, not the parameters, which have been moved from by then; the
// declaration order in the class must keep state_ and realFolder_ ahead of it.
RunJournal::RunJournal(
    NewsData& data, FileSystem& workingFolder, std::filesystem::path stateFolder, std::string realFolder)
    : data_(data)
    , working_(workingFolder)
    , state_(std::move(stateFolder))
    , realFolder_(std::move(realFolder))
    , path_(journalPathFor(state_, realFolder_))
{
}

// The history holds a plain pointer to the journal, so it is detached before journal_ is
// destroyed. The NewsData must still be alive here.
RunJournal::~RunJournal()
{
    data_.history.setJournal(nullptr);
}

void RunJournal::begin(const Questions& questions, const Fingerprints& fingerprints)
{
    FileSystem& state = FileSystem::local();
    JournalHeader header;
    header.workingFolder = realFolder_;
    header.started = state.now();
    header.files = journalledFiles(data_.history);
    // base runs parallel to files: the fingerprint at an index belongs to the file at the same
    // index.
    for (const std::string& file : header.files)
        header.base.push_back(fingerprints ? fingerprints(file) : fingerprintOf(working_, file));

    std::vector<JournalChange> recovered;
    bool keepOld = false;
    if (state.exists(path_)) {
        std::optional<JournalContents> contents;
        std::string unreadable;
        try {
            contents = readJournal(state, path_);
            // A journal naming another folder is treated like an unreadable one: it is set aside
            // and told, not offered for recovery.
            if (contents->header.workingFolder != realFolder_)
                unreadable = "it belongs to " + contents->header.workingFolder;
        } catch (const std::exception& error) {
            unreadable = error.what();
        }
        // contents is looked at only after a clean read, since it is empty when readJournal threw.
        // A readable journal with neither changes nor saves is set aside without a question or a
        // message.
        const bool ask = unreadable.empty() && (!contents->changes.empty() || !contents->saves.empty());
        if (ask && questions.choose(describeLeftJournal({ path_, *contents }), "Recover", "Set Aside")) {
            const RecoveryResult result = recoverTables(data_.history, *contents, working_);
            // After a recovery the new journal starts from the base the recovery reports, not from
            // the fingerprints gathered above.
            header.base = result.base;
            recovered = result.applied;
            // Damage or any unrecovered part asks for the old journal to be kept, as it may hold
            // more than was applied.
            keepOld = contents->damagedAt.has_value() || !result.problems.empty();
            std::string told;
            for (const std::string& problem : result.problems)
                told += problem + "\n";
            if (!told.empty())
                questions.tell("Not everything could be recovered:\n\n" + told);
            data_.MessTable.refresh();
            data_.ActionTable.refresh();
        } else {
            try {
                const auto aside = setAsidePathFor(state, path_);
                // The old journal has to leave path_ before the new one is opened under the same
                // name; syncing the folder makes the rename last through a crash.
                state.rename(path_, aside);
                state.syncFolder(path_.parent_path());
                if (!unreadable.empty())
                    questions.tell("The change journal " + path_.string() + " could not be read ("
                        + unreadable + "). It is kept as " + aside.string() + ".");
            } catch (const std::exception& error) {
                questions.tell("The change journal " + path_.string() + " could not be set aside: "
                    + error.what() + "\nQuillbox goes on without journalling this run.");
                // journal_ and saving_ stay null, so savingFiles hands out the plain working
                // folder and ended has no journal to close.
                return;
            }
        }
    }
    removeOwnTemporaries(working_);
    journal_ = std::make_unique<ChangeJournal>(state, path_, header);
    // Set before startWith, so that a failure while the recovered changes are written can already
    // be told.
    journal_->onFailure = questions.tell;
    if (!recovered.empty()) {
        const auto kept = journal_->startWith(recovered, keepOld);
        if (!kept.empty())
            questions.tell("The journal recovered from is kept as " + kept.string() + ".");
    }
    // Attached only after the recovered changes are in, so that changes made from now on follow
    // them.
    data_.history.setJournal(journal_.get());
    saving_ = std::make_unique<SaveRecordingFileSystem>(working_, *journal_);
}

FileSystem& RunJournal::savingFiles()
{
    return saving_ ? *saving_ : working_;
}

// Detaching comes first, so that clearing the history does not reach the journal.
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
