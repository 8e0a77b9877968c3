#pragma once

#include "data/ChangeJournal.h"
#include "data/FileSystem.h"
#include "data/Recovery.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qb {

class NewsData;

// The change journal of one run in a working folder: at the start, what an earlier run left
// behind is told and, as the editor chooses, recovered or set aside; then every stored change is
// journalled; a run that saves every table removes the journal at its end.
class RunJournal {
public:
    // How the start asks and tells; `choose` answers true for its first answer.
    struct Questions {
        std::function<bool(const std::string& text, const std::string& first, const std::string& second)>
            choose;
        std::function<void(const std::string& text)> tell;
    };

    RunJournal(
        NewsData& data, FileSystem& workingFolder, std::filesystem::path stateFolder, std::string realFolder);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // How the table files stood as they were read: their fingerprints, computed from the files when
    // not given.
    using Fingerprints = std::function<FileFingerprint(const std::string& file)>;

    // Folders besides the state folder where an earlier run may have left its journal.
    void searchAlso(std::vector<std::filesystem::path> folders);
    // Run once the tables are open: recovers or sets aside a journal left behind, removes the
    // program's own temporaries left in the working folder, and starts journalling.
    void begin(const Questions& questions, const Fingerprints& fingerprints = {});
    // After every table was saved by File, Save: the journal starts afresh from the saved files.
    void restartFromSaved();

    // The journals of this folder that were set aside, newest first, with what each holds.
    std::vector<LeftJournal> setAsideJournals() const;
    // Replays a set-aside journal's whole commands as one undoable step, when the table files are
    // still those it began from and this run has changed nothing yet; then it is removed. What
    // happened, for the editor.
    std::string replaySetAside(const std::filesystem::path& journal);

    // What the end-of-run save writes through, so that the journal knows each new file.
    FileSystem& savingFiles();
    // The end of the run: with every table saved the journal goes, else it stays for the next start.
    void ended(bool everyTableSaved);

    const std::filesystem::path& path() const { return path_; }
    ChangeJournal* journal() const { return journal_.get(); }

private:
    struct Place {
        std::filesystem::path folder;
        std::filesystem::path journal;
    };
    std::vector<Place> searchedPlaces() const;
    void setAside(const std::filesystem::path& journal, const Questions& questions, const std::string& why);
    void retire(const std::filesystem::path& journal, bool keep, const Questions& questions);
    void takeBackRewrite(const std::filesystem::path& journal, const Questions& questions);
    void startJournal(const JournalHeader& header);

    NewsData& data_;
    FileSystem& working_;
    std::filesystem::path state_;
    std::string realFolder_;
    std::filesystem::path path_;
    std::vector<std::filesystem::path> otherFolders_;
    std::function<void(const std::string&)> tell_;
    std::unique_ptr<ChangeJournal> journal_;
    std::unique_ptr<FileSystem> saving_;
};

// Why a state folder that is there cannot be looked into; empty when it can, or is not there.
std::string folderSearchProblem(const std::filesystem::path& folder);

// The real path of the folder, for the journal's name.
std::string realFolderOf(const std::filesystem::path& folder);

} // namespace qb
