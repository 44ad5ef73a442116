// Connection supervision: the notice over the screen while the server cannot be reached, one
// reconnection attempt every two seconds, and a full reload once the server answers again.
#include "terminal/MainForm.h"

#include "core/Errors.h"
#include "core/LogUtils.h"
#include "core/Texts.h"
#include "server/RESTSynchroModule.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

void TfrmMain::RESTRequestException(const EZorbenuError& E, const QString& AText,
                                    bool AConnectError) {
  WriteDebugLog(QStringLiteral("!!REST exception: ") + E.Message() + QStringLiteral(" \"") + AText +
                QLatin1Char('"'));
  if (AConnectError)
    StartConnectErrorTimer();
}

void TfrmMain::StartConnectErrorTimer() {
  WriteDebugLog(QStringLiteral("BeginConnectError"));
  StopAppUpgradeTimer();
  // A countdown lent to another screen has no meaning while the server is away.
  StopTimeoutProgress();
  ShowNotice(GetText(TTextId::rsConnectionError));
  ReconnectTimer->start();
}

void TfrmMain::StopConnectErrorTimer() {
  WriteDebugLog(QStringLiteral("EndConnectError"));
  ++FConnectErrorEnds;
  ReconnectTimer->stop();
  ShowNotice(QString());
  InitApp();
}

void TfrmMain::ReconnectTimerTimer() {
  WriteDebugLog(QStringLiteral("frmMain.ReconnectTimer event"));
  ReconnectTimer->stop();
  ShowNotice(GetText(TTextId::rsWaitingForConnection));
  const int endsBefore = FConnectErrorEnds;
  LoadInfo();
  // The first answer after an outage restores the connection from inside the request, and
  // that has reloaded everything already; a second reload would only repeat it.
  if (FConnectErrorEnds != endsBefore)
    return;
  if (RESTSynchro && RESTSynchro->RESTResponse().StatusCode == 200) {
    StopConnectErrorTimer();
    return;
  }
  // A failure that is no connection error (a connection cut off while the server starts, for
  // one) arms nothing by itself; without another attempt the notice would stay for good.
  if (!ReconnectTimer->isActive())
    StartConnectErrorTimer();
}

void TfrmMain::RESTRestoreConnection() {
  WriteDebugLog(QStringLiteral("frmMain.RESTRestoreConnection"));
  StopConnectErrorTimer();
}

void TfrmMain::RESTAsyncTimeout() {
  ReconnectTimerTimer();
}
