/*
 * Puts back the work of a run that ended abruptly and words the messages around it. recoverTables
 * compares each table's file with the fingerprints in the journal, replays whole commands into the
 * tables that still match, and returns the applied commands with the new base. recoverDraft stores
 * one half-typed text as an ordinary edit through the table's cursor. Both report trouble as text
 * for the editor, and describeLeftJournal includes what describeLoss says of the damage.
 */
#include "data/Recovery.h"

#include "data/DateValue.h"
#include "data/EditHistory.h"
#include "data/NewsData.h"
#include "data/Table.h"

#include <exception>
#include <memory>

namespace qb {

// Position in the result is the table's number, which recoverTables relies on when it compares
// files[t] with the journal's header.
std::vector<std::string> journalledFiles(const EditHistory& history)
{
    std::vector<std::string> files;
    for (const Table* table : history.tables())
        files.push_back(table->persistence.PersistentFile);
    return files;
}

namespace {

// Only a count of 1 takes the singular: "1 byte", but "0 bytes" and "2 bytes".
std::string countOf(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string describeLoss(const JournalLoss& loss)
{
    if (loss.kind == JournalLoss::Kind::Cut) {
        if (loss.command.empty())
            return "The journal's last record was cut off (" + countOf(loss.unreadBytes, "byte", "bytes")
                + ") and is not replayed.";
        return "The last command, " + loss.command + ", was cut off and is not replayed ("
            + countOf(loss.changes, "change", "changes") + ").";
    }
    if (loss.kind != JournalLoss::Kind::Damaged)
        return {};
    // With damage at byte 120 in a command Paste, 3 lost changes, 1 later command and 40 unread
    // bytes, the text reads: damaged at byte 120, in the command Paste: it is not replayed, nor
    // anything after it (3 more changes in 1 later command, and 40 bytes that could not be read).
    std::string text = "The journal is damaged at byte " + std::to_string(loss.at);
    text += loss.command.empty() ? std::string(": the command there")
                                 : ", in the command " + loss.command + ": it";
    text
        += " is not replayed, nor anything after it (" + countOf(loss.changes, "more change", "more changes");
    if (loss.laterCommands > 0)
        text += " in " + countOf(loss.laterCommands, "later command", "later commands");
    text += ", and " + countOf(loss.unreadBytes, "byte", "bytes")
        + " that could not be read). The damaged journal is kept.";
    return text;
}

std::string describeLeftJournal(const LeftJournal& journal)
{
    const JournalContents& c = journal.contents;
    std::string text
        = "The last Quillbox run in this folder did not end normally.\n\nIts change journal holds ";
    // A journal holding only a draft skips the counts and names the draft alone; one with neither
    // commands nor a draft still says "0 changes in 0 commands", so the sentence is never left
    // without an object.
    if (!c.commands.empty() || !c.draft) {
        text += countOf(c.changeCount(), "change", "changes") + " in "
            + countOf(c.commands.size(), "command", "commands");
        if (!c.commands.empty() && !c.commands.back().changes.empty())
            text += ", the last one made "
                + localTimeText(c.commands.back().changes.back().time, ShownTimeFormat);
        if (c.draft)
            text += ", and ";
    }
    if (c.draft)
        text += "the text being typed in " + c.draft->where;
    text += ".";
    if (c.loss.any())
        text += "\n\n" + describeLoss(c.loss);
    if (!c.saves.empty())
        text += "\n\nThe run was ended while it saved the tables; the tables will be brought to one moment.";
    text += "\n\nRecover these changes, or set the journal aside? A journal set aside is kept as a dated "
            "copy in "
        + journal.path.parent_path().string() + ".";
    return text;
}

std::string recoverDraft(EditHistory& history, const JournalDraft& draft)
{
    // Each failure message is lost + reason + kept, so the typed text itself is always handed back
    // with the reason.
    const std::string lost = "The text being typed in " + draft.where + " could not be put back (";
    const std::string kept = "). It was:\n\n" + draft.text;
    if (draft.table >= history.tables().size())
        return lost + "its table is not in this run" + kept;
    Table& table = *history.tables()[draft.table];
    const int field = table.fieldIndex(draft.field);
    if (field < 0)
        return lost + "its table has no field " + draft.field + kept;
    const auto position = table.findByKey(KeyField, draft.key);
    if (!position)
        return lost + "its row is not among the stored rows" + kept;
    try {
        // Nothing is stored when the cell already holds the text, so no empty step enters the
        // history.
        if (table.storedValueAt(*position, field) == Value { draft.text })
            return {};
        // The row may lie outside the view (the period): the cursor can reach it only unfiltered.
        const bool filtered = table.isFiltered();
        if (filtered)
            table.setFiltered(false);
        // Declared before the step, so it is destroyed after it: the step ends first, then an edit
        // still open is cancelled, and only then does the filter come back. When post throws, all
        // this has happened before the catch block builds its message.
        const ScopeGuard refilter([&table, filtered] {
            if (table.state() != TableState::Browse)
                table.cancel(); // a refused store: the text is told instead
            if (filtered)
                table.setFiltered(true);
        });
        const ScopeGuard step = editStep(history, "Recover Typing");
        table.moveTo(*position);
        table.edit();
        table.set(field, Value { draft.text });
        table.post();
    } catch (const Error& error) {
        return lost + error.what() + kept;
    }
    return {};
}

namespace {

// Undoes a command's changes applied so far, so that the tables hold whole commands only.
void takeBack(const std::vector<Table*>& tables, const JournalCommand& applied)
{
    // Last change first, because the places in a record are those at the moment it was made. If a
    // command inserted a row at 3 and then one at 5, the row at 5 has to go before the one at 3.
    for (auto record = applied.changes.rbegin(); record != applied.changes.rend(); ++record)
        tables[record->table]->applyChange(record->change.inverse());
}

} // namespace

// First decides table by table whether to replay, then replays command by command. A table's
// changes are skipped without stopping the others, whereas a change that fails to apply ends the
// replay for every table.
RecoveryResult recoverTables(EditHistory& history, const JournalContents& contents, FileSystem& workingFolder)
{
    RecoveryResult result;
    const auto& tables = history.tables();
    const std::vector<std::string> files = journalledFiles(history);
    std::vector<bool> replay(tables.size(), false);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const FileFingerprint now = fingerprintOf(workingFolder, files[t]);
        result.base.push_back(now);
        // A table must have both the same number and the same file name as in the journal, since
        // the change records refer to tables by number alone. The header needs a base fingerprint
        // for each file it lists.
        const bool journalled = t < contents.header.files.size() && contents.header.files[t] == files[t];
        if (!journalled) {
            result.problems.push_back(files[t] + " is not in the journal.");
            continue;
        }
        if (now == contents.header.base[t]) {
            replay[t] = true;
            continue;
        }
        bool saved = false;
        // A file that matches a recorded save already contains the journal's changes. Its replay
        // flag stays false, as a second application would double them, and no problem is reported.
        for (const JournalSave& save : contents.saves)
            saved = saved || (save.file == files[t] && save.fingerprint == now);
        if (!saved)
            result.problems.push_back(
                files[t] + " was changed after the journal began; its changes were not recovered.");
    }
    const bool wasStarted = history.started();
    // Stopped so that the replay does not enter the history as new edits; it is started again at
    // the end only if it was running before.
    history.stop();
    // The tables' controls are told once, when the replay is over, not after each of its changes,
    // and each view is re-read once then (the views go first, while the controls are still detached).
    std::vector<std::unique_ptr<ControlsDetached>> detached;
    // Declared after detached so that, when an exception leaves the function, the deferred views
    // are also released before the controls are attached again.
    std::vector<std::unique_ptr<ViewDeferred>> deferred;
    for (Table* table : tables) {
        detached.push_back(std::make_unique<ControlsDetached>(*table));
        deferred.push_back(std::make_unique<ViewDeferred>(*table));
    }
    for (std::size_t i = 0; i < contents.commands.size(); ++i) {
        const JournalCommand& command = contents.commands[i];
        // Collects just the changes that really went in. It serves both as the list to take back
        // on failure and as the command handed to the new journal, without the changes of skipped
        // tables.
        JournalCommand applied { command.name, {} };
        try {
            for (const JournalChange& record : command.changes) {
                if (record.table >= tables.size() || !replay[record.table])
                    continue;
                tables[record.table]->applyChange(record.change);
                applied.changes.push_back(record);
            }
        } catch (const Error& error) {
            takeBack(tables, applied);
            // Counts from the failed command on, itself included: if command 3 of 5 fails and the
            // last three hold 2, 1 and 4 changes, the message says 7 changes.
            std::size_t left = 0;
            for (std::size_t later = i; later < contents.commands.size(); ++later)
                left += contents.commands[later].changes.size();
            result.problems.push_back("Command " + std::to_string(i + 1) + " of the journal, " + command.name
                + ", does not fit the tables (" + error.what() + "); it and the commands after it ("
                + countOf(left, "change", "changes") + ") were not recovered.");
            break;
        } catch (...) {
            takeBack(tables, applied); // a bug leaves no command applied half either
            throw;
        }
        // A command that touched only skipped tables leaves no empty entry in the result.
        if (!applied.changes.empty())
            result.applied.push_back(std::move(applied));
    }
    for (auto& view : deferred)
        view.reset(); // in the history's order: the messages before the actions that follow them
    detached.clear();
    if (wasStarted)
        history.start();
    return result;
}

} // namespace qb
