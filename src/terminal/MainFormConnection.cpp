// Connection supervision: the notice over the screen while the server cannot be reached, one
// reconnection attempt every two seconds, and a full reload once the server answers again.
#include "terminal/MainForm.h"

#include "core/Errors.h"
#include "core/FoodClasses.h"
#include "core/Globals.h"
#include "core/LogUtils.h"
#include "core/Texts.h"
#include "server/RESTSynchroModule.h"
#include "serving/OperationQueue.h"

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
  FOutage = true;
  StopAppUpgradeTimer();
  // A countdown lent to another screen has no meaning while the server is away.
  StopTimeoutProgress();
  ShowNotice(GetText(TTextId::rsConnectionError));
  ReconnectTimer->start();
}

void TfrmMain::StopConnectErrorTimer() {
  WriteDebugLog(QStringLiteral("EndConnectError"));
  FOutage = false;
  ReconnectTimer->stop();
  ShowNotice(QString());
  InitApp();
  // A hand-out or sale left undecided by the outage is decided first thing.
  if (FUnsettled)
    SettleHandOut();
}

void TfrmMain::ReconnectTimerTimer() {
  WriteDebugLog(QStringLiteral("frmMain.ReconnectTimer event"));
  ReconnectTimer->stop();
  const int generation = FLoadGeneration;
  RunOperation(TOperationKind::Reconnect, [this, generation] {
    // The administration screen or a reload after the server answered has loaded everything
    // since this attempt was due.
    if (FClosed || generation != FLoadGeneration)
      return;
    ShowNotice(GetText(TTextId::rsWaitingForConnection));
    // An answer restores the connection from inside the request; the reload is this attempt's.
    FLoading = true;
    const bool answered = LoadInfo();
    FLoading = false;
    if (answered) {
      StopConnectErrorTimer();
      return;
    }
    // A failure that is no connection error (a connection cut off while the server starts, for
    // one) arms nothing by itself; without another attempt the notice would stay for good.
    if (!ReconnectTimer->isActive())
      StartConnectErrorTimer();
  });
}

void TfrmMain::RESTRestoreConnection() {
  WriteDebugLog(QStringLiteral("frmMain.RESTRestoreConnection"));
  // Called from inside the request that got the answer: that request's caller reads its own
  // result first, and the reload runs as an operation of its own afterwards.
  ReconnectTimer->stop();
  if (FLoading)
    return; // the load under way reloads everything already
  const int generation = FLoadGeneration;
  FOperations->Post(TOperationKind::Restore, [this, generation] {
    // A reconnection attempt or the administration screen has reloaded since.
    if (generation != FLoadGeneration)
      return;
    StopConnectErrorTimer();
  });
}

void TfrmMain::RESTAsyncTimeout() {
  ReconnectTimerTimer();
}
