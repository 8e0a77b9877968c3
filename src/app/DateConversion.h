#pragma once

#include <QDate>
#include <QDateTime>

namespace qb {

// Between the tables' date values (days since 30.12.1899, fraction = time of day) and Qt's types.
QDate qDateFromValue(double value);
double valueFromQDate(const QDate& date);
QDateTime qDateTimeFromValue(double value);
double valueFromQDateTime(const QDateTime& dateTime);

} // namespace qb
