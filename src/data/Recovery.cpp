/*
 * Brings tables back to their last journalled state after a run that ended early.
 * describeLeftJournal words the question for the user; recoverTables compares each table file's
 * fingerprint with the journal, decides table by table whether to replay, then applies the changes
 * in journal order.
 */
#include "data/Recovery.h"

#include "data/DateValue.h"
#include "data/EditHistory.h"
#include "data/Table.h"

#include <exception>

namespace qb {

std::vector<std::string> journalledFiles(const EditHistory& history)
{
    // The position in this list is the table number that journal records refer to.
    std::vector<std::string> files;
    for (const Table* table : history.tables())
        files.push_back(table->persistence.PersistentFile);
    return files;
}

std::string describeLeftJournal(const LeftJournal& journal)
{
    const JournalContents& c = journal.contents;
    std::string text
        = "The last Quillbox run in this folder did not end normally.\n\nIts change journal holds ";
    text += std::to_string(c.changes.size()) + (c.changes.size() == 1 ? " change" : " changes");
    if (!c.changes.empty())
        text += ", the last one made " + localTimeText(c.changes.back().time, ShownTimeFormat);
    text += ".";
    if (c.damagedAt)
        text += "\n\nThe journal is damaged at byte " + std::to_string(*c.damagedAt)
            + ": only the changes before that point can be recovered. The damaged journal is kept.";
    if (!c.saves.empty())
        text += "\n\nThe run was ended while it saved the tables; the tables will be brought to one moment.";
    text += "\n\nRecover these changes, or set the journal aside? A journal set aside is kept as a dated "
            "copy in "
        + journal.path.parent_path().string() + ".";
    return text;
}

RecoveryResult recoverTables(EditHistory& history, const JournalContents& contents, FileSystem& workingFolder)
{
    RecoveryResult result;
    const auto& tables = history.tables();
    const std::vector<std::string> files = journalledFiles(history);
    std::vector<bool> replay(tables.size(), false);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const FileFingerprint now = fingerprintOf(workingFolder, files[t]);
        result.base.push_back(now);
        // Records name tables by number, so the same file must stand at the same number in the
        // journal's header.
        const bool journalled = t < contents.header.files.size() && contents.header.files[t] == files[t];
        if (!journalled) {
            result.problems.push_back(files[t] + " is not in the journal.");
            continue;
        }
        // The file is still the journal's starting point, so its changes are missing from it and
        // must be replayed.
        if (now == contents.header.base[t]) {
            replay[t] = true;
            continue;
        }
        // A file matching a recorded save already holds the changes: it is neither replayed nor
        // reported.
        bool saved = false;
        for (const JournalSave& save : contents.saves)
            saved = saved || (save.file == files[t] && save.fingerprint == now);
        if (!saved)
            result.problems.push_back(
                files[t] + " was changed after the journal began; its changes were not recovered.");
    }
    // The history is stopped so that replayed changes are not recorded as new ones, and restarted
    // only if it was running.
    const bool wasStarted = history.started();
    history.stop();
    for (std::size_t i = 0; i < contents.changes.size(); ++i) {
        const JournalChange& record = contents.changes[i];
        if (record.table >= tables.size() || !replay[record.table])
            continue;
        Table& table = *tables[record.table];
        try {
            ControlsDetached detached(table);
            table.applyChange(record.change);
            result.applied.push_back(record);
        } catch (const std::exception& error) {
            // Later changes of this table build on the one that failed, so they are skipped; those
            // already applied stay, and other tables go on.
            replay[record.table] = false;
            result.problems.push_back(files[record.table] + ": change " + std::to_string(i + 1)
                + " of the journal does not fit the table (" + error.what()
                + "); the changes from there on were not recovered.");
        }
    }
    if (wasStarted)
        history.start();
    return result;
}

} // namespace qb
