#pragma once

#include <QString>

#include <compare>
#include <cstdint>

// Money as a count of ten-thousandths, so prices add up exactly.
class TCurrency {
public:
  static constexpr std::int64_t Scale = 10000;

  constexpr TCurrency() = default;
  static constexpr TCurrency FromRaw(std::int64_t ARaw) { return TCurrency(ARaw); }
  static constexpr TCurrency FromUnits(std::int64_t AUnits) { return TCurrency(AUnits * Scale); }
  // -1.0000: the marker for a price that is not known.
  static constexpr TCurrency Missing() { return FromUnits(-1); }

  constexpr std::int64_t Raw() const { return FRaw; }
  constexpr bool IsMissing() const { return FRaw == -Scale; }

  // Exact parse of a decimal number with '.' and up to four decimals (more are truncated);
  // false when the text is not such a number.
  static bool TryParse(const QString& AText, TCurrency& AResult);
  // Fixed two decimals, rounded half away from zero, with the given separator.
  QString Format(QChar ADecimalSeparator) const;

  constexpr TCurrency operator+(TCurrency A) const { return TCurrency(FRaw + A.FRaw); }
  constexpr TCurrency operator-(TCurrency A) const { return TCurrency(FRaw - A.FRaw); }
  constexpr TCurrency& operator+=(TCurrency A) { FRaw += A.FRaw; return *this; }
  constexpr TCurrency& operator-=(TCurrency A) { FRaw -= A.FRaw; return *this; }
  constexpr auto operator<=>(const TCurrency&) const = default;

private:
  constexpr explicit TCurrency(std::int64_t ARaw) : FRaw(ARaw) {}
  std::int64_t FRaw = 0;
};
