#include "admin/LoginGuard.h"
#include "core/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A guard on a stopped clock; Fail counts wrong tries.
class LoginGuardFixture : public ::testing::Test {
protected:
  void Fail(int ATimes) {
    for (int i = 0; i < ATimes; ++i)
      FGuard.Failed();
  }

  TManualClock FClock{TDateTime(45000.25)};
  TClockOverride FClockOverride{FClock};
  TLoginGuard FGuard;
};

TEST_F(LoginGuardFixture, WaitsDoubleAfterFiveFailuresUpToADay) {
  Fail(4);
  EXPECT_EQ(FGuard.SecondsToWait(), 0);
  int expected = 30;
  for (int i = 0; i < 15; ++i) {
    Fail(1);
    EXPECT_EQ(FGuard.SecondsToWait(), expected) << i;
    FClock.AdvanceMSecs(qint64(expected) * 1000 - 1);
    EXPECT_EQ(FGuard.SecondsToWait(), 1) << i;
    FClock.AdvanceMSecs(1);
    EXPECT_EQ(FGuard.SecondsToWait(), 0) << i;
    expected = std::min(expected * 2, TLoginGuard::MaxWaitSeconds);
  }
  EXPECT_EQ(expected, TLoginGuard::MaxWaitSeconds);
  FGuard.Succeeded();
  Fail(1);
  EXPECT_EQ(FGuard.SecondsToWait(), 0);
}

TEST_F(LoginGuardFixture, ClockSetBackDoesNotLockOut) {
  Fail(5);
  ASSERT_EQ(FGuard.SecondsToWait(), 30);
  // The server's time is an hour behind: the wait does not grow by that hour.
  FClock.AdvanceMSecs(-3600 * 1000);
  EXPECT_EQ(FGuard.SecondsToWait(), 0);
}

} // namespace
