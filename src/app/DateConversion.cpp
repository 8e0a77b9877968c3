/*
 * Converts both ways by counting whole days from one origin date and carrying the time of day as a
 * fraction of 86400000 milliseconds.
 */
#include "app/DateConversion.h"

#include <cmath>

namespace qb {

namespace {

const QDate origin(1899, 12, 30);

} // namespace

QDate qDateFromValue(double value)
{
    return origin.addDays(static_cast<qint64>(std::trunc(value)));
}

double valueFromQDate(const QDate& date)
{
    return static_cast<double>(origin.daysTo(date));
}

QDateTime qDateTimeFromValue(double value)
{
    const double fraction = std::fabs(value - std::trunc(value));
    const auto milliseconds = static_cast<int>(std::lround(fraction * 86400000.0)) % 86400000;
    return QDateTime(qDateFromValue(value), QTime::fromMSecsSinceStartOfDay(milliseconds));
}

double valueFromQDateTime(const QDateTime& dateTime)
{
    const double days = valueFromQDate(dateTime.date());
    const double fraction = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the origin the fraction still counts away from zero: day -2 at 06:00 becomes -2.25,
    // which qDateTimeFromValue truncates back to day -2.
    return days < 0 ? days - fraction : days + fraction;
}

} // namespace qb
