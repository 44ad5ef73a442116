#include "admin/LoginGuard.h"

#include "core/Clock.h"

#include <algorithm>
#include <cmath>

int TLoginGuard::SecondsToWait() const {
  if (FWaitSeconds <= 0)
    return 0;
  const qint64 elapsedMs = std::llround((Now() - FLastFailure) * 86400000.0);
  // The clock is set from the server now and then; a clock moved back must not lock the
  // administrator out for longer than the wait itself.
  if (elapsedMs < 0)
    return 0;
  const qint64 leftMs = FWaitSeconds * qint64(1000) - elapsedMs;
  return leftMs <= 0 ? 0 : static_cast<int>((leftMs + 999) / 1000);
}

void TLoginGuard::Failed() {
  ++FFailures;
  FLastFailure = Now();
  if (FFailures >= FreeTries)
    FWaitSeconds =
        FWaitSeconds == 0 ? FirstWaitSeconds : std::min(FWaitSeconds * 2, MaxWaitSeconds);
}

void TLoginGuard::Succeeded() {
  FFailures = 0;
  FWaitSeconds = 0;
}
