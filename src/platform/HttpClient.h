#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// Prepares the HTTP library for the whole program. Safe to call more than once and from
// any thread; the first call should happen before a second thread exists.
void HttpGlobalInit();

// Far above the largest document the canteen service sends (a few hundred kB), low enough
// that a runaway answer cannot freeze the terminal or fill its memory.
constexpr qint64 CanteenAnswerMaxBytes = 32 * 1024 * 1024;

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

  // Longest body accepted; a longer answer fails with THttpError::AnswerTooLarge. 0: no
  // limit. Downloads set their own (the listed size and a margin).
  qint64 MaxBodyBytes = CanteenAnswerMaxBytes;
  // For requests that change the server's state: sent on a connection of their own that is
  // closed afterwards, so the library never resends them by itself after a kept-alive
  // connection failed. Everything else reuses the connection.
  bool FreshConnection = false;
  // The canteen service answers by itself; a redirect there comes from a proxy or a portal.
  bool FollowRedirects = true;
  // PEM file whose certificates are trusted for HTTPS in addition to the system's
  // authorities. Empty: the system's alone.
  QString CAFile;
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
  static constexpr int SecurityError = 12175;
  static constexpr int AnswerTooLarge = 12184;

  int Code = 0;
  // Readable text of the failure followed by the code, e.g. "Connection refused (12029)".
  QString Message;
  // Some or all of the request went out before the failure, so the server may have acted
  // on it: the outcome of a state-changing command is unknown, not a refusal.
  bool RequestSent = false;
};

struct THttpResult {
  bool Ok = false;
  THttpResponse Response;
  THttpError Error;
};

// Maps a transfer failure of the library to our error; AOsErrno refines connect failures.
THttpError HttpErrorFromCurl(int ACurlCode, long AOsErrno, const QString& ADetail);

// The standard reason phrase of a status ("Not Found" for 404), empty for an unknown one.
QString StandardReasonPhrase(int AStatus);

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

  // GET over HTTP/1.1. Any HTTP status is an answer (Ok), a 500 included; the status text
  // is the standard phrase when the server sent none.
  THttpResult Get(const THttpRequest& ARequest);

  // Checked between chunks of a running exchange; when it returns true the exchange ends
  // with an error. Lets an owner on another thread cut a request short.
  void SetAbortCheck(std::function<bool()> AAbortCheck);

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
