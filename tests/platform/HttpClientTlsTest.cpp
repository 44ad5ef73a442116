/*
 * Tests the client over TLS against a loopback server that holds a generated test certificate.
 * Trust comes from the request's CA file. Only HTTP/1.1 is offered in protocol negotiation,
 * although the server prefers HTTP/2. Certificate failures carry the security error code with
 * their reason. TTlsServer serves one connection at a time on its own thread and records what the
 * client offered.
 */
#include "platform/HttpClient.h"

#include "support/LoopbackServer.h"
#include "support/TestCertificate.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A TLS server on loopback that, like most web servers today, would rather speak HTTP/2 and
// says so in the protocol negotiation; it records what the client offers and then answers
// every connection with one fixed HTTP/1.1 answer.
class TTlsServer {
public:
  // Loads the certificate and key and installs SelectProtocol before the serving thread starts
  // last, so every handshake sees a complete context.
  TTlsServer(const TTestCertificate& ACertificate, std::string AAnswer)
      : FAnswer(std::move(AAnswer)) {
    FContext = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(FContext, ACertificate.CertificateFile().toUtf8().constData(),
                                 SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(FContext, ACertificate.KeyFile().toUtf8().constData(),
                                SSL_FILETYPE_PEM);
    SSL_CTX_set_alpn_select_cb(FContext, &TTlsServer::SelectProtocol, this);
    FSocket = ListenOnLoopback(FPort);
    FThread = std::thread([this] { Serve(); });
  }
  // Closing the listening socket ends the blocked accept in Serve so the join returns; the context
  // is freed only after that.
  ~TTlsServer() {
    ::shutdown(FSocket, SHUT_RDWR);
    ::close(FSocket);
    FThread.join();
    SSL_CTX_free(FContext);
  }
  QString BaseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(FPort); }
  // The protocols the client offered in its last handshake, in its order.
  std::vector<std::string> Offered() const {
    std::lock_guard guard(FLock);
    return FOffered;
  }

private:
  static int SelectProtocol(SSL*, const unsigned char** AOut, unsigned char* AOutLength,
                            const unsigned char* AIn, unsigned int AInLength, void* AUser) {
    auto* self = static_cast<TTlsServer*>(AUser);
    {
      std::lock_guard guard(self->FLock);
      self->FOffered.clear();
      // The offered list is length-prefixed: one length byte, then that many name bytes, so i
      // skips 1 + length per entry. Example: the byte 8 followed by http/1.1 gives one entry, and
      // i moves on to 9.
      for (unsigned int i = 0; i < AInLength; i += 1u + AIn[i])
        self->FOffered.emplace_back(reinterpret_cast<const char*>(AIn + i + 1), AIn[i]);
    }
    // The server's preference in the same format, h2 first. SSL_select_next_proto picks the first
    // of these that the client also offered, and sizeof - 1 drops the terminating zero.
    static const unsigned char preferred[] = "\x02h2\x08http/1.1";
    unsigned char* out = nullptr;
    // With no protocol in common, NOACK lets the handshake go on without one instead of failing
    // it.
    if (SSL_select_next_proto(&out, AOutLength, preferred, sizeof(preferred) - 1, AIn, AInLength) !=
        OPENSSL_NPN_NEGOTIATED)
      return SSL_TLSEXT_ERR_NOACK;
    *AOut = out;
    return SSL_TLSEXT_ERR_OK;
  }

  void Serve() {
    for (;;) {
      const int conn = ::accept(FSocket, nullptr, nullptr);
      if (conn < 0)
        return;
      // A 5 s receive limit keeps a client that never sends its request from blocking the single
      // serving thread for good.
      const timeval limit{5, 0};
      ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
      SSL* ssl = SSL_new(FContext);
      SSL_set_fd(ssl, conn);
      if (SSL_accept(ssl) == 1) {
        std::string received;
        char buffer[2048];
        int n = 0;
        while (received.find("\r\n\r\n") == std::string::npos &&
               (n = SSL_read(ssl, buffer, sizeof(buffer))) > 0)
          received.append(buffer, static_cast<std::size_t>(n));
        // The fixed answer is written once and the connection is shut down, so each request needs
        // a new connection and handshake.
        SSL_write(ssl, FAnswer.data(), static_cast<int>(FAnswer.size()));
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      ::close(conn);
    }
  }

  std::string FAnswer;
  SSL_CTX* FContext = nullptr;
  int FSocket = -1;
  int FPort = 0;
  std::thread FThread;
  mutable std::mutex FLock;
  std::vector<std::string> FOffered;
};

const std::string RefusalAnswer = "HTTP/1.1 500 Objednavka uz bola vydana\r\n"
                                  "Content-Type: text/plain\r\nContent-Length: 2\r\n"
                                  "Connection: close\r\n\r\nno";

class HttpClientTls : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    ASSERT_TRUE(FCertificate.Valid());
  }
  THttpRequest RequestTo(const TTlsServer& AServer, const QString& ACAFile) const {
    THttpRequest request;
    request.Url = AServer.BaseUrl() + "/velkor/food/order.deliver?id=7";
    request.TimeoutMs = 5000;
    request.CAFile = ACAFile;
    return request;
  }
  QString WriteFile(const char* AName, const QByteArray& AContent) const {
    QFile file(FDir.filePath(QString::fromLatin1(AName)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AContent);
    return file.fileName();
  }

  QTemporaryDir FDir;
  // Declared after FDir, so the directory already exists when the certificate is written into it.
  TTestCertificate FCertificate{FDir.path()};
};

} // namespace

TEST_F(HttpClientTls, TrustsTheConfiguredCertificateAndSpeaksHttp11ToAnHttp2Server) {
  TTlsServer server(FCertificate, RefusalAnswer);
  THttpClient client;
  // Two rounds: the second, on a new connection and handshake, must again offer only HTTP/1.1.
  for (int i = 0; i < 2; ++i) {
    const THttpResult result = client.Get(RequestTo(server, FCertificate.CertificateFile()));
    ASSERT_TRUE(result.Ok) << result.Error.Message.toStdString();
    EXPECT_EQ(result.Response.StatusCode, 500);
    EXPECT_EQ(result.Response.StatusText, "Objednavka uz bola vydana");
    EXPECT_EQ(result.Response.Content, "no");
    EXPECT_EQ(server.Offered(), std::vector<std::string>{"http/1.1"});
  }
}

TEST_F(HttpClientTls, VerificationFailureCarriesItsReason) {
  const TTestCertificate other(FDir.path(), QStringLiteral("other"));
  ASSERT_TRUE(other.Valid());
  TTlsServer server(FCertificate, RefusalAnswer);
  // No CA file, and a CA file for another certificate, both fail verification before the request
  // is sent.
  for (const QString& caFile : {QString(), other.CertificateFile()}) {
    THttpClient client;
    const THttpResult result = client.Get(RequestTo(server, caFile));
    ASSERT_FALSE(result.Ok) << caFile.toStdString();
    EXPECT_EQ(result.Error.Code, THttpError::SecurityError);
    EXPECT_TRUE(result.Error.Message.startsWith(
        "A security error occurred: SSL certificate problem: self-signed certificate"))
        << result.Error.Message.toStdString();
    EXPECT_FALSE(result.Error.RequestSent);
  }
}

TEST_F(HttpClientTls, UnusableCertificateFileFailsNamingTheFile) {
  TTlsServer server(FCertificate, RefusalAnswer);
  const QString missing = FDir.filePath(QStringLiteral("missing.pem"));
  const QString garbage = WriteFile("garbage.pem", "-----BEGIN CERTIFICATE-----\nnonsense\n");
  const QString keyOnly = FCertificate.KeyFile();
  struct TCase {
    QString File;
    QString Reason;
  };
  // A missing file, a file that is not a certificate, and a key file; the reason names the file
  // each time.
  const TCase cases[] = {
      {missing, "the trusted certificate file cannot be read: " + missing},
      {garbage, "the trusted certificate file holds no certificate: " + garbage},
      {keyOnly, "the trusted certificate file holds no certificate: " + keyOnly},
  };
  for (const TCase& c : cases) {
    THttpClient client;
    const THttpResult result = client.Get(RequestTo(server, c.File));
    ASSERT_FALSE(result.Ok) << c.File.toStdString();
    EXPECT_EQ(result.Error.Message, "A security error occurred: " + c.Reason + " (12175)");
  }
  // A good file afterwards: nothing of the failures stayed behind.
  THttpClient client;
  EXPECT_TRUE(client.Get(RequestTo(server, FCertificate.CertificateFile())).Ok);
}
