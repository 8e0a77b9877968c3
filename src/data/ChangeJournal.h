#pragma once

#include "data/EditHistory.h"
#include "data/Error.h"
#include "data/FileSystem.h"
#include "data/ForwardingFileSystem.h"
#include "data/RowChange.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// What a table file held: enough to tell whether it is still the file a journal started from.
struct FileFingerprint {
    bool present = false;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};

FileFingerprint fingerprintOf(FileSystem& files, const std::filesystem::path& path);
// The same over bytes in memory.
FileFingerprint fingerprintOfBytes(const char* data, std::size_t size);

// The table files a journal's changes apply to, one per table of the history, and what each held
// when the run began.
struct JournalHeader {
    std::string workingFolder; // the real path of the folder the tables belong to
    std::time_t started = 0;
    std::vector<std::string> files; // by table number: "MESS.CSV", "ACTS.CSV"
    std::vector<FileFingerprint> base;
};

struct JournalChange {
    std::time_t time = 0;
    std::uint8_t table = 0;
    RowChange change;
};

// One command's changes, as the journal holds them between its name and its commit mark.
struct JournalCommand {
    std::string name; // "Remove Message"
    std::vector<JournalChange> changes;
};

// The text being typed into a cell of a stored row and not yet stored: the next start puts it in.
struct JournalDraft {
    std::time_t time = 0;
    std::uint8_t table = 0;
    Value key; // the row's "PK"
    std::string field; // "Message"
    std::string text;
    std::string where; // for the editor: "the message of 03.09.2000"
};

// A table file about to be replaced at the end of a run, and what the new one holds.
struct JournalSave {
    std::string file;
    FileFingerprint fingerprint;
};

// What a journal holds but cannot be replayed: the command a cut or damage fell in, and everything
// after damage. Whole commands are replayed or none of their changes.
struct JournalLoss {
    enum class Kind : std::uint8_t {
        None,
        Cut, // the file ends inside a command: the last write did not finish
        Damaged, // a record with a bad checksum, length or contents
    };
    Kind kind = Kind::None;
    std::uint64_t at = 0; // the byte where the first record not replayed begins
    std::string command; // the name of the command cut or damaged, when it could be read
    std::size_t changes = 0; // changes read but not replayed: the cut command's and every later one
    std::size_t laterCommands = 0; // commands begun after the damage
    std::uint64_t unreadBytes = 0; // bytes in which no record could be read
    bool any() const { return kind != Kind::None; }
};

// What a journal file holds, as far as it can be read.
struct JournalContents {
    JournalHeader header;
    std::vector<JournalCommand> commands; // whole commands only, in order
    std::vector<JournalSave> saves;
    JournalLoss loss;
    // The last text being typed, when its cell editor had not closed.
    std::optional<JournalDraft> draft;
    std::size_t changeCount() const;
};

// Reads a journal file. Throws FileError when it cannot be read and JournalError when it is no
// journal at all (its first record is damaged).
JournalContents readJournal(FileSystem& files, const std::filesystem::path& path);

class JournalError : public Error {
public:
    using Error::Error;
};

// The journal file of a working folder: $XDG_STATE_HOME/quillbox/journal-<key>.qbj, the key
// taken from the folder's real path.
std::filesystem::path journalPathFor(const std::filesystem::path& stateFolder, const std::string& realFolder);
// Beside it, the name the journal is kept under while a start rewrites it: one found at a start is
// what a kill in the middle of that rewrite left.
std::filesystem::path rewritePathFor(const std::filesystem::path& journal);
// What a start does first: a journal left under its rewrite name goes back to its own name, over
// the new one, which holds no more than it (no work is journalled before the rewrite ends). True
// when there was one.
bool takeBackRewrite(FileSystem& files, const std::filesystem::path& journal);
// Beside it, the dated name a journal is set aside under.
std::filesystem::path setAsidePathFor(FileSystem& files, const std::filesystem::path& journal);

// Appends every stored change of a run to the journal file as a checksummed record, between its
// command's name and its commit mark, and forces them to the disk when the command ends (commit),
// so that after a crash the next start can bring the tables back to the last whole command. The file is made
// at the first change; a run that changes nothing leaves none.
class ChangeJournal : public ChangeSink {
public:
    ChangeJournal(FileSystem& files, std::filesystem::path path, JournalHeader header);
    ~ChangeJournal() override;
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Makes the file now, holding `replayed` (the commands a recovery put back) after the header.
    // An older journal of that name first steps aside under its rewrite name, and is removed once
    // the new one is on the disk, or with `keepOld` set aside under a dated name; returns where it
    // was kept.
    std::filesystem::path startWith(const std::vector<JournalCommand>& replayed, bool keepOld = false);

    void beginCommand(const std::string& name) override;
    void changeStored(std::uint8_t table, const RowChange& change) override;
    void commit() override;
    // The text in an open cell editor, on the disk when this returns; a later one replaces it.
    void draftTyped(const JournalDraft& draft);
    // The cell editor closed, its text stored or dropped: the draft no longer counts.
    void draftEnded();
    const std::optional<JournalDraft>& draft() const { return draft_; }
    // Told before a table file is replaced at the end of the run.
    void fileSaving(const std::string& file, const FileFingerprint& fingerprint);
    // The run ended with every table saved: the journal is no longer needed.
    void discard();

    // Once writing has failed the journal stops (its later records could not be replayed in
    // order) and says why here; `onFailure` is told once.
    const std::string& failure() const { return failure_; }
    std::function<void(const std::string&)> onFailure;
    std::size_t changesWritten() const { return written_; }
    const JournalHeader& header() const { return header_; }

private:
    void ensureOpen();
    void append(const std::string& payload);
    void flush();
    void failed(const std::string& reason);

    FileSystem& files_;
    std::filesystem::path path_;
    JournalHeader header_;
    std::unique_ptr<WritableFile> file_;
    std::string pending_; // records not yet handed to the file
    std::string commandName_; // of the command whose first change opens it in the file
    bool commandOpen_ = false; // its name is written, its commit mark not yet
    bool unsynced_ = false;
    std::size_t written_ = 0;
    std::string failure_;
    std::optional<JournalDraft> draft_;
};

// A file system that tells the journal what each table file will hold before it replaces it, so
// that after a crash in the end-of-run save the next start knows which files are new.
class SaveRecordingFileSystem : public ForwardingFileSystem {
public:
    SaveRecordingFileSystem(FileSystem& inner, ChangeJournal& journal);

    std::unique_ptr<WritableFile> create(const std::filesystem::path& path) override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;

private:
    ChangeJournal& journal_;
    std::shared_ptr<std::vector<std::pair<std::filesystem::path, FileFingerprint>>> written_;
};

} // namespace qb
