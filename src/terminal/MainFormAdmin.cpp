// The way into the administration screen (a double click on the logo, also through the
// notice that covers the screen while the server is away) and the automatic-cancel countdown
// the main window lends to that screen, shown as a shrinking bar in the bottom strip.
#include "terminal/MainForm.h"

#include "admin/AdminForm.h"
#include "admin/LoginGuard.h"
#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "core/LogUtils.h"
#include "reader/CardReadForm.h"
#include "server/RESTAppUpgradeModule.h"
#include "server/RESTSynchroModule.h"
#include "serving/OperationQueue.h"
#include "terminal/ImageBox.h"
#include "terminal/Rectangle.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

namespace {

// Passes taps and double clicks on the notice to the main window, which opens administration
// when they lie on the logo hidden behind it. A tap waits out the double-click time, so that a
// double click counts once and not as a tap as well.
class TOverlayClickFilter : public QObject {
public:
  explicit TOverlayClickFilter(TfrmMain* AForm) : QObject(AForm), FForm(AForm) {
    FTapTimer.setSingleShot(true);
    FTapTimer.setInterval(QApplication::doubleClickInterval());
    QObject::connect(&FTapTimer, &QTimer::timeout, this, [this] { FForm->OverlayTap(FTapPoint); });
  }

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    const QEvent::Type type = AEvent->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
      return QObject::eventFilter(AWatched, AEvent);
    const auto* click = static_cast<QMouseEvent*>(AEvent);
    const QPoint point = static_cast<QWidget*>(AWatched)->mapTo(FForm, click->position().toPoint());
    if (type == QEvent::MouseButtonPress) {
      FPressed = true;
      FPressPoint = point;
    } else if (type == QEvent::MouseButtonDblClick) {
      FPressed = false; // its release is no tap
      FTapTimer.stop();
      FForm->OverlayTap(point);
    } else if (FPressed) {
      FPressed = false;
      if ((point - FPressPoint).manhattanLength() <= QApplication::startDragDistance()) {
        FTapPoint = point;
        FTapTimer.start();
      }
    }
    return true;
  }

private:
  TfrmMain* FForm;
  QTimer FTapTimer;
  bool FPressed = false;
  QPoint FPressPoint;
  QPoint FTapPoint;
};

} // namespace

void TfrmMain::ConnectAdminEvents() {
  Overlay->installEventFilter(new TOverlayClickFilter(this));
}

void TfrmMain::LogoDblClick() {
  // A second double click cannot reach a modal screen, but a notice's click may be queued.
  if (frmAdmin)
    return;
  WriteDebugLog(QStringLiteral("frmMain.LogoDblClick"));
  // The screen and the reload after it are one operation, also when reached through the
  // notice: cards, keys, minute duties and reconnection attempts wait or are dropped.
  const TOperationQueue::TScope operation(FOperations);
  StopAppUpgradeTimer();
  StopReadCard();
  ReconnectTimer->stop();

  QPointer<TfrmAdmin> admin = new TfrmAdmin(this);
  // The screen releases itself when its modal loop ends.
  admin->setAttribute(Qt::WA_DeleteOnClose);
  admin->SetAutoCancelStartProc([this] { StartAutoCancel(); });
  admin->SetAutoCancelStopProc([this] { StopAutoCancel(); });
  if (!FLoginGuard)
    FLoginGuard = std::make_unique<TLoginGuard>();
  admin->SetLoginGuard(FLoginGuard.get());
  const int result = admin->exec();
  if (admin)
    admin->deleteLater();

  if (result == mrEndProgram) {
    CloseLater();
    return;
  }
  if (result == 6 && Config) {
    AutoCancelTimer->setInterval(Config->AutoCancelTimeout() * 1000);
    lblTerminalCode->setText(Config->TerminalCode());
    if (RESTSynchro)
      RESTSynchro->SetBaseURL();
    if (RESTAppUpgrade)
      RESTAppUpgrade->SetBaseURL();
  }
  InitApp();
}

void TfrmMain::OverlayTap(QPoint APoint) {
  const QRect logo(Logo->mapTo(this, QPoint(0, 0)), Logo->size());
  // Bounds included on every side.
  if (APoint.x() >= logo.left() && APoint.x() <= logo.left() + logo.width() &&
      APoint.y() >= logo.top() && APoint.y() <= logo.top() + logo.height())
    LogoDblClick();
}

void TfrmMain::OverlayDblClick() {
  OverlayTap(mapFromGlobal(QCursor::pos()));
}

void TfrmMain::StartAutoCancel() {
  if (AutoCancelTimer->isActive())
    StopAutoCancel();
  // An automatic-cancel time of 0 means none: a Qt timer of 0 ms would fire at once.
  if (AutoCancelTimer->interval() <= 0)
    return;
  AutoCancelTimer->start();
  StartTimeoutProgress(AutoCancelTimer->interval() / 1000);
}

void TfrmMain::StopAutoCancel() {
  if (AutoCancelTimer->isActive())
    AutoCancelTimer->stop();
  StopTimeoutProgress();
}

void TfrmMain::AutoCancelTimerTimer() {
  StopAutoCancel();
  if (frmAdmin)
    frmAdmin->AutoCancelTimeout();
}

void TfrmMain::StartTimeoutProgress(int AMax) {
  StopTimeoutProgress();
  if (AMax <= 0)
    return;
  ProgressBar->setMaximum(AMax - 1);
  ProgressBar->setValue(AMax - 1);
  lblTerminalCode->hide();
  ProgressBar->show();
  ProgressBarUpdateTimer->start();
}

void TfrmMain::StopTimeoutProgress() {
  ProgressBarUpdateTimer->stop();
  ProgressBar->setValue(0);
  ProgressBar->hide();
  lblTerminalCode->show();
}

void TfrmMain::UpdateProgressBarTimerTimer() {
  // The bar stops at empty: a late tick must not push it below its range.
  ProgressBar->setValue(qMax(ProgressBar->minimum(), ProgressBar->value() - 1));
}
