/*
 * Routes every read of the current time through one replaceable clock pointer, which starts at the
 * system clock. TClockOverride swaps in another clock and puts back the previous one when it is
 * destroyed, so nested overrides must end in reverse order.
 */
#include "core/Clock.h"

namespace {
const TClock SystemClock;
const TClock* CurrentClock = &SystemClock;
} // namespace

TDateTime TClock::Now() const {
  return TDateTime::FromQDateTime(QDateTime::currentDateTime());
}

const TClock& Clock() {
  return *CurrentClock;
}

TDateTime Now() {
  return CurrentClock->Now();
}

TDateTime Date() {
  return CurrentClock->Now().DatePart();
}

TClockOverride::TClockOverride(const TClock& AClock) : FPrevious(CurrentClock) {
  CurrentClock = &AClock;
}

TClockOverride::~TClockOverride() {
  CurrentClock = FPrevious;
}
