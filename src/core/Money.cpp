/*
 * Parses decimal text into TCurrency's count of ten-thousandths and formats one back with two
 * rounded decimals.
 */
#include "core/Money.h"

#include <limits>

bool TCurrency::TryParse(const QString& AText, TCurrency& AResult) {
  const QString text = AText.trimmed();
  if (text.isEmpty())
    return false;
  int pos = 0;
  bool negative = false;
  if (text[0] == u'-' || text[0] == u'+') {
    negative = text[0] == u'-';
    ++pos;
  }
  // Capping the integer part at max/100/Scale keeps units * Scale plus the fraction well inside
  // int64.
  constexpr std::int64_t Limit = std::numeric_limits<std::int64_t>::max() / 100;
  std::int64_t units = 0;
  int intDigits = 0;
  // Only ASCII '0'..'9' count, so subtracting '0' gives 0..9.
  for (; pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128; ++pos, ++intDigits) {
    units = units * 10 + (text[pos].unicode() - u'0');
    if (units > Limit / Scale)
      return false;
  }
  std::int64_t fraction = 0;
  int fracDigits = 0;
  if (pos < text.size() && text[pos] == u'.') {
    ++pos;
    for (; pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128; ++pos) {
      if (fracDigits < 4) {
        fraction = fraction * 10 + (text[pos].unicode() - u'0');
        ++fracDigits;
      }
    }
    if (intDigits == 0 && fracDigits == 0)
      return false;
  } else if (intDigits == 0) {
    return false;
  }
  if (pos != text.size())
    return false;
  // Pads to four places: ".5" gives 5000; "1.23456" truncates to 12345.
  for (int i = fracDigits; i < 4; ++i)
    fraction *= 10;
  const std::int64_t raw = units * Scale + fraction;
  AResult = TCurrency(negative ? -raw : raw);
  return true;
}

QString TCurrency::Format(QChar ADecimalSeparator) const {
  const bool negative = FRaw < 0;
  // Negating in unsigned arithmetic also handles the most negative int64.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(FRaw)
                                           : static_cast<std::uint64_t>(FRaw);
  // Rounds the magnitude to cents, half away from zero: raw 12350 gives 124 cents.
  const std::uint64_t cents = (magnitude + 50) / 100;
  const QString units = QString::number(cents / 100);
  const QString decimals = QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
  // The sign appears only when the rounded cents are non-zero: raw -49 gives 0.00.
  return (negative && cents != 0 ? QStringLiteral("-") : QString()) + units + ADecimalSeparator +
         decimals;
}
