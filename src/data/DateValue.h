#pragma once

#include <chrono>
#include <compare>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

// A date as the tables and files hold it: days since 30.12.1899, the fraction being the time of day.
struct DateValue {
    double days = 0.0;

    friend auto operator<=>(const DateValue&, const DateValue&) = default;
};

// 31.08.2000, the origin of the day numbers shown as OvDay.
inline constexpr double OvDayEpoch = 36769.0;

std::chrono::year_month_day toCalendarDay(double days);
double fromCalendarDay(std::chrono::year_month_day day);

// Whole days of a date value, truncated toward zero.
long long wholeDays(double days);

// trunc(date - OvDayEpoch).
long long ovDayNumber(double days);

// The display form, always dd.mm.yyyy whatever the machine's locale says.
std::string displayDate(double days);
// The table file form, dd/mm/yyyy.
std::string fileDate(double days);
// Reads day, month and year separated by slashes; nullopt when the text is no valid date.
std::optional<double> parseFileDate(std::string_view text);

// The local wall-clock time in a strftime `format`; the two the program uses are below.
std::string localTimeText(std::time_t time, const char* format);
// For the dated copies a run leaves (recovery copies, set-aside journals): sorts as it reads.
inline constexpr const char* DatedCopyTimeFormat = "%Y-%m-%dT%H-%M-%S";
// For the editor: 24.12.2026 14:05:09.
inline constexpr const char* ShownTimeFormat = "%d.%m.%Y %H:%M:%S";

} // namespace qb
