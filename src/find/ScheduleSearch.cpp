/*
 * Searches the texts of MessTable with a matcher and returns copies of the messages that match.
 * Each text is given to the matcher as UTF-8, and messageAt collects the fields of a hit.
 * Positions in the results hold only as long as the table's order does; the key outlasts that.
 */
#include "find/ScheduleSearch.h"

#include "data/Cp1252Text.h"

#include <algorithm>

namespace qb {

// ASCII bytes are the same in both encodings, so such a text needs no copy. The view points into
// `cp1252` or `buffer`: both must outlive it, and reusing the buffer can overwrite it.
std::string_view utf8Of(const std::string& cp1252, std::string& buffer)
{
    if (std::all_of(
            cp1252.begin(), cp1252.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return cp1252;
    buffer = utf16ToUtf8(cp1252ToUtf16(cp1252));
    return buffer;
}

FoundMessage messageAt(const NewsData& data, std::size_t position)
{
    const Table& messages = data.MessTable;
    FoundMessage found;
    found.position = position;
    found.pk = asInteger(messages.valueAt(position, messages.fieldIndex(MessFields::PK)));
    const Value date = messages.valueAt(position, messages.fieldIndex(MessFields::Date));
    // A message without a date gets 0.0 here, and the null test below keeps it out of the period
    // whatever the bounds are.
    found.date = isNull(date) ? 0.0 : asDate(date);
    found.type = asInteger(messages.valueAt(position, messages.fieldIndex(MessFields::Type)));
    found.text = asString(messages.valueAt(position, messages.fieldIndex(MessFields::Message)));
    // The period filter's own rule.
    found.inPeriod = !isNull(date) && data.PeriodFrom() <= found.date && found.date <= data.PeriodTo();
    return found;
}

std::vector<FoundMessage> findMessages(const NewsData& data, const TextMatcher& matcher, SearchScope scope)
{
    const Table& messages = data.MessTable;
    std::vector<FoundMessage> found;
    if (!messages.active())
        return found;
    const int textField = messages.fieldIndex(MessFields::Message);
    std::string buffer;
    const auto look = [&](std::size_t position) {
        // Kept in a named variable because the view from utf8Of may point straight into it.
        const std::string text = asString(messages.valueAt(position, textField));
        if (matcher.matches(utf8Of(text, buffer)))
            found.push_back(messageAt(data, position));
    };
    // Without a filter on the table, a search of the period goes through every row as well. With
    // one, rows.at turns a view row into the table position that `look` expects.
    if (scope == SearchScope::Period && messages.isFiltered()) {
        const ViewRows rows = messages.viewRows();
        for (std::size_t row = 0; row < rows.size(); ++row)
            look(rows.at(row));
    } else {
        for (std::size_t position = 0; position < messages.rowCount(); ++position)
            look(position);
    }
    return found;
}

} // namespace qb
