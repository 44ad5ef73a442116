// The main window's life: creation, start-up from the server, the clock with its minute
// duties, the keypad, and shutdown.
#include "terminal/MainForm.h"

#include "core/Clock.h"
#include "core/ConfigClass.h"
#include "core/CustomerClass.h"
#include "core/Errors.h"
#include "core/FoodClasses.h"
#include "core/General.h"
#include "core/Globals.h"
#include "core/InfoClass.h"
#include "core/LogUtils.h"
#include "core/Texts.h"
#include "platform/SystemClockSetter.h"
#include "reader/CardReadForm.h"
#include "server/FolderFilesClass.h"
#include "server/RESTAppUpgradeModule.h"
#include "server/RESTSynchroModule.h"
#include "serving/OperationQueue.h"
#include "terminal/ImageBox.h"
#include "terminal/KeyCommands.h"
#include "terminal/VisualStyle.h"
#include "terminal/WrapButton.h"
#include "terminal/ZorbenuApplication.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>

namespace {
// The minute a moment falls in, counted from the date origin.
qint64 MinuteOf(TDateTime ATime) {
  const QTime time = ATime.ToQTime();
  return static_cast<qint64>(ATime.DatePart().Days()) * 24 * 60 + time.hour() * 60 + time.minute();
}
} // namespace

void TfrmMain::FormCreate() {
  if (Config && Config->DebugLog())
    OpenLogFile();
  ProgressBar->hide();
  PriceLayout->hide();
  lblTerminalCode->setText(Config ? Config->TerminalCode() : QString());
  resize(1024, 768);
  FActiveMealIndex = -1;
  FActiveFoodCategIndex = -1;
  TabControl->setCurrentWidget(tabDeliveryOrdered);
  TZorbenuApplication::SetExceptionProc(
      [this](QObject* ASender, const std::exception& E) { AppException(ASender, E); });
  DebugButtonsLayout->hide();
  DebugLayout->hide();

  btnFoodOrdered->SetText(GetText(TTextId::rsFoodOrdered));
  btnFoodFree->SetText(GetText(TTextId::rsFoodFree));
  btnAmountReport->SetText(GetText(TTextId::rsAmountReport));
  btnCustOrders->SetText(QStringLiteral("Objednávky stravníka"));
  btnFoodOrderedCancel->SetText(GetText(TTextId::rsCancel));
  btnFoodOrderedConfirm->SetText(GetText(TTextId::rsConfirm));
  UpdateFoodOrderedButtons();
  btnFoodFreeCancel->SetText(GetText(TTextId::rsCancel));
  btnFoodFreeConfirm->SetText(GetText(TTextId::rsConfirm));
  EnableFoodFreeButtons(false);
  lblPriceText->setText(GetText(TTextId::rsPrice));
  lblLogText->setText(GetText(TTextId::rsDeliveryLog));
  lblNoFoodFree->hide();
  lblNoFoodFree->setText(GetText(TTextId::rsNoFoodFree));
  imgLogin->SetImageIndex(2);

  LoadStyle();
  LoadLogo();
  AutoCancelTimer->setInterval((Config ? Config->AutoCancelTimeout() : 10) * 1000);

  FInfo = std::make_unique<TInfo>();
  Info = FInfo.get();
  FCustomer = std::make_unique<TCustomer>();
  Customer = FCustomer.get();
  FCanteens = std::make_unique<TCanteens>();
  Canteens = FCanteens.get();
  FMeals = std::make_unique<TMeals>();
  Meals = FMeals.get();
  FOrders = std::make_unique<TOrders>();
  Orders = FOrders.get();
  FFoodRemains = std::make_unique<TFoodRemains>();
  FoodRemains = FFoodRemains.get();
  FCustOrdersShown = std::make_unique<TOrders>();
  FAmountRemainsShown = std::make_unique<TFoodRemains>();
  FFolderFiles = std::make_unique<TFolderFiles>();
  FolderFiles = FFolderFiles.get();
  FAppUpgrade = std::make_unique<TAppUpgrade>();
  AppUpgrade = FAppUpgrade.get();

  // The first duties come with the next full minute, after the start-up has loaded the day.
  FLastDutyMinute = MinuteOf(Now());
  TimeDisplayTimer->start();
}

void TfrmMain::LoadStyle() {
  try {
    ApplyVisualStyle(Config ? Config->AppDir() + QStringLiteral("Zorbenu.style") : QString());
  } catch (...) {
    // A broken style file leaves the look as it is; the terminal must still serve.
  }
}

void TfrmMain::LoadLogo() {
  if (!Config)
    return;
  const QString fileName = Config->AppDir() + QStringLiteral("logo.png");
  if (!QFile::exists(fileName))
    return;
  try {
    QPixmap logo;
    if (logo.load(fileName))
      Logo->SetPicture(logo);
  } catch (...) {
    // An unreadable logo keeps the built-in one.
  }
}

void TfrmMain::ShowDate() {
  lblDate->setText(DateToText(true, Date()));
}

void TfrmMain::FormShow() {
  if (RESTSynchro) {
    RESTSynchro->SetBaseURL();
    RESTSynchro->SetOnException(
        [this](const EZorbenuError& E, const QString& AText, bool AConnectError) {
          RESTRequestException(E, AText, AConnectError);
        });
    RESTSynchro->SetOnRestoreConnection([this] { RESTRestoreConnection(); });
  }
  if (RESTAppUpgrade) {
    RESTAppUpgrade->SetBaseURL();
    RESTAppUpgrade->SetOnException(
        [this](const EZorbenuError& E, const QString& AText, bool AConnectError) {
          RESTRequestException(E, AText, AConnectError);
        });
    RESTAppUpgrade->SetOnRestoreConnection([this] { RESTRestoreConnection(); });
    RESTAppUpgrade->SetOnRequestTimeout([this] { RESTAsyncTimeout(); });
  }
  ShowDate();
  AutoStartTimer->start();
}

void TfrmMain::FormActivate() {
  if (!FWindowed && !(windowState() & Qt::WindowFullScreen))
    setWindowState(windowState() | Qt::WindowFullScreen);
}

void TfrmMain::FormResize() {
  LogLayout->resize(static_cast<int>(width() * 0.25), LogLayout->height());
}

void TfrmMain::AutoStartTimerTimer() {
  AutoStartTimer->stop();
  ShowNotice(GetText(TTextId::rsConnecting));
  RunOperation(TOperationKind::Startup, [this] { StartApp(); });
}

void TfrmMain::StartApp() {
  WriteDebugLog(QStringLiteral("frmMain.StartApp (") + (Config ? Config->AppVerStr() : QString()) +
                QLatin1Char(')'));
  InitApp();
}

bool TfrmMain::InitApp() {
  ++FLoadGeneration;
  // The restore of an outage that this load ends is this load; it must not run again.
  FLoading = true;
  StartReadCard(nullptr, [this](const QString& ACardNumber) { CardNumberReady(ACardNumber); });
  Meals->Init();
  bool loaded = LoadInfo();
  loaded = LoadCanteens() && loaded;
  // An empty canteen list is an answer: the connecting notice stays, nothing more is asked.
  if (Canteens->Count() > 0) {
    ShowNotice(QString());
    loaded = StartFoodDelivery() && loaded;
  }
  FLoading = false;
  if (!loaded) {
    // Whatever went wrong (a refused or unreadable answer as much as a lost connection),
    // the terminal cannot serve without the day's data: try again in two seconds.
    WriteDebugLog(QStringLiteral("!!frmMain.InitApp: load failed"));
    StartConnectErrorTimer();
    return false;
  }
  FOutage = false;
  // A downloaded upgrade is installed once this operation has ended and the terminal idles.
  StartAppUpgradeTimer();
  return true;
}

void TfrmMain::TimeDisplayTimerTimer() {
  const TDateTime now = Now();
  // The clock keeps ticking while an operation runs; its duties wait for their turn, and
  // missed minutes make one run.
  if (MinuteOf(now) != FLastDutyMinute)
    RunOperation(TOperationKind::MinuteDuty, [this] { RunMinuteDuties(); });
  lblTime->setText(TimeToText(true, Now()));
}

void TfrmMain::RunMinuteDuties() {
  TDateTime now = Now();
  const qint64 minute = MinuteOf(now);
  // The minute's duties run on the first tick of each minute: normally the one at second 0,
  // but a tick that comes late must not cost the terminal its new serving day or its meal
  // re-selection.
  if (minute != FLastDutyMinute) {
    const bool newDay = minute / (24 * 60) != FLastDutyMinute / (24 * 60);
    FLastDutyMinute = minute;
    if (newDay) {
      ShowDate();
      StartFoodDelivery();
    }
    if (minute % 5 == 0 && SyncServerTime())
      now = Now();
    ActivateActualMeal();
  }
  lblTime->setText(TimeToText(true, now));
}

bool TfrmMain::SyncServerTime() {
  try {
    if (!LoadInfo())
      return false;
    const TDateTime serverTime = Info->ServerDateTime();
    // A server time that did not parse is no time to set the clock to.
    if (serverTime.IsNull())
      return false;
    if (!SystemClockSetter().SetLocalTime(serverTime.ToQDateTime()))
      return false;
    ShowDate();
    return true;
  } catch (...) {
    return false;
  }
}

void TfrmMain::AppException(QObject* ASender, const std::exception& E) {
  const QString className =
      ASender ? QString::fromLatin1(ASender->metaObject()->className()) : QStringLiteral("nil");
  const auto* own = dynamic_cast<const EZorbenuError*>(&E);
  const QString message = own ? own->Message() : QString::fromUtf8(E.what());
  WriteDebugLog(QStringLiteral("!!AppException (") + className + QStringLiteral("): ") + message);
}

void TfrmMain::FormKeyUp(int AKey, QChar AKeyChar, Qt::KeyboardModifiers AShift) {
  WriteDebugLog(QStringLiteral("frmMain.FormKeyUp (Key=") + QString::number(AKey) +
                QStringLiteral(", KeyChar='") +
                (AKeyChar.isNull() ? QString() : QString(AKeyChar)) + QStringLiteral("')"));
  RunInput([this, AKey, AKeyChar, AShift] {
    const TKeyCommand command = KeyCommand(AKey, AKeyChar, AShift, ActiveView());
    switch (command.Action) {
    case TKeyAction::None:
      break;
    case TKeyAction::FoodOrdered:
      btnFoodOrderedClick();
      break;
    case TKeyAction::FoodFree:
      btnFoodFreeClick();
      break;
    case TKeyAction::AmountReport:
      btnAmountReportClick();
      break;
    case TKeyAction::SelectMeal:
      SetActiveMeal(command.MealNumber);
      break;
    case TKeyAction::ConfirmOrdered:
      ConfirmFoodOrderedDelivery();
      break;
    case TKeyAction::ConfirmFree:
      ConfirmFoodFreeDelivery();
      break;
    case TKeyAction::CancelOrdered:
      CancelFoodOrderedDelivery();
      break;
    case TKeyAction::CancelFree:
      CancelFoodFreeDelivery(false);
      break;
    case TKeyAction::ToggleLogView:
      LogMemoClick();
      break;
    }
  });
}

void TfrmMain::FormClose() {
  if (FClosed)
    return;
  FClosed = true;
  FOperations->Shutdown();
  TimeDisplayTimer->stop();
  StopReadCard();
  FAppUpgrade.reset();
  AppUpgrade = nullptr;
  FFolderFiles.reset();
  FolderFiles = nullptr;
  FFoodRemains.reset();
  FoodRemains = nullptr;
  FCustOrdersShown.reset();
  FAmountRemainsShown.reset();
  FOrders.reset();
  Orders = nullptr;
  FMeals.reset();
  Meals = nullptr;
  FCanteens.reset();
  Canteens = nullptr;
  FCustomer.reset();
  Customer = nullptr;
  FInfo.reset();
  Info = nullptr;
  WriteDebugLog(QStringLiteral("frmMain.CloseApp"));
  if (FConfig) {
    if (Config == FConfig.get())
      Config = nullptr;
    FConfig.reset();
  }
}

void TfrmMain::FormDestroy() {
  TZorbenuApplication::SetExceptionProc(nullptr);
  CloseLogFile();
}
