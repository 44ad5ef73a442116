/*
 * Runs the serving screen's operations one at a time. It uses a depth counter raised by TScope, a
 * deque of waiting work, and one queued call into the event loop. Submit runs work immediately
 * when nothing runs or waits. Otherwise, by kind, it drops the work, merges it with a waiting item
 * of the same kind, or queues it. When the outermost scope ends, Leave either emits Idle or
 * schedules RunNext, which takes the oldest waiting item and runs it in a new scope.
 */
#include "serving/OperationQueue.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>

TOperationQueue::TOperationQueue(QObject* AParent) : QObject(AParent) {}

TOperationQueue::~TOperationQueue() = default;

bool TOperationQueue::Waiting(TOperationKind AKind) const {
  return std::any_of(FWaiting.begin(), FWaiting.end(),
                     [AKind](const TItem& AItem) { return AItem.Kind == AKind; });
}

bool TOperationQueue::Submit(TOperationKind AKind, TWork AWork) {
  if (FShutdown || !AWork)
    return false;
  // Busy also counts waiting items, so new work never overtakes work that is already waiting.
  if (!Busy()) {
    const TScope scope(this);
    AWork();
    return true;
  }
  switch (AKind) {
  case TOperationKind::Input:
    emit InputDropped();
    return false;
  case TOperationKind::MinuteDuty:
  case TOperationKind::Reconnect:
  case TOperationKind::Restore:
  case TOperationKind::Startup:
    // The waiting one reads the clock and the state when it runs: it does the same work.
    if (Waiting(AKind))
      return true;
    break;
  case TOperationKind::Card:
  case TOperationKind::UpgradeStep:
    break;
  }
  FWaiting.push_back({AKind, std::move(AWork)});
  // Inside a running operation no scheduling is needed, because Leave schedules once the depth
  // drops back to zero.
  if (FDepth == 0)
    ScheduleNext();
  return true;
}

void TOperationQueue::Post(TOperationKind AKind, TWork AWork) {
  if (FShutdown || !AWork)
    return;
  // Unlike Submit, Post keeps Input work: it queues it without merging.
  if (AKind != TOperationKind::Card && AKind != TOperationKind::UpgradeStep &&
      AKind != TOperationKind::Input && Waiting(AKind))
    return;
  FWaiting.push_back({AKind, std::move(AWork)});
  if (FDepth == 0)
    ScheduleNext();
}

void TOperationQueue::Shutdown() {
  FShutdown = true;
  FWaiting.clear();
}

void TOperationQueue::Enter() {
  ++FDepth;
}

void TOperationQueue::Leave() {
  // Nested scopes only count down; only the outermost one decides what comes next.
  if (--FDepth > 0)
    return;
  if (FWaiting.empty()) {
    emit Idle();
    return;
  }
  ScheduleNext();
}

void TOperationQueue::ScheduleNext() {
  // FNextScheduled keeps more than one RunNext call from being queued in the event loop at a time.
  if (FNextScheduled || FShutdown)
    return;
  FNextScheduled = true;
  // From the event loop: the operation that just ended may still be on the call stack.
  QMetaObject::invokeMethod(this, [this] { RunNext(); }, Qt::QueuedConnection);
}

void TOperationQueue::RunNext() {
  FNextScheduled = false;
  // A Submit may have started an operation before this queued call arrived; its Leave will
  // schedule again. After Shutdown, the pending call does nothing.
  if (FDepth > 0 || FWaiting.empty() || FShutdown)
    return;
  // The item is moved out before it runs, so work it submits cannot disturb the deque entry in
  // use.
  TItem item = std::move(FWaiting.front());
  FWaiting.pop_front();
  const TScope scope(this);
  item.Work();
}

// A null queue makes the scope do nothing.
TOperationQueue::TScope::TScope(TOperationQueue* AQueue) : FQueue(AQueue) {
  if (FQueue)
    FQueue->Enter();
}

TOperationQueue::TScope::~TScope() {
  if (FQueue)
    FQueue->Leave();
}
