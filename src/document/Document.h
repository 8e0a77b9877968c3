#pragma once

#include "data/NewsData.h"
#include "data/TableSaving.h"
#include "document/DocumentSettings.h"
#include "document/DocumentStore.h"
#include "document/RunJournal.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qb {

class FingerprintsAhead;

// The news schedule of one working folder, under every view of it: the tables with their undo
// history, the store they are read from and written back to with its lock, and the run's journal
// with the recovery of what an earlier run left unsaved. It is made before any window and outlives
// them all; the command line opens it without a window.
class Document {
public:
    explicit Document(DocumentStore& store);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    NewsData& data() { return data_; }
    DocumentStore& store() { return store_; }
    // "range", "name" and "preview", beside the tables in the store, and the run's insert date.
    DocumentSettings& settings() { return settings_; }

    // Holds the store for this run alone, before anything of it is read: false, with why, when
    // another program holds it.
    bool lock(std::string& refusal);

    // Opens the tables, each persistent one read from the store, `progress` told how far, then
    // reads the settings files.
    // Throws TableLoadError or FileError naming the file; the tables then hold part of their files
    // at most, and the document is never written back.
    void open(const DocumentStore::Progress& progress = {});
    bool isOpen() const { return open_; }
    // What the store's rows needed changing as they loaded, one text for each file that did.
    std::vector<std::string> loadNotes() const;
    // Each settings file that was there at open but could not be read, one text each; its
    // defaults hold.
    std::vector<std::string> settingsNotes() const { return settings_.passedOver(); }

    // What the editor is told at the start when the store cannot be written: that the tables
    // cannot be saved there, and where their rows would go instead; empty when it can.
    std::string writeWarning(const std::vector<std::filesystem::path>& recoveryFolders) const;

    // Starts the run's journal in the first writable of `stateFolders`, once the tables are open:
    // what an earlier run left behind is recovered or set aside as `questions` answer.
    void beginJournal(
        const RunJournal::Questions& questions, const std::vector<std::filesystem::path>& stateFolders);
    RunJournal* journal() const { return journal_.get(); }

    // File, "Save": every table written now by the safe path, and the journal started afresh from
    // the saved tables when all of them were written. The tables that could not be.
    std::vector<SaveFailure> save(const std::vector<std::filesystem::path>& recoveryFolders);
    // The end of the run: every table saved (those that cannot be, to the first of
    // `recoveryFolders` that takes their rows); the journal goes when all were written, else it
    // stays for the next start. Nothing is written for a document that did not open.
    std::vector<SaveFailure> finish(const std::vector<std::filesystem::path>& recoveryFolders);

private:
    FileSystem& writing();

    DocumentStore& store_;
    std::unique_ptr<FingerprintsAhead> fingerprints_;
    DocumentSettings settings_;
    NewsData data_;
    Subscription insertDateBound_; // the tables ask the settings for the insert date
    std::vector<std::pair<std::string, LoadNotes>> notes_;
    bool open_ = false;
    std::unique_ptr<RunJournal> journal_; // after the tables it journals
};

// What the editor is told at start when `folder` cannot be written: that the tables cannot be
// saved there, and where their rows would go instead; empty when it can be written.
std::string workingFolderWarning(
    const std::filesystem::path& folder, const std::vector<std::filesystem::path>& recoveryFolders);

} // namespace qb
