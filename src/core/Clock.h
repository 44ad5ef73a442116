#pragma once

#include "core/DateTime.h"

#include <memory>

// Every read of "now" goes through the program's clock so that meal times, midnight and
// log roll-over can be driven from tests.
class TClock {
public:
  virtual ~TClock() = default;
  virtual TDateTime Now() const;
};

// A clock that stands still until it is moved; for tests and tools.
class TManualClock : public TClock {
public:
  explicit TManualClock(TDateTime ANow = {}) : FNow(ANow) {}
  TDateTime Now() const override { return FNow; }
  void Set(TDateTime ANow) { FNow = ANow; }
  void Advance(double ADays) { FNow = FNow + ADays; }
  void AdvanceMSecs(qint64 AMSecs) { FNow = FNow + AMSecs / 86400000.0; }

private:
  TDateTime FNow;
};

// The program-wide clock: the system clock unless a test installed another one.
const TClock& Clock();
TDateTime Now();
TDateTime Date();
// Installs AClock for as long as the returned guard lives (tests only).
class TClockOverride {
public:
  explicit TClockOverride(const TClock& AClock);
  ~TClockOverride();
  TClockOverride(const TClockOverride&) = delete;
  TClockOverride& operator=(const TClockOverride&) = delete;

private:
  const TClock* FPrevious;
};
