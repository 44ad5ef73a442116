#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <compare>

// A point in time as the canteen protocol and the terminal's rules think of it:
// whole days since 30 Dec 1899 with the time of day as the fraction. 0 is "no date".
class TDateTime {
public:
  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double ADays) : FDays(ADays) {}

  static TDateTime FromDate(int AYear, int AMonth, int ADay);
  static TDateTime FromDate(const QDate& ADate);
  static TDateTime FromTime(int AHour, int AMinute, int ASecond = 0, int AMSec = 0);
  static TDateTime FromQDateTime(const QDateTime& AValue);

  constexpr double Days() const { return FDays; }
  constexpr bool IsNull() const { return FDays == 0; }
  // The date part (midnight of the day); the time part as a fraction of a day.
  TDateTime DatePart() const { return TDateTime(std::trunc(FDays)); }
  double TimeFraction() const { return FDays - std::trunc(FDays); }

  QDate ToQDate() const;
  QTime ToQTime() const;
  QDateTime ToQDateTime() const;
  // Monday = 1 ... Sunday = 7.
  int DayOfWeek() const { return ToQDate().dayOfWeek(); }

  constexpr TDateTime operator+(double ADays) const { return TDateTime(FDays + ADays); }
  constexpr TDateTime operator-(double ADays) const { return TDateTime(FDays - ADays); }
  constexpr double operator-(TDateTime AOther) const { return FDays - AOther.FDays; }
  constexpr auto operator<=>(const TDateTime&) const = default;

private:
  double FDays = 0;
};
