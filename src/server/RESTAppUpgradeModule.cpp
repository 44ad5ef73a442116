/*
 * Drives the upgrade file service: it lists the server's upgrade folder into FolderFiles and
 * downloads one zip to disk. Request builds the query through the TRESTBase helpers, starts the
 * repeating time-out timer and sends an asynchronous GET. Its completion stores the response and
 * then calls the caller's callback. FInFlight and FRequestNumber are shared by Request, its
 * completion and the timer: the first blocks overlapping requests, and the second lets the
 * completion of an older request number return without effect. ProcessXMLResponse reads a listing
 * and ProcessStreamResponse writes a download body.
 */
#include "server/RESTAppUpgradeModule.h"

#include "core/LogUtils.h"
#include "platform/HttpAsyncClient.h"
#include "server/FolderFilesClass.h"
#include "server/RESTXml.h"

#include <QSaveFile>
#include <QTimer>

TRESTAppUpgrade* RESTAppUpgrade = nullptr;

namespace {
const QString ProductTag = QStringLiteral("ZORBENU");
constexpr int UpgradeTimeoutMs = 60000;
} // namespace

TRESTAppUpgrade::TRESTAppUpgrade(QObject* AParent)
    : TRESTBase(QStringLiteral("RESTAppUpgrade"), QStringLiteral("files"), UpgradeTimeoutMs,
                AParent),
      FAsync(new THttpAsyncClient(this)) {
  // The timer repeats, so it keeps ticking through a long exchange; each tick is ignored while one
  // is in flight, and the first tick after it ends logs and stops the timer.
  RequestTimeoutTimer()->setSingleShot(false);
  connect(RequestTimeoutTimer(), &QTimer::timeout, this, [this] { RequestTimeoutTimerTimer(); });
}

TRESTAppUpgrade::~TRESTAppUpgrade() = default;

QString TRESTAppUpgrade::DownloadFolder() {
  return QStringLiteral("update_") + ProductTag;
}

void TRESTAppUpgrade::Request(const QString& ARequestText,
                              TRequestCompleted AOnRequestCompletedProc,
                              const TRESTParams& AParams) {
  // A running download is never superseded: the next listing waits for the next check.
  if (RequestTimeoutTimer()->isActive() || FInFlight)
    return;
  try {
    ResetResponse();
    RESTRequest().ResourceSuffix = ARequestText;
    // A download stays raw bytes whatever its content type says.
    RESTClient().FallbackCharset =
        ARequestText.compare(QLatin1String("download"), Qt::CaseInsensitive) == 0
            ? QString()
            : QStringLiteral("UTF-8");
    CheckParams(AParams);
    PrepareQuery(AParams, QString());
    WriteDebugLog(ModuleName() + QStringLiteral(".ExecuteAsync"));
    THttpRequest request = BuildHttpRequest();
    // The time-out here is one of inactivity; a body larger than FMaxBodyBytes makes the exchange
    // fail.
    request.InactivityTimeoutMs = RESTRequest().TimeoutMs;
    request.MaxBodyBytes = FMaxBodyBytes;
    RequestTimeoutTimer()->start();
    // The number is taken before Get starts so the completion can check it; a completion carrying
    // an older number returns without touching FInFlight, the timer or the callback.
    const quint64 number = ++FRequestNumber;
    FInFlight = true;
    FAsync->Get(request, [this, number,
                          done = std::move(AOnRequestCompletedProc)](const THttpResult& AResult) {
      if (number != FRequestNumber)
        return;
      FInFlight = false;
      // A failure stops the timer and is only logged; the callback never runs, so the caller sees
      // no outcome.
      if (!AResult.Ok) {
        RequestTimeoutTimer()->stop();
        WriteDebugLog(AResult.Error.Code == THttpError::TimedOut
                          ? QStringLiteral("RESTAppUpgrade.Request TIMEOUT")
                          : QStringLiteral("!!") + ModuleName() +
                                QStringLiteral(" Execute error: ") + AResult.Error.Message);
        return;
      }
      // The response is stored before the callback, so the callback can read it; the timer is left
      // running here.
      SetResponse(AResult.Response);
      if (done)
        done();
    });
  } catch (const EZorbenuError& e) {
    // A failure while the request is being built stops the timer again, is logged, and goes to
    // CheckConnectError.
    RequestTimeoutTimer()->stop();
    WriteDebugLog(QStringLiteral("!!") + ModuleName() + QStringLiteral(" Execute error: ") +
                  e.Message());
    CheckConnectError(e, ARequestText);
  } catch (const std::exception& e) {
    RequestTimeoutTimer()->stop();
    // A standard exception is wrapped as EZorbenuError so that CheckConnectError always receives
    // the same type.
    const EZorbenuError error(QString::fromUtf8(e.what()));
    WriteDebugLog(QStringLiteral("!!") + ModuleName() + QStringLiteral(" Execute error: ") +
                  error.Message());
    CheckConnectError(error, ARequestText);
  }
}

void TRESTAppUpgrade::RequestFileList(TRequestCompleted AOnRequestCompletedProc) {
  WriteDebugLog(QStringLiteral("RESTAppUpgrade.RequestFileList"));
  // The listing is emptied before the request is sent, so a failed request leaves FolderFiles
  // empty.
  if (FolderFiles)
    FolderFiles->Init();
  // This puts back the normal answer cap, undoing any cap a download set through SetMaxBodyBytes.
  FMaxBodyBytes = CanteenAnswerMaxBytes;
  TRESTParams params;
  // The folder becomes "update_zorbenu", and the pattern accepts names such as
  // "zorbenu_01_06.zip".
  params.AddPair(QStringLiteral("folder"), QStringLiteral("update_") + ProductTag.toLower());
  params.AddPair(QStringLiteral("regex"),
                 ProductTag.toLower() + QStringLiteral("_\\d\\d_\\d\\d\\.zip"));
  Request(QStringLiteral("files"), std::move(AOnRequestCompletedProc), params);
}

void TRESTAppUpgrade::RequestTimeoutTimerTimer() {
  // Bytes still moving: the HTTP layer ends the exchange after a silence, not this timer.
  if (FInFlight)
    return;
  RequestTimeoutTimer()->stop();
  WriteDebugLog(QStringLiteral("RESTAppUpgrade.Request TIMEOUT"));
}

void TRESTAppUpgrade::ProcessXMLResponse() {
  WriteDebugLog(ModuleName() + QStringLiteral(".ProcessXMLResponse.Start"));
  // The destructor of TEndLine writes the End line on every exit, including early returns and
  // throws.
  struct TEndLine {
    QString Text;
    ~TEndLine() { WriteDebugLog(Text); }
  } endLine{ModuleName() + QStringLiteral(".ProcessXMLResponse.End")};

  pugi::xml_document document;
  QString error;
  if (!ParseRESTXml(RESTResponse().Content, document, error))
    throw EZorbenuError(error);
  const pugi::xml_node root = document.document_element();
  if (!root)
    return;
  if (!SameName(root.name(), "folderFiles")) {
    WriteDebugLog(QStringLiteral("!!Unknown XML response: ") + NodeName(root));
    return;
  }
  // Without a FolderFiles object, the listing is read and then dropped.
  if (!FolderFiles)
    return;
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || !SameName(child.name(), "file"))
      continue;
    // Each direct "file" child becomes one listing item, built from its file, size and time
    // fields.
    FolderFiles->AddItem(FieldText(child, "file", true), FieldText(child, "size", true),
                         FieldText(child, "time", true));
  }
}

void TRESTAppUpgrade::ProcessStreamResponse() {
  WriteDebugLog(ModuleName() + QStringLiteral(".ProcessStreamResponse.Start"));
  // Without a target file name, the body is dropped without writing anything and without raising.
  if (FUpgradeFileName.isEmpty())
    return;
  // Written beside the target and renamed over it at the end, so a write that fails half
  // way never leaves a cut-off zip that would pass for a download.
  QSaveFile file(FUpgradeFileName);
  if (!file.open(QIODevice::WriteOnly))
    throw EZorbenuError(
        QStringLiteral("Cannot create file '%1': %2").arg(FUpgradeFileName, file.errorString()));
  const QByteArray& body = RESTResponse().RawBytes;
  // A short write or a failed commit raises; the QSaveFile is then never committed, so the target
  // file is left unchanged.
  if (file.write(body) != body.size() || !file.commit())
    throw EZorbenuError(
        QStringLiteral("Cannot write file '%1': %2").arg(FUpgradeFileName, file.errorString()));
}
