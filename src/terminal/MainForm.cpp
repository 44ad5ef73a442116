// The main window as an object: construction, ownership, and the window events that lead
// to its behaviour in the other MainForm*.cpp files.
#include "terminal/MainForm.h"

#include "admin/LoginGuard.h"
#include "core/ConfigClass.h"
#include "core/CustomerClass.h"
#include "core/FoodClasses.h"
#include "core/InfoClass.h"
#include "server/FolderFilesClass.h"
#include "serving/OperationQueue.h"
#include "terminal/KeyCommands.h"

#include <QCloseEvent>
#include <QKeyEvent>

// Set near the end of construction and cleared by the destructor only if it still points to this
// window.
TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_StyledBackground);
  setWindowTitle(QStringLiteral("Food Serving Terminal"));
  resize(1024, 768);
  FOperations = new TOperationQueue(this);
  // A pending upgrade is installed between operations, never inside one.
  connect(FOperations, &TOperationQueue::Idle, this, &TfrmMain::InstallPendingUpgrade,
          Qt::QueuedConnection);
  // The screen, the timers and the signal connections are built in that order, all before
  // FormCreate runs.
  CreateLayout();
  CreateTimers();
  ConnectEvents();
  // Assigned before FormCreate so that code run from FormCreate can reach the window through
  // frmMain.
  frmMain = this;
  FormCreate();
}

TfrmMain::~TfrmMain() {
  // FormClose also runs from closeEvent, so here it may run after the window was already closed.
  FormClose();
  FormDestroy();
  if (frmMain == this)
    frmMain = nullptr;
}

void TfrmMain::TakeConfigOwnership(std::unique_ptr<TConfig> AConfig) {
  FConfig = std::move(AConfig);
}

void TfrmMain::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  // FormShow runs only on the first show; later shows just pass the event on.
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TfrmMain::changeEvent(QEvent* AEvent) {
  QWidget::changeEvent(AEvent);
  // FormActivate runs each time the window becomes active, not when it loses activation.
  if (AEvent->type() == QEvent::ActivationChange && isActiveWindow())
    FormActivate();
}

void TfrmMain::resizeEvent(QResizeEvent* AEvent) {
  QWidget::resizeEvent(AEvent);
  FormResize();
}

void TfrmMain::closeEvent(QCloseEvent* AEvent) {
  FormClose();
  AEvent->accept();
}

void TfrmMain::keyReleaseEvent(QKeyEvent* AEvent) {
  // Auto-repeat releases are ignored, so a held key acts only once.
  if (AEvent->isAutoRepeat()) {
    AEvent->ignore();
    return;
  }
  const QString text = AEvent->text();
  // Only the first character of the event's text is used; an empty text gives a null QChar, which
  // matches no character rule.
  FormKeyUp(VirtualKeyCode(*AEvent), text.isEmpty() ? QChar() : text.front(), AEvent->modifiers());
}
