/*
 * Works out what a replacement would do to each message before anything is stored, then stores the
 * plan. Texts go from Windows-1252 to UTF-8 for the matcher and back for storing; the plan notes
 * where the result does not fit. Planning only reads the data, and storeReplacements does the
 * writing, finding each message again by its key.
 */
#include "find/Replacement.h"

#include "data/Cp1252Text.h"
#include "editing/Preview.h"

#include <algorithm>
#include <optional>

namespace qb {

// Effects are joined with "; ", so a hint both too wide and cut reports the two in one line.
std::string PlannedReplacement::deviceEffects() const
{
    std::vector<std::string> effects;
    if (characterNotHeld)
        effects.push_back("not changed: the new text has a character Windows-1252 cannot hold");
    if (hintTooWide)
        effects.push_back("the hint becomes too wide: " + std::to_string(newWidth)
            + " units, a device line holds less than " + std::to_string(DeviceLineWidth));
    if (cut)
        effects.push_back("cut at " + std::to_string(MaxMessageLength) + " characters");
    std::string text;
    for (const std::string& effect : effects)
        text += (text.empty() ? "" : "; ") + effect;
    return text;
}

PlannedReplacement planReplacement(
    const FoundMessage& message, const TextMatcher& matcher, std::string_view replacement)
{
    PlannedReplacement plan;
    plan.message = message;
    // Starts as the old text, so the early return below leaves the message unchanged while its
    // matches are still counted.
    plan.newText = message.text;
    std::string buffer;
    const std::string replaced = matcher.replaced(utf8Of(message.text, buffer), replacement, plan.matches);
    std::optional<std::string> bytes = utf16ToCp1252(utf8ToUtf16(replaced));
    if (!bytes) {
        plan.characterNotHeld = true;
        return plan;
    }
    // Windows-1252 has one byte for each character, so the byte count is the character count and
    // the cut cannot split a character.
    if (bytes->size() > static_cast<std::size_t>(MaxMessageLength)) {
        bytes->resize(static_cast<std::size_t>(MaxMessageLength));
        plan.cut = true;
    }
    plan.newText = std::move(*bytes);
    if (message.type == HintOfTheDay) {
        plan.newWidth = TextWidth(plan.newText);
        // The width is taken after the cut, and the flag is set only if the old text fitted: a
        // hint that was already too wide is not reported.
        plan.hintTooWide = plan.newWidth >= DeviceLineWidth && TextWidth(message.text) < DeviceLineWidth;
    }
    return plan;
}

std::vector<PlannedReplacement> planReplaceAll(
    const NewsData& data, const TextMatcher& matcher, std::string_view replacement, SearchScope scope)
{
    std::vector<PlannedReplacement> plan;
    for (const FoundMessage& message : findMessages(data, matcher, scope)) {
        PlannedReplacement planned = planReplacement(message, matcher, replacement);
        // A result Windows-1252 cannot hold stays in the plan so that it can be reported, though
        // it will not be stored. A match that changes nothing, such as "a" replaced by "a", is
        // dropped.
        if (planned.changes() || planned.characterNotHeld)
            plan.push_back(std::move(planned));
    }
    return plan;
}

std::string replaceAllStepName(std::size_t messages)
{
    return "Replace All (" + std::to_string(messages) + (messages == 1 ? " message)" : " messages)");
}

std::size_t storeReplacements(NewsData& data, const std::vector<PlannedReplacement>& plan, bool all)
{
    Table& messages = data.MessTable;
    // Counted first because the step's name needs the number, and a plan without changes must not
    // open a step.
    const auto changing = static_cast<std::size_t>(
        std::count_if(plan.begin(), plan.end(), [](const PlannedReplacement& p) { return p.changes(); }));
    if (changing == 0)
        return 0;
    messages.settlePending();
    // Read after the pending edit is settled. It is a position, not a key, so returning to it
    // relies on the posts leaving the row order alone.
    const std::optional<std::size_t> cursor = messages.cursorPosition();
    const auto step = editStep(data.history, all ? replaceAllStepName(changing) : std::string("Replace"));
    std::size_t stored = 0;
    {
        const ControlsDetached detached(messages);
        for (const PlannedReplacement& planned : plan) {
            if (!planned.changes())
                continue;
            // The planned position may be out of date, so the key decides; a message no longer
            // found is skipped and not counted in the result.
            const std::optional<std::size_t> position
                = messages.findByKey(MessFields::PK, Value { planned.message.pk });
            if (!position)
                continue;
            messages.moveTo(*position);
            messages.edit();
            messages.setString(MessFields::Message, planned.newText);
            try {
                messages.post();
            } catch (...) {
                // Leaves no row half edited. Messages posted earlier in the loop are not undone
                // here.
                messages.cancel();
                throw;
            }
            ++stored;
        }
    }
    // Back on the editor's message once the controls follow again, so the preview shows its new text.
    if (cursor)
        messages.moveTo(*cursor);
    return stored;
}

} // namespace qb
