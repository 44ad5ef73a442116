/*
 * Tests the blocking HTTP client against loopback servers: what it sends, and how it reads status,
 * type, charset and body. It also covers redirects, connection reuse, error codes and messages,
 * and answer size limits. TRawServer writes each answer byte for byte and records the connection
 * that every request came on. That lets tests see whether the client reused a kept connection,
 * opened a new one or sent a request twice.
 */
#include "platform/HttpClient.h"

#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Builds a request with only the URL and timeout set; the 5 s default keeps a broken test from
// hanging long.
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
  // Error statuses still count as answers: Ok means a response arrived, not that the status was a
  // success.
  for (const int status : {500, 404}) {
    server.SetReply(status, "text/plain", "Chyba servera");
    const THttpResult result = client.Get(RequestTo(server.BaseUrl() + "/x"));
    ASSERT_TRUE(result.Ok) << status;
    EXPECT_EQ(result.Response.StatusCode, status);
    EXPECT_FALSE(result.Response.StatusText.isEmpty());
    EXPECT_EQ(result.Response.Content, "Chyba servera");
  }
}

TEST(HttpClient, FollowsRedirectsOnlyWhenTheRequestAllowsIt) {
  TLoopbackServer server;
  // Every path but /old gets the reply's defaults; the checks below rely on those being status 200
  // and application/xml.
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
  THttpRequest request = RequestTo(server.BaseUrl() + "/old");
  const THttpResult followed = client.Get(request);
  ASSERT_TRUE(followed.Ok);
  EXPECT_EQ(followed.Response.StatusCode, 200);
  EXPECT_EQ(followed.Response.ContentType, "application/xml");
  EXPECT_EQ(followed.Response.Content, "<success/>");
  EXPECT_EQ(server.RequestCount(), 2);

  // With redirects off, the 302 itself comes back as the answer, body included, and the server
  // sees only one more request.
  request.FollowRedirects = false;
  const THttpResult kept = client.Get(request);
  ASSERT_TRUE(kept.Ok);
  EXPECT_EQ(kept.Response.StatusCode, 302);
  EXPECT_EQ(kept.Response.StatusText, "Found");
  EXPECT_EQ(kept.Response.Content, "moved");
  EXPECT_EQ(server.RequestCount(), 3);
}

TEST(HttpClient, DecodesTheNamedCharsetAndFallsBackWhenNoneIsNamed) {
  struct TCase {
    QByteArray ContentType;
    QByteArray Body;
    QString Fallback;
    QString Expected;
  };
  // Each case gives a content type, a body, the fallback charset for when none is named, and the
  // expected text. The cases cover a named charset, a quoted name, no name with a fallback, a
  // leading UTF-8 byte-order mark that is dropped, an unknown name read as UTF-8, and an
  // octet-stream body with no fallback that decodes to empty text.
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
  // The same client-side port on both requests means the second one travelled over the first
  // request's connection.
  EXPECT_EQ(seen[0].RemotePort, seen[1].RemotePort);
}

TEST(HttpClient, TimeOutRefusalAndBadUrlCarryTheirCodes) {
  TSilentListener silent;
  THttpClient client;

  // No answer comes from the silent listener, so the 150 ms timeout fires after the request was
  // written; RequestSent tells the caller the server may have seen it.
  const THttpResult timedOut = client.Get(RequestTo(silent.BaseUrl() + "/x", 150));
  EXPECT_FALSE(timedOut.Ok);
  EXPECT_EQ(timedOut.Error.Code, THttpError::TimedOut);
  EXPECT_TRUE(timedOut.Error.Message.endsWith("(12002)")) << timedOut.Error.Message.toStdString();
  EXPECT_EQ(timedOut.Response.StatusCode, 0);
  EXPECT_TRUE(timedOut.Error.RequestSent);

  // Nothing listens on this port, so the connection is refused before the request leaves and
  // RequestSent stays false.
  const THttpResult refused =
      client.Get(RequestTo(QStringLiteral("http://127.0.0.1:%1/x").arg(UnusedLoopbackPort())));
  EXPECT_FALSE(refused.Ok);
  EXPECT_EQ(refused.Error.Message, "Connection refused (12029)");
  EXPECT_FALSE(refused.Error.RequestSent);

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
  // Each case gives a library result code, an OS errno and the error code and message they must
  // map to. A code with no mapping keeps its own number. The detail text is appended after a colon
  // for some codes only.
  const TCase cases[] = {
      {6, 0, 12007, "The server name could not be resolved (12007)"},
      {7, 113, 12029, "A connection with the server could not be established (12029)"},
      {28, 0, 12002, "The operation timed out (12002)"},
      {56, 104, 12030, "The connection with the server was terminated (12030)"},
      {18, 0, 12030, "The connection with the server was terminated (12030)"},
      {63, 0, 12184, "The server's answer is too large: bad certificate (12184)"},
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

// What the raw server does with one request: the bytes it sends (none: no answer at all)
// and whether it closes the connection afterwards.
struct TRawReply {
  std::string Bytes;
  bool Close = false;
};

// Builds a complete answer from a status line, always typed application/xml and with an exact
// Content-Length, so the client can read it without waiting for a close. Example: the body
// <success/> gives Content-Length: 10.
std::string Answer(const std::string& AStatusLine, const std::string& ABody = "<success/>") {
  return AStatusLine +
         "\r\nContent-Type: application/xml\r\nContent-Length: " + std::to_string(ABody.size()) +
         "\r\n\r\n" + ABody;
}

// A bare HTTP/1.1 server on loopback whose handler decides what each request gets, down to
// the status line or nothing at all, and that knows which connection a request came on.
class TRawServer {
public:
  // AIndex: the request's position on its connection, 0 for the first.
  using THandler = std::function<TRawReply(const std::string& APath, int AIndex)>;

  // Opens the loopback listening socket and starts the accept thread, so requests can arrive as
  // soon as the constructor returns.
  explicit TRawServer(THandler AHandler) : FHandler(std::move(AHandler)) {
    FSocket = ListenOnLoopback(FPort);
    FAcceptor = std::thread([this] { Accept(); });
  }
  // Shutting the listening socket down makes the blocked accept fail, so the acceptor exits and
  // FConnections stops growing. Shutting each still open connection down then ends the recv its
  // serving thread waits in, so every join returns.
  ~TRawServer() {
    ::shutdown(FSocket, SHUT_RDWR);
    ::close(FSocket);
    FAcceptor.join();
    {
      std::lock_guard guard(FLock);
      for (const int conn : FOpen)
        ::shutdown(conn, SHUT_RDWR);
    }
    for (std::thread& t : FConnections)
      t.join();
  }
  QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }
  // Connection numbers (from 0, in accept order) of every arrival of APath.
  std::vector<int> ArrivalsOf(const std::string& APath) const {
    std::lock_guard guard(FLock);
    std::vector<int> result;
    for (const auto& [path, connection] : FArrivals)
      if (path == APath)
        result.push_back(connection);
    return result;
  }
  int Requests() const {
    std::lock_guard guard(FLock);
    return static_cast<int>(FArrivals.size());
  }
  // Blocks until at least ACount connections have been closed on the server side, giving up
  // silently after 5 seconds.
  void WaitClosed(int ACount) {
    std::unique_lock lock(FLock);
    FChanged.wait_for(lock, std::chrono::seconds(5), [&] { return FClosed >= ACount; });
  }

private:
  void Accept() {
    // Each accepted connection gets the next number and a serving thread of its own. The socket is
    // recorded in FOpen under the lock so the destructor can shut it down.
    for (int number = 0;; ++number) {
      const int conn = ::accept(FSocket, nullptr, nullptr);
      if (conn < 0)
        return;
      std::lock_guard guard(FLock);
      FOpen.push_back(conn);
      FConnections.emplace_back([this, conn, number] { Serve(conn, number); });
    }
  }
  void Serve(int AConn, int ANumber) {
    std::string received;
    char buffer[4096];
    // One turn per request on this connection. The index is the position passed to the handler,
    // and received keeps any bytes read past the previous request's head.
    for (int index = 0;; ++index) {
      std::size_t end;
      ssize_t n = 1;
      while ((end = received.find("\r\n\r\n")) == std::string::npos &&
             (n = ::recv(AConn, buffer, sizeof(buffer), 0)) > 0)
        received.append(buffer, static_cast<std::size_t>(n));
      if (end == std::string::npos)
        break;
      const std::string head = received.substr(0, end);
      received.erase(0, end + 4);
      // The target is the text between the first and second spaces of the request line; for
      // example, GET /a HTTP/1.1 gives /a.
      const std::size_t pathStart = head.find(' ') + 1;
      const std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
      {
        std::lock_guard guard(FLock);
        // Recorded before the handler runs, so a request that is read but never answered still
        // counts as arrived.
        FArrivals.emplace_back(path, ANumber);
      }
      const TRawReply reply = FHandler(path, index);
      if (!reply.Bytes.empty())
        ::send(AConn, reply.Bytes.data(), reply.Bytes.size(), MSG_NOSIGNAL);
      if (reply.Close)
        break;
    }
    ::shutdown(AConn, SHUT_RDWR);
    std::lock_guard guard(FLock);
    // Removed under the lock before close, so the destructor never shuts down a descriptor that is
    // already closed and may have been reused.
    std::erase(FOpen, AConn);
    ::close(AConn);
    ++FClosed;
    FChanged.notify_all();
  }

  THandler FHandler;
  int FSocket = -1;
  int FPort = 0;
  std::thread FAcceptor;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<std::thread> FConnections;
  std::vector<int> FOpen;
  std::vector<std::pair<std::string, int>> FArrivals;
  int FClosed = 0;
};

} // namespace

TEST(HttpClient, ServerClosingTheKeptConnectionDoesNotFailOrRepeatTheNextRequest) {
  // Answers every connection once, announcing nothing, and then closes it: the way a server
  // drops a kept-alive connection that it considers idle.
  TRawServer server([](const std::string&, int) {
    return TRawReply{Answer("HTTP/1.1 200 OK"), true};
  });
  THttpClient client;
  ASSERT_TRUE(client.Get(RequestTo(server.BaseUrl() + "/a")).Ok);
  // Waiting for the close makes sure the kept connection is already dead when the next request
  // goes out.
  server.WaitClosed(1);

  const THttpResult second = client.Get(RequestTo(server.BaseUrl() + "/b"));
  ASSERT_TRUE(second.Ok) << second.Error.Message.toStdString();
  EXPECT_EQ(second.Response.Content, "<success/>");
  EXPECT_EQ(server.Requests(), 2);
}

// A kept-alive connection that the server (or a proxy) drops after reading the next request:
// the library sends that request again on a new connection by itself. Fine for a question;
// a hand-out must reach the server once, whatever the terminal then learns of its outcome.
TEST(HttpClient, StateChangingRequestIsNeverSentTwiceByTheLibrary) {
  // On a connection's second or later turn, /customer and /deliver are read and dropped
  // unanswered, and so is any /deliver-dropped. Everything else is answered and the connection is
  // kept.
  TRawServer server([](const std::string& APath, int AIndex) {
    const bool onKeptConnection = AIndex > 0 && (APath == "/customer" || APath == "/deliver");
    if (onKeptConnection || APath == "/deliver-dropped")
      return TRawReply{{}, true}; // read, maybe acted on, never answered
    return TRawReply{Answer("HTTP/1.1 200 OK"), false};
  });
  THttpClient client;
  ASSERT_TRUE(client.Get(RequestTo(server.BaseUrl() + "/info")).Ok);

  const THttpResult question = client.Get(RequestTo(server.BaseUrl() + "/customer"));
  ASSERT_TRUE(question.Ok) << question.Error.Message.toStdString();
  // The first /customer went out on connection 0, kept from /info, and was dropped. The library
  // repeated it on a new connection 1, where it was answered on its first turn.
  EXPECT_EQ(server.ArrivalsOf("/customer"), (std::vector<int>{0, 1})) << "resent by the library";

  THttpRequest deliver = RequestTo(server.BaseUrl() + "/deliver");
  // FreshConnection gives this request a connection of its own, so it is that connection's first
  // turn and is answered; it arrives once, on connection 2.
  deliver.FreshConnection = true;
  const THttpResult delivered = client.Get(deliver);
  ASSERT_TRUE(delivered.Ok) << delivered.Error.Message.toStdString();
  EXPECT_EQ(server.ArrivalsOf("/deliver"), std::vector<int>{2});

  // Dropped on a connection of its own: the failure comes back, the request went out once.
  deliver.Url = server.BaseUrl() + "/deliver-dropped";
  const THttpResult unknown = client.Get(deliver);
  EXPECT_FALSE(unknown.Ok);
  // ConnectionAborted with RequestSent set leaves the caller unable to tell whether the server
  // acted on the request.
  EXPECT_EQ(unknown.Error.Code, THttpError::ConnectionAborted);
  EXPECT_TRUE(unknown.Error.RequestSent);
  EXPECT_EQ(server.ArrivalsOf("/deliver-dropped").size(), 1u);

  // The hand-outs' connections are not kept; questions go on reusing theirs.
  ASSERT_TRUE(client.Get(RequestTo(server.BaseUrl() + "/meals")).Ok);
  ASSERT_TRUE(client.Get(RequestTo(server.BaseUrl() + "/menu")).Ok);
  // Connection 1, kept after /customer, carries both later questions; connections 2 and 3 of the
  // hand-outs were not reused.
  EXPECT_EQ(server.ArrivalsOf("/meals"), std::vector<int>{1});
  EXPECT_EQ(server.ArrivalsOf("/menu"), std::vector<int>{1});
}

TEST(HttpClient, StatusTextFallsBackToTheStandardPhrase) {
  struct TCase {
    std::string StatusLine;
    int Status;
    QString Text;
  };
  // A missing or empty reason phrase is replaced by the standard one for the code. A code with no
  // standard phrase leaves the text empty, and a server's own phrase is kept as sent.
  const TCase cases[] = {
      {"HTTP/1.1 404", 404, "Not Found"},
      {"HTTP/1.1 500 ", 500, "Internal Server Error"},
      {"HTTP/1.1 409 Already delivered", 409, "Already delivered"},
      {"HTTP/1.1 299", 299, ""},
  };
  for (const TCase& c : cases) {
    TRawServer server([&](const std::string&, int) {
      return TRawReply{Answer(c.StatusLine), true};
    });
    THttpClient client;
    const THttpResult result = client.Get(RequestTo(server.BaseUrl() + "/x"));
    ASSERT_TRUE(result.Ok) << c.StatusLine;
    EXPECT_EQ(result.Response.StatusCode, c.Status) << c.StatusLine;
    EXPECT_EQ(result.Response.StatusText, c.Text) << c.StatusLine;
  }
}

TEST(HttpClient, AnswerPastItsLimitFailsWithAClearError) {
  const std::string body(1000, 'x');
  struct TCase {
    const char* Name;
    std::string Bytes; // the whole answer
    qint64 Limit;
    bool Ok;
  };
  // Without Content-Length the body ends only when the server closes, so the client has to count
  // bytes as they arrive.
  const std::string closeDelimited =
      "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\n\r\n" + body;
  // The limit applies to a declared length and to a body read until close alike: exactly the limit
  // passes, one byte more fails, and 0 means no limit.
  const TCase cases[] = {
      {"declared length at the limit", Answer("HTTP/1.1 200 OK", body), 1000, true},
      {"declared length past the limit", Answer("HTTP/1.1 200 OK", body), 999, false},
      {"undeclared length past the limit", closeDelimited, 999, false},
      {"undeclared length at the limit", closeDelimited, 1000, true},
      {"no limit", closeDelimited, 0, true},
  };
  for (const TCase& c : cases) {
    TRawServer server([&](const std::string&, int) { return TRawReply{c.Bytes, true}; });
    THttpClient client;
    THttpRequest request = RequestTo(server.BaseUrl() + "/x");
    request.MaxBodyBytes = c.Limit;
    const THttpResult result = client.Get(request);
    EXPECT_EQ(result.Ok, c.Ok) << c.Name;
    if (c.Ok) {
      EXPECT_EQ(result.Response.RawBytes.size(), 1000) << c.Name;
    } else {
      EXPECT_EQ(result.Error.Code, THttpError::AnswerTooLarge) << c.Name;
      EXPECT_EQ(result.Error.Message,
                "The server's answer is too large: more than 999 bytes (12184)")
          << c.Name;
      EXPECT_EQ(result.Response.StatusCode, 0) << c.Name;
    }
  }
  EXPECT_EQ(THttpRequest().MaxBodyBytes, CanteenAnswerMaxBytes);
}
