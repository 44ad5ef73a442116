#include "platform/HttpClient.h"

#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

THttpRequest RequestTo(const QString& AUrl, int ATimeoutMs = 5000) {
  THttpRequest request;
  request.Url = AUrl;
  request.TimeoutMs = ATimeoutMs;
  return request;
}

} // namespace

TEST(HttpClient, SendsHeadersAndReportsStatusTypeAndCharsetSeparately) {
  TLoopbackServer server;
  server.SetReply(200, "application/xml; charset=utf-8", "<info>\xc5\xa1</info>");
  THttpRequest request = RequestTo(server.BaseUrl() + "/velkor/food/info?client=1");
  request.Headers = {{"Accept", "application/xml, */*"},
                     {"Accept-Charset", "UTF-8, *;q=0.8"},
                     {"User-Agent", "ZORBENU 1.00"}};

  THttpClient client;
  const THttpResult result = client.Get(request);

  ASSERT_TRUE(result.Ok) << result.Error.Message.toStdString();
  EXPECT_EQ(result.Response.StatusCode, 200);
  EXPECT_EQ(result.Response.StatusText, "OK");
  EXPECT_EQ(result.Response.ContentType, "application/xml");
  EXPECT_EQ(result.Response.Charset, "utf-8");
  EXPECT_EQ(result.Response.Content, QString::fromUtf8("<info>\xc5\xa1</info>"));
  const TLoopbackRequest seen = server.LastRequest();
  EXPECT_EQ(seen.Method, "GET");
  EXPECT_EQ(seen.Target, "/velkor/food/info?client=1");
  EXPECT_EQ(seen.Header("Accept"), "application/xml, */*");
  EXPECT_EQ(seen.Header("Accept-Charset"), "UTF-8, *;q=0.8");
  EXPECT_EQ(seen.Header("User-Agent"), "ZORBENU 1.00");
}

TEST(HttpClient, ErrorStatusesAreAnswersWithTheirBody) {
  TLoopbackServer server;
  THttpClient client;
  for (const int status : {500, 404}) {
    server.SetReply(status, "text/plain", "Chyba servera");
    const THttpResult result = client.Get(RequestTo(server.BaseUrl() + "/x"));
    ASSERT_TRUE(result.Ok) << status;
    EXPECT_EQ(result.Response.StatusCode, status);
    EXPECT_FALSE(result.Response.StatusText.isEmpty());
    EXPECT_EQ(result.Response.Content, "Chyba servera");
  }
}

TEST(HttpClient, FollowsRedirectsAndReportsTheFinalAnswer) {
  TLoopbackServer server;
  server.SetHandler([](const TLoopbackRequest& ARequest) {
    TLoopbackReply reply;
    if (ARequest.Path == "/old") {
      reply.Status = 302;
      reply.Headers = {{"Location", "/new"}};
      reply.ContentType = "text/html";
      reply.Body = "moved";
    } else {
      reply.Body = "<success/>";
    }
    return reply;
  });
  THttpClient client;
  const THttpResult result = client.Get(RequestTo(server.BaseUrl() + "/old"));
  ASSERT_TRUE(result.Ok);
  EXPECT_EQ(result.Response.StatusCode, 200);
  EXPECT_EQ(result.Response.ContentType, "application/xml");
  EXPECT_EQ(result.Response.Content, "<success/>");
  EXPECT_EQ(server.RequestCount(), 2);
}

TEST(HttpClient, DecodesTheNamedCharsetAndFallsBackWhenNoneIsNamed) {
  struct TCase {
    QByteArray ContentType;
    QByteArray Body;
    QString Fallback;
    QString Expected;
  };
  const TCase cases[] = {
      {"text/xml; charset=windows-1250", "\x9a\xe8\x9e", "UTF-8", QString::fromUtf8("šč\xc5\xbe")},
      {"text/xml; charset=\"ISO-8859-2\"", "\xb9\xe8\xbe", "UTF-8",
       QString::fromUtf8("šč\xc5\xbe")},
      {"text/xml", "\xc5\xa1\xc4\x8d", "UTF-8", QString::fromUtf8("šč")},
      {"text/xml", "\xef\xbb\xbf<a/>", "UTF-8", "<a/>"},
      {"text/xml; charset=no-such-set", "\xc5\xa1", "UTF-8", QString::fromUtf8("š")},
      {"application/octet-stream", "\x9a\x00\x01", "", ""},
  };
  TLoopbackServer server;
  THttpClient client;
  for (const TCase& c : cases) {
    server.SetReply(200, c.ContentType, c.Body);
    THttpRequest request = RequestTo(server.BaseUrl() + "/x");
    request.FallbackCharset = c.Fallback;
    const THttpResult result = client.Get(request);
    ASSERT_TRUE(result.Ok);
    EXPECT_EQ(result.Response.Content, c.Expected) << c.ContentType.constData();
    EXPECT_EQ(result.Response.RawBytes, c.Body) << c.ContentType.constData();
  }
}

TEST(HttpClient, ConsecutiveRequestsReuseTheConnection) {
  TLoopbackServer server;
  THttpClient client;
  ASSERT_TRUE(client.Get(RequestTo(server.BaseUrl() + "/a")).Ok);
  ASSERT_TRUE(client.Get(RequestTo(server.BaseUrl() + "/b")).Ok);
  const auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0].RemotePort, seen[1].RemotePort);
}

TEST(HttpClient, TimeOutRefusalAndBadUrlCarryTheirCodes) {
  TSilentListener silent;
  THttpClient client;

  const THttpResult timedOut = client.Get(RequestTo(silent.BaseUrl() + "/x", 150));
  EXPECT_FALSE(timedOut.Ok);
  EXPECT_EQ(timedOut.Error.Code, THttpError::TimedOut);
  EXPECT_TRUE(timedOut.Error.Message.endsWith("(12002)")) << timedOut.Error.Message.toStdString();
  EXPECT_EQ(timedOut.Response.StatusCode, 0);

  const THttpResult refused =
      client.Get(RequestTo(QStringLiteral("http://127.0.0.1:%1/x").arg(UnusedLoopbackPort())));
  EXPECT_FALSE(refused.Ok);
  EXPECT_EQ(refused.Error.Message, "Connection refused (12029)");

  const THttpResult badScheme = client.Get(RequestTo("file:///etc/passwd"));
  EXPECT_FALSE(badScheme.Ok);
  EXPECT_EQ(badScheme.Error.Code, 12006);
}

// Failures that a test cannot provoke on loopback alone, mapped the way the connection
// supervision expects.
TEST(HttpClient, LibraryFailuresMapToTheKnownCodes) {
  struct TCase {
    int CurlCode;
    long OsErrno;
    int Code;
    QString Message;
  };
  const TCase cases[] = {
      {6, 0, 12007, "The server name could not be resolved (12007)"},
      {7, 113, 12029, "A connection with the server could not be established (12029)"},
      {28, 0, 12002, "The operation timed out (12002)"},
      {56, 104, 12030, "The connection with the server was terminated (12030)"},
      {60, 0, 12175, "A security error occurred: bad certificate (12175)"},
      {23, 0, 23, "Failed writing received data to disk/application: bad certificate (23)"},
  };
  for (const TCase& c : cases) {
    const THttpError error = HttpErrorFromCurl(c.CurlCode, c.OsErrno, "bad certificate");
    EXPECT_EQ(error.Code, c.Code) << c.CurlCode;
    EXPECT_EQ(error.Message, c.Message) << c.CurlCode;
  }
}

namespace {

// Answers every connection once, announcing nothing, and then closes it: the way a server
// drops a kept-alive connection that it considers idle.
class TClosingServer {
public:
  TClosingServer() {
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ::bind(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&addr), &len);
    FPort = ntohs(addr.sin_port);
    ::listen(FSocket, 4);
    FThread = std::thread([this] { Serve(); });
  }
  ~TClosingServer() {
    ::shutdown(FSocket, SHUT_RDWR);
    ::close(FSocket);
    FThread.join();
  }
  QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }
  int Requests() const { return FRequests; }
  void WaitClosed(int ACount) {
    std::unique_lock lock(FLock);
    FChanged.wait_for(lock, std::chrono::seconds(5), [&] { return FClosed >= ACount; });
  }

private:
  void Serve() {
    for (;;) {
      const int conn = ::accept(FSocket, nullptr, nullptr);
      if (conn < 0)
        return;
      std::string received;
      char buffer[1024];
      ssize_t n = 0;
      while (received.find("\r\n\r\n") == std::string::npos &&
             (n = ::recv(conn, buffer, sizeof(buffer), 0)) > 0)
        received.append(buffer, static_cast<size_t>(n));
      if (received.find("\r\n\r\n") != std::string::npos) {
        ++FRequests;
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\n"
                                  "Content-Length: 10\r\n\r\n<success/>";
        ::send(conn, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
      ::close(conn);
      std::lock_guard guard(FLock);
      ++FClosed;
      FChanged.notify_all();
    }
  }

  int FSocket = -1;
  int FPort = 0;
  std::atomic<int> FRequests{0};
  std::mutex FLock;
  std::condition_variable FChanged;
  int FClosed = 0;
  std::thread FThread;
};

} // namespace

TEST(HttpClient, ServerClosingTheKeptConnectionDoesNotFailOrRepeatTheNextRequest) {
  TClosingServer server;
  THttpClient client;
  ASSERT_TRUE(client.Get(RequestTo(server.BaseUrl() + "/a")).Ok);
  server.WaitClosed(1);

  const THttpResult second = client.Get(RequestTo(server.BaseUrl() + "/b"));
  ASSERT_TRUE(second.Ok) << second.Error.Message.toStdString();
  EXPECT_EQ(second.Response.Content, "<success/>");
  EXPECT_EQ(server.Requests(), 2);
}
