#pragma once

#include <compare>
#include <string>

namespace qb {

// A date and time as ODBC sends it, to the millisecond.
struct OdbcTimestamp {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    friend auto operator<=>(const OdbcTimestamp&, const OdbcTimestamp&) = default;
};

// From a date value (days since 30.12.1899, the fraction the time of day), rounded to the
// millisecond; 36770.0 is 2000-09-01 00:00:00.
OdbcTimestamp timestampFromDateValue(double days);
double dateValueFromTimestamp(const OdbcTimestamp& timestamp);

// "yyyy-mm-dd hh:mm:ss", with ".mmm" only when there are milliseconds.
std::string toString(const OdbcTimestamp& timestamp);

} // namespace qb
