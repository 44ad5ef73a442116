/*
 * Converts between the protocol's texts and the values behind them: days counted from 1970-01-01,
 * money in cents and plain integers. Each parser first checks the exact form with AllDigits and
 * returns nothing otherwise, so std::stoi and std::stoll below only ever see digits of a bounded
 * length.
 */
#include "Values.h"

#include <cctype>
#include <cstdio>

namespace refserver {

namespace {

// Checks the range first, so a text too short fails instead of reading past its end.
bool AllDigits(const std::string& AText, std::size_t AFrom, std::size_t ACount) {
  if (AFrom + ACount > AText.size())
    return false;
  for (std::size_t i = AFrom; i < AFrom + ACount; ++i)
    if (!std::isdigit(static_cast<unsigned char>(AText[i])))
      return false;
  return true;
}

int DaysInMonth(int AYear, int AMonth) {
  static const int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2000 is a leap year, 1900 is not.
  const bool Leap = (AYear % 4 == 0 && AYear % 100 != 0) || AYear % 400 == 0;
  return AMonth == 2 && Leap ? 29 : Days[AMonth - 1];
}

} // namespace

// Civil calendar conversions after Howard Hinnant's public-domain algorithms.
TDay DayFromCivil(int AYear, int AMonth, int ADayOfMonth) {
  // Years are counted from March, so January and February belong to the year before. Tracing
  // 1970-01-01: Y=1969, Era=4, YearOfEra=369, DayOfYear=306, DayOfEra=135080, and
  // 4*146097+135080-719468 gives 0.
  const std::int64_t Y = AYear - (AMonth <= 2 ? 1 : 0);
  const std::int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const std::int64_t YearOfEra = Y - Era * 400;
  const std::int64_t DayOfYear = (153 * (AMonth + (AMonth > 2 ? -3 : 9)) + 2) / 5 + ADayOfMonth - 1;
  const std::int64_t DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  return Era * 146097 + DayOfEra - 719468;
}

void CivilFromDay(TDay ADay, int& AYear, int& AMonth, int& ADayOfMonth) {
  const std::int64_t Z = ADay + 719468;
  const std::int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const std::int64_t DayOfEra = Z - Era * 146097;
  const std::int64_t YearOfEra =
      (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
  const std::int64_t DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
  const std::int64_t MonthIndex = (5 * DayOfYear + 2) / 153;
  ADayOfMonth = static_cast<int>(DayOfYear - (153 * MonthIndex + 2) / 5 + 1);
  AMonth = static_cast<int>(MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9);
  AYear = static_cast<int>(YearOfEra + Era * 400 + (AMonth <= 2 ? 1 : 0));
}

int WeekDay(TDay ADay) {
  // 1970-01-01 was a Thursday.
  const std::int64_t Shifted = (ADay + 3) % 7;
  // The remainder keeps the sign of a negative day, so it is moved into 0..6: day -4 gives -1,
  // then 6, a Sunday.
  return static_cast<int>(Shifted < 0 ? Shifted + 7 : Shifted);
}

std::string DayToText(TDay ADay) {
  int Year = 0, Month = 0, Day = 0;
  CivilFromDay(ADay, Year, Month, Day);
  char Buffer[32];
  std::snprintf(Buffer, sizeof Buffer, "%04d-%02d-%02d", Year, Month, Day);
  return Buffer;
}

std::optional<TDay> TextToDay(const std::string& AText) {
  if (AText.size() != 10 || AText[4] != '-' || AText[7] != '-' || !AllDigits(AText, 0, 4) ||
      !AllDigits(AText, 5, 2) || !AllDigits(AText, 8, 2))
    return std::nullopt;
  const int Year = std::stoi(AText.substr(0, 4));
  const int Month = std::stoi(AText.substr(5, 2));
  const int Day = std::stoi(AText.substr(8, 2));
  // Rejects days the calendar lacks, such as 2023-02-29 or 2024-04-31.
  if (Year < 1900 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
    return std::nullopt;
  return DayFromCivil(Year, Month, Day);
}

std::string CentsToText(std::int64_t ACents) {
  const bool Negative = ACents < 0;
  // For a negative amount, negating ACents+1 and adding 1 back avoids overflow on the smallest
  // int64; -5 becomes "-0.05".
  const std::uint64_t Magnitude =
      Negative ? static_cast<std::uint64_t>(-(ACents + 1)) + 1 : static_cast<std::uint64_t>(ACents);
  char Buffer[48];
  std::snprintf(Buffer, sizeof Buffer, "%s%llu.%02llu", Negative ? "-" : "",
                static_cast<unsigned long long>(Magnitude / 100),
                static_cast<unsigned long long>(Magnitude % 100));
  return Buffer;
}

std::optional<std::int64_t> TextToCents(const std::string& AText) {
  const std::size_t Point = AText.find('.');
  const std::string Whole = AText.substr(0, Point);
  const std::string Fraction = Point == std::string::npos ? "" : AText.substr(Point + 1);
  if (Whole.empty() || Whole.size() > 12 || !AllDigits(Whole, 0, Whole.size()))
    return std::nullopt;
  if (Point != std::string::npos &&
      (Fraction.empty() || Fraction.size() > 4 || !AllDigits(Fraction, 0, Fraction.size())))
    return std::nullopt;
  // The first two decimals make the cents, padded with zeros: "12.5" gives "50" and 1250 in all.
  // At most twelve whole digits keep the product within int64.
  std::string Cents = (Fraction + "00").substr(0, 2);
  for (std::size_t i = 2; i < Fraction.size(); ++i)
    if (Fraction[i] != '0')
      return std::nullopt; // a fraction of a cent is no price this canteen charges
  return std::stoll(Whole) * 100 + std::stoll(Cents);
}

std::optional<std::int64_t> TextToInt(const std::string& AText) {
  // A leading sign is allowed; "-" alone has no digits and fails, and the 15-digit limit keeps
  // std::stoll from overflowing.
  const std::size_t Start = !AText.empty() && (AText[0] == '-' || AText[0] == '+') ? 1 : 0;
  const std::size_t Digits = AText.size() - Start;
  if (Digits == 0 || Digits > 15 || !AllDigits(AText, Start, Digits))
    return std::nullopt;
  return std::stoll(AText);
}

std::string LowerAscii(std::string AText) {
  for (char& C : AText)
    if (C >= 'A' && C <= 'Z')
      C = static_cast<char>(C - 'A' + 'a');
  return AText;
}

} // namespace refserver
