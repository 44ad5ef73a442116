// One operation at a time: every input of the serving screen runs to its end before the next
// one starts, and a request's result belongs to the operation that sent it.
#include "terminal/MainForm.h"

#include "admin/MsgDlgForm.h"
#include "core/CustomerClass.h"
#include "core/LogUtils.h"
#include "server/RESTSynchroModule.h"
#include "serving/OperationQueue.h"
#include "terminal/CustomerPanel.h"

#include <QApplication>
#include <QTimer>

bool TfrmMain::RunOperation(TOperationKind AKind, std::function<void()> AWork) {
  return FOperations->Submit(AKind, std::move(AWork));
}

bool TfrmMain::RunInput(std::function<void()> AWork) {
  // The notice covers the screen: what the key or tap was meant for is not there.
  if (ConnectionLost()) {
    WriteDebugLog(QStringLiteral("frmMain: input ignored, connection lost"));
    return false;
  }
  return FOperations->Submit(TOperationKind::Input, std::move(AWork));
}

bool TfrmMain::ConnectionLost() const {
  return FOutage || (RESTSynchro && RESTSynchro->IsConnectError());
}

TRESTResult TfrmMain::SendRequest(const QString& ACommand, const TRESTParams& AParams) {
  if (!RESTSynchro)
    return TRESTResult();
  // A handler called directly (not through RunOperation) still makes what arrives wait.
  const TOperationQueue::TScope scope(FOperations);
  TRESTResult result = RESTSynchro->Request(ACommand, AParams);
  if (result.StatusCode == 500)
    ShowMsgDlg(result.Content, TMsgDlgKind::mkWarning, {TMsgDlgButton::dbOK},
               TMsgDlgButton::dbNone);
  return result;
}

bool TfrmMain::IdleForUpgrade() const {
  if (FClosed || FOperations->Busy() || QApplication::activeModalWidget())
    return false;
  if (!DeliveryPanels().isEmpty() || SelectedFoodFreeCount() > 0)
    return false;
  return true;
}

void TfrmMain::InstallPendingUpgrade() {
  if (!AppUpgradeAvailable() || !IdleForUpgrade())
    return;
  RunOperation(TOperationKind::UpgradeStep, [this] {
    // Something may have come in between the check and this turn.
    if (AppUpgradeAvailable() && DeliveryPanels().isEmpty() && SelectedFoodFreeCount() == 0 &&
        !QApplication::activeModalWidget())
      PerformAppUpgrade();
  });
}

void TfrmMain::CloseLater() {
  FOperations->Shutdown();
  QTimer::singleShot(0, this, [this] { close(); });
}
