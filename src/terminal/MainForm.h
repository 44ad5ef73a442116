#pragma once

#include <QWidget>

#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "server/HandOutCheck.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class TAlignLayout;
class TAppUpgrade;
class TCanteens;
class TConfig;
class TLoginGuard;
class TCurrency;
class TCustomer;
class TCustomerPanel;
class TFoodFreeButton;
class TFoodRemains;
class TFolderFiles;
class TImageBox;
class TInfo;
class TMealButton;
class TMeals;
class TOrders;
class TRectangle;
class TScrollBox;
class TTouchArea;
class TVirtualGrid;
class TWrapButton;
class EZorbenuError;
class TOperationQueue;
class TRESTParams;
class TfrmMsgDlg;
struct TRESTResult;
enum class TOperationKind;
class TCardFeedback;
struct TDishAllergens;
enum class TCardOutcome;

// The five views of the serving screen, one page of TabControl each.
enum class TMainView { FoodOrdered, FoodFree, AmountReport, CustOrders, Log };

// The serving terminal's main window. Its behaviour is spread over several source files by
// concern: MainFormLayout.cpp (the screen), MainFormStartup.cpp (creation, start-up, clock,
// keys, shutdown), MainFormMeals.cpp (meal periods), MainFormViews.cpp (switching views and
// notices); the delivery, free-food, report, connection and upgrade behaviour live in files
// of their own.
class TfrmMain : public QWidget {
  Q_OBJECT
public:
  // Builds the screen and runs FormCreate: the program-wide records and lists exist
  // afterwards. The REST modules and the card-read dialog are not touched here.
  explicit TfrmMain(QWidget* AParent = nullptr);
  ~TfrmMain() override;

  // The configuration is released by the window when it closes, after everything that may
  // still log (the program entry hands it over; tests keep their own).
  void TakeConfigOwnership(std::unique_ptr<TConfig> AConfig);
  // Development aid: an ordinary window instead of full screen.
  void SetWindowed(bool AWindowed) { FWindowed = AWindowed; }
  bool Windowed() const { return FWindowed; }

  // ---- One operation at a time (MainFormOperations.cpp) ----
  // Every input of the screen runs through here: a card, a key, a tap, a timer duty, an
  // upgrade step, the reload after an outage. See TOperationQueue for what waits.
  bool RunOperation(TOperationKind AKind, std::function<void()> AWork);
  // A key or tap: dropped while an operation runs or while the server is away.
  bool RunInput(std::function<void()> AWork);
  TOperationQueue* Operations() const { return FOperations; }
  // The server cannot be reached (or the last load failed) and the notice says so.
  bool ConnectionLost() const;
  // Sends one canteen-service request as part of the running operation. A status 500 shows
  // the server's text as a warning before the result is handed back.
  TRESTResult SendRequest(const QString& ACommand, const TRESTParams& AParams);
  // A downloaded upgrade may be installed now: nothing runs or waits, no window is modal, no
  // panel is queued and no sale is being put together.
  bool IdleForUpgrade() const;

  // ---- Creation, start-up, clock, keys, shutdown (MainFormStartup.cpp) ----
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormResize();
  void FormClose();
  void FormDestroy();
  void StartApp();
  // Loads everything from the server; false when a load failed, in which case the terminal
  // tries again every two seconds.
  bool InitApp();
  void AutoStartTimerTimer();
  void TimeDisplayTimerTimer();
  // The duties of the minute(s) since they last ran: new day, clock synchronisation, period.
  void RunMinuteDuties();
  bool SyncServerTime();
  void AppException(QObject* ASender, const std::exception& E);
  // AKey: the virtual key code (8 backspace, 13 enter, 109 keypad minus, ...).
  void FormKeyUp(int AKey, QChar AKeyChar, Qt::KeyboardModifiers AShift);
  void LoadStyle();
  void LoadLogo();
  // "Pondelok, 02.05.2022" into lblDate.
  void ShowDate();

  // ---- Meal periods (MainFormMeals.cpp) ----
  // Each returns whether its answer arrived (status 200).
  bool LoadInfo();
  bool LoadCanteens();
  bool LoadMeals(const QString& ACanteenCode, bool AResetActiveMealIndex);
  bool StartFoodDelivery();
  void CreateMealsButtons();
  void ShowMealsButtons(bool AShowAll);
  void ActivateActualMeal();
  void SetActiveMeal(int ANumber);
  void MealSelect(TMealButton* AMealButton, bool AIsButtonClick);
  void MealButtonClick(TMealButton* ASender);
  // The meal buttons in strip order.
  QList<TMealButton*> MealButtons() const;

  // ---- Views and notices (MainFormViews.cpp) ----
  TMainView ActiveView() const;
  void ShowNotice(const QString& AText);
  void ShowOverlay();
  void HideOverlay();
  void PressTabButton(QPushButton* AButton);
  void SetDeliveryType(int AFood);
  void TabControlChange();
  void ShowCustomerInfo();
  void HideCustomerInfo();
  void btnFoodOrderedClick();
  void btnFoodFreeClick();
  void btnAmountReportClick();
  void btnCustOrdersClick();

  // ---- Debug strip (MainFormDebug.cpp), hidden for the whole run ----
  void btnExitClick();
  void btnStartClick();
  void btnTestClick();
  void btnClearMemoClick();

  // ---- Ordered-food delivery ----
  // A card text from the reader: served now, or after the operation that runs. While the
  // unknown-card message is up, that message closes so the card is served at once.
  void CardNumberReady(const QString& ACardNumber);
  void ProcessCard(const QString& ACardNumber);
  void ResumeReadCardTimerTimer();
  void CustomerInfoLayoutClick();
  void UpdateFoodOrderedButtons();
  void ConfirmFoodOrderedDelivery();
  void CancelFoodOrderedDelivery();
  void btnFoodOrderedConfirmClick();
  void btnFoodOrderedCancelClick();
  void FoodOrderedLayoutResize();
  // One entry of the delivery log (LogMemo and the log file).
  void AddDeliveryLog(const QString& AText);
  // Identifies the diner by card into Customer; false (with the reason shown or logged)
  // otherwise. A failed lookup leaves the diner who was identified before.
  bool LoadCustomerData(const QString& ACardNumber);
  // Loads the diner with that personal id into ACustomer.
  bool LoadCustomerData(const QString& APid, TCustomer* ACustomer);
  bool LoadOrders();
  void AddDelivery(const QString& AOrderId, const QString& ACustomerPid,
                   const QString& ACustomerCard, const QString& ACustomerName,
                   const QString& ACustomerPublicMsg, const QString& AMealCode, int AFoodNumber,
                   const QString& AFoodName);
  void RemoveTopDeliveryOrdered(bool ALogCancelled);
  void UpdateFoodOrderedLayoutHeight();
  // The delivery queue, top first.
  QList<TCustomerPanel*> DeliveryPanels() const;
  // What the top panel carries; empty when the queue is empty.
  QString FirstOrderId() const;
  QString FirstOrderCustomerPid() const;
  QString FirstOrderCustomerCard() const;
  QString FirstOrderCustomerName() const;
  QString FirstOrderFoodName() const;

  // ---- Opt-in additions, inert while their keys are off ----
  // A sound and a flash of the diner area for how a card ended (CardFeedback, in
  // MainFormFeedback.cpp).
  void CardFeedback(TCardOutcome AOutcome);
  // The allergen line of the queued panel of that order (ShowAllergens, in
  // MainFormAllergens.cpp); an empty id means the panel added last.
  void ShowDeliveryAllergens(const QString& AOrderId, const QList<TDishAllergens>& ADishes);

  // ---- Free-food sale ----
  void CreateFoodFreeButtons();
  void LoadFoodFreePrices();
  void EnableFoodFreeButtons(bool AEnabled);
  void ConfirmFoodFreeDelivery();
  void CancelFoodFreeDelivery(bool AHidePrices);
  void btnFoodFreeConfirmClick();
  void btnFoodFreeCancelClick();
  void FoodFreeButtonClick(TFoodFreeButton* ASender);
  // Sum of the prices and number of the selected dishes.
  void GetFoodFreeInfo(TCurrency& APrice, int& ASelected);
  int SelectedFoodFreeCount() const;
  void ShowFoodFreePrice(TCurrency APrice);
  void ActivateFoodFreeCategory(QChar ACategory);
  void ActivateFoodFreeCategory(int AIndex);
  // Dishes are selected for the diner shown: a card presented now must not take over the sale.
  bool FoodFreeSaleInProgress() const;
  // The active meal period was selected in the free-food view; APreviousMealIndex is the one
  // active before.
  void FoodFreeMealSelected(int APreviousMealIndex);
  // The dish buttons in layout order.
  QList<TFoodFreeButton*> FoodFreeButtons() const;

  // ---- Report views ----
  void LoadAmountReportData(const class TMealItem* AMealItem);
  void ClearAmountReportData();
  // Cell texts of the report grids; empty outside the loaded rows.
  QString GridAmountReportGetValue(int ACol, int ARow) const;
  void LoadCustOrders();
  // What the two report views show, kept apart from the lists other requests refill.
  const TOrders* CustOrdersShown() const { return FCustOrdersShown.get(); }
  const TFoodRemains* AmountRemainsShown() const { return FAmountRemainsShown.get(); }
  void ClearCustOrders();
  QString GridCustOrdersGetValue(int ACol, int ARow) const;
  void GridCustOrdersSelChanged();
  void ShowCustOrdersDetails();
  // Two-line headers, 50 high, wrapped and centred.
  void FormatGridHeader(TVirtualGrid* AGrid);
  void LogMemoClick();

  // ---- Connection supervision and administration access ----
  void RESTRequestException(const EZorbenuError& E, const QString& AText, bool AConnectError);
  void RESTRestoreConnection();
  void RESTAsyncTimeout();
  // Into the connection-lost state (notice, retry timer) and out of it (reload everything).
  void StartConnectErrorTimer();
  void StopConnectErrorTimer();
  void ReconnectTimerTimer();
  void LogoDblClick();
  void AutoCancelTimerTimer();
  void UpdateProgressBarTimerTimer();
  // APoint in window coordinates; administration opens when it lies on the logo.
  void OverlayTap(QPoint APoint);
  void OverlayDblClick();
  // The automatic-cancel period lent to the administration screen, with its countdown bar.
  void StartAutoCancel();
  void StopAutoCancel();
  void StartTimeoutProgress(int AMax);
  void StopTimeoutProgress();

  // ---- Self-upgrade ----
  // A downloaded upgrade is waiting to be installed.
  bool AppUpgradeAvailable() const;
  // True when the update script was launched and the program is ending; the window then
  // closes from the event loop.
  bool PerformAppUpgrade();
  // Installs a downloaded upgrade when the terminal is idle (see IdleForUpgrade).
  void InstallPendingUpgrade();
  void StartAppUpgradeTimer();
  void StopAppUpgradeTimer();
  void AppUpgradeTimerTimer();
  // The steps between: listing, choosing and downloading (completions of RESTAppUpgrade).
  void AppUpgradeCheck();
  void AppUpgradeFileListAvailable();
  void AppUpgradeGetFile();
  void AppUpgradeProc();

  // ---- State ----
  int ActiveMealIndex() const { return FActiveMealIndex; }
  int ActiveFoodCategIndex() const { return FActiveFoodCategIndex; }

  // ---- The screen (laid out in MainFormLayout.cpp) ----
  QWidget* MainLayout = nullptr;
  QWidget* TopLayout = nullptr;
  QWidget* LogoLayout = nullptr;
  TImageBox* Logo = nullptr;
  TTouchArea* SpaceLayout = nullptr;
  TImageBox* imgLogin = nullptr;
  TTouchArea* lblSpace = nullptr;
  TTouchArea* CustomerInfoLayout = nullptr;
  QLabel* lblCustomerPid = nullptr;
  QLabel* lblCustomerName = nullptr;
  QWidget* TabControlButtonsLayout = nullptr;
  TWrapButton* btnFoodOrdered = nullptr;
  TWrapButton* btnFoodFree = nullptr;
  TWrapButton* btnAmountReport = nullptr;
  TWrapButton* btnCustOrders = nullptr;
  QWidget* TimeLayout = nullptr;
  QLabel* lblDate = nullptr;
  QLabel* lblTime = nullptr;

  QWidget* CenterLayout = nullptr;
  QWidget* CenterTopLayout = nullptr;
  TScrollBox* MealsScrollBox = nullptr;
  QWidget* MealsLayout = nullptr;
  QWidget* LogLayout = nullptr;
  QPlainTextEdit* LogMemo = nullptr;
  QWidget* TabLayout = nullptr;
  QStackedWidget* TabControl = nullptr;
  QWidget* tabDeliveryOrdered = nullptr;
  QWidget* tabDeliveryFree = nullptr;
  QWidget* tabAmountReport = nullptr;
  QWidget* tabCustOrders = nullptr;
  QWidget* tabLog = nullptr;

  // Ordered food.
  QWidget* FoodOrderedMainLayout = nullptr;
  QWidget* FoodOrderedButtonsLayout = nullptr;
  TWrapButton* btnFoodOrderedCancel = nullptr;
  TWrapButton* btnFoodOrderedConfirm = nullptr;
  TScrollBox* FoodOrderedScrollBox = nullptr;
  QWidget* FoodOrderedLayout = nullptr;

  // Free food.
  QWidget* FoodFreeMainLayout = nullptr;
  QWidget* FoodFreeButtonsLayout = nullptr;
  TWrapButton* btnFoodFreeCancel = nullptr;
  TWrapButton* btnFoodFreeConfirm = nullptr;
  QWidget* PriceLayout = nullptr;
  QLabel* lblPriceText = nullptr;
  QLabel* lblPrice = nullptr;
  QWidget* FoodFreeCategsLayout = nullptr;
  QWidget* FoodFreeLayout = nullptr;
  QLabel* lblNoFoodFree = nullptr;

  // Amount recap and the diner's orders.
  TVirtualGrid* GridAmountReport = nullptr;
  TVirtualGrid* GridCustOrders = nullptr;
  QWidget* DetailLayout = nullptr;
  QWidget* MainDishLayout = nullptr;
  QLabel* lblMainCaption = nullptr;
  QLabel* lblMainName = nullptr;
  QLabel* lblCustName = nullptr;
  QWidget* SideDishLayout = nullptr;
  QLabel* lblSideCaption = nullptr;
  QWidget* SideGridLayout = nullptr;

  // Log page.
  QLabel* lblLogText = nullptr;

  // Bottom strip.
  QWidget* BottomLayout = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QLabel* lblTerminalCode = nullptr;

  // Notice over the whole window.
  TRectangle* Overlay = nullptr;
  QLabel* lblNotice = nullptr;

  // Debug strip.
  QWidget* DebugLayout = nullptr;
  QWidget* DebugButtonsLayout = nullptr;
  QPushButton* btnClearMemo = nullptr;
  QPlainTextEdit* DebugMemo = nullptr;
  QLabel* DebugLabel = nullptr;
  QPushButton* btnExit = nullptr;
  QPushButton* btnStart = nullptr;
  QPushButton* btnTest = nullptr;

  // Timers; all stopped until the behaviour that owns them starts them.
  QTimer* AutoStartTimer = nullptr;
  QTimer* TimeDisplayTimer = nullptr;
  QTimer* ReconnectTimer = nullptr;
  QTimer* AutoCancelTimer = nullptr;
  QTimer* ProgressBarUpdateTimer = nullptr;
  QTimer* ResumeReadCardTimer = nullptr;
  QTimer* AppUpgradeTimer = nullptr;

protected:
  void showEvent(QShowEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void keyReleaseEvent(QKeyEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void CreateLayout();
  void CreateTopBar(TAlignLayout* AMainLayout);
  void CreateCenter(TAlignLayout* AMainLayout);
  void CreateBottomBar(TAlignLayout* AMainLayout);
  void CreateOrderedPage();
  void CreateFreePage();
  void CreateReportPages();
  void CreateOverlay(TAlignLayout* AFormLayout);
  void CreateDebugStrip(TAlignLayout* AMainLayout);
  void CreateTimers();
  void ConnectEvents();
  // Puts LogMemo into AContainer below what is there (the log column or the log page).
  void PlaceLogMemo(QWidget* AContainer);
  // Cell sources and selection handling of the report grids (MainFormReports.cpp).
  void ConnectReportEvents();
  // Double clicks on the notice (MainFormAdmin.cpp).
  void ConnectAdminEvents();

  // Closes the window from the event loop; nothing runs after that any more.
  void CloseLater();
  // The sale must be sold to the diner and period it was put together for.
  bool FoodFreeSaleStillValid() const;
  // A hand-out or sale sent without a usable answer is decided by the diner's orders on the
  // server. False while they cannot be read (asked again once the connection is back).
  bool SettleHandOut();
  // The log line ALogPrefix + AText and AText as an error message.
  void ShowHandOutError(const QString& ALogPrefix, const QString& AText);
  // What a sale that went through leaves on the screen.
  void FinishFoodFreeSale();

  TOperationQueue* FOperations = nullptr; // child of this window
  // The unknown-card message while it is up.
  QPointer<TfrmMsgDlg> FUnknownCardMsg;
  // Counts full loads, so that a reload queued after an outage is skipped when one ran since.
  int FLoadGeneration = 0;
  bool FLoading = false;
  // The connection-lost state: the notice is up and the two-second attempts run.
  bool FOutage = false;
  // The period the dish buttons were built for, and whom the current selection is for.
  int FFoodFreeMealIndex = -1;
  QString FFoodFreeSalePid;
  std::unique_ptr<TOrders> FCustOrdersShown;
  std::unique_ptr<TFoodRemains> FAmountRemainsShown;

  int FActiveMealIndex = -1;
  int FActiveFoodCategIndex = -1;
  QWidget* FPrevTab = nullptr;
  bool FReturnToFoodOrdered = false;
  // The hand-out or sale whose outcome is still unknown.
  struct TUnsettledHandOut {
    THandOut HandOut;
    QString LogText;
    // The message when the server turns out not to have done it.
    QString ErrorText;
    QPointer<TCustomerPanel> Panel;
  };
  std::optional<TUnsettledHandOut> FUnsettled;

  bool FWindowed = false;
  bool FShown = false;
  bool FClosed = false;
  // The minute whose duties have run (minutes since the date origin).
  qint64 FLastDutyMinute = 0;
  std::unique_ptr<TConfig> FConfig;
  std::unique_ptr<TInfo> FInfo;
  std::unique_ptr<TCustomer> FCustomer;
  std::unique_ptr<TCanteens> FCanteens;
  std::unique_ptr<TMeals> FMeals;
  std::unique_ptr<TOrders> FOrders;
  std::unique_ptr<TFoodRemains> FFoodRemains;
  std::unique_ptr<TFolderFiles> FFolderFiles;
  std::unique_ptr<TAppUpgrade> FAppUpgrade;
  // Made on the first card with feedback switched on.
  TCardFeedback* FCardFeedback = nullptr;
  // Wrong administrator passwords count across openings of the administration screen.
  std::unique_ptr<TLoginGuard> FLoginGuard;
};

// The program's main window; set while it exists.
extern TfrmMain* frmMain;
