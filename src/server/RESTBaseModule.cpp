/*
 * Holds the machinery every REST module shares: the client settings, the current request's
 * resource and suffix, the last answer and a connection-error flag. A sender sets ResourceSuffix
 * to the command, calls CheckParams and then PrepareQuery, which appends the encoded query to that
 * suffix so RequestURL and BuildHttpRequest see the whole command; ExecuteSync then sends it
 * through the module's own HTTP client. After an answer, RESTRequestAfterExecute stops the
 * time-out timer and clears a pending connection error through CancelConnectError. For modules
 * that ask for it, GetResponse then hands a status-200 body to the XML or stream handler.
 * CheckConnectError and RequestTimeoutProc are the two paths that set the flag.
 */
#include "server/RESTBaseModule.h"

#include "core/Clock.h"
#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "core/LogUtils.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

// These component names appear only in log lines.
const QString RequestComponentName = QStringLiteral("RESTRequest");
const QString ResponseComponentName = QStringLiteral("RESTResponse");

// Counts as the UI thread also when no application object exists, so code running before one is
// created takes the UI-thread path.
bool OnUIThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

// Unreserved characters stay, everything else goes out as %XX of its UTF-8 bytes, so a
// password or card text with '&', '=', '#', '+', '%' or a blank cannot break the query.
QString Encoded(const QString& AText) {
  // Letters, digits and "-._~" stay as they are; for example "a b&c" becomes "a%20b%26c".
  return QString::fromLatin1(QUrl::toPercentEncoding(AText));
}

} // namespace

TRESTBase::TRESTBase(const QString& AModuleName, const QString& AResource, int ATimeoutMs,
                     QObject* AParent)
    : QObject(AParent), FModuleName(AModuleName), FRequestTimeoutTimer(new QTimer(this)) {
  setObjectName(AModuleName);
  FClient.Accept =
      QStringLiteral("application/xml, image/png, text/html, application/json, text/plain, */*");
  FClient.AcceptCharset = QStringLiteral("UTF-8, *;q=0.8");
  FClient.FallbackCharset = QStringLiteral("UTF-8");
  FRequest.Resource = AResource;
  FRequestTimeoutTimer->setObjectName(QStringLiteral("RequestTimeoutTimer"));
  // Must follow the timer's creation in the initializer list, because it sets that timer's
  // interval; the timer is a child of this object, so Qt deletes it with the module.
  SetTimeoutMs(ATimeoutMs);
  DataModuleCreate();
}

TRESTBase::~TRESTBase() = default;

void TRESTBase::DataModuleCreate() {
  // Config may still be null at creation; the agent is then the prefix alone.
  FClient.UserAgent = QStringLiteral("ZORBENU ") + (Config ? Config->AppVerStr() : QString());
}

void TRESTBase::SetBaseURL() {
  if (!Config) {
    FClient.BaseURL.clear();
    return;
  }
  FClient.BaseURL = (Config->ServerHTTPS() ? QStringLiteral("https") : QStringLiteral("http")) +
                    QStringLiteral("://") + Config->ServerIP() + u':' + Config->ServerPort() +
                    QStringLiteral("/velkor");
}

QString TRESTBase::RequestURL() const {
  // The suffix holds the command plus any query that PrepareQuery appended, e.g. BaseURL +
  // "/food/menu?client=..."; an empty suffix leaves a trailing slash.
  return FClient.BaseURL + u'/' + FRequest.Resource + u'/' + FRequest.ResourceSuffix;
}

// One value drives both the per-exchange time-out and the timer interval, so the two stay in step.
void TRESTBase::SetTimeoutMs(int AMs) {
  FRequest.TimeoutMs = AMs;
  FRequestTimeoutTimer->setInterval(AMs);
}

// The table lookup compares the whole suffix, so CheckParams must run before PrepareQuery:
// afterwards the suffix carries the query and matches no row. Commands missing from the table pass
// unchecked.
bool TRESTBase::CheckParams(const TRESTParams& AParams) const {
  const TRequiredParamsRow* row = nullptr;
  for (const TRequiredParamsRow& candidate : RequiredParams()) {
    if (candidate.Command.compare(FRequest.ResourceSuffix, Qt::CaseInsensitive) == 0) {
      row = &candidate;
      break;
    }
  }
  if (!row)
    return true;

  // The credentials are checked first, then the row's own parameters in table order; the first one
  // missing or empty is logged and ends the check.
  QStringList names = {QStringLiteral("client"), QStringLiteral("pswd")};
  names += row->Params;
  const QString tail = QStringLiteral(" for request ") + FModuleName + u'.' + FRequest.Resource +
                       u'/' + FRequest.ResourceSuffix;
  for (const QString& name : names) {
    // Only the first line of a name is found, so an empty first "canteen" fails even if a later
    // "canteen" line has a value.
    const int index = AParams.IndexOfName(name);
    if (index < 0) {
      WriteDebugLog(QStringLiteral("!!Missing param ") + name + tail);
      return false;
    }
    if (AParams.ValueFromIndex(index).isEmpty()) {
      WriteDebugLog(QStringLiteral("!!Empty param ") + name + tail);
      return false;
    }
  }
  return true;
}

void TRESTBase::PrepareQuery(const TRESTParams& AParams, const QString& AdditionalText) {
  // The log shows the same query with the password hidden.
  QString query;
  QString logged;
  for (const auto& [name, value] : AParams.Lines()) {
    // Every pair starts with '&'; the first '&' is turned into '?' further down.
    const QString pair = u'&' + Encoded(name) + u'=';
    query += pair + Encoded(value);
    // Only the value of a "pswd" line (in any case) is masked, and only in the logged copy; the
    // sent query keeps it.
    logged += pair + (name.compare(QLatin1String("pswd"), Qt::CaseInsensitive) == 0
                          ? QStringLiteral("***")
                          : Encoded(value));
  }
  QString tail;
  if (!AdditionalText.isEmpty())
    tail += u'&' + AdditionalText;
  // _ver and _time go on every query, e.g. "&_ver=V&_time=14_05_09.123", so the query is never
  // empty.
  tail += QStringLiteral("&_ver=") + (Config ? Config->AppVerStr() : QString());
  tail += QStringLiteral("&_time=") + Now().ToQTime().toString(QStringLiteral("HH_mm_ss.zzz"));
  query += tail;
  logged += tail;
  // With client=A and pswd=B the query becomes "?client=A&pswd=B&_ver=...&_time=...".
  if (query.size() > 1 && query.startsWith(u'&')) {
    query[0] = u'?';
    logged[0] = u'?';
  }
  // The bare command is kept for the log line. The suffix is extended, not replaced, so a second
  // call without resetting the suffix appends a second query.
  const QString command = FRequest.ResourceSuffix;
  FRequest.ResourceSuffix += query;
  WriteDebugLog(RequestComponentName + QStringLiteral(".PrepareQuery: ") + FRequest.Resource +
                u'/' + command + logged);
}

void TRESTBase::GetResponse() {
  const THttpResponse response = FResponse;
  WriteDebugLog(FModuleName + QStringLiteral(".GetResponse (") + ResponseComponentName +
                QStringLiteral("): ") + response.ContentType);
  // The content type must match exactly, ignoring case. A type with parameters, such as
  // "application/xml; charset=UTF-8", matches neither branch and is only logged.
  if (response.StatusCode == 200) {
    if (response.ContentType.compare(QLatin1String("application/xml"), Qt::CaseInsensitive) == 0)
      ProcessXMLResponse();
    else if (response.ContentType.compare(QLatin1String("application/octet-stream"),
                                          Qt::CaseInsensitive) == 0)
      ProcessStreamResponse();
    else
      WriteDebugLog(QStringLiteral("!!Unsupported content type (") + FModuleName +
                    QStringLiteral("): ") + response.ContentType);
  }
  // Any other status, a 500 with the server's refusal text included, is the caller's to
  // judge and to show.
}

void TRESTBase::CheckConnectError(const EZorbenuError& E, const QString& AText) {
  WriteDebugLog(FModuleName + QStringLiteral(".CheckConnectError"));
  const QString message = E.Message();
  // Only these two codes in the message set the flag; any other failure clears it.
  FConnectError =
      message.contains(QLatin1String("(12002)")) || message.contains(QLatin1String("(12029)"));
  const QString text = AText.isEmpty() ? message : u'[' + AText + QStringLiteral("] ") + message;
  // Connection failures are logged whatever the debug setting.
  const bool openedHere = !LogFileOpen();
  if (openedHere)
    OpenLogFile();
  WriteLogLine(text, false);
  if (openedHere)
    CloseLogFile();
}

void TRESTBase::CancelConnectError() {
  WriteDebugLog(FModuleName + QStringLiteral(".CancelConnectError"));
  // The flag is cleared before the handler runs, so the handler already sees the connection as
  // restored.
  FConnectError = false;
  if (FOnRestoreConnection)
    FOnRestoreConnection();
}

void TRESTBase::RequestTimeoutProc() {
  WriteDebugLog(FModuleName + QStringLiteral(".RequestTimeoutProc"));
  // Sets the flag whatever the error text, unlike CheckConnectError.
  FConnectError = true;
  if (FOnRequestTimeout)
    FOnRequestTimeout();
}

void TRESTBase::RESTRequestAfterExecute() {
  // An asynchronous exchange finishes on its worker thread; its completion runs elsewhere.
  if (!OnUIThread())
    return;
  // The order matters: stop the timer, then restore the connection, then dispatch. The restore
  // handler therefore runs before the answer is processed.
  FRequestTimeoutTimer->stop();
  WriteDebugLog(FModuleName + u'.' + RequestComponentName + QStringLiteral("AfterExecute"));
  if (FConnectError) {
    // The first answer after an outage restores the connection. The restore handler may only
    // take note: the answer still belongs to the request that got it.
    CancelConnectError();
  }
  // The base returns false, so only modules that override this dispatch here.
  if (DispatchesAfterExecute())
    GetResponse();
}

THttpRequest TRESTBase::BuildHttpRequest() const {
  THttpRequest request;
  request.Url = RequestURL();
  request.TimeoutMs = FRequest.TimeoutMs;
  request.FallbackCharset = FClient.FallbackCharset;
  // A command that records something on the server gets a fresh connection; the query is stripped
  // before the check, so the prepared suffix works.
  request.FreshConnection = ChangesServerState(FRequest.ResourceSuffix);
  // Without a configuration the CA file is empty.
  request.CAFile = Config ? Config->ServerCAFile() : QString();
  request.Headers = {{"Accept", FClient.Accept.toUtf8()},
                     {"Accept-Charset", FClient.AcceptCharset.toUtf8()},
                     {"User-Agent", FClient.UserAgent.toUtf8()}};
  return request;
}

THttpResult TRESTBase::ExecuteSync() {
  THttpRequest request = BuildHttpRequest();
  request.FollowRedirects = false; // the canteen service answers itself, a portal redirects
  return FHttp.Get(request);
}
