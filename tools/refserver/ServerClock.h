#pragma once

#include "Values.h"

#include <mutex>
#include <optional>
#include <string>

namespace refserver {

// A moment of the server's local time.
struct TLocalTime {
  TDay Day = 0;
  int Minute = 0; // minute of the day, 0..1439
  int Second = 0; // second within the minute
};

// The server's clock: the machine's local time, or a fixed moment so that tests and
// demonstrations get the same meal periods and deadlines on every run.
class TServerClock {
public:
  TLocalTime Now() const;
  void Fix(const TLocalTime& AMoment);
  void Release();

  // "yyyy-mm-dd hh:mm:ss" or "yyyy-mm-dd hh:mm".
  static std::optional<TLocalTime> Parse(const std::string& AText);
  // "yyyy-mm-dd hh:mm:ss", the protocol's date-time form.
  static std::string Format(const TLocalTime& AMoment);

private:
  mutable std::mutex FMutex;
  std::optional<TLocalTime> FFixed;
};

} // namespace refserver
