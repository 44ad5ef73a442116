#pragma once

#include <QDateTime>

// Sets the computer's clock. The system refuses without the rights to do so; callers treat
// a refusal as "keep the clock as it is".
class TSystemClockSetter {
public:
  virtual ~TSystemClockSetter() = default;
  // ALocalTime is a local date and time; false when it is invalid or the system refuses.
  virtual bool SetLocalTime(const QDateTime& ALocalTime);
};

// The setter in use: the real one unless a test installed another.
TSystemClockSetter& SystemClockSetter();

// Installs ASetter for as long as the guard lives (tests only: they must never set the
// machine's clock).
class TSystemClockSetterOverride {
public:
  explicit TSystemClockSetterOverride(TSystemClockSetter& ASetter);
  ~TSystemClockSetterOverride();
  TSystemClockSetterOverride(const TSystemClockSetterOverride&) = delete;
  TSystemClockSetterOverride& operator=(const TSystemClockSetterOverride&) = delete;

private:
  TSystemClockSetter* FPrevious;
};
