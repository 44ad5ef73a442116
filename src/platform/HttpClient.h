#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

// Prepares the HTTP library for the whole program. Safe to call more than once and from
// any thread; the first call should happen before a second thread exists.
void HttpGlobalInit();

struct THttpRequest {
  QString Url;
  // Extra request headers in sending order, e.g. {"Accept", "application/xml"}.
  QList<QPair<QByteArray, QByteArray>> Headers;
  // Whole exchange, connecting included.
  int TimeoutMs = 10000;
  // When above 0: the exchange ends only after this long without a byte (connecting
  // included) and TimeoutMs does not apply, so a long download that keeps moving finishes.
  int InactivityTimeoutMs = 0;
  // Character set for a text body whose content type names none. Empty leaves such a body
  // undecoded (downloads), RawBytes always holds what arrived.
  QString FallbackCharset = QStringLiteral("UTF-8");
};

struct THttpResponse {
  int StatusCode = 0;
  QString StatusText;
  // The media type without parameters ("application/xml"); the named charset separately.
  QString ContentType;
  QString Charset;
  QString Content;
  QByteArray RawBytes;
};

// A failed exchange. The message ends with the code in parentheses, the way the connection
// supervision recognises a time-out "(12002)" or an unreachable server "(12029)".
struct THttpError {
  static constexpr int TimedOut = 12002;
  static constexpr int NameNotResolved = 12007;
  static constexpr int CannotConnect = 12029;
  static constexpr int ConnectionAborted = 12030;

  int Code = 0;
  QString Message;
};

struct THttpResult {
  bool Ok = false;
  THttpResponse Response;
  THttpError Error;
};

// Maps a transfer failure of the library to our error; AOsErrno refines connect failures.
THttpError HttpErrorFromCurl(int ACurlCode, long AOsErrno, const QString& ADetail);

// Splits a Content-Type value into its media type and its charset parameter.
void SplitContentType(const QString& AValue, QString& AMediaType, QString& ACharset);

// One client keeps one connection handle, so consecutive requests to the same server reuse
// the connection. Not for use from two threads at once.
class THttpClient {
public:
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // GET, following redirects. Any HTTP status is an answer (Ok), a 500 included.
  THttpResult Get(const THttpRequest& ARequest);

  // Checked between chunks of a running exchange; when it returns true the exchange ends
  // with an error. Lets an owner on another thread cut a request short.
  void SetAbortCheck(std::function<bool()> AAbortCheck);

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
