#pragma once

#include <QObject>

#include <deque>
#include <functional>

// What started an operation of the serving screen; it decides what happens to one that
// arrives while another runs.
enum class TOperationKind {
  // A card read: waits its turn behind the cards before it.
  Card,
  // A key or a tap: aimed at the screen as it was, so it is dropped.
  Input,
  // The minute duties: one waiting run covers any number of missed ticks.
  MinuteDuty,
  // A reconnection attempt, the reload after the server answered again, the start-up.
  Reconnect,
  Restore,
  Startup,
  // A step of the self-upgrade: each one waits its turn.
  UpgradeStep,
};

// Runs the operations of the serving screen one at a time. An operation runs to its end,
// message dialogs and nested event loops included, before the next one starts; what
// arrives meanwhile waits (or is dropped) by its kind and runs later from the event loop,
// in arrival order.
class TOperationQueue : public QObject {
  Q_OBJECT
public:
  using TWork = std::function<void()>;

  explicit TOperationQueue(QObject* AParent = nullptr);
  ~TOperationQueue() override;

  // Runs AWork now when the terminal is idle; otherwise queues or drops it (see
  // TOperationKind). Returns false when it was dropped.
  bool Submit(TOperationKind AKind, TWork AWork);
  // Queues AWork behind what waits even when idle: for work announced from inside a call
  // chain that must end first (it runs from the event loop).
  void Post(TOperationKind AKind, TWork AWork);
  // An operation runs or waits.
  bool Busy() const { return FDepth > 0 || !FWaiting.empty(); }
  bool Running() const { return FDepth > 0; }
  int WaitingCount() const { return static_cast<int>(FWaiting.size()); }
  bool Waiting(TOperationKind AKind) const;
  // Nothing is accepted any more and what waits is forgotten (the window is closing).
  void Shutdown();

  // Marks the code in its scope as part of the running operation, for work that is started
  // outside Submit (a request or a message shown by a handler called directly).
  class TScope {
  public:
    explicit TScope(TOperationQueue* AQueue);
    ~TScope();
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

  private:
    TOperationQueue* FQueue;
  };

signals:
  // The last operation ended and nothing waits.
  void Idle();
  // An input was dropped because an operation was running.
  void InputDropped();

private:
  void Enter();
  void Leave();
  void ScheduleNext();
  void RunNext();

  struct TItem {
    TOperationKind Kind;
    TWork Work;
  };
  int FDepth = 0;
  bool FNextScheduled = false;
  bool FShutdown = false;
  std::deque<TItem> FWaiting;
};
