/*
 * Decides row by row whether a message passes the filter by kind, problems and text, and puts that
 * filter into words. MessageNarrowing looks up the field indexes and compiles the pattern once, so
 * accepts() only reads values and runs the tests, the text last. It keeps a reference to the
 * table, which must outlive it.
 */
#include "find/MessageFilter.h"

#include "find/Pcre2Matcher.h"
#include "find/ScheduleSearch.h"

#include <vector>

namespace qb {

bool MessageFilter::narrows() const
{
    return !(hints && economic && zimbits) || withProblems || !text.pattern.empty();
}

std::string MessageFilter::description() const
{
    std::vector<std::string> kinds;
    if (hints)
        kinds.emplace_back("Hints");
    if (economic)
        kinds.emplace_back("Economic messages");
    if (zimbits)
        kinds.emplace_back("Zimbits");
    std::string text;
    if (kinds.size() == 3)
        text = "Messages";
    else if (kinds.empty())
        text = "No messages";
    // Joins one or two kinds, as in "Hints and Zimbits"; all three have already become "Messages".
    for (std::size_t i = 0; kinds.size() < 3 && i < kinds.size(); ++i)
        text += (i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ") + kinds[i];
    if (withProblems)
        text += " with problems";
    if (!this->text.pattern.empty())
        text += std::string(this->text.regularExpression ? " matching \"" : " containing \"")
            + this->text.pattern + "\"";
    return text;
}

std::string filterStatusText(const MessageFilter& filter, std::size_t shown, std::size_t inPeriod)
{
    // The noun follows the period's total, not the number shown: "0 of 1 message", "1 of 2
    // messages".
    return "Filter: " + filter.description() + " \xE2\x80\x94 " + std::to_string(shown) + " of "
        + std::to_string(inPeriod) + (inPeriod == 1 ? " message" : " messages");
}

MessageNarrowing::MessageNarrowing(
    const Table& messages, MessageFilter filter, std::function<bool(std::int32_t pk)> hasProblem)
    : messages_(messages)
    , filter_(std::move(filter))
    , hasProblem_(std::move(hasProblem))
    , typeField_(messages.fieldIndex(MessFields::Type))
    , textField_(messages.fieldIndex(MessFields::Message))
    , keyField_(messages.fieldIndex(MessFields::PK))
{
    // Reads filter_, as the parameter has been moved from by now. Without a pattern matcher_ stays
    // null, which accepts() takes as any text.
    if (!filter_.text.pattern.empty())
        matcher_ = std::make_unique<Pcre2Matcher>(filter_.text);
}

MessageNarrowing::~MessageNarrowing() = default;

bool MessageNarrowing::accepts(std::size_t position) const
{
    const int type = asInteger(messages_.valueAt(position, typeField_));
    // A type that is neither hint nor Zimbits counts as economic, so no row falls outside the
    // three switches.
    const bool kindShown = type == HintOfTheDay ? filter_.hints
        : type == ZimbitsMessage                ? filter_.zimbits
                                                : filter_.economic;
    if (!kindShown)
        return false;
    // If no callback was given, asking for problems lets no row through.
    if (filter_.withProblems
        && !(hasProblem_ && hasProblem_(asInteger(messages_.valueAt(position, keyField_)))))
        return false;
    if (!matcher_)
        return true;
    // utf8Of returns a view of either this buffer or the text itself, so the buffer has to last
    // through the match.
    std::string buffer;
    return matcher_->matches(utf8Of(asString(messages_.valueAt(position, textField_)), buffer));
}

} // namespace qb
