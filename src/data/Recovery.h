#pragma once

#include "data/ChangeJournal.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qb {

class EditHistory;

// The journal a run left behind when it did not end normally.
struct LeftJournal {
    std::filesystem::path path;
    JournalContents contents;
};

// What the next start tells the editor before asking: how many changes, the time of the last one,
// and any damage.
std::string describeLeftJournal(const LeftJournal& journal);
// What of the journal is not replayed, and why; empty when nothing is lost.
std::string describeLoss(const JournalLoss& loss);

struct RecoveryResult {
    // The commands put back, in order: the new journal starts with them.
    std::vector<JournalCommand> applied;
    // What each table file holds now, the new journal's base.
    std::vector<FileFingerprint> base;
    // Tables left as their files hold them, with the reason.
    std::vector<std::string> problems;
};

// Brings the history's tables to the moment of the journal's last whole command; a command that does
// not fit is taken back whole, and the replay ends there. A table whose file is
// still the one the journal began from gets its changes replayed; one whose file the end-of-run
// save had already replaced holds them already; one whose file was changed otherwise is left as
// it is and named in the problems. The history is not told of the replayed changes.
RecoveryResult recoverTables(
    EditHistory& history, const JournalContents& contents, FileSystem& workingFolder);

// Stores a journal's draft as its cell's text, as one step "Recover Typing" of the history (journalled
// when the history is started). What went wrong, for the editor, with the text itself so that it can
// be typed again; empty when it was stored or the cell already held it.
std::string recoverDraft(EditHistory& history, const JournalDraft& draft);

// The table files the history's tables are saved to, by table number.
std::vector<std::string> journalledFiles(const EditHistory& history);

} // namespace qb
