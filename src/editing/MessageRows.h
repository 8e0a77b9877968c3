#pragma once

#include "data/NewsData.h"
#include "data/ScopeGuard.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// Row work the message commands share, on one message or many; none of it opens a history step or
// shows anything.

// Ends a change the grid left open, as any move of the cursor would. False when the table refuses
// to store it: the row then stays open for the editor to mend, and the command does nothing.
bool settlePending(Table& table);

// Shows every row of a table for a scope; the filter is back on however the scope ends.
[[nodiscard]] ScopeGuard filterLifted(Table& table);

// The row of the list next to `position`, without moving the cursor.
std::optional<std::size_t> neighbourInList(const Table& table, std::size_t position, bool before);

// The listed messages with these keys, as positions in the list's order; keys not listed are left out.
std::vector<std::size_t> listedPositionsOf(const Table& messages, const std::vector<std::int32_t>& keys);

// The position of the day's hint among all messages, listed or not.
std::optional<std::size_t> hintOfDayAnywhere(const Table& messages, long long day);

// Stores a copy of the message at `position` (its text and type) dated `day`, with copies of its
// actions in their list order, as Copy makes one: first in its group, each action a new key. The
// actions' filter must be lifted. Returns the copy's key; the cursor ends on the copy.
std::int32_t copyMessageTo(NewsData& data, std::size_t position, double day);

// Re-dates the message at `position`: it goes first in its group on that day, keeping its key, text,
// type and actions, and its run position is renumbered at the end as a new row's is.
void moveMessageTo(Table& messages, std::size_t position, double day);

// What the move commands exchange between two rows of one group: the text and the key the actions
// point at.
struct MessageRowContent {
    Value message;
    Value key;
};
MessageRowContent messageRowContent(const Table& messages, std::size_t position);
// Puts the content into the row at `position`, which keeps its place (Date and Type stay).
void rewriteMessageRow(Table& messages, std::size_t position, const MessageRowContent& content);

// Exchanges Message and PK of two rows of one group, so each text moves with its actions: the
// moved message ends in `neighbour`, the cursor on it.
void exchangeMessageRows(Table& messages, std::size_t current, std::size_t neighbour);

// "Message" for one, "5 Messages" for several: the step names of the commands on many.
std::string messagesNamed(std::size_t count);

} // namespace qb
