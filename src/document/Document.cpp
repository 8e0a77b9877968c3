#include "document/Document.h"

#include "data/Table.h"
#include "data/TableFile.h"

#include <algorithm>
#include <future>
#include <map>
#include <optional>
#include <system_error>

namespace qb {

// The journal's fingerprints of the table files, each taken on a thread of its own while the file
// loads: hashing them after the load would delay the window.
class FingerprintsAhead {
public:
    explicit FingerprintsAhead(FileSystem& files)
        : files_(files)
    {
    }
    void begin(const std::string& file)
    {
        if (file.empty() || pending_.count(file) != 0)
            return;
        const auto take = [this, file] { return fingerprintOf(files_, file); };
        try {
            pending_.emplace(file, std::async(std::launch::async, take).share());
        } catch (const std::system_error&) {
            // No thread to spare: the fingerprint is taken when it is waited for.
            pending_.emplace(file, std::async(std::launch::deferred, take).share());
        }
    }
    // Waits for the file's fingerprint; none when it was not taken. Throws what taking it threw.
    std::optional<FileFingerprint> wait(const std::string& file) const
    {
        const auto found = pending_.find(file);
        if (found == pending_.end())
            return std::nullopt;
        return found->second.get();
    }

private:
    FileSystem& files_;
    std::map<std::string, std::shared_future<FileFingerprint>> pending_;
};

Document::Document(DocumentStore& store)
    : store_(store)
    , fingerprints_(std::make_unique<FingerprintsAhead>(store.files()))
    , settings_(store.files())
    , insertDateBound_(data_.bindInsertDateSource(settings_))
{
}

Document::~Document()
{
    // The journal lets go of the undo history before the tables go.
    journal_.reset();
}

bool Document::lock(std::string& refusal)
{
    return store_.lock(refusal);
}

void Document::open(const DocumentStore::Progress& progress)
{
    // ParamTable and AllParamTable both load PARAML.CSV: its notes are told once.
    notes_.clear();
    data_.openAll([this, &progress](Table& table) {
        const std::string& file = table.persistence.PersistentFile;
        fingerprints_->begin(file);
        LoadNotes loaded;
        store_.loadTable(table, loaded, progress);
        const bool told = std::any_of(
            notes_.begin(), notes_.end(), [&file](const auto& entry) { return entry.first == file; });
        if (!told)
            notes_.emplace_back(file, loaded);
    });
    settings_.open();
    open_ = true;
}

std::vector<std::string> Document::loadNotes() const
{
    // In the order of the file names, as the start has always told them.
    std::map<std::string, LoadNotes> sorted(notes_.begin(), notes_.end());
    std::vector<std::string> told;
    for (const auto& [file, loaded] : sorted)
        if (std::string text = describeLoadNotes(file, loaded); !text.empty())
            told.push_back(std::move(text));
    return told;
}

std::string Document::writeWarning(const std::vector<std::filesystem::path>& recoveryFolders) const
{
    return workingFolderWarning(store_.where(), recoveryFolders);
}

void Document::beginJournal(
    const RunJournal::Questions& questions, const std::vector<std::filesystem::path>& stateFolders)
{
    FileSystem& files = store_.files();
    journal_
        = std::make_unique<RunJournal>(data_, files, firstWritableFolder(stateFolders), store_.journalKey());
    journal_->searchAlso(stateFolders);
    journal_->begin(questions, [this, &files](const std::string& file) {
        const auto taken = fingerprints_->wait(file);
        return taken ? *taken : fingerprintOf(files, file);
    });
}

FileSystem& Document::writing()
{
    return journal_ ? journal_->savingFiles() : store_.files();
}

std::vector<SaveFailure> Document::save(const std::vector<std::filesystem::path>& recoveryFolders)
{
    if (!open_)
        return {};
    const auto failures = store_.saveTables(data_, writing(), recoveryFolders);
    // The end of the run saves again whatever is changed after this.
    for (Table* table : data_.openingOrder())
        table->persistentSaved = false;
    if (failures.empty() && journal_)
        journal_->restartFromSaved();
    return failures;
}

std::vector<SaveFailure> Document::finish(const std::vector<std::filesystem::path>& recoveryFolders)
{
    if (!open_)
        return {};
    const auto failures = store_.saveTables(data_, writing(), recoveryFolders);
    if (journal_)
        journal_->ended(failures.empty());
    return failures;
}

std::string workingFolderWarning(
    const std::filesystem::path& folder, const std::vector<std::filesystem::path>& recoveryFolders)
{
    const std::string problem = folderWriteProblem(folder);
    if (problem.empty())
        return {};
    std::string text = "The working folder " + folder.string() + " cannot be written (" + problem
        + "), so the tables cannot be saved there at the end of the run.\n\n";
    std::string passedOver;
    for (const std::filesystem::path& recovery : recoveryFolders) {
        const std::string reason = folderWriteProblem(recovery);
        if (reason.empty())
            return text + "Their rows will be saved to " + recovery.string() + " instead.";
        passedOver += "\n" + recovery.string() + ": " + reason;
    }
    return text + "No folder for a copy can be written either, so the changes of this run would be lost:"
        + passedOver;
}

} // namespace qb
