/*
 * Finds what is wrong with a period's messages and sums up its days for display. findProblems
 * walks days and messages side by side in date order, reporting a day's own problems before those
 * of its messages, which a MessageChecker finds one message at a time. findProblemsOfDays does the
 * same for chosen days. overviewOfDays splits the shown days at the period's borders, and
 * overviewSpan counts messages, hints and problems for each part. All of them read through
 * PeriodMessages, whose read() result lasts until the next read, so nothing here keeps such a
 * reference.
 */
#include "publish/ProblemCheck.h"

#include "data/Cp1252Text.h"
#include "data/DateValue.h"
#include "editing/Preview.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace qb {

namespace {

// Counted in Windows-1252 bytes, where one byte is one character.
constexpr std::size_t ExcerptLength = 40;
constexpr std::size_t MaxWordsPerRecord = 255;
constexpr std::int32_t PriceWordGroup = 8;

std::string utf8(const std::string& cp1252)
{
    return utf16ToUtf8(cp1252ToUtf16(cp1252));
}

// For these catalogue groups the value written is the action's own param, so a parameter row may
// be missing; for other groups the value comes from that row.
bool takesOwnParam(std::int32_t catalogueGroup)
{
    return catalogueGroup == 0 || catalogueGroup == 5;
}

// Each action is one word, and a parameter row of the price group adds a second for the price: 200
// actions, 60 of them with a price, make 260 words, which is over the limit of 255.
std::size_t wordsOf(const MessageRead& message)
{
    std::size_t words = message.actions.size();
    for (const ActionRead& action : message.actions)
        if (action.parameterRow && action.parameterRow->group == PriceWordGroup)
            ++words;
    return words;
}

std::string keyText(const std::optional<std::int32_t>& key)
{
    return key ? std::to_string(*key) : std::string("(none)");
}

std::string hexByte(unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
}

// The five byte values to which Windows-1252 assigns no character.
bool undefinedInCp1252(unsigned char byte)
{
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// Checks one message and appends to the caller's list. It holds references to both, so it must not
// outlive them; the callers here use it as a temporary.
class MessageChecker {
public:
    MessageChecker(const MessageRead& message, std::vector<Problem>& out)
        : message_(message)
        , out_(out)
    {
    }

    void run()
    {
        checkText();
        const std::size_t words = wordsOf(message_);
        if (words > MaxWordsPerRecord)
            add(ProblemKind::TooManyWords, {},
                "Create refuses it: " + std::to_string(words)
                    + " words of actions and prices, and a news record holds at most "
                    + std::to_string(MaxWordsPerRecord));
        // Actions are numbered from 1 in the descriptions, in the order of the action grid.
        for (std::size_t i = 0; i < message_.actions.size(); ++i)
            checkAction(message_.actions[i], i + 1);
    }

private:
    void add(ProblemKind kind, std::optional<std::int32_t> action, std::string description)
    {
        Problem problem;
        problem.kind = kind;
        // The time of day is dropped so that the problem falls under the same day key as the
        // problems made by dayProblem.
        problem.day = static_cast<double>(wholeDays(message_.date));
        problem.messagePK = message_.pk;
        problem.actionPK = action;
        problem.excerpt = problemExcerpt(message_.text);
        problem.description = std::move(description);
        out_.push_back(std::move(problem));
    }

    // An empty text is reported alone, as there is nothing further to test. Otherwise one message
    // can give up to three problems here: width, NUL and characters that cannot be shown.
    void checkText()
    {
        const std::string& text = message_.text;
        if (text.empty()) {
            add(ProblemKind::EmptyText, {}, "the text is empty");
            return;
        }
        if (message_.type == HintOfTheDay) {
            const int width = TextWidth(text);
            // The limit itself is already too wide: a width equal to DeviceLineWidth is reported.
            if (width >= DeviceLineWidth)
                add(ProblemKind::HintTooWide, {},
                    "the hint is " + std::to_string(width) + " units wide; a device line holds less than "
                        + std::to_string(DeviceLineWidth));
        }
        std::optional<std::size_t> nul;
        std::optional<std::size_t> unshown;
        std::size_t unshownCount = 0;
        // NUL has its own problem and is left out of the unshown count. For the others the first
        // position and the count are kept, so a text with many such bytes gives one problem, not
        // one for each byte.
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte == 0) {
                if (!nul)
                    nul = i;
            } else if (byte < 0x20 || undefinedInCp1252(byte)) {
                if (!unshown)
                    unshown = i;
                ++unshownCount;
            }
        }
        if (nul)
            add(ProblemKind::NulInText, {},
                "a NUL byte at character " + std::to_string(*nul + 1)
                    + "; the preview database would cut the text there");
        if (unshown) {
            const auto byte = static_cast<unsigned char>(text[*unshown]);
            // With byte 0x0A at index 4 and 0x81 at index 9 this reads "the control character 0x0A
            // at character 5 cannot be shown (and 1 more)".
            std::string description = (byte < 0x20 ? "the control character " : "the byte ") + hexByte(byte)
                + " at character " + std::to_string(*unshown + 1)
                + (byte < 0x20 ? " cannot be shown" : " is no Windows-1252 character and cannot be shown");
            if (unshownCount > 1)
                description += " (and " + std::to_string(unshownCount - 1) + " more)";
            add(ProblemKind::CharacterNotShown, {}, std::move(description));
        }
    }

    // Stops at the first row that is missing, because the value checks below need the catalogue
    // entry and, for most groups, the parameter row.
    void checkAction(const ActionRead& action, std::size_t number)
    {
        const std::string which = "action " + std::to_string(number);
        if (!action.entry) {
            add(ProblemKind::EntryNotOfType, action.pk,
                "Create refuses it: " + which + " names catalogue entry " + keyText(action.pkAct)
                    + ", which is not among the catalogue entries of the message's type");
            return;
        }
        const CatalogueMatch& entry = *action.entry;
        // Spelt out only for a problem: most actions have none.
        const auto name = [&action] { return utf8(action.entryName) + ": "; };
        if (!takesOwnParam(entry.group) && !action.parameterRow) {
            add(ProblemKind::MissingParameterRow, action.pk,
                "Create refuses it: " + which + " names parameter row " + keyText(action.pkParam)
                    + ", which does not exist");
            return;
        }
        // Picks the value that goes into the 8-bit field. In the second branch the parameter row
        // is known to exist, since the return above has taken the other case.
        if (takesOwnParam(entry.group)) {
            if (auto note = cutValueNote(action.param, 8))
                add(ProblemKind::ValueCut, action.pk, name() + *note);
        } else if (auto note = cutValueNote(action.parameterRow->val, 8)) {
            add(ProblemKind::ValueCut, action.pk, name() + "the parameter's " + *note);
        }
        // The price is the action's own param, written in 16 bits: 70000 would be written as 4464.
        // This check stands apart from the one above, so one action can be reported for both
        // values.
        if (action.parameterRow && action.parameterRow->group == PriceWordGroup)
            if (auto note = cutValueNote(action.param, 16))
                add(ProblemKind::ValueCut, action.pk, name() + "the price " + *note);
    }

    const MessageRead& message_;
    std::vector<Problem>& out_;
};

// Leaves messagePK unset, which is how overviewSpan tells a problem of a whole day from a problem
// of a message.
Problem dayProblem(ProblemKind kind, long long day, std::string description)
{
    Problem problem;
    problem.kind = kind;
    problem.day = static_cast<double>(day);
    problem.description = std::move(description);
    return problem;
}

} // namespace

std::string problemExcerpt(const std::string& text)
{
    if (text.size() <= ExcerptLength)
        return printableUtf8(text);
    // Cut before the conversion, while a byte is still a character; cutting the UTF-8 result could
    // split one.
    return printableUtf8(text.substr(0, ExcerptLength)) + "\xE2\x80\xA6"; // an ellipsis
}

// The kinds for which Create refuses the period. A new kind that makes Create refuse must be added
// here too.
bool stopsCreate(ProblemKind kind)
{
    return kind == ProblemKind::PeriodInverted || kind == ProblemKind::TooManyWords
        || kind == ProblemKind::EntryNotOfType || kind == ProblemKind::MissingParameterRow;
}

bool stopsLocalPreview(ProblemKind kind)
{
    return kind == ProblemKind::PeriodInverted || kind == ProblemKind::NulInText;
}

// Keeps the low `bits` bits, as the narrower field will. With 8 bits the limit is 255: 300 becomes
// 44, and -1, taken as unsigned first, becomes 255. A value from 0 to the limit gives nullopt.
std::optional<std::string> cutValueNote(std::int32_t value, int bits)
{
    const std::int64_t limit = (std::int64_t { 1 } << bits) - 1;
    if (value >= 0 && value <= limit)
        return std::nullopt;
    const std::int64_t written = static_cast<std::int64_t>(static_cast<std::uint32_t>(value)) & limit;
    return std::to_string(value) + " will be written as " + std::to_string(written);
}

// The MessageList refers to `messages` without copying it and lives until the call returns.
std::vector<Problem> findProblems(const std::vector<MessageRead>& messages, double fromDay, double toDay)
{
    return findProblems(MessageList(messages), fromDay, toDay);
}

std::vector<Problem> findProblems(const PeriodMessages& messages, double fromDay, double toDay)
{
    const long long first = wholeDays(fromDay);
    const long long last = wholeDays(toDay);
    struct DayFacts {
        bool anyMessage = false;
        bool hint = false;
    };
    std::unordered_map<long long, DayFacts> days;
    // This first pass asks for dates and types but no texts, since with MessagesInPlace each
    // read() fetches a message and its actions.
    for (std::size_t i = 0; i < messages.size(); ++i) {
        DayFacts& facts = days[wholeDays(messages.date(i))];
        facts.anyMessage = true;
        facts.hint = facts.hint || messages.type(i) == HintOfTheDay;
    }

    std::vector<Problem> problems;
    if (auto inverted = invertedPeriodNote(fromDay, toDay))
        problems.push_back(dayProblem(ProblemKind::PeriodInverted, first, std::move(*inverted)));
    std::size_t next = 0;
    // Both ends are included. If the last day lies before the first, the loop does not run and the
    // messages are left to the loop after it.
    for (long long day = first; day <= last; ++day) {
        const auto found = days.find(day);
        if (found == days.end())
            problems.push_back(dayProblem(ProblemKind::DayWithoutMessage, day, "no message on this day"));
        else if (!found->second.hint)
            problems.push_back(dayProblem(ProblemKind::DayWithoutHint, day, "no hint of the day"));
        // `next` only moves forward, so each message is checked once. The test is <= so that a
        // message dated before `day` is taken as well and does not hold up those behind it.
        for (; next < messages.size() && wholeDays(messages.date(next)) <= day; ++next)
            MessageChecker(messages.read(next), problems).run();
    }
    // Takes what the days did not reach: messages dated after the last day, or ones behind such a
    // message in a grid that is out of date order.
    for (; next < messages.size(); ++next)
        MessageChecker(messages.read(next), problems).run();
    return problems;
}

// Gives one list per entry of `days`, at the same index. Both `days` and the messages must ascend,
// as `next` never goes back, and a day must not be repeated: its second entry would find its
// messages used up and report the day as empty.
std::vector<std::vector<Problem>> findProblemsOfDays(
    const PeriodMessages& messages, const std::vector<long long>& days, double fromDay, double toDay)
{
    std::vector<std::vector<Problem>> found(days.size());
    std::size_t next = 0;
    for (std::size_t d = 0; d < days.size(); ++d) {
        const long long day = days[d];
        std::vector<Problem>& problems = found[d];
        // Messages before this day belong to no day asked for.
        while (next < messages.size() && wholeDays(messages.date(next)) < day)
            ++next;
        // Looks ahead to the end of the day without moving `next`, because whether there is a hint
        // must be known before the messages' own problems are added.
        std::size_t end = next;
        bool hint = false;
        for (; end < messages.size() && wholeDays(messages.date(end)) == day; ++end)
            hint = hint || messages.type(end) == HintOfTheDay;
        // An empty day or a missing hint counts only within the period; messages on days outside
        // it are still checked below.
        if (day >= wholeDays(fromDay) && day <= wholeDays(toDay)) {
            if (end == next)
                problems.push_back(dayProblem(ProblemKind::DayWithoutMessage, day, "no message on this day"));
            else if (!hint)
                problems.push_back(dayProblem(ProblemKind::DayWithoutHint, day, "no hint of the day"));
        }
        for (; next < end; ++next)
            MessageChecker(messages.read(next), problems).run();
    }
    return found;
}

std::vector<Problem> findPeriodProblems(const NewsData& data)
{
    return findProblems(
        MessagesInPlace(data, data.PeriodFrom(), data.PeriodTo()), data.PeriodFrom(), data.PeriodTo());
}

namespace {

// Fills the overview from the messages dated in [from, to]; the problems of whole days count only
// in the period: outside it the hint state already tells of an empty day.
void overviewSpan(std::vector<DayOverview>& overview, long long firstDay, const NewsData& data, double from,
    double to, bool ofPeriod)
{
    // Gives null for a date outside the overview, so callers must test it before use.
    const auto dayOf = [&](double date) -> DayOverview* {
        const long long day = wholeDays(date) - firstDay;
        return day < 0 || day >= static_cast<long long>(overview.size())
            ? nullptr
            : &overview[static_cast<std::size_t>(day)];
    };
    // A month's days are found through the grid's date order, not by a walk over the whole schedule.
    std::optional<MessagesInPlace> reader;
    if (gridInDateOrder(data)) {
        std::vector<long long> days;
        for (long long day = wholeDays(from); day <= wholeDays(to); ++day)
            days.push_back(day);
        reader.emplace(data, from, to, days);
    } else {
        // Without date order the quick lookup by days cannot be used, so the messages are picked
        // by their dates alone.
        reader.emplace(data, from, to);
    }
    const MessagesInPlace& messages = *reader;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // The reference holds until the next read(), so just the key and counts are taken from it.
        const MessageRead& message = messages.read(i);
        DayOverview* day = dayOf(message.date);
        if (!day)
            continue;
        if (!day->firstMessagePK)
            day->firstMessagePK = message.pk;
        // A hint that is too wide stays recorded even if the same day has another that fits; the
        // day shows the worse state.
        if (message.type == EconomicMessage)
            ++day->economic;
        else if (message.type == ZimbitsMessage)
            ++day->zimbits;
        else if (message.type == HintOfTheDay && day->hint != HintState::TooWide)
            day->hint = TextWidth(message.text) >= DeviceLineWidth ? HintState::TooWide : HintState::Present;
    }
    // Reads the same messages a second time. Outside the period findProblems still reports empty
    // days and missing hints, and the messagePK test drops them.
    for (const Problem& problem : findProblems(messages, from, to))
        if (ofPeriod || problem.messagePK)
            if (DayOverview* day = dayOf(problem.day))
                ++day->problems;
}

} // namespace

// Gives one entry per day from fromDay to toDay, both included, or an empty list when toDay is the
// earlier day. Days without messages keep their default values apart from `day` and, within the
// period, the problem count.
std::vector<DayOverview> overviewOfDays(const NewsData& data, double fromDay, double toDay)
{
    const long long first = wholeDays(fromDay);
    const long long last = wholeDays(toDay);
    std::vector<DayOverview> overview;
    if (last < first)
        return overview;
    overview.resize(static_cast<std::size_t>(last - first + 1));
    for (long long day = first; day <= last; ++day)
        overview[static_cast<std::size_t>(day - first)].day = static_cast<double>(day);

    // The period's days show what the check reads, time of day included; the days around it whole.
    const auto before = [](double date) { return std::nextafter(date, -HUGE_VAL); };
    const double start = static_cast<double>(first);
    const double end = before(static_cast<double>(last + 1));
    const double periodFrom = data.PeriodFrom();
    const double periodTo = data.PeriodTo();
    // An inverted period contains no day, so all the shown days are treated as lying outside it.
    if (periodTo < periodFrom) {
        overviewSpan(overview, first, data, start, end, false);
        return overview;
    }
    // Shown days 10 to 20 with a period from 12.5 to 15.25 give three spans: 10 to just under 12,
    // 12.5 to 15.25, and 16 to just under 21. No day falls into two spans, so nothing is counted
    // twice. Messages on day 12 before 12.5, or on day 15 after 15.25, are in none of them.
    const double periodFirstDay = static_cast<double>(wholeDays(periodFrom));
    const double afterPeriod = static_cast<double>(wholeDays(periodTo) + 1);
    if (start < periodFirstDay)
        overviewSpan(overview, first, data, start, std::min(before(periodFirstDay), end), false);
    // Skipped when the shown days and the period do not meet; otherwise cut to the part they
    // share.
    if (std::max(periodFrom, start) <= std::min(periodTo, end))
        overviewSpan(overview, first, data, std::max(periodFrom, start), std::min(periodTo, end), true);
    if (afterPeriod <= end)
        overviewSpan(overview, first, data, std::max(afterPeriod, start), end, false);
    return overview;
}

PeriodTotals totalsOf(const std::vector<MessageRead>& messages, double fromDay, double toDay)
{
    return totalsOf(MessageList(messages), fromDay, toDay);
}

PeriodTotals totalsOf(const PeriodMessages& messages, double fromDay, double toDay)
{
    PeriodTotals totals;
    // Both end days count, so a period within one day has 1 day; an inverted one would go to 0 or
    // below and is held at 0.
    totals.days = std::max(0LL, wholeDays(toDay) - wholeDays(fromDay) + 1);
    totals.messages = messages.size();
    for (std::size_t i = 0; i < messages.size(); ++i)
        totals.actions += messages.actionCount(i);
    return totals;
}

} // namespace qb
