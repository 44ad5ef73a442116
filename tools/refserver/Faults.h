#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace refserver {

// Misbehaviour on request, so that a terminal's handling of a slow, failing or silent
// server can be tried against a real process. Each fault lasts for a number of service
// requests (-1: until reset).
class TFaults {
public:
  struct TPlan {
    int DelayMs = 0;
    int Status = 0; // 0: answer normally
    std::string StatusText;
    std::string ContentType; // empty: the normal one
    bool Silent = false;
  };

  void SetDelay(int AMilliseconds, int ACount);
  void SetStatus(int AStatus, const std::string& AText, int ACount);
  void SetContentType(const std::string& AContentType, int ACount);
  void SetSilence(int ACount);
  // Clears every fault and lets held requests go.
  void Reset();
  // Lets every held or delayed request go for good; the server is stopping.
  void Shutdown();

  // The faults that apply to the next service request; uses up one of each count.
  TPlan Take();
  // Holds the request while the server is told to stay silent (at most AMaxMilliseconds).
  void HoldWhileSilent(int AMaxMilliseconds);
  // Waits, cut short by Reset or Shutdown.
  void Delay(int AMilliseconds);

  // The service requests received, method and target, oldest first.
  void Record(const std::string& ALine);
  std::vector<std::string> Requests() const;
  void ClearRequests();

private:
  template <typename T> struct TFault {
    T Value{};
    int Remaining = 0;
  };
  template <typename T> static bool Use(TFault<T>& AFault, T& ATarget);

  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  unsigned FGeneration = 0; // changes on every Reset, so waits know they were lifted
  bool FStopping = false;
  TFault<int> FDelay;
  TFault<std::pair<int, std::string>> FStatus;
  TFault<std::string> FContentType;
  TFault<bool> FSilence;
  std::deque<std::string> FRequests;
};

} // namespace refserver
