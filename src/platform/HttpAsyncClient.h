#pragma once

#include "platform/HttpClient.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

// Runs GET requests on worker threads and brings each answer back to the thread this object
// lives on (the UI thread), through its event loop, so a completion never runs alongside
// other work of that thread.
class THttpAsyncClient : public QObject {
public:
  using TCompletion = std::function<void(const THttpResult& AResult)>;

  explicit THttpAsyncClient(QObject* AParent = nullptr);
  // Cuts running exchanges short and waits for their threads; their completions never run.
  ~THttpAsyncClient() override;

  // Returns at once. ADone runs later with the answer or the failure. Each request has a
  // connection of its own, so a request left behind by its owner does not block the next.
  void Get(const THttpRequest& ARequest, TCompletion ADone);
  // Exchanges whose threads have not ended yet.
  int Running() const;

private:
  struct TWorker {
    std::thread Thread;
    std::atomic<bool> Finished{false};
  };

  void Reap();

  std::list<std::unique_ptr<TWorker>> FWorkers;
  std::atomic<bool> FAborting{false};
};
