#pragma once

#include "data/NewsData.h"
#include "publish/PeriodReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb {

enum class ProblemKind {
    HintTooWide,
    DayWithoutHint,
    DayWithoutMessage,
    EmptyText,
    TooManyWords, // Create refuses it
    EntryNotOfType, // Create refuses it
    MissingParameterRow, // Create refuses it
    ValueCut, // the news file gets another value than the one typed
    CharacterNotShown, // a byte with no Windows-1252 character, or a control character
    NulInText, // the preview database would cut the text there
    PeriodInverted, // the period ends before it begins; nothing publishes it
    Misspelling, // found by the spelling check; stops nothing
};

struct Problem {
    ProblemKind kind = ProblemKind::EmptyText;
    double day = 0.0; // the whole day it belongs to
    std::optional<std::int32_t> messagePK; // none for a problem of a whole day
    std::optional<std::int32_t> actionPK; // the action it is about, if any
    std::string excerpt; // the start of the message's text, UTF-8
    std::string description; // what is wrong, UTF-8, e.g. "Zimbit Census: 1500 will be written as 220"
};

// The start of a message's text as a problem shows it, UTF-8.
std::string problemExcerpt(const std::string& cp1252Text);

// Create writes no news while the period holds a problem of this kind.
bool stopsCreate(ProblemKind kind);
// Make Local Preview writes no rows while the period holds a problem of this kind.
bool stopsLocalPreview(ProblemKind kind);

// Every problem of the days [fromDay, toDay] and of `messages` (which must lie in those days, in
// grid order, as readMessagesInPlace gives them): each day's problems first, then its messages'.
std::vector<Problem> findProblems(const PeriodMessages& messages, double fromDay, double toDay);
std::vector<Problem> findProblems(const std::vector<MessageRead>& messages, double fromDay, double toDay);

// The problems of each of `days` (ascending whole days of [fromDay, toDay]) exactly as findProblems
// lists them for that day: the day's own rule first, then its messages' problems in grid order.
// `messages` holds those days' messages of the period and no other, in grid order.
std::vector<std::vector<Problem>> findProblemsOfDays(
    const PeriodMessages& messages, const std::vector<long long>& days, double fromDay, double toDay);

// The period's problems as they stand in the tables.
std::vector<Problem> findPeriodProblems(const NewsData& data);

// What a day of the schedule holds, for the month calendar.
enum class HintState { Missing, Present, TooWide };
struct DayOverview {
    double day = 0.0;
    HintState hint = HintState::Missing;
    int economic = 0;
    int zimbits = 0;
    int problems = 0;
    std::optional<std::int32_t> firstMessagePK;
};

// One entry per day of [fromDay, toDay], with the problems the check finds on those days.
std::vector<DayOverview> overviewOfDays(const NewsData& data, double fromDay, double toDay);

// The totals a publishing summary starts with.
struct PeriodTotals {
    long long days = 0;
    std::size_t messages = 0;
    std::size_t actions = 0;
};
PeriodTotals totalsOf(const PeriodMessages& messages, double fromDay, double toDay);
PeriodTotals totalsOf(const std::vector<MessageRead>& messages, double fromDay, double toDay);

// "the value 1500 will be written as 220" when the news file's field of `bits` bits cannot hold it.
std::optional<std::string> cutValueNote(std::int32_t value, int bits);

} // namespace qb
