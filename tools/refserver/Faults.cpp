/*
 * Holds the fault settings that the control handler sets and that service requests consume, all
 * under one mutex. Take applies each fault's command filter and uses up one count per matching
 * request. HoldWhileSilent and Delay wait on a condition variable that Reset or Shutdown wakes. A
 * bounded log of received requests sits beside them.
 */
#include "Faults.h"

#include <chrono>

namespace refserver {

namespace {

// Past this count the oldest recorded line is dropped first.
const std::size_t MaxRecordedRequests = 2000;

} // namespace

// A Remaining of 0 is the cleared state and never fires, while a negative count fires without
// being decremented. An empty Command matches every request. Example: count 2 limited to "x"
// ignores "y" and fires for the next two "x" requests only.
template <typename T>
bool TFaults::Use(TFault<T>& AFault, const std::string& ACommand, T& ATarget) {
  if (AFault.Remaining == 0 || (!AFault.Command.empty() && AFault.Command != ACommand))
    return false;
  ATarget = AFault.Value;
  if (AFault.Remaining > 0)
    --AFault.Remaining;
  return true;
}

void TFaults::SetDelay(int AMilliseconds, int ACount, const std::string& ACommand) {
  std::lock_guard Lock(FMutex);
  FDelay = {AMilliseconds, ACount, ACommand};
}

void TFaults::SetLate(int AMilliseconds, int ACount, const std::string& ACommand) {
  std::lock_guard Lock(FMutex);
  FLate = {AMilliseconds, ACount, ACommand};
}

void TFaults::SetStatus(int AStatus, const std::string& AText, int ACount,
                        const std::string& ACommand) {
  std::lock_guard Lock(FMutex);
  FStatus = {{AStatus, AText}, ACount, ACommand};
}

void TFaults::SetContentType(const std::string& AContentType, int ACount,
                             const std::string& ACommand) {
  std::lock_guard Lock(FMutex);
  FContentType = {AContentType, ACount, ACommand};
}

void TFaults::SetSwitch(TSwitch AWhich, int ACount, const std::string& ACommand) {
  std::lock_guard Lock(FMutex);
  FSwitches[static_cast<std::size_t>(AWhich)] = {true, ACount, ACommand};
}

// Bumping the generation wakes current holds, since their predicate compares it. Notifying after
// the lock is released spares woken waiters an immediate block.
void TFaults::Reset() {
  {
    std::lock_guard Lock(FMutex);
    FDelay = {};
    FLate = {};
    FStatus = {};
    FContentType = {};
    FSwitches = {};
    ++FGeneration;
  }
  FChanged.notify_all();
}

// FStopping is never cleared, so every later hold returns at once.
void TFaults::Shutdown() {
  {
    std::lock_guard Lock(FMutex);
    FStopping = true;
  }
  FChanged.notify_all();
}

// Every fault is checked independently. Plan.Status stays 0 unless the status fault fires.
TFaults::TPlan TFaults::Take(const std::string& ACommand) {
  std::lock_guard Lock(FMutex);
  TPlan Plan;
  Use(FDelay, ACommand, Plan.DelayMs);
  Use(FLate, ACommand, Plan.LateMs);
  std::pair<int, std::string> Status;
  if (Use(FStatus, ACommand, Status)) {
    Plan.Status = Status.first;
    Plan.StatusText = Status.second;
  }
  Use(FContentType, ACommand, Plan.ContentType);
  for (std::size_t i = 0; i < SwitchCount; ++i)
    Use(FSwitches[i], ACommand, Plan.Switches[i]);
  return Plan;
}

// Captures the generation at entry; the wait ends at the timeout, on any later Reset, or on
// Shutdown.
void TFaults::HoldWhileSilent(int AMaxMilliseconds) {
  std::unique_lock Lock(FMutex);
  const unsigned Generation = FGeneration;
  FChanged.wait_for(Lock, std::chrono::milliseconds(AMaxMilliseconds),
                    [&] { return FStopping || FGeneration != Generation; });
}

void TFaults::Delay(int AMilliseconds) {
  HoldWhileSilent(AMilliseconds);
}

void TFaults::Record(const std::string& ALine) {
  std::lock_guard Lock(FMutex);
  FRequests.push_back(ALine);
  if (FRequests.size() > MaxRecordedRequests)
    FRequests.pop_front();
}

std::vector<std::string> TFaults::Requests() const {
  std::lock_guard Lock(FMutex);
  return {FRequests.begin(), FRequests.end()};
}

void TFaults::ClearRequests() {
  std::lock_guard Lock(FMutex);
  FRequests.clear();
}

} // namespace refserver
