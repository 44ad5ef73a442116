#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace refserver {

// Misbehaviour on request, so that a terminal's handling of a slow, failing, silent or
// broken server (or of a proxy in its place) can be tried against a real process. Each
// fault lasts for a number of service requests (-1: until reset) and may be limited to one
// command; requests of other commands neither see it nor use it up.
class TFaults {
public:
  // Faults without a value of their own.
  enum class TSwitch {
    Silence, // hold the request unanswered until reset
    Cut,     // do the work, then send half of the body and close
    Drop,    // do the work, then close without answering
    Close,   // close without answering and without doing the work
    Html,    // answer a portal's HTML page with status 200 without doing the work
  };
  static constexpr std::size_t SwitchCount = 5;

  struct TPlan {
    int DelayMs = 0; // before the work
    int LateMs = 0;  // after the work, before the answer
    int Status = 0;  // 0: answer normally
    std::string StatusText;
    std::string ContentType; // empty: the normal one
    std::array<bool, SwitchCount> Switches{};

    bool Has(TSwitch AWhich) const { return Switches[static_cast<std::size_t>(AWhich)]; }
  };

  // ACommand: the command the fault is limited to (lower case), empty for every request.
  void SetDelay(int AMilliseconds, int ACount, const std::string& ACommand = {});
  void SetLate(int AMilliseconds, int ACount, const std::string& ACommand = {});
  void SetStatus(int AStatus, const std::string& AText, int ACount,
                 const std::string& ACommand = {});
  void SetContentType(const std::string& AContentType, int ACount,
                      const std::string& ACommand = {});
  void SetSwitch(TSwitch AWhich, int ACount, const std::string& ACommand = {});
  // Clears every fault and lets held requests go.
  void Reset();
  // Lets every held or delayed request go for good; the server is stopping.
  void Shutdown();

  // The faults that apply to the next request of ACommand; uses up one of each count.
  TPlan Take(const std::string& ACommand);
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
    std::string Command;
  };
  template <typename T> static bool Use(TFault<T>& AFault, const std::string& ACommand, T& ATarget);

  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  unsigned FGeneration = 0; // changes on every Reset, so waits know they were lifted
  bool FStopping = false;
  TFault<int> FDelay;
  TFault<int> FLate;
  TFault<std::pair<int, std::string>> FStatus;
  TFault<std::string> FContentType;
  std::array<TFault<bool>, SwitchCount> FSwitches;
  std::deque<std::string> FRequests;
};

} // namespace refserver
