/*
 * Gives the service its idea of now, either the machine's local time or a moment pinned by Fix
 * until Release, and converts moments to and from the protocol's date-time text. A mutex guards
 * the fixed moment, so Fix and Release may run on one thread while others call Now.
 */
#include "ServerClock.h"

#include <cstdio>
#include <ctime>

namespace refserver {

TLocalTime TServerClock::Now() const {
  {
    // The lock covers only the read of the fixed moment; the machine time below needs no shared
    // state.
    std::lock_guard Lock(FMutex);
    if (FFixed)
      return *FFixed;
  }
  const std::time_t Seconds = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Seconds, &Local);
  TLocalTime Result;
  Result.Day = DayFromCivil(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday);
  Result.Minute = Local.tm_hour * 60 + Local.tm_min;
  // tm_sec may be 60 during a leap second; capping keeps Second within 0..59.
  Result.Second = Local.tm_sec > 59 ? 59 : Local.tm_sec;
  return Result;
}

void TServerClock::Fix(const TLocalTime& AMoment) {
  std::lock_guard Lock(FMutex);
  FFixed = AMoment;
}

void TServerClock::Release() {
  std::lock_guard Lock(FMutex);
  FFixed.reset();
}

std::optional<TLocalTime> TServerClock::Parse(const std::string& AText) {
  if (AText.size() != 16 && AText.size() != 19)
    return std::nullopt;
  const auto Day = TextToDay(AText.substr(0, 10));
  const bool WithSeconds = AText.size() == 19;
  if (!Day || AText[10] != ' ' || AText[13] != ':' || (WithSeconds && AText[16] != ':'))
    return std::nullopt;
  auto TwoDigits = [&AText](std::size_t AFrom) {
    const char High = AText[AFrom], Low = AText[AFrom + 1];
    return High >= '0' && High <= '9' && Low >= '0' && Low <= '9' ? (High - '0') * 10 + (Low - '0')
                                                                  : -1;
  };
  // For "2024-05-10 07:30" Minute is 7*60+30=450 and Second defaults to 0.
  const int Hour = TwoDigits(11), Minute = TwoDigits(14), Second = WithSeconds ? TwoDigits(17) : 0;
  if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59)
    return std::nullopt;
  return TLocalTime{*Day, Hour * 60 + Minute, Second};
}

std::string TServerClock::Format(const TLocalTime& AMoment) {
  char Buffer[48];
  std::snprintf(Buffer, sizeof Buffer, " %02d:%02d:%02d", AMoment.Minute / 60, AMoment.Minute % 60,
                AMoment.Second);
  return DayToText(AMoment.Day) + Buffer;
}

} // namespace refserver
