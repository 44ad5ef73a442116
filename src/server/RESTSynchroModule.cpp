/*
 * Runs one canteen-service command synchronously and packs its outcome into a TRESTResult. Request
 * refuses while an exchange is in flight, then checks and prepares the query through the base
 * class. ExecuteWaiting sends it; on the UI thread the send runs on a worker thread behind a local
 * event loop. A successful answer becomes the module's response, and RESTRequestAfterExecute hands
 * an XML body to ProcessXMLResponse, whose read error travels back through FDocumentError.
 * Transport failures and exceptions thrown while processing share one handler that updates the
 * connection-error flag and fires the exception event.
 */
#include "server/RESTSynchroModule.h"

#include "core/LogUtils.h"
#include "server/CanteenDocuments.h"
#include "server/RESTXml.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QXmlStreamReader>

#include <thread>

// Null until the program entry creates the module.
TRESTSynchro* RESTSynchro = nullptr;

namespace {

// Only the first element is read: a portal's page or a broken document has no service root.
QString XmlRootName(const QString& AContentType, const QString& AContent) {
  // Any other content type gives an empty name without parsing.
  if (AContentType.compare(QLatin1String("application/xml"), Qt::CaseInsensitive) != 0 &&
      AContentType.compare(QLatin1String("text/xml"), Qt::CaseInsensitive) != 0)
    return QString();
  QXmlStreamReader reader(AContent);
  // A malformed start ends the loop with no element found, which also gives an empty name.
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement)
      return reader.name().toString();
  }
  return QString();
}

} // namespace

TRESTSynchro::TRESTSynchro(QObject* AParent)
    : TRESTBase(QStringLiteral("RESTSynchro"), QStringLiteral("food"), 10000, AParent) {}

TRESTResult TRESTSynchro::Request(const QString& ARequestText, const TRESTParams& AParams) {
  TRESTResult result;
  result.Command = ARequestText;
  // FInFlight is set only inside ExecuteWaiting, so Busy arises when Request is re-entered from an
  // event delivered during that wait.
  if (FInFlight) {
    // The module keeps one connection; a second exchange cannot share it.
    WriteDebugLog(QStringLiteral("!!") + ModuleName() + QStringLiteral(" busy, request ") +
                  ARequestText + QStringLiteral(" not sent"));
    result.Failure = TRESTFailure::Busy;
    return result;
  }
  // The previous answer is cleared, so a failure leaves RESTResponse at status 0.
  ResetResponse();
  RESTRequest().ResourceSuffix = ARequestText;
  // Reset on each request because the client settings are shared by the whole module.
  RESTClient().FallbackCharset = QStringLiteral("UTF-8");
  if (!CheckParams(AParams)) {
    result.Failure = TRESTFailure::InvalidParams;
    return result;
  }
  PrepareQuery(AParams, QString());
  WriteDebugLog(ModuleName() + QStringLiteral(".Execute"));

  // Also runs when processing a status-200 answer throws; StatusCode is then reset to 0, so Ok()
  // is false.
  auto fail = [&](const EZorbenuError& AError) {
    WriteDebugLog(QStringLiteral("!!") + ModuleName() + QStringLiteral(" Execute error: ") +
                  AError.Message());
    CheckConnectError(AError, ARequestText);
    result.Failure = TRESTFailure::Transport;
    result.ErrorMessage = AError.Message();
    result.ConnectError = IsConnectError();
    result.StatusCode = 0;
    if (OnException())
      OnException()(AError, ARequestText, IsConnectError());
  };

  const THttpResult answer = ExecuteWaiting();
  if (!answer.Ok) {
    result.ErrorCode = answer.Error.Code;
    result.RequestSent = answer.Error.RequestSent;
    fail(ERESTError(answer.Error.Message, answer.Error.Code));
    return result;
  }
  SetResponse(answer.Response);
  result.StatusCode = answer.Response.StatusCode;
  result.StatusText = answer.Response.StatusText;
  result.ContentType = answer.Response.ContentType;
  // When the HTTP layer left no decoded text, the raw bytes are read as UTF-8.
  result.Content = answer.Response.Content.isEmpty() && !answer.Response.RawBytes.isEmpty()
                       ? QString::fromUtf8(answer.Response.RawBytes)
                       : answer.Response.Content;
  result.RootElement = XmlRootName(result.ContentType, result.Content);
  // Read before RESTRequestAfterExecute clears the flag, so this is true exactly when this answer
  // ends an outage.
  result.Restored = IsConnectError();
  // Cleared before dispatch, so an earlier request's read error does not carry over.
  FDocumentError.clear();
  try {
    RESTRequestAfterExecute();
  } catch (const EZorbenuError& e) {
    fail(e);
  } catch (const std::exception& e) {
    fail(EZorbenuError(QString::fromUtf8(e.what())));
  }
  result.DocumentError = FDocumentError;
  return result;
}

THttpResult TRESTSynchro::ExecuteWaiting() {
  const QCoreApplication* app = QCoreApplication::instance();
  // Off the UI thread the send blocks the caller directly and FInFlight stays unset.
  if (!app || QThread::currentThread() != app->thread())
    return ExecuteSync();
  // The screen keeps painting and the clock keeps ticking; inputs that arrive meanwhile
  // reach the operation queue, which makes them wait or drops them.
  FInFlight = true;
  THttpResult answer;
  QEventLoop loop;
  // answer and loop are captured by reference; they outlive the thread because join runs before
  // the function returns.
  std::thread worker([this, &answer, &loop] {
    try {
      answer = ExecuteSync();
    } catch (const std::exception& e) {
      answer.Ok = false;
      answer.Error.Message = QString::fromUtf8(e.what());
    }
    // A queued quit waits in the event queue, so it still ends the loop even if the worker
    // finishes before loop.exec() starts.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  FInFlight = false;
  return answer;
}

void TRESTSynchro::ProcessXMLResponse() {
  WriteDebugLog(ModuleName() + QStringLiteral(".ProcessXMLResponseXML.Start"));
  auto failed = [this](const QString& AMessage) {
    // Lists filled before the failure keep what was read.
    FDocumentError = AMessage;
    WriteDebugLog(QStringLiteral("!!") + ModuleName() + QStringLiteral(".ProcessXMLResponse: ") +
                  AMessage);
  };
  try {
    // RESTResponse was set by Request through SetResponse before the dispatch.
    ReadCanteenDocument(RESTResponse().Content);
  } catch (const EZorbenuError& e) {
    failed(e.Message());
  } catch (const std::exception& e) {
    failed(QString::fromUtf8(e.what()));
  }
  WriteDebugLog(ModuleName() + QStringLiteral(".ProcessXMLResponse.End"));
}
