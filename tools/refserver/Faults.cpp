#include "Faults.h"

#include <chrono>

namespace refserver {

namespace {

const std::size_t MaxRecordedRequests = 2000;

} // namespace

template <typename T> bool TFaults::Use(TFault<T>& AFault, T& ATarget) {
  if (AFault.Remaining == 0)
    return false;
  ATarget = AFault.Value;
  if (AFault.Remaining > 0)
    --AFault.Remaining;
  return true;
}

void TFaults::SetDelay(int AMilliseconds, int ACount) {
  std::lock_guard Lock(FMutex);
  FDelay = {AMilliseconds, ACount};
}

void TFaults::SetStatus(int AStatus, const std::string& AText, int ACount) {
  std::lock_guard Lock(FMutex);
  FStatus = {{AStatus, AText}, ACount};
}

void TFaults::SetContentType(const std::string& AContentType, int ACount) {
  std::lock_guard Lock(FMutex);
  FContentType = {AContentType, ACount};
}

void TFaults::SetSilence(int ACount) {
  std::lock_guard Lock(FMutex);
  FSilence = {true, ACount};
}

void TFaults::Reset() {
  {
    std::lock_guard Lock(FMutex);
    FDelay = {};
    FStatus = {};
    FContentType = {};
    FSilence = {};
    ++FGeneration;
  }
  FChanged.notify_all();
}

void TFaults::Shutdown() {
  {
    std::lock_guard Lock(FMutex);
    FStopping = true;
  }
  FChanged.notify_all();
}

TFaults::TPlan TFaults::Take() {
  std::lock_guard Lock(FMutex);
  TPlan Plan;
  Use(FDelay, Plan.DelayMs);
  std::pair<int, std::string> Status;
  if (Use(FStatus, Status)) {
    Plan.Status = Status.first;
    Plan.StatusText = Status.second;
  }
  Use(FContentType, Plan.ContentType);
  Use(FSilence, Plan.Silent);
  return Plan;
}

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
