/*
 * Converts day-count dates to and from calendar days and text. Both written forms share one
 * formatter and differ only in the separator, while parsing consumes the text piece by piece from
 * the front. The time of day is dropped on the way to a calendar day, so a date written and read
 * back comes out whole.
 */
#include "data/DateValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qb {

namespace {

using namespace std::chrono;

constexpr sys_days dateOrigin = sys_days { year { 1899 } / December / 30 };

std::string formatDate(double days, char separator)
{
    const year_month_day ymd = toCalendarDay(days);
    char text[32];
    std::snprintf(text, sizeof text, "%02u%c%02u%c%04d", static_cast<unsigned>(ymd.day()), separator,
        static_cast<unsigned>(ymd.month()), separator, static_cast<int>(ymd.year()));
    return text;
}

// Takes the digits off the front of `text` and leaves the rest for the next reader; on failure
// `text` is unchanged.
bool readNumber(std::string_view& text, int& number)
{
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc {} || next == text.data())
        return false;
    text.remove_prefix(static_cast<std::size_t>(next - text.data()));
    return true;
}

bool readSeparator(std::string_view& text)
{
    if (text.empty() || text.front() != '/')
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

year_month_day toCalendarDay(double days)
{
    return year_month_day { dateOrigin + std::chrono::days { wholeDays(days) } };
}

double fromCalendarDay(year_month_day day)
{
    return static_cast<double>((sys_days { day } - dateOrigin).count());
}

long long wholeDays(double days)
{
    return static_cast<long long>(std::trunc(days));
}

// The difference is truncated toward zero, so the days on both sides of the origin meet at 0:
// 36769.5 and 36768.5 both give 0.
long long ovDayNumber(double days)
{
    return static_cast<long long>(std::trunc(days - OvDayEpoch));
}

std::string displayDate(double days)
{
    return formatDate(days, '.');
}

std::string fileDate(double days)
{
    return formatDate(days, '/');
}

std::optional<double> parseFileDate(std::string_view text)
{
    int dayNumber = 0;
    int monthNumber = 0;
    int yearNumber = 0;
    if (!readNumber(text, dayNumber) || !readSeparator(text) || !readNumber(text, monthNumber)
        || !readSeparator(text) || !readNumber(text, yearNumber) || !text.empty())
        return std::nullopt;
    // Negative numbers get through the reader, so they are refused here, before the casts to
    // unsigned.
    if (dayNumber < 1 || monthNumber < 1 || yearNumber < 1 || yearNumber > 9999)
        return std::nullopt;
    const year_month_day ymd { year { yearNumber }, month { static_cast<unsigned>(monthNumber) },
        day { static_cast<unsigned>(dayNumber) } };
    // Catches days the month does not have, such as 31/02/2001 or 29/02/2001.
    if (!ymd.ok())
        return std::nullopt;
    return fromCalendarDay(ymd);
}

std::string localTimeText(std::time_t time, const char* format)
{
    std::tm local {};
    localtime_r(&time, &local);
    char text[64];
    // strftime returns the length written, or 0 when the result does not fit the buffer, which
    // gives an empty string.
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

} // namespace qb
