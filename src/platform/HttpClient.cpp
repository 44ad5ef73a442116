#include "platform/HttpClient.h"

#include "platform/HttpCharset.h"

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <mutex>

void HttpGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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
    error.Code = THttpError::ConnectionAborted;
    text = QStringLiteral("The connection with the server was terminated");
    break;
  case CURLE_URL_MALFORMAT:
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
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
    error.Code = 12175;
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
  if (withDetail && !ADetail.isEmpty() && ADetail != text)
    text += QStringLiteral(": ") + ADetail;
  error.Message = text + QStringLiteral(" (") + QString::number(error.Code) + u')';
  return error;
}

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
    break;
  }
}

struct THttpClient::TImpl {
  CURL* Handle = nullptr;
  std::function<bool()> AbortCheck;
  THttpResponse* Current = nullptr;
  char ErrorBuffer[CURL_ERROR_SIZE] = {};
  // Inactivity limit of the running exchange (0: none) and when a byte last moved.
  int InactivityMs = 0;
  curl_off_t LastBytes = -1;
  std::chrono::steady_clock::time_point LastActivity;
  bool Inactive = false;

  static size_t OnBody(char* AData, size_t ASize, size_t ACount, void* AUser) {
    auto* self = static_cast<TImpl*>(AUser);
    self->Current->RawBytes.append(AData, static_cast<qsizetype>(ASize * ACount));
    return ASize * ACount;
  }

  // Every status line starts a new response (redirects, interim answers): keep the last.
  static size_t OnHeader(char* AData, size_t ASize, size_t ACount, void* AUser) {
    auto* self = static_cast<TImpl*>(AUser);
    const QByteArray line = QByteArray(AData, static_cast<qsizetype>(ASize * ACount)).trimmed();
    if (line.startsWith("HTTP/")) {
      const QList<QByteArray> parts = line.split(' ');
      self->Current->StatusText.clear();
      self->Current->RawBytes.clear();
      if (parts.size() > 2) {
        const qsizetype reasonStart = line.indexOf(' ', line.indexOf(' ') + 1) + 1;
        self->Current->StatusText = QString::fromLatin1(line.mid(reasonStart)).trimmed();
      }
    }
    return ASize * ACount;
  }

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
};

THttpClient::THttpClient() : FImpl(std::make_unique<TImpl>()) {
  HttpGlobalInit();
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
    result.Error = HttpErrorFromCurl(CURLE_FAILED_INIT, 0, {});
    return result;
  }

  curl_slist* headers = nullptr;
  for (const auto& [name, value] : ARequest.Headers)
    headers = curl_slist_append(headers, (name + ": " + value).constData());

  FImpl->Current = &result.Response;
  FImpl->ErrorBuffer[0] = 0;
  const QByteArray url = ARequest.Url.toUtf8();
  curl_easy_setopt(h, CURLOPT_URL, url.constData());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  const bool byInactivity = ARequest.InactivityTimeoutMs > 0;
  FImpl->InactivityMs = byInactivity ? ARequest.InactivityTimeoutMs : 0;
  FImpl->LastBytes = -1;
  FImpl->LastActivity = std::chrono::steady_clock::now();
  FImpl->Inactive = false;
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
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, FImpl->AbortCheck || byInactivity ? 0L : 1L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TImpl::OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, FImpl.get());

  const CURLcode code = curl_easy_perform(h);

  // The handle must not keep pointers into this call's data.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);
  FImpl->Current = nullptr;

  if (code != CURLE_OK) {
    long osErrno = 0;
    curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
    result.Error = HttpErrorFromCurl(FImpl->Inactive ? CURLE_OPERATION_TIMEDOUT : code, osErrno,
                                     QString::fromUtf8(FImpl->ErrorBuffer));
    result.Response = THttpResponse();
    return result;
  }

  THttpResponse& response = result.Response;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  response.StatusCode = static_cast<int>(status);
  const char* contentType = nullptr;
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
  if (contentType)
    SplitContentType(QString::fromLatin1(contentType), response.ContentType, response.Charset);
  const QString charset = response.Charset.isEmpty() ? ARequest.FallbackCharset : response.Charset;
  if (!charset.isEmpty())
    response.Content = DecodeHttpText(response.RawBytes, charset);
  result.Ok = true;
  return result;
}
