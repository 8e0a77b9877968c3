#pragma once

#include "data/NewsData.h"
#include "ports/TextMatcher.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// Where a search looks: the messages of the period (the grid's), or every day of the schedule.
enum class SearchScope { Period, WholeSchedule };

// A message whose text matches.
struct FoundMessage {
    std::size_t position = 0; // in MessTable's current order, which is the grid's
    std::int32_t pk = 0;
    double date = 0.0;
    int type = EconomicMessage;
    std::string text; // Windows-1252
    bool inPeriod = true;
};

// The UTF-8 of a Windows-1252 text: the text itself when it is plain ASCII, else made in `buffer`.
std::string_view utf8Of(const std::string& cp1252, std::string& buffer);

// The messages whose text matches, in grid order.
std::vector<FoundMessage> findMessages(const NewsData& data, const TextMatcher& matcher, SearchScope scope);

// The message at `position` of MessTable's current order.
FoundMessage messageAt(const NewsData& data, std::size_t position);

} // namespace qb
