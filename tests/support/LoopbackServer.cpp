#include "support/LoopbackServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>
#include <thread>

QString TLoopbackRequest::Header(const QString& AName) const {
  // Header names compare without case, so "connection" finds "Connection"; the first match wins,
  // and a missing header gives an empty string.
  for (const auto& [name, value] : Headers)
    if (name.compare(AName, Qt::CaseInsensitive) == 0)
      return value;
  return {};
}

QString TLoopbackRequest::Query() const {
  // Splits at the first "?": "/info?client=T09" gives "client=T09", and a target without one gives
  // a null string.
  const qsizetype mark = Target.indexOf(u'?');
  return mark < 0 ? QString() : Target.mid(mark + 1);
}

struct TLoopbackServer::TImpl {
  httplib::Server Server;
  std::thread Thread;
  int Port = 0;
  mutable std::mutex Lock;
  THandler Handler;
  QList<TLoopbackRequest> Seen;
};

TLoopbackServer::TLoopbackServer() : FImpl(std::make_unique<TImpl>()) {
  // The lambda holds the raw TImpl pointer, which stays valid because Stop joins the server thread
  // before FImpl goes.
  auto answer = [impl = FImpl.get()](const httplib::Request& req, httplib::Response& res) {
    TLoopbackRequest seen;
    seen.Method = QString::fromStdString(req.method);
    seen.Path = QString::fromStdString(req.path);
    seen.Target = QString::fromStdString(req.target);
    seen.RemotePort = req.remote_port;
    for (const auto& [name, value] : req.headers)
      seen.Headers.append({QString::fromStdString(name), QString::fromStdString(value)});
    THandler handler;
    {
      // The handler is copied under the lock and called outside it, so a slow handler never blocks
      // readers of the list, and a SetHandler during an answer cannot destroy the function still
      // running.
      std::lock_guard guard(impl->Lock);
      impl->Seen.append(seen);
      handler = impl->Handler;
    }
    // Without a handler the default reply goes out: status 200, type application/xml, empty body.
    const TLoopbackReply reply = handler ? handler(seen) : TLoopbackReply();
    res.status = reply.Status;
    for (const auto& [name, value] : reply.Headers)
      res.set_header(name.toStdString(), value.toStdString());
    res.set_content(reply.Body.toStdString(), reply.ContentType.toStdString());
  };
  // Only GET is routed; the pattern matches any path.
  FImpl->Server.Get(".*", answer);
  // Header and body go out in two writes: without this every kept-alive answer stalls.
  FImpl->Server.set_tcp_nodelay(true);
  // bind_to_any_port gives a value of 0 or below when nothing could be bound.
  FImpl->Port = FImpl->Server.bind_to_any_port("127.0.0.1");
  if (FImpl->Port <= 0)
    throw std::runtime_error("loopback server: no free port");
  FImpl->Thread = std::thread([impl = FImpl.get()] { impl->Server.listen_after_bind(); });
  // Stopping works only once the accept loop runs.
  while (!FImpl->Server.is_running())
    std::this_thread::yield();
}

TLoopbackServer::~TLoopbackServer() {
  Stop();
}

void TLoopbackServer::Stop() {
  FImpl->Server.stop();
  // The joinable check makes a second Stop, such as the destructor's after an explicit one, do
  // nothing.
  if (FImpl->Thread.joinable())
    FImpl->Thread.join();
}

int TLoopbackServer::Port() const {
  return FImpl->Port;
}

QString TLoopbackServer::BaseUrl() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(FImpl->Port);
}

void TLoopbackServer::SetHandler(THandler AHandler) {
  std::lock_guard guard(FImpl->Lock);
  FImpl->Handler = std::move(AHandler);
}

void TLoopbackServer::SetReply(const TLoopbackReply& AReply) {
  SetHandler([AReply](const TLoopbackRequest&) { return AReply; });
}

void TLoopbackServer::SetReply(int AStatus, const QByteArray& AContentType,
                               const QByteArray& ABody) {
  TLoopbackReply reply;
  reply.Status = AStatus;
  reply.ContentType = AContentType;
  reply.Body = ABody;
  SetReply(reply);
}

QList<TLoopbackRequest> TLoopbackServer::Requests() const {
  std::lock_guard guard(FImpl->Lock);
  return FImpl->Seen;
}

int TLoopbackServer::RequestCount() const {
  std::lock_guard guard(FImpl->Lock);
  return static_cast<int>(FImpl->Seen.size());
}

TLoopbackRequest TLoopbackServer::LastRequest() const {
  std::lock_guard guard(FImpl->Lock);
  return FImpl->Seen.isEmpty() ? TLoopbackRequest() : FImpl->Seen.last();
}

namespace {
int BindLoopback(int& APort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    throw std::runtime_error("loopback socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname then reads back which one it chose.
  addr.sin_port = 0;
  socklen_t len = sizeof(addr);
  // On either failure the socket is closed before throwing, so no descriptor is left open.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("loopback bind");
  }
  APort = ntohs(addr.sin_port);
  return fd;
}
} // namespace

TSilentListener::TSilentListener() {
  // The socket listens, but nothing ever accepts: the kernel completes handshakes up to the
  // backlog, so a client connects and then waits for bytes that never come.
  FSocket = ListenOnLoopback(FPort);
}

TSilentListener::~TSilentListener() {
  ::close(FSocket);
}

QString TSilentListener::BaseUrl() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
}

int UnusedLoopbackPort() {
  // The port the kernel just handed out is released again at once, so nothing listens there when
  // the caller connects.
  int port = 0;
  ::close(BindLoopback(port));
  return port;
}

int ListenOnLoopback(int& APort) {
  const int fd = BindLoopback(APort);
  // The backlog of 16 bounds how many connections the kernel holds pending without an accept.
  if (::listen(fd, 16) != 0) {
    ::close(fd);
    throw std::runtime_error("loopback listen");
  }
  return fd;
}
