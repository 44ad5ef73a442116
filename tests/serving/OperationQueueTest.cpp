#include "serving/OperationQueue.h"

#include "support/ModalHelper.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

// While one operation runs (here: inside it), cards wait in arrival order, keys and taps are
// dropped, and minute duties coalesce; what waits runs from the event loop, one at a time.
TEST(OperationQueue, WhatArrivesDuringAnOperationWaitsOrIsDroppedByItsKind) {
  TOperationQueue queue;
  QSignalSpy dropped(&queue, &TOperationQueue::InputDropped);
  QStringList ran;
  bool nested = false;
  ASSERT_TRUE(queue.Submit(TOperationKind::Input, [&] {
    ran << "key";
    EXPECT_TRUE(queue.Running());
    EXPECT_TRUE(queue.Submit(TOperationKind::Card, [&] {
      nested = queue.Running();
      ran << "card 1";
    }));
    EXPECT_FALSE(queue.Submit(TOperationKind::Input, [&] { ran << "second key"; }));
    EXPECT_TRUE(queue.Submit(TOperationKind::MinuteDuty, [&] { ran << "duty"; }));
    EXPECT_TRUE(queue.Submit(TOperationKind::Card, [&] { ran << "card 2"; }));
    EXPECT_TRUE(queue.Submit(TOperationKind::MinuteDuty, [&] { ran << "duty again"; }));
    EXPECT_EQ(ran, QStringList{"key"});
  }));
  EXPECT_EQ(ran, QStringList{"key"});
  EXPECT_TRUE(queue.Busy());
  ASSERT_TRUE(ProcessEventsUntil([&] { return !queue.Busy(); }));
  EXPECT_EQ(ran, (QStringList{"key", "card 1", "duty", "card 2"}));
  EXPECT_TRUE(nested);
  EXPECT_EQ(dropped.count(), 1);
}

// Work announced from inside a call chain (the restore after an outage) never runs in it, and
// an input arriving while something waits is dropped rather than jumping the queue.
TEST(OperationQueue, PostedWorkRunsFromTheEventLoopOnly) {
  TOperationQueue queue;
  QSignalSpy idle(&queue, &TOperationQueue::Idle);
  QStringList ran;
  queue.Post(TOperationKind::Restore, [&] { ran << "restore"; });
  queue.Post(TOperationKind::Restore, [&] { ran << "restore again"; });
  EXPECT_TRUE(ran.isEmpty());
  EXPECT_FALSE(queue.Submit(TOperationKind::Input, [&] { ran << "key"; }));
  ASSERT_TRUE(ProcessEventsUntil([&] { return !queue.Busy(); }));
  EXPECT_EQ(ran, QStringList{"restore"});
  EXPECT_EQ(idle.count(), 1);
}

// A scope outside Submit (a handler called directly, a modal screen) counts as an operation;
// after Shutdown nothing runs any more.
TEST(OperationQueue, ScopesHoldTheQueueAndShutdownEndsIt) {
  TOperationQueue queue;
  QStringList ran;
  {
    const TOperationQueue::TScope scope(&queue);
    queue.Submit(TOperationKind::Card, [&] { ran << "card"; });
    EXPECT_TRUE(ran.isEmpty());
  }
  ASSERT_TRUE(ProcessEventsUntil([&] { return !ran.isEmpty(); }));
  EXPECT_EQ(ran, QStringList{"card"});
  {
    const TOperationQueue::TScope scope(&queue);
    queue.Submit(TOperationKind::Card, [&] { ran << "late card"; });
    queue.Shutdown();
  }
  EXPECT_FALSE(queue.Submit(TOperationKind::Card, [&] { ran << "after"; }));
  QEventLoop().processEvents();
  EXPECT_EQ(ran, QStringList{"card"});
}
