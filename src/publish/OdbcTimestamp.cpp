/*
 * Converts between date values, a count of days with the time as fraction, and calendar time
 * stamps in milliseconds. Both directions treat the fraction as time forward from midnight
 * whatever the sign, so -1.25 is 06:00 on day -1, and that stamp gives -1.25 again.
 */
#include "publish/OdbcTimestamp.h"

#include "data/DateValue.h"

#include <cmath>
#include <cstdio>

namespace qb {

namespace {

constexpr long long millisecondsPerDay = 24LL * 60 * 60 * 1000;

} // namespace

OdbcTimestamp timestampFromDateValue(double days)
{
    // Before the origin the time still counts forward from midnight, as in the tables.
    double whole = std::trunc(days);
    // The fraction is taken without its sign and rounded, so a time that a double holds slightly
    // off still lands on its millisecond.
    long long milliseconds = std::llround(std::abs(days - whole) * millisecondsPerDay);
    // Rounding can reach a full day: 1.9999999999 gives 86,400,000 milliseconds, which becomes
    // midnight of day 2. Below zero the carry goes away from zero, to the day whose number is one
    // lower.
    if (milliseconds >= millisecondsPerDay) {
        milliseconds -= millisecondsPerDay;
        whole += days < 0 ? -1 : 1;
    }
    const std::chrono::year_month_day date = toCalendarDay(whole);
    OdbcTimestamp stamp;
    stamp.year = static_cast<int>(date.year());
    stamp.month = static_cast<int>(static_cast<unsigned>(date.month()));
    stamp.day = static_cast<int>(static_cast<unsigned>(date.day()));
    stamp.hour = static_cast<int>(milliseconds / 3'600'000);
    stamp.minute = static_cast<int>(milliseconds / 60'000 % 60);
    stamp.second = static_cast<int>(milliseconds / 1000 % 60);
    stamp.millisecond = static_cast<int>(milliseconds % 1000);
    return stamp;
}

double dateValueFromTimestamp(const OdbcTimestamp& stamp)
{
    using namespace std::chrono;
    const double whole = fromCalendarDay(year { stamp.year } / stamp.month / stamp.day);
    const long long milliseconds
        = ((stamp.hour * 60LL + stamp.minute) * 60 + stamp.second) * 1000 + stamp.millisecond;
    const double time = static_cast<double>(milliseconds) / millisecondsPerDay;
    // Day 0 counts as positive, so 06:00 on it gives 0.25.
    return whole < 0 ? whole - time : whole + time;
}

std::string toString(const OdbcTimestamp& stamp)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", stamp.year, stamp.month, stamp.day,
        stamp.hour, stamp.minute, stamp.second);
    std::string result = text;
    // Whole seconds are written without decimals; 5 milliseconds are padded to ".005".
    if (stamp.millisecond != 0) {
        std::snprintf(text, sizeof text, ".%03d", stamp.millisecond);
        result += text;
    }
    return result;
}

} // namespace qb
