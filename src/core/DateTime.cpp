/*
 * Converts between TDateTime, a count of days since 30 December 1899 with the time of day as the
 * fraction, and Qt's date and time types. Invalid Qt values become a default TDateTime.
 */
#include "core/DateTime.h"

namespace {
const QDate Epoch(1899, 12, 30);
constexpr double MSecPerDay = 86400000.0;
} // namespace

TDateTime TDateTime::FromDate(int AYear, int AMonth, int ADay) {
  return FromDate(QDate(AYear, AMonth, ADay));
}

TDateTime TDateTime::FromDate(const QDate& ADate) {
  if (!ADate.isValid())
    return {};
  return TDateTime(static_cast<double>(Epoch.daysTo(ADate)));
}

TDateTime TDateTime::FromTime(int AHour, int AMinute, int ASecond, int AMSec) {
  const double ms = ((AHour * 60.0 + AMinute) * 60.0 + ASecond) * 1000.0 + AMSec;
  return TDateTime(ms / MSecPerDay);
}

TDateTime TDateTime::FromQDateTime(const QDateTime& AValue) {
  if (!AValue.isValid())
    return {};
  const TDateTime date = FromDate(AValue.date());
  const QTime t = AValue.time();
  return TDateTime(date.Days() + FromTime(t.hour(), t.minute(), t.second(), t.msec()).Days());
}

QDate TDateTime::ToQDate() const {
  // Truncation keeps the whole days; e.g. 2.75 gives 1 January 1900, and ToQTime reads 18:00 from
  // the fraction.
  return Epoch.addDays(static_cast<qint64>(std::trunc(FDays)));
}

QTime TDateTime::ToQTime() const {
  // Round to the millisecond so that 9:30 stored as a fraction does not read 9:29:59.999.
  qint64 ms = std::llround(std::fabs(TimeFraction()) * MSecPerDay);
  // A fraction just under 1 can round up to a full day; it is held at 23:59:59.999 instead of
  // wrapping round to midnight.
  if (ms >= static_cast<qint64>(MSecPerDay))
    ms = static_cast<qint64>(MSecPerDay) - 1;
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime TDateTime::ToQDateTime() const {
  return QDateTime(ToQDate(), ToQTime());
}
