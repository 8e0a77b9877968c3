/*
 * Lets a command line run see the unsaved work of a window that holds the same folder. It looks
 * for the window's journal in the state folders, replays the newest match onto tables the caller
 * has already loaded from the folder's files, and then adds the draft text, if there is one. What
 * could not be read or replayed is gathered as problem texts instead of ending the run, and
 * includeTold prints the outcome first and the problems after it.
 */
#include "document/WindowWork.h"

#include "data/ChangeJournal.h"
#include "data/FolderLock.h"
#include "data/Recovery.h"
#include "document/RunJournal.h"

#include <exception>
#include <optional>
#include <ostream>

namespace qb {

WindowWork::WindowWork(std::vector<std::filesystem::path> stateFolders)
    : stateFolders_(std::move(stateFolders))
{
}

std::string WindowWork::include(NewsData& data, const std::filesystem::path& folder, FileSystem& files,
    std::vector<std::string>& problems) const
{
    // Without a holder nothing is replayed, even if a journal lies in a state folder.
    const std::string holder = FolderLock::heldBy(folder);
    if (holder.empty())
        return {};
    const std::string real = realFolderOf(folder);
    // The window's own journal is the newest of this folder in either state folder.
    std::optional<JournalContents> newest;
    // Each folder has its own try, so an unreadable journal is noted and the next folder is still
    // searched.
    for (const std::filesystem::path& state : stateFolders_) {
        const std::filesystem::path path = journalPathFor(state, real);
        try {
            if (!FileSystem::local().exists(path))
                continue;
            JournalContents contents = readJournal(FileSystem::local(), path);
            // A journal whose header names another folder is ignored. On equal start times the
            // folder listed first wins.
            if (contents.header.workingFolder == real
                && (!newest || contents.header.started > newest->header.started))
                newest = std::move(contents);
        } catch (const std::exception& error) {
            problems.push_back("the journal " + path.string() + " cannot be read: " + error.what());
        }
    }
    if (!newest)
        return "the window working there (" + holder + ") has no changes it has not saved";
    // The tables come before the draft, so that the draft is applied to the rows as the window
    // last had them.
    const RecoveryResult result = recoverTables(data.history, *newest, files);
    problems.insert(problems.end(), result.problems.begin(), result.problems.end());
    if (newest->loss.any())
        problems.push_back(describeLoss(newest->loss));
    // Counts single changes, not commands: two applied commands with 3 and 1 changes are told as
    // 4.
    std::size_t changes = 0;
    for (const JournalCommand& command : result.applied)
        changes += command.changes.size();
    std::string told = "including " + std::to_string(changes) + (changes == 1 ? " change" : " changes")
        + " the window has not saved yet";
    if (newest->draft) {
        // An empty answer means the draft was taken over; only then is it mentioned in the text.
        if (std::string problem = recoverDraft(data.history, *newest->draft); !problem.empty())
            problems.push_back(std::move(problem));
        else
            told += ", and the text being typed in " + newest->draft->where;
    }
    return told + ", " + holder;
}

void WindowWork::includeTold(
    NewsData& data, const std::filesystem::path& folder, FileSystem& files, std::ostream& err) const
{
    std::vector<std::string> problems;
    const std::string window = include(data, folder, files, problems);
    if (!window.empty())
        err << "quillbox: the tables of " << folder.string() << " are read " << window << '\n';
    for (const std::string& problem : problems)
        err << "quillbox: " << problem << '\n';
}

} // namespace qb
