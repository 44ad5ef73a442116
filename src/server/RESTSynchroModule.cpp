#include "server/RESTSynchroModule.h"

#include "core/LogUtils.h"
#include "core/MessageHook.h"
#include "server/CanteenDocuments.h"
#include "server/RESTXml.h"

TRESTSynchro* RESTSynchro = nullptr;

TRESTSynchro::TRESTSynchro(QObject* AParent)
    : TRESTBase(QStringLiteral("RESTSynchro"), QStringLiteral("food"), 10000, AParent) {}

void TRESTSynchro::Request(const QString& ARequestText, const TRESTParams& AParams,
                           bool AShowError) {
  ResetResponse();
  SetShowError(AShowError);
  RESTRequest().ResourceSuffix = ARequestText;
  RESTClient().FallbackCharset = QStringLiteral("UTF-8");
  if (!CheckParams(AParams))
    return;
  PrepareQuery(AParams, QString());
  WriteDebugLog(ModuleName() + QStringLiteral(".Execute"));

  auto fail = [&](const EZorbenuError& AError) {
    WriteDebugLog(QStringLiteral("!!") + ModuleName() + QStringLiteral(" Execute error: ") +
                  AError.Message());
    CheckConnectError(AError, ARequestText);
    if (OnException())
      OnException()(AError, ARequestText, IsConnectError());
    else
      ShowMessage(AError.Message(), TMsgDlgKind::mkInfo);
  };

  const THttpResult result = ExecuteSync();
  if (!result.Ok) {
    fail(ERESTError(result.Error.Message, result.Error.Code));
    return;
  }
  SetResponse(result.Response);
  try {
    RESTRequestAfterExecute();
  } catch (const EZorbenuError& e) {
    fail(e);
  } catch (const std::exception& e) {
    fail(EZorbenuError(QString::fromUtf8(e.what())));
  }
}

void TRESTSynchro::ProcessXMLResponse() {
  WriteDebugLog(ModuleName() + QStringLiteral(".ProcessXMLResponseXML.Start"));
  try {
    ReadCanteenDocument(RESTResponse().Content);
  } catch (const EZorbenuError& e) {
    WriteDebugLog(QStringLiteral("!!") + ModuleName() + QStringLiteral(".ProcessXMLResponse: ") +
                  e.Message());
  } catch (const std::exception& e) {
    WriteDebugLog(QStringLiteral("!!") + ModuleName() + QStringLiteral(".ProcessXMLResponse: ") +
                  QString::fromUtf8(e.what()));
  }
  WriteDebugLog(ModuleName() + QStringLiteral(".ProcessXMLResponse.End"));
}
