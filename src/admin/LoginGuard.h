#pragma once

#include "core/DateTime.h"

// Slows down guessing of the administrator password: after FreeTries wrong tries in a row,
// every further try must wait, FirstWaitSeconds after the first of them and twice as long
// after each one that follows. A correct password starts over. Time comes from the
// program's clock.
class TLoginGuard {
public:
  static constexpr int FreeTries = 5;
  static constexpr int FirstWaitSeconds = 30;
  static constexpr int MaxWaitSeconds = 24 * 60 * 60;

  // Whole seconds until the next try is accepted; 0 when it may be made now.
  int SecondsToWait() const;
  void Failed();
  void Succeeded();
  int Failures() const { return FFailures; }

private:
  int FFailures = 0;
  TDateTime FLastFailure;
  int FWaitSeconds = 0;
};
