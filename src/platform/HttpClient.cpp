/*
 * Wraps libcurl's easy interface for blocking GET exchanges over HTTP/1.1 and turns the outcome
 * into a THttpResult. Get sets every option on the client's single handle and points TImpl's
 * static callbacks at the current response and request. OnHeader and OnBody fill the response,
 * OnProgress applies the abort check and the inactivity limit, and OnSslContext adds a PEM file's
 * certificates to the TLS store. Afterwards, either flags left in TImpl choose the error passed to
 * HttpErrorFromCurl, or the status, content type and decoded text are read back from the handle.
 */
#include "platform/HttpClient.h"

#include "platform/HttpCharset.h"

#include <QFile>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <chrono>
#include <mutex>

// std::call_once makes concurrent first callers wait until the single initialisation is done;
// later calls do nothing.
void HttpGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Every branch sets Code and a short text, and the message always ends in " (code)". For example,
// CURLE_SSL_CACERT_BADFILE with the detail "the trusted certificate file holds no certificate:
// ca.pem" gives "A security error occurred: the trusted certificate file holds no certificate:
// ca.pem (12175)".
THttpError HttpErrorFromCurl(int ACurlCode, long AOsErrno, const QString& ADetail) {
  THttpError error;
  QString text;
  // The usual network failures read best short; the rare ones keep the library's detail.
  bool withDetail = false;
  switch (ACurlCode) {
  case CURLE_OPERATION_TIMEDOUT:
    error.Code = THttpError::TimedOut;
    text = QStringLiteral("The operation timed out");
    break;
  case CURLE_COULDNT_CONNECT:
    error.Code = THttpError::CannotConnect;
    // The OS error number tells a refused port apart from an unreachable host or a connect
    // time-out.
    text = AOsErrno == ECONNREFUSED
               ? QStringLiteral("Connection refused")
               : QStringLiteral("A connection with the server could not be established");
    break;
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_RESOLVE_PROXY:
    error.Code = THttpError::NameNotResolved;
    text = QStringLiteral("The server name could not be resolved");
    break;
  case CURLE_GOT_NOTHING:
  case CURLE_SEND_ERROR:
  case CURLE_RECV_ERROR:
  case CURLE_PARTIAL_FILE:
    error.Code = THttpError::ConnectionAborted;
    text = QStringLiteral("The connection with the server was terminated");
    break;
  case CURLE_URL_MALFORMAT:
    // These codes have no named constant in THttpError; they are still reported in the same
    // "(code)" form.
    error.Code = 12005;
    text = QStringLiteral("The URL is invalid");
    break;
  case CURLE_UNSUPPORTED_PROTOCOL:
    error.Code = 12006;
    text = QStringLiteral("The URL does not use a recognized protocol");
    break;
  case CURLE_WEIRD_SERVER_REPLY:
    error.Code = 12152;
    text = QStringLiteral("The server returned an invalid or unrecognized response");
    break;
  case CURLE_TOO_MANY_REDIRECTS:
    error.Code = 12156;
    text = QStringLiteral("The redirect failed");
    break;
  case CURLE_FILESIZE_EXCEEDED:
    error.Code = THttpError::AnswerTooLarge;
    text = QStringLiteral("The server's answer is too large");
    withDetail = true;
    break;
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
    error.Code = THttpError::SecurityError;
    text = QStringLiteral("A security error occurred");
    withDetail = true;
    break;
  default:
    // No counterpart in the codes the terminal knows: the library's own code stays visible.
    error.Code = ACurlCode;
    text = QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(ACurlCode)));
    withDetail = true;
    break;
  }
  // Detail is appended only for the rarer failures, and not when it merely repeats the text.
  if (withDetail && !ADetail.isEmpty() && ADetail != text)
    text += QStringLiteral(": ") + ADetail;
  error.Message = text + QStringLiteral(" (") + QString::number(error.Code) + u')';
  return error;
}

QString StandardReasonPhrase(int AStatus) {
  struct TPhrase {
    int Status;
    const char* Text;
  };
  static constexpr TPhrase Phrases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Content Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Content"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {507, "Insufficient Storage"},
      {511, "Network Authentication Required"},
  };
  // A linear search over a short table; any status not listed, such as 499, gives an empty phrase.
  for (const TPhrase& phrase : Phrases)
    if (phrase.Status == AStatus)
      return QString::fromLatin1(phrase.Text);
  return {};
}

// Example: "text/xml; Charset=\"UTF-8\"" gives the media type "text/xml" and the charset UTF-8
// without its quotes. Parameter names are compared without regard to case, and parameters without
// "=" are skipped.
void SplitContentType(const QString& AValue, QString& AMediaType, QString& ACharset) {
  const QStringList parts = AValue.split(u';');
  AMediaType = parts.value(0).trimmed();
  ACharset.clear();
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QString param = parts[i].trimmed();
    const qsizetype eq = param.indexOf(u'=');
    if (eq < 0 || param.left(eq).trimmed().compare(u"charset", Qt::CaseInsensitive) != 0)
      continue;
    QString value = param.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
      value = value.mid(1, value.size() - 2);
    ACharset = value;
    // Only the first charset parameter counts.
    break;
  }
}

namespace {

// A trusted-certificate file is a handful of certificates; anything far larger is a mistake.
constexpr qint64 MaxCAFileBytes = 4 * 1024 * 1024;

// Adds every certificate of the PEM file AFile to AStore; false with the reason when the
// file cannot be read or holds none.
bool AddTrustedCertificates(X509_STORE* AStore, const QString& AFile, QString& AError) {
  QFile file(AFile);
  // The size check runs before readAll, so an oversized file is never loaded into memory.
  if (!file.open(QIODevice::ReadOnly) || file.size() > MaxCAFileBytes) {
    AError = QStringLiteral("the trusted certificate file cannot be read: ") + AFile;
    return false;
  }
  const QByteArray pem = file.readAll();
  // A read-only memory BIO over the QByteArray, which must outlive it; it is freed below, before
  // pem goes out of scope.
  BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
  STACK_OF(X509_INFO)* infos =
      bio ? PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr) : nullptr;
  int added = 0;
  // The entries may also hold keys or CRLs with no certificate; those are skipped.
  for (int i = 0; infos && i < sk_X509_INFO_num(infos); ++i) {
    X509* certificate = sk_X509_INFO_value(infos, i)->x509;
    if (certificate && X509_STORE_add_cert(AStore, certificate) == 1)
      ++added;
  }
  // The store keeps its own reference to each added certificate, so freeing the list does not
  // remove them from it.
  if (infos)
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
  BIO_free(bio);
  // A malformed file leaves errors behind that would be read as the next TLS failure's reason.
  ERR_clear_error();
  if (added == 0) {
    AError = QStringLiteral("the trusted certificate file holds no certificate: ") + AFile;
    return false;
  }
  return true;
}

} // namespace

// Request and Current are set only for the duration of one Get, so the callbacks must not run
// outside it.
struct THttpClient::TImpl {
  CURL* Handle = nullptr;
  std::function<bool()> AbortCheck;
  THttpResponse* Current = nullptr;
  const THttpRequest* Request = nullptr;
  // Set by OnBody when it refuses a chunk, because the library reports that refusal only as a
  // write error.
  bool TooLarge = false;
  // Filled by OnSslContext; it becomes the detail of the resulting security error.
  QString SetupError;
  char ErrorBuffer[CURL_ERROR_SIZE] = {};
  // Inactivity limit of the running exchange (0: none) and when a byte last moved.
  int InactivityMs = 0;
  // -1 can never equal a byte count, so the first progress call always counts as activity and
  // restarts the clock.
  curl_off_t LastBytes = -1;
  std::chrono::steady_clock::time_point LastActivity;
  bool Inactive = false;

  static size_t OnBody(char* AData, size_t ASize, size_t ACount, void* AUser) {
    auto* self = static_cast<TImpl*>(AUser);
    const qint64 size = static_cast<qint64>(ASize * ACount);
    const qint64 limit = self->Request->MaxBodyBytes;
    // Example: with a limit of 1000, 900 bytes held and a 200-byte chunk, 1100 > 1000, so the
    // chunk is refused. A limit of 0 or below disables this check.
    if (limit > 0 && self->Current->RawBytes.size() + size > limit) {
      // A short count makes the library end the exchange with a write error.
      self->TooLarge = true;
      return 0;
    }
    self->Current->RawBytes.append(AData, size);
    return ASize * ACount;
  }

  // Every status line starts a new response (redirects, interim answers): keep the last.
  static size_t OnHeader(char* AData, size_t ASize, size_t ACount, void* AUser) {
    auto* self = static_cast<TImpl*>(AUser);
    const QByteArray line = QByteArray(AData, static_cast<qsizetype>(ASize * ACount)).trimmed();
    // For "HTTP/1.1 404 Not Found" the reason starts after the second space, giving "Not Found".
    // Clearing RawBytes drops the body of an earlier response, such as a redirect's.
    if (line.startsWith("HTTP/")) {
      const QList<QByteArray> parts = line.split(' ');
      self->Current->StatusText.clear();
      self->Current->RawBytes.clear();
      // A status line with no reason ("HTTP/1.1 200") leaves StatusText empty; Get then fills in
      // the standard phrase.
      if (parts.size() > 2) {
        const qsizetype reasonStart = line.indexOf(' ', line.indexOf(' ') + 1) + 1;
        self->Current->StatusText = QString::fromLatin1(line.mid(reasonStart)).trimmed();
      }
    }
    return ASize * ACount;
  }

  // A nonzero return makes the library end the transfer. The abort check runs first, so an abort
  // is never mistaken for inactivity. Activity is the sum of downloaded and uploaded bytes.
  static int OnProgress(void* AUser, curl_off_t, curl_off_t ADone, curl_off_t, curl_off_t AUp) {
    auto* self = static_cast<TImpl*>(AUser);
    if (self->AbortCheck && self->AbortCheck())
      return 1;
    if (self->InactivityMs > 0) {
      const auto now = std::chrono::steady_clock::now();
      if (ADone + AUp != self->LastBytes) {
        self->LastBytes = ADone + AUp;
        self->LastActivity = now;
      } else if (now - self->LastActivity > std::chrono::milliseconds(self->InactivityMs)) {
        self->Inactive = true;
        return 1;
      }
    }
    return 0;
  }

  // Runs for each new TLS connection, after the library loaded the system's authorities
  // into the context's store: the configured file is trusted in addition to them.
  static CURLcode OnSslContext(CURL*, void* ASslContext, void* AUser) {
    auto* self = static_cast<TImpl*>(AUser);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ASslContext));
    // A missing store or an unusable file fails the handshake setup; Get then takes the reason
    // from SetupError.
    if (!store || !AddTrustedCertificates(store, self->Request->CAFile, self->SetupError))
      return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
  }
};

THttpClient::THttpClient() : FImpl(std::make_unique<TImpl>()) {
  HttpGlobalInit();
  // curl_easy_init can return null; Get then fails every request instead of dereferencing it.
  FImpl->Handle = curl_easy_init();
}

THttpClient::~THttpClient() {
  if (FImpl->Handle)
    curl_easy_cleanup(FImpl->Handle);
}

void THttpClient::SetAbortCheck(std::function<bool()> AAbortCheck) {
  FImpl->AbortCheck = std::move(AAbortCheck);
}

THttpResult THttpClient::Get(const THttpRequest& ARequest) {
  THttpResult result;
  CURL* h = FImpl->Handle;
  if (!h) {
    // There is no specific case for this code, so the library's own code and text are reported.
    result.Error = HttpErrorFromCurl(CURLE_FAILED_INIT, 0, {});
    return result;
  }

  curl_slist* headers = nullptr;
  // Each header goes out as "Name: value", in list order.
  for (const auto& [name, value] : ARequest.Headers)
    headers = curl_slist_append(headers, (name + ": " + value).constData());

  // The callbacks reach the response and the request through these pointers, and every
  // per-exchange flag is reset so nothing leaks over from the previous request.
  FImpl->Current = &result.Response;
  FImpl->Request = &ARequest;
  FImpl->TooLarge = false;
  FImpl->SetupError.clear();
  FImpl->ErrorBuffer[0] = 0;
  const QByteArray url = ARequest.Url.toUtf8();
  curl_easy_setopt(h, CURLOPT_URL, url.constData());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  // Keeps the library from using signals for its time-outs, which it needs when it runs on worker
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Other schemes, also as redirect targets, fail with CURLE_UNSUPPORTED_PROTOCOL, reported as
  // 12006.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  const bool byInactivity = ARequest.InactivityTimeoutMs > 0;
  FImpl->InactivityMs = byInactivity ? ARequest.InactivityTimeoutMs : 0;
  FImpl->LastBytes = -1;
  FImpl->LastActivity = std::chrono::steady_clock::now();
  FImpl->Inactive = false;
  // Example: InactivityTimeoutMs 30000 gives no overall limit and a 30000 ms connect limit.
  // Otherwise, with TimeoutMs 10000, both the whole exchange and the connect step are limited to
  // 10000 ms.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                   byInactivity ? 0L : static_cast<long>(ARequest.TimeoutMs));
  curl_easy_setopt(
      h, CURLOPT_CONNECTTIMEOUT_MS,
      static_cast<long>(byInactivity ? ARequest.InactivityTimeoutMs : ARequest.TimeoutMs));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, FImpl->ErrorBuffer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TImpl::OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, FImpl.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &TImpl::OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, FImpl.get());
  // The progress callback only runs when there is an abort check or an inactivity limit to apply.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, FImpl->AbortCheck || byInactivity ? 0L : 1L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TImpl::OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, FImpl.get());

  // The handle keeps every option between requests, so each is set for every request.
  // HTTP/2 carries no status text and the protocol is HTTP/1.1: never offer anything else.
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, ARequest.FollowRedirects ? 1L : 0L);
  // The eleventh redirect fails with CURLE_TOO_MANY_REDIRECTS, reported as 12156.
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  // A fresh connection is never "reused", and only a reused one is retried by the library.
  curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, ARequest.FreshConnection ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, ARequest.FreshConnection ? 1L : 0L);
  // A declared length past the limit fails before the body is read.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(qMax<qint64>(ARequest.MaxBodyBytes, 0)));
  const bool extraAuthorities = !ARequest.CAFile.isEmpty();
  // With no extra file the callback is removed, so a handle reused after a request that had a CA
  // file stops adding it.
  curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, extraAuthorities ? &TImpl::OnSslContext : nullptr);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, FImpl.get());
#if LIBCURL_VERSION_NUM >= 0x075700
  // A cached store would keep the added certificates for later requests.
  curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, extraAuthorities ? 0L : 86400L);
#endif

  CURLcode code = curl_easy_perform(h);

  // The handle must not keep pointers into this call's data.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);
  FImpl->Current = nullptr;
  FImpl->Request = nullptr;

  // The flags decide the code in this order. An inactivity stop surfaces as a callback abort, so
  // it becomes a time-out. OnBody's refusal surfaces as a write error, so it becomes the size
  // failure, with the limit as its detail.
  if (code != CURLE_OK) {
    long osErrno = 0;
    curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
    QString detail = QString::fromUtf8(FImpl->ErrorBuffer);
    if (FImpl->Inactive) {
      code = CURLE_OPERATION_TIMEDOUT;
    } else if (FImpl->TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      code = CURLE_FILESIZE_EXCEEDED;
      detail = QStringLiteral("more than %1 bytes").arg(ARequest.MaxBodyBytes);
    } else if (!FImpl->SetupError.isEmpty()) {
      detail = FImpl->SetupError;
    }
    // The number of request bytes the library sent; anything above 0 means the server may have
    // seen the request.
    long requestBytes = 0;
    curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestBytes);
    result.Error = HttpErrorFromCurl(code, osErrno, detail);
    result.Error.RequestSent = requestBytes > 0;
    // A failure never returns a partial response, even though OnBody and OnHeader may have filled
    // part of it.
    result.Response = THttpResponse();
    return result;
  }

  THttpResponse& response = result.Response;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  response.StatusCode = static_cast<int>(status);
  // OnHeader leaves StatusText empty when the status line had no reason.
  if (response.StatusText.isEmpty())
    response.StatusText = StandardReasonPhrase(response.StatusCode);
  const char* contentType = nullptr;
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
  if (contentType)
    SplitContentType(QString::fromLatin1(contentType), response.ContentType, response.Charset);
  // Example: a response without a charset, with the default FallbackCharset, is decoded as UTF-8.
  // An empty fallback leaves Content empty and only RawBytes filled.
  const QString charset = response.Charset.isEmpty() ? ARequest.FallbackCharset : response.Charset;
  if (!charset.isEmpty())
    response.Content = DecodeHttpText(response.RawBytes, charset);
  // Any status the server sent counts as an answer here, errors like 404 or 500 included.
  result.Ok = true;
  return result;
}
