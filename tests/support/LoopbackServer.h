#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

// What the loopback server saw of one request.
struct TLoopbackRequest {
  QString Method;
  QString Path;
  // Path and query exactly as sent, percent-escapes untouched.
  QString Target;
  QList<QPair<QString, QString>> Headers;
  // Tells connections apart: a reused connection keeps its client port.
  int RemotePort = -1;

  QString Header(const QString& AName) const;
  // The raw query, without the "?".
  QString Query() const;
};

struct TLoopbackReply {
  int Status = 200;
  QByteArray ContentType = "application/xml";
  QByteArray Body;
  QList<QPair<QByteArray, QByteArray>> Headers;
};

// An HTTP server on 127.0.0.1 inside the test process, on a free port, answering from its
// own threads. Without a handler every request gets the default reply (200, empty XML type).
class TLoopbackServer {
public:
  using THandler = std::function<TLoopbackReply(const TLoopbackRequest& ARequest)>;

  TLoopbackServer();
  ~TLoopbackServer();
  TLoopbackServer(const TLoopbackServer&) = delete;
  // Stops answering and waits for the answers under way. A fixture whose handler reads its
  // own members calls it before they go, so a late answer never reads a destroyed fixture.
  void Stop();
  TLoopbackServer& operator=(const TLoopbackServer&) = delete;

  int Port() const;
  // "http://127.0.0.1:<port>"
  QString BaseUrl() const;

  void SetHandler(THandler AHandler);
  // Every request gets this reply.
  void SetReply(const TLoopbackReply& AReply);
  void SetReply(int AStatus, const QByteArray& AContentType, const QByteArray& ABody);

  QList<TLoopbackRequest> Requests() const;
  int RequestCount() const;
  TLoopbackRequest LastRequest() const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Accepts TCP connections on 127.0.0.1 and never answers, so a client runs into its time-out.
class TSilentListener {
public:
  TSilentListener();
  ~TSilentListener();
  TSilentListener(const TSilentListener&) = delete;
  TSilentListener& operator=(const TSilentListener&) = delete;

  int Port() const { return FPort; }
  QString BaseUrl() const;

private:
  int FSocket = -1;
  int FPort = 0;
};

// A loopback port that nobody listens on right now, so connecting to it is refused.
int UnusedLoopbackPort();

// A listening TCP socket on 127.0.0.1 and a free port, for servers a test writes itself
// byte by byte; the caller closes it.
int ListenOnLoopback(int& APort);
