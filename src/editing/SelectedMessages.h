#pragma once

#include "data/NewsData.h"
#include "ports/EditorUi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qb {

// The commands on several messages of the list at once, each one step of the history: moved to
// another day, copied, removed, moved up or down within their groups. A selection is the messages'
// keys, in any order; they are taken in the list's order, and what the commands make stands in the
// list exactly as the one-message commands, run on each in turn, would leave it.
class SelectedMessages {
public:
    SelectedMessages(NewsData& data, EditorUi& ui);

    // Re-dates the messages to `day` with their actions, each first in its group there, in the
    // order they had. A hint is refused where the day would get a second one.
    void MoveToDay(const std::vector<std::int32_t>& keys, double day);
    // Copies the messages with their actions onto `day`, in the order they had.
    void CopyToDay(const std::vector<std::int32_t>& keys, double day);
    // Removes the messages and their actions after one confirmation.
    void Remove(const std::vector<std::int32_t>& keys);
    // Each message one place up (down) within its group, past a neighbour that is not selected.
    void MoveUp(const std::vector<std::int32_t>& keys);
    void MoveDown(const std::vector<std::int32_t>& keys);

private:
    // The keys of the listed ones among `keys`, in the list's order.
    std::vector<std::int32_t> listedKeys(const std::vector<std::int32_t>& keys) const;
    bool wouldDoubleAHint(const std::vector<std::int32_t>& keys, long long day) const;
    void moveWithinGroups(const std::vector<std::int32_t>& keys, bool up);
    // Makes the first listed of these keys current, or the nearest message of the list.
    void showFirstListed(const std::vector<std::int32_t>& keys);
    void sayOutsidePeriod(const char* done, std::size_t count, double day);

    NewsData& data_;
    EditorUi& ui_;
};

} // namespace qb
