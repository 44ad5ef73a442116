/*
 * Gives every Get a thread of its own that runs one blocking THttpClient exchange, then posts the
 * completion as a queued call on this object. FWorkers keeps the threads until a later Get reaps
 * the finished ones or the destructor joins the rest. FAborting both cuts exchanges short and
 * suppresses completions.
 */
#include "platform/HttpAsyncClient.h"

#include <QMetaObject>

THttpAsyncClient::THttpAsyncClient(QObject* AParent) : QObject(AParent) {
  HttpGlobalInit();
}

THttpAsyncClient::~THttpAsyncClient() {
  // Set before joining, so running exchanges end at their next progress check instead of running
  // to their time-out.
  FAborting = true;
  for (auto& worker : FWorkers)
    worker->Thread.join();
  // Completions already posted are dropped with this object's pending events.
}

void THttpAsyncClient::Get(const THttpRequest& ARequest, TCompletion ADone) {
  Reap();
  auto worker = std::make_unique<TWorker>();
  TWorker* w = worker.get();
  w->Thread = std::thread([this, w, ARequest, ADone = std::move(ADone)]() mutable {
    THttpResult result;
    {
      THttpClient client;
      // A separate client per thread, so no curl handle is ever shared between threads.
      client.SetAbortCheck([this] { return FAborting.load(); });
      result = client.Get(ARequest);
    }
    if (!FAborting) {
      QMetaObject::invokeMethod(
          this, [done = std::move(ADone), result = std::move(result)] { done(result); },
          Qt::QueuedConnection);
    }
    // Set last, so a thread Reap finds finished has nothing left to do and its join returns at
    // once.
    w->Finished = true;
  });
  FWorkers.push_back(std::move(worker));
}

int THttpAsyncClient::Running() const {
  int count = 0;
  for (const auto& worker : FWorkers)
    count += worker->Finished ? 0 : 1;
  return count;
}

void THttpAsyncClient::Reap() {
  for (auto it = FWorkers.begin(); it != FWorkers.end();) {
    if ((*it)->Finished) {
      (*it)->Thread.join();
      it = FWorkers.erase(it);
    } else {
      ++it;
    }
  }
}
