#pragma once

#include "data/NewsData.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// One action of a checked message, with the catalogue entry and parameter row it names;
// nullopt for a row that was not found.
struct CheckedAction {
    std::int32_t pk = 0;
    std::optional<std::int32_t> pkAct;
    std::optional<std::int32_t> pkParam;
    std::int32_t param = 0;
    struct Entry {
        std::int32_t id = 0;
        std::int32_t group = 0; // NParamGroup
        std::string name; // Windows-1252
    };
    std::optional<Entry> entry; // among the entries of the message's type only, as Create finds it
    struct Parameter {
        std::int32_t val = 0;
        std::int32_t group = 0; // NGroup
    };
    std::optional<Parameter> parameterRow;
};

// One message as the check reads it, its actions in the action grid's order.
struct CheckedMessage {
    std::int32_t pk = 0;
    double date = 0.0;
    std::int32_t type = 0;
    std::string text; // Windows-1252 bytes as stored
    std::vector<CheckedAction> actions;
};

// The messages whose whole day lies in [fromDay, toDay], in grid order, read by position: no
// cursor moves and no pending edit is ended, so it may run while a cell is being edited.
std::vector<CheckedMessage> readMessagesForCheck(const NewsData& data, double fromDay, double toDay);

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
};

struct Problem {
    ProblemKind kind = ProblemKind::EmptyText;
    double day = 0.0; // the whole day it belongs to
    std::optional<std::int32_t> messagePK; // none for a problem of a whole day
    std::optional<std::int32_t> actionPK; // the action it is about, if any
    std::string excerpt; // the start of the message's text, UTF-8
    std::string description; // what is wrong, UTF-8, e.g. "Zimbit Census: 1500 will be written as 220"
};

// Create writes no news while the period holds a problem of this kind.
bool stopsCreate(ProblemKind kind);
// Make Local Preview writes no rows while the period holds a problem of this kind.
bool stopsLocalPreview(ProblemKind kind);

// Every problem of the days [fromDay, toDay] and of `messages` (which must lie in those days, in
// grid order): each day's problems first, then its messages' in grid order.
std::vector<Problem> findProblems(const std::vector<CheckedMessage>& messages, double fromDay, double toDay);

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
PeriodTotals totalsOf(const std::vector<CheckedMessage>& messages, double fromDay, double toDay);

// "the value 1500 will be written as 220" when the news file's field of `bits` bits cannot hold it.
std::optional<std::string> cutValueNote(std::int32_t value, int bits);

} // namespace qb
