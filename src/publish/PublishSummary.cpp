/*
 * Puts together the summary an editor sees before Create or Make Local Preview runs: facts about
 * the period, its problems and a verdict on whether the command can go ahead. Both summaries start
 * from the same facts and full problem list, are judged on that list, and only then have it cut to
 * the number shown. For the preview, countExistingRows asks the database first and its result is
 * handed to localPreviewSummary, which makes no connection itself. Misspellings are added to a
 * finished summary and never refuse a command.
 */
#include "publish/PublishSummary.h"

#include "data/DateValue.h"
#include "publish/LocalPreview.h"
#include "publish/OdbcConnection.h"
#include "publish/OdbcEnvironment.h"
#include "publish/OdbcError.h"
#include "publish/OdbcStatement.h"
#include "publish/Packing.h"
#include "publish/PreviewConnection.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace qb {

namespace {

std::string plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Leaves the verdict open and the problem list uncut, because judge has to see every problem. The
// totals and the check read the same MessagesInPlace.
PublishSummary commonSummary(const NewsData& data, std::string title)
{
    PublishSummary summary;
    summary.title = std::move(title);
    const MessagesInPlace messages(data, data.PeriodFrom(), data.PeriodTo());
    const PeriodTotals totals = totalsOf(messages, data.PeriodFrom(), data.PeriodTo());
    summary.facts.push_back(
        "Period: " + displayDate(data.PeriodFrom()) + " - " + displayDate(data.PeriodTo()));
    summary.facts.push_back(plural(static_cast<std::size_t>(totals.days), "day", "days") + ", "
        + plural(totals.messages, "message", "messages") + ", "
        + plural(totals.actions, "action", "actions"));
    summary.problems = findProblems(messages, data.PeriodFrom(), data.PeriodTo());
    return summary;
}

// Counts what was found by kind and keeps only the first ListedProblems of it: once judged, the
// rest is only a number.
void keepListed(PublishSummary& summary)
{
    // Indexed by the numeric value of the kind and grown to the highest one found, so `kinds`
    // comes out in the order ProblemKind declares them, not in the order they were met.
    std::vector<std::size_t> counts;
    for (const Problem& problem : summary.problems) {
        const auto kind = static_cast<std::size_t>(problem.kind);
        if (kind >= counts.size())
            counts.resize(kind + 1);
        ++counts[kind];
    }
    for (std::size_t kind = 0; kind < counts.size(); ++kind)
        if (counts[kind] > 0)
            summary.kinds.push_back({ static_cast<ProblemKind>(kind), counts[kind] });
    if (summary.problems.size() > ListedProblems) {
        summary.unlisted = summary.problems.size() - ListedProblems;
        summary.problems.erase(summary.problems.begin() + ListedProblems, summary.problems.end());
        summary.problems.shrink_to_fit();
    }
}

struct KindWords {
    const char* one;
    const char* many;
};

KindWords kindWords(ProblemKind kind)
{
    // Without a default label, compilers that check switches over an enum can point out a new kind
    // that has no words yet. The return after the switch serves a value that matches no case.
    switch (kind) {
    case ProblemKind::HintTooWide:
        return { "hint too wide for a device line", "hints too wide for a device line" };
    case ProblemKind::DayWithoutHint:
        return { "day without a hint of the day", "days without a hint of the day" };
    case ProblemKind::DayWithoutMessage:
        return { "day without a message", "days without a message" };
    case ProblemKind::EmptyText:
        return { "empty text", "empty texts" };
    case ProblemKind::TooManyWords:
        return { "message with too many words for a news record",
            "messages with too many words for a news record" };
    case ProblemKind::EntryNotOfType:
        return { "action naming a catalogue entry not of its message's type",
            "actions naming a catalogue entry not of their message's type" };
    case ProblemKind::MissingParameterRow:
        return { "action naming a parameter row that does not exist",
            "actions naming a parameter row that does not exist" };
    case ProblemKind::ValueCut:
        return { "value the news file writes otherwise", "values the news file writes otherwise" };
    case ProblemKind::CharacterNotShown:
        return { "text with a character that cannot be shown",
            "texts with a character that cannot be shown" };
    case ProblemKind::NulInText:
        return { "text with a NUL byte", "texts with a NUL byte" };
    case ProblemKind::PeriodInverted:
        return { "period that ends before it begins", "periods that end before they begin" };
    case ProblemKind::Misspelling:
        return { "misspelt word", "misspelt words" };
    }
    return { "problem", "problems" };
}

// The first match decides: a stopping problem that belongs to no message, then messages with
// stopping problems, then no problems at all, then problems that stop nothing. It must run before
// keepListed, or a stopping problem beyond the cut would be missed and the counts would be too
// low.
void judge(PublishSummary& summary, bool (*stops)(ProblemKind), const char* command)
{
    // Holds each message once, so a message with three stopping problems counts as one to be
    // corrected.
    std::vector<std::int32_t> stopping;
    for (const Problem& problem : summary.problems)
        if (stops(problem.kind) && problem.messagePK
            && std::find(stopping.begin(), stopping.end(), *problem.messagePK) == stopping.end())
            stopping.push_back(*problem.messagePK);
    const auto ofPeriod = std::find_if(summary.problems.begin(), summary.problems.end(),
        [stops](const Problem& problem) { return stops(problem.kind) && !problem.messagePK; });
    if (ofPeriod != summary.problems.end()) {
        summary.refused = true;
        summary.verdict = std::string(command) + " cannot write this period: " + ofPeriod->description + ".";
    } else if (!stopping.empty()) {
        summary.refused = true;
        summary.verdict = std::string(command)
            + " cannot write this period: " + plural(stopping.size(), "message has", "messages have")
            + " to be corrected first (the problems in red below).";
    } else if (summary.problems.empty()) {
        summary.verdict = "No problems.";
    } else {
        summary.verdict = plural(summary.problems.size(), "problem", "problems")
            + "; Publish writes the period as it is.";
    }
}

// The statement must take two date parameters, the period's start and then its end. A result
// without a row counts as 0.
long long countRows(OdbcConnection& connection, const std::string& sql, double from, double to)
{
    OdbcStatement count(connection, sql);
    count.bindDate(1, from);
    count.bindDate(2, to);
    count.execute();
    return count.fetch() ? count.getInt(1) : 0;
}

// The words "the reason is above" rely on the fact with the failure's text that
// localPreviewSummary adds when the rows could not be counted.
std::string unreachableVerdict(const std::string& dataSource, bool undeclared)
{
    const std::string start = "Make Local Preview cannot reach the data source \"" + dataSource + "\": ";
    const std::string orChoose = " or choose a declared one in Options, Preview Database...";
    if (!undeclared)
        return start + "start its server or correct its declaration (the reason is above)," + orChoose;
    return start + "no data source of that name is declared. Declare it in a [" + dataSource
        + "] section of odbc.ini in the working folder or of ~/.odbc.ini (Driver=SQLite3 with Database=, or "
          "Driver=PostgreSQL Unicode or "
          "MariaDB Unicode with Server= and Port=),"
        + orChoose;
}

} // namespace

// Call this only after createSummary or localPreviewSummary has returned, since it relies on their
// verdict and on the list being cut already.
void addMisspellings(PublishSummary& summary, const std::vector<Problem>& misspellings)
{
    if (misspellings.empty())
        return;
    summary.facts.push_back(
        plural(misspellings.size(), "misspelt word", "misspelt words") + " (they stop nothing)");
    // A refusal or a verdict about other problems stays as it is; only a summary with neither gets
    // a verdict about spelling.
    if (!summary.refused && summary.problems.empty())
        summary.verdict = plural(misspellings.size(), "misspelt word", "misspelt words")
            + "; Publish writes the period as it is.";
    summary.kinds.push_back({ ProblemKind::Misspelling, misspellings.size() });
    // The min keeps this unsigned subtraction from wrapping round. With room for 3 more entries
    // and 10 misspellings, 3 are listed and `unlisted` grows by 7.
    const std::size_t room = ListedProblems - std::min(ListedProblems, summary.problems.size());
    const std::size_t listed = std::min(room, misspellings.size());
    summary.problems.insert(summary.problems.end(), misspellings.begin(),
        misspellings.begin() + static_cast<std::ptrdiff_t>(listed));
    summary.unlisted += misspellings.size() - listed;
}

std::string groupedCount(std::size_t count)
{
    std::string digits = std::to_string(count);
    // Works from the right, so an inserted comma never shifts a place still to come. "1234567"
    // gets commas at 4 and then at 1, giving "1,234,567"; "999" starts at 0 and gets none. The
    // index is signed because it can fall below zero.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

std::string kindCountLine(const KindCount& count)
{
    const KindWords words = kindWords(count.kind);
    return groupedCount(count.count) + " " + (count.count == 1 ? words.one : words.many);
}

std::string unlistedLine(std::size_t unlisted)
{
    // The space after the last escape is needed: a hex escape takes in every hex digit that
    // follows it directly.
    return "\xE2\x80\xA6 and " + groupedCount(unlisted) + " more: see the Problems panel"; // an ellipsis
}

// A problem of a whole day has no message, so its line goes straight from the date to the
// description.
std::string problemLine(const Problem& problem)
{
    std::string line = displayDate(problem.day);
    if (problem.messagePK)
        line += "  \"" + problem.excerpt + "\"";
    return line + "  " + problem.description;
}

PublishSummary createSummary(
    const NewsData& data, const OutputSettings& output, const std::filesystem::path& workingFolder)
{
    PublishSummary summary = commonSummary(data, "Create");
    const std::string archive = outputPath(output, periodFolderName(data.PeriodFrom(), data.PeriodTo()));
    // With an error code, a path that cannot be made absolute does not throw; the summary then
    // shows the archive's path as outputPath gave it.
    std::error_code error;
    // An archive path that is already absolute replaces the working folder in this join. The
    // normalising works on the text alone, turning "/work/../out" into "/out" without looking at
    // the disk.
    const std::filesystem::path full
        = std::filesystem::absolute(workingFolder / archive, error).lexically_normal();
    summary.facts.push_back("The news goes into \"news\" in " + workingFolder.string());
    summary.facts.push_back("and is packed into the archive " + (error ? archive : full.string()));
    judge(summary, stopsCreate, "Create");
    keepListed(summary);
    return summary;
}

namespace {

// Serves both as the lock timeout of the connection and as the time limit of the counting
// statements.
constexpr unsigned CountLockTimeoutSeconds = 3;

} // namespace

// An OdbcError or other Error does not leave this function but becomes the text in `failure`, so a
// summary can still be made without the counts.
ExistingRows countExistingRows(const PreviewSettings& settings, double periodFrom, double periodTo)
{
    ExistingRows rows;
    try {
        // Declared before the connection so that it is destroyed after it: an ODBC environment has
        // to outlive its connections.
        OdbcEnvironment environment;
        // The summary only counts: a database kept busy by another client must not hold the window
        // for the run's long lock timeout before the editor has even chosen to publish.
        const RunTimeLimit limit { std::chrono::seconds(CountLockTimeoutSeconds) };
        const auto connection = openPreviewConnection(environment, settings, CountLockTimeoutSeconds);
        // In a transaction of its own, the servers' statement limits hold for the counts too.
        connection->setAutoCommit(false);
        // The server's kind must be known before the first count, since both the limits and the
        // SQL text depend on it.
        const PreviewServer server = previewServerNamed(connection->dbmsName());
        limit.beforeStatement(*connection, server);
        rows.strings = countRows(*connection, PreviewSql::countStrings(server), periodFrom, periodTo);
        limit.beforeStatement(*connection, server);
        rows.news = countRows(*connection, PreviewSql::countNews(server), periodFrom, periodTo);
        // The counts changed nothing, so there is nothing to commit; this ends the transaction
        // before the connection closes.
        connection->rollback();
        connection->close();
    } catch (const OdbcError& failure) {
        rows.failure = failure.what();
        // A server that wants a password is reached: the run asks for it.
        const std::string& state = failure.sqlState();
        // IM002 is the driver manager's state for a data source name it cannot find. Other IM
        // states also come from the driver manager, and class 08 stands for connection errors. A
        // failure in any other class, such as a faulty statement, leaves the server counted as
        // reached.
        rows.undeclared = state == "IM002";
        rows.unreachable = !isAuthenticationRefusal(failure)
            && (rows.undeclared || state.rfind("IM", 0) == 0 || state.rfind("08", 0) == 0);
    } catch (const Error& failure) {
        // Neither flag is set here, so such a failure is reported among the facts without turning
        // into an unreachable verdict.
        rows.failure = failure.what();
    }
    return rows;
}

PublishSummary localPreviewSummary(
    const NewsData& data, const PreviewSettings& settings, const ExistingRows& existing)
{
    PublishSummary summary = commonSummary(data, "Make Local Preview");
    summary.facts.push_back("The rows go to the data source \"" + settings.dataSource + "\""
        + (settings.catalog.empty() ? std::string() : ", catalog \"" + settings.catalog + "\""));
    // Both counts are needed: if the second one failed, the first is not shown alone and the
    // failure is given instead.
    if (existing.strings && existing.news)
        summary.facts.push_back(
            "Existing rows of the period that will be replaced: " + std::to_string(*existing.strings)
            + " in OrvaniaNewsStrings and " + std::to_string(*existing.news) + " in OrvaniaNews");
    else
        summary.facts.push_back("The existing rows of the period could not be counted: " + existing.failure);
    judge(summary, stopsLocalPreview, "Make Local Preview");
    // Comes after judge so that an unreachable data source replaces whatever verdict the problems
    // led to. A count that failed for another reason refuses nothing by itself.
    if (existing.unreachable) {
        summary.refused = true;
        summary.verdict = unreachableVerdict(settings.dataSource, existing.undeclared);
    }
    keepListed(summary);
    return summary;
}

} // namespace qb
