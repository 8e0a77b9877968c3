#pragma once

#include "find/ScheduleSearch.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// What a replacement would do to one message, and what changes for the device.
struct PlannedReplacement {
    FoundMessage message;
    std::string newText; // Windows-1252, as it would be stored
    std::size_t matches = 0;
    int newWidth = 0; // of a hint, in device width units
    bool hintTooWide = false; // a hint that fitted a device line no longer does
    bool characterNotHeld = false; // the result has a character Windows-1252 cannot hold: left as it is
    bool cut = false; // longer than a message may be: cut at MaxMessageLength

    bool changes() const { return !characterNotHeld && newText != message.text; }
    // What the device shows differently, UTF-8; empty when nothing but the text changes.
    std::string deviceEffects() const;
};

// `replacement` is UTF-8, read as the matcher reads it (\1 groups for a regular expression).
PlannedReplacement planReplacement(
    const FoundMessage& message, const TextMatcher& matcher, std::string_view replacement);
std::vector<PlannedReplacement> planReplaceAll(
    const NewsData& data, const TextMatcher& matcher, std::string_view replacement, SearchScope scope);

// "Replace All (17 messages)".
std::string replaceAllStepName(std::size_t messages);

// Stores every change of the plan as one step of the history (one journal command), named by
// replaceAllStepName, or "Replace" for a single replacement; the cursor goes back where it stood.
// Returns how many messages changed.
std::size_t storeReplacements(NewsData& data, const std::vector<PlannedReplacement>& plan, bool all = true);

} // namespace qb
