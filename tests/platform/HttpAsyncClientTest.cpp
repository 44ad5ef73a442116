/*
 * Tests the asynchronous HTTP client against loopback servers. Completions arrive only through the
 * event loop, on the thread that owns the client. Each carries either an answer or a failure with
 * its code. A completion is dropped when the client is destroyed while its request still hangs.
 */
#include "platform/HttpAsyncClient.h"

#include "support/LoopbackServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

TEST(HttpAsyncClient, CompletionRunsOnTheOwnersThreadWithAnswerOrFailure) {
  TLoopbackServer server;
  server.SetReply(200, "application/xml", "<folderFiles/>");
  THttpAsyncClient client;

  std::optional<THttpResult> answer, failure;
  QThread* answerThread = nullptr;
  THttpRequest request;
  request.Url = server.BaseUrl() + "/velkor/files/files";
  client.Get(request, [&](const THttpResult& AResult) {
    answer = AResult;
    answerThread = QThread::currentThread();
  });
  // Nothing listens on this port, so this second request fails to connect while the first one
  // succeeds.
  request.Url = QStringLiteral("http://127.0.0.1:%1/x").arg(UnusedLoopbackPort());
  client.Get(request, [&](const THttpResult& AResult) { failure = AResult; });
  // Nothing arrives before the event loop runs.
  EXPECT_FALSE(answer.has_value());

  ASSERT_TRUE(QTest::qWaitFor([&] { return answer && failure; }, 5000));
  EXPECT_EQ(answerThread, QCoreApplication::instance()->thread());
  EXPECT_TRUE(answer->Ok);
  EXPECT_EQ(answer->Response.Content, "<folderFiles/>");
  EXPECT_FALSE(failure->Ok);
  EXPECT_EQ(failure->Error.Code, THttpError::CannotConnect);
}

TEST(HttpAsyncClient, DestroyingTheClientCutsAHangingRequestAndDropsItsCompletion) {
  TSilentListener silent;
  bool called = false;
  QElapsedTimer elapsed;
  {
    THttpAsyncClient client;
    THttpRequest request;
    request.Url = silent.BaseUrl() + "/x";
    request.TimeoutMs = 60000;
    client.Get(request, [&](const THttpResult&) { called = true; });
    EXPECT_EQ(client.Running(), 1);
    elapsed.start();
  }
  // Lets any queued completion run. None may arrive, and destroying the client must take far less
  // than the 60 s request timeout.
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
  EXPECT_LT(elapsed.elapsed(), 5000);
}
