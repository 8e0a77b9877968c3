/*
 * Runs one search over a folder's messages without a window. The pattern is compiled first, then
 * the folder is opened and, unless the whole schedule is asked for, narrowed to its period; the
 * matches are printed last. A step that fails returns its exit code before anything reaches `out`,
 * so a script reads either results or nothing there.
 */
#include "cli/HeadlessFind.h"

#include "data/Cp1252Text.h"
#include "data/DateValue.h"
#include "document/PublishFolder.h"
#include "find/Pcre2Matcher.h"
#include "find/ScheduleSearch.h"

#include <ostream>

namespace qb {

namespace {

const char* typeName(int type)
{
    switch (type) {
    case HintOfTheDay:
        return "hint";
    case ZimbitsMessage:
        return "Zimbits";
    default:
        return "economic";
    }
}

} // namespace

int headlessFind(const ProgramRequest& request, std::ostream& out, std::ostream& err)
{
    // Built inside the try but used after it, hence the pointer. A bad pattern ends in ExitUsage
    // even when the folder is unreadable too.
    std::unique_ptr<Pcre2Matcher> matcher;
    try {
        matcher = std::make_unique<Pcre2Matcher>(
            FindOptions { request.pattern, false, false, request.regularExpression });
    } catch (const PatternError& error) {
        err << "quillbox: " << error.what() << '\n';
        return ExitUsage;
    }
    PublishFolder folder(request.folder.value_or(std::filesystem::current_path()));
    if (!folder.open(err))
        return ExitCannotRead;
    NewsData& data = folder.data();
    if (!request.wholeSchedule) {
        const std::optional<std::pair<double, double>> period = folder.rangePeriod();
        if (!period) {
            err << "quillbox: " << (folder.path() / "range").string()
                << " cannot be read, so there is no period to look in: give --whole-schedule\n";
            return ExitCannotRead;
        }
        data.setPeriod(period->first, period->second);
    }
    const SearchScope scope = request.wholeSchedule ? SearchScope::WholeSchedule : SearchScope::Period;
    for (const FoundMessage& found : findMessages(data, *matcher, scope))
        out << displayDate(found.date) << '\t' << typeName(found.type) << '\t' << printableUtf8(found.text)
            << '\n';
    return ExitDone;
}

} // namespace qb
