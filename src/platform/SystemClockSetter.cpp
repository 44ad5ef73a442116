/*
 * Sets the realtime clock from a QDateTime, reached through a file-level pointer that an override
 * guard swaps in and restores.
 */
#include "platform/SystemClockSetter.h"

#include <ctime>

namespace {
TSystemClockSetter RealSetter;
TSystemClockSetter* CurrentSetter = &RealSetter;
} // namespace

bool TSystemClockSetter::SetLocalTime(const QDateTime& ALocalTime) {
  if (!ALocalTime.isValid())
    return false;
  // Epoch milliseconds are absolute, so the local time's zone is already applied; 1700000000123
  // gives 1700000000 seconds and 123000000 nanoseconds.
  const qint64 msecs = ALocalTime.toMSecsSinceEpoch();
  timespec value{};
  value.tv_sec = static_cast<time_t>(msecs / 1000);
  value.tv_nsec = static_cast<long>((msecs % 1000) * 1000000);
  return clock_settime(CLOCK_REALTIME, &value) == 0;
}

TSystemClockSetter& SystemClockSetter() {
  return *CurrentSetter;
}

TSystemClockSetterOverride::TSystemClockSetterOverride(TSystemClockSetter& ASetter)
    : FPrevious(CurrentSetter) {
  CurrentSetter = &ASetter;
}

TSystemClockSetterOverride::~TSystemClockSetterOverride() {
  CurrentSetter = FPrevious;
}
