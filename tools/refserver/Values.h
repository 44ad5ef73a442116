#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Texts of the canteen protocol and the values they stand for. Every parser is strict and
// returns nothing for text that does not fit, so a bad request is refused instead of guessed.
namespace refserver {

// A calendar day as a count of days since 1970-01-01.
using TDay = std::int64_t;

TDay DayFromCivil(int AYear, int AMonth, int ADayOfMonth);
void CivilFromDay(TDay ADay, int& AYear, int& AMonth, int& ADayOfMonth);
// 0 is Monday, 6 is Sunday.
int WeekDay(TDay ADay);

// The protocol's date form: 2024-05-10.
std::string DayToText(TDay ADay);
std::optional<TDay> TextToDay(const std::string& AText);

// Money is kept in cents; the protocol writes two decimals with a point: 12.50.
std::string CentsToText(std::int64_t ACents);
// Accepts up to four decimals as long as the amount is whole cents (12.5, 12.50, 12.5000).
std::optional<std::int64_t> TextToCents(const std::string& AText);

std::optional<std::int64_t> TextToInt(const std::string& AText);

std::string LowerAscii(std::string AText);

} // namespace refserver
