#pragma once

#include "data/NewsData.h"
#include "ports/EditorUi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qb {

// What copying a range of days onto a range starting on another day will make, read before anything
// is changed so the editor can see it first.
struct DayCopyPlan {
    double fromDay = 0.0; // whole days, both included
    double toDay = 0.0;
    double targetDay = 0.0; // where fromDay's messages go; the others keep their distance
    // The messages to copy, in the list's order, every one of the days whether listed or not.
    std::vector<std::int32_t> messages;
    std::size_t actions = 0;
    // A day that has a hint already keeps it: the hint that would have come onto it is not copied.
    struct KeptHint {
        double targetDay = 0.0;
        double sourceDay = 0.0;
    };
    std::vector<KeptHint> keptHints;
    std::size_t outsidePeriod = 0; // copies dated outside the period

    double offset() const { return targetDay - fromDay; }
    std::size_t days() const { return static_cast<std::size_t>(toDay - fromDay) + 1; }
    // The lines the editor reads before the copy is made.
    std::vector<std::string> description() const;
};

// Reads what copying the days `from` to `to` onto the days from `target` on would make.
DayCopyPlan planDayCopy(const NewsData& data, double from, double to, double target);

// Copies every message of the plan with its actions, each onto its day, in the order they had; one
// step of the history. The plan is read from the tables as they are now.
void CopyDays(NewsData& data, EditorUi& ui, const DayCopyPlan& plan);

} // namespace qb
