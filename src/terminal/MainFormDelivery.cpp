// Ordered-food delivery: a card identifies the diner, his servable orders queue up as diner
// panels, and the staff hand out (confirm) or drop (cancel) the top one. Also the delivery
// log lines and the sign-out tap on the diner area.
#include "terminal/MainForm.h"

#include "admin/MsgDlgForm.h"
#include "core/CardFeedback.h"
#include "core/Clock.h"
#include "core/ConfigClass.h"
#include "core/CustomerClass.h"
#include "core/FoodClasses.h"
#include "core/General.h"
#include "core/Globals.h"
#include "core/LogUtils.h"
#include "core/Texts.h"
#include "reader/CardReadForm.h"
#include "server/CanteenDocuments.h"
#include "server/RESTSynchroModule.h"
#include "serving/OperationQueue.h"
#include "terminal/AllergenLine.h"
#include "terminal/CustomerPanel.h"
#include "terminal/FlowLayout.h"
#include "terminal/LayoutSupport.h"
#include "terminal/WrapButton.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include <memory>
#include <vector>

namespace {
constexpr int PictureUnknownCard = 18;

bool ShowCustomerNames() {
  return Config ? Config->ShowCustomerName() : true;
}

int MinutesSinceMidnight(TDateTime ATime) {
  const QTime time = ATime.ToQTime();
  return time.hour() * 60 + time.minute();
}

// Puts the diner record back as it was when the guard was made, however the scope is left.
class TCustomerRestore {
public:
  explicit TCustomerRestore(TCustomer& ACustomer) : FCustomer(ACustomer) {
    FSaved.CopyFrom(ACustomer);
  }
  ~TCustomerRestore() { FCustomer.CopyFrom(FSaved); }
  TCustomerRestore(const TCustomerRestore&) = delete;
  TCustomerRestore& operator=(const TCustomerRestore&) = delete;

private:
  TCustomer& FCustomer;
  TCustomer FSaved;
};

// One order that passed the filter, taken out of Orders before any further request: a
// message shown by a request runs its own event loop, in which a card may refill Orders.
struct TServableOrder {
  QString Id;
  QString CustomerPid;
  QString CustomerCard;
  QString CustomerName;
  QString MealCode;
  int FoodNumber = 0;
  QString FoodText;
  QList<TDishAllergens> Allergens;
};

// "OBED Ján Novák - VYDANÉ\r\n3. Rezeň" from what the panel shows.
QString DeliveryLogText(const TCustomerPanel& APanel, TTextId AOutcome) {
  return APanel.MealCode() + QLatin1Char(' ') + APanel.CustomerName() + QStringLiteral(" - ") +
         GetText(AOutcome) + QStringLiteral("\r\n") + QString::number(APanel.FoodNumber()) +
         QStringLiteral(". ") + APanel.FoodName();
}
} // namespace

void TfrmMain::CardNumberReady(const QString& ACardNumber) {
  HideReadCard();
  WriteDebugLog(QStringLiteral("frmMain.CardNumberReady (") + ACardNumber + QLatin1Char(')'));
  // The diner before was unknown and the next one is here: he must not wait for the message.
  if (FUnknownCardMsg && FOperations->Running())
    FUnknownCardMsg->reject();
  // Cards wait their turn; none is lost and none is served twice.
  RunOperation(TOperationKind::Card, [this, ACardNumber] { ProcessCard(ACardNumber); });
}

void TfrmMain::ProcessCard(const QString& ACardNumber) {
  if (RESTSynchro && RESTSynchro->IsConnectError())
    return;
  if (FoodFreeSaleInProgress()) {
    // Dishes are being put together for the diner shown; another card must neither take the
    // sale over nor silently change whom it is charged to.
    WriteDebugLog(QStringLiteral("frmMain.CardNumberReady: free-food sale in progress, card "
                                 "ignored"));
  } else if (LoadCustomerData(CardTextToCardNumber(ACardNumber))) {
    if (ActiveView() == TMainView::FoodFree) {
      ShowCustomerInfo();
      LoadFoodFreePrices();
    } else {
      LoadOrders();
    }
  }
  ActivateActualMeal();
}

bool TfrmMain::LoadCustomerData(const QString& ACardNumber) {
  WriteDebugLog(QStringLiteral("frmMain.LoadCustomerData (CardNumber=") + ACardNumber +
                QLatin1Char(')'));
  if (ACardNumber.isEmpty()) {
    ShowReadCard(QString());
    return false;
  }
  if (!Customer)
    return false;
  TCustomer previous;
  previous.CopyFrom(*Customer);
  Customer->Clear();
  TRESTParams params;
  params.AddPair(QStringLiteral("card"), ACardNumber);
  const TRESTResult result = SendRequest(QStringLiteral("customer"), params);
  if (result.Ok() && !Customer->Pid().isEmpty()) {
    Customer->SetCard(ACardNumber);
    return true;
  }
  // The diner area keeps showing whoever was identified before, so the record must too.
  Customer->CopyFrom(previous);
  if (result.StatusCode != 0)
    CardFeedback(TCardOutcome::Refused);
  if (!result.Ok())
    return false;
  const QString text = FormatText(TTextId::rsUnknownCard, ACardNumber);
  WriteDebugLog(QStringLiteral("frmMain.LoadCustomerData: ") + text);
  // Kept while it is up: the next card closes it (CardNumberReady).
  TfrmMsgDlg* message = CreateMsgDlg(text, TMsgDlgKind::mkImage, PictureUnknownCard,
                                     {TMsgDlgButton::dbOK}, TMsgDlgButton::dbNone);
  FUnknownCardMsg = message;
  message->exec();
  FUnknownCardMsg = nullptr;
  return false;
}

bool TfrmMain::LoadCustomerData(const QString& APid, TCustomer* ACustomer) {
  WriteDebugLog(QStringLiteral("frmMain.LoadCustomerData (PID=") + APid + QLatin1Char(')'));
  if (APid.isEmpty() || !ACustomer || !Customer)
    return false;
  // The answer always lands in Customer; another record borrows it for the request.
  std::unique_ptr<TCustomerRestore> restore;
  if (ACustomer != Customer)
    restore = std::make_unique<TCustomerRestore>(*Customer);
  ACustomer->Clear();
  Customer->Clear();
  TRESTParams params;
  params.AddPair(QStringLiteral("pid"), APid);
  const TRESTResult result = SendRequest(QStringLiteral("customer"), params);
  if (ACustomer != Customer)
    ACustomer->CopyFrom(*Customer);
  if (!result.Ok())
    return false;
  if (ACustomer->Pid() != APid) {
    WriteDebugLog(QStringLiteral("frmMain.LoadCustomerData: ") + GetText(TTextId::rsUnknownPid));
    return false;
  }
  return true;
}

bool TfrmMain::LoadOrders() {
  Orders->Init();
  if (!Meals->ValidIndex(FActiveMealIndex)) {
    // Cards held to the reader while the warning is up would each raise it again.
    SuspendReadCard();
    const QString text = GetText(TTextId::rsNoMealAvailable);
    ShowMsgDlg(text + QStringLiteral("\r\n\r\n") + Customer->Pid() + QStringLiteral(" - ") +
                   Customer->DisplayName(ShowCustomerNames()),
               TMsgDlgKind::mkWarning, {TMsgDlgButton::dbOK}, TMsgDlgButton::dbNone);
    WriteDebugLog(QStringLiteral("frmMain.LoadOrders: ") + text);
    ResumeReadCardTimer->start();
    return false;
  }
  const TMealItem* active = Meals->Items(FActiveMealIndex);
  const QString activeCode = active->Code();
  const TDateTime activeDate = active->Date().DatePart();
  WriteDebugLog(QStringLiteral("frmMain.LoadOrders (ActiveMealIndex=") +
                QString::number(FActiveMealIndex) + QLatin1Char(')'));

  TRESTParams params;
  params.AddPair(QStringLiteral("pid"), Customer->Pid());
  // Without the answer nothing is known about his orders: no panel may claim he has none.
  if (!SendRequest(QStringLiteral("orders.actual"), params).Ok())
    return false;

  const TDateTime now = Now();
  const auto minutes = static_cast<std::uint16_t>(MinutesSinceMidnight(now));
  const TDateTime today = now.DatePart();
  // Once the active period has begun, every period of the day that has begun is served.
  const bool started = Meals->MealServing(activeCode, minutes, today);
  const QString canteen = Canteens->ActiveCode();

  std::vector<TServableOrder> servable;
  for (int i = 0; i < Orders->Count(); ++i) {
    const TOrderItem* order = Orders->Items(i);
    if (order->CanteenCode() != canteen || order->Date().DatePart() != activeDate)
      continue;
    if (started ? !Meals->MealServing(order->MealCode(), minutes, today)
                : order->MealCode() != activeCode)
      continue;
    if (order->Storno() || order->Exchange() || order->Delivered())
      continue;
    TServableOrder item;
    item.Id = order->Id();
    item.CustomerPid = order->CustomerPid();
    item.CustomerCard = order->CustomerCard();
    item.CustomerName = order->CustomerDisplayName(ShowCustomerNames());
    item.MealCode = order->MealCode();
    const TOrderRows& rows = order->Rows();
    item.FoodNumber = rows.Count() > 0 ? rows.Items(0)->FoodNumber() : 0;
    for (int r = 0; r < rows.Count(); ++r)
      if (!rows.Items(r)->FoodName().isEmpty())
        item.FoodText += rows.Items(r)->FoodName() + QStringLiteral("\r\n");
    item.Allergens = DishAllergens(rows);
    servable.push_back(item);
  }

  for (const TServableOrder& order : servable) {
    // The order may have been placed for someone else: his message goes on his panel.
    const TCustomerRestore restore(*Customer);
    LoadCustomerData(order.CustomerPid, Customer);
    AddDelivery(order.Id, order.CustomerPid, order.CustomerCard, order.CustomerName,
                Customer->PublicMsg(), order.MealCode, order.FoodNumber, order.FoodText);
    ShowDeliveryAllergens(order.Id, order.Allergens);
  }

  CardFeedback(servable.empty() ? TCardOutcome::NoOrder : TCardOutcome::PanelsQueued);

  if (servable.empty() && FirstOrderCustomerPid() != Customer->Pid())
    AddDelivery(QString(), Customer->Pid(), Customer->Card(),
                Customer->DisplayName(ShowCustomerNames()), Customer->PublicMsg(), activeCode, 0,
                QString());
  return true;
}

void TfrmMain::AddDelivery(const QString& AOrderId, const QString& ACustomerPid,
                           const QString& ACustomerCard, const QString& ACustomerName,
                           const QString& ACustomerPublicMsg, const QString& AMealCode,
                           int AFoodNumber, const QString& AFoodName) {
  WriteDebugLog(QStringLiteral("frmMain.AddDelivery (OrderId=") + AOrderId +
                QStringLiteral(", CustomerPid=") + ACustomerPid + QStringLiteral(", MealCode=") +
                AMealCode + QStringLiteral(", FoodNumber=") + QString::number(AFoodNumber) +
                QLatin1Char(')'));
  const QList<TCustomerPanel*> queue = DeliveryPanels();
  if (!AOrderId.isEmpty())
    for (const TCustomerPanel* panel : queue)
      if (panel->OrderId() == AOrderId)
        return;

  FoodOrderedLayout->setUpdatesEnabled(false);
  auto* panel = new TCustomerPanel(FoodOrderedLayout);
  panel->SetOrderId(AOrderId);
  panel->SetCustomerPid(ACustomerPid);
  panel->SetCustomerCard(ACustomerCard);
  panel->SetCustomerName(ACustomerName);
  panel->SetCustomerPublicMsg(ACustomerPublicMsg);
  panel->SetMealCode(AMealCode);
  panel->SetFoodNumber(AFoodNumber);
  panel->SetFoodName(AFoodNumber <= 0 ? GetText(TTextId::rsOrderNotFound) : AFoodName);
  if (queue.isEmpty())
    panel->SetBarColor(QColor::fromRgba(TCustomerPanel::HeadBarColor));
  panel->show();
  FoodOrderedLayout->setUpdatesEnabled(true);

  UpdateFoodOrderedLayoutHeight();
  UpdateFoodOrderedButtons();
}

void TfrmMain::RemoveTopDeliveryOrdered(bool ALogCancelled) {
  WriteDebugLog(QStringLiteral("frmMain.RemoveTopDeliveryOrdered"));
  const QList<TCustomerPanel*> queue = DeliveryPanels();
  if (queue.isEmpty())
    return;
  TCustomerPanel* top = queue.first();
  if (ALogCancelled)
    AddDeliveryLog(DeliveryLogText(*top, TTextId::rsCancelled));
  FoodOrderedLayout->layout()->removeWidget(top);
  delete top;
  if (queue.size() > 1)
    queue.at(1)->SetBarColor(QColor::fromRgba(TCustomerPanel::HeadBarColor));
  UpdateFoodOrderedLayoutHeight();
}

void TfrmMain::ConfirmFoodOrderedDelivery() {
  // The last hand-out may have been done: never send it again before the server tells.
  if (FUnsettled) {
    SettleHandOut();
    UpdateFoodOrderedButtons();
    return;
  }
  const QList<TCustomerPanel*> queue = DeliveryPanels();
  if (!queue.isEmpty()) {
    WriteDebugLog(QStringLiteral("frmMain.ConfirmFoodOrderedDelivery"));
    TCustomerPanel* top = queue.first();
    if (top->OrderId().isEmpty()) {
      CancelFoodOrderedDelivery();
    } else {
      // The line is taken now: a message of the request may let other cards change the queue.
      const QString logText = DeliveryLogText(*top, TTextId::rsDelivered);
      const QPointer<TCustomerPanel> delivered(top);
      TRESTParams params;
      params.AddPair(QStringLiteral("id"), top->OrderId());
      // The outcome of this very request decides; a 500 has shown the server's text.
      const TRESTResult result = SendRequest(QStringLiteral("order.deliver"), params);
      switch (HandOutOutcome(result)) {
      case THandOutOutcome::Done:
        AddDeliveryLog(logText);
        if (delivered && DeliveryPanels().value(0) == delivered)
          RemoveTopDeliveryOrdered(false);
        break;
      case THandOutOutcome::Refused:
        if (result.StatusCode != 500)
          ShowHandOutError(QStringLiteral("frmMain.ConfirmDeliveryOrdered response="),
                           HandOutErrorText(result));
        break;
      case THandOutOutcome::Unknown: {
        TUnsettledHandOut unsettled;
        unsettled.HandOut.Command = QStringLiteral("order.deliver");
        unsettled.HandOut.OrderId = top->OrderId();
        unsettled.HandOut.Pid = top->CustomerPid();
        unsettled.LogText = logText;
        unsettled.ErrorText = HandOutErrorText(result);
        unsettled.Panel = delivered;
        FUnsettled = unsettled;
        SettleHandOut();
        break;
      }
      }
    }
  }
  UpdateFoodOrderedButtons();
}

void TfrmMain::CancelFoodOrderedDelivery() {
  WriteDebugLog(QStringLiteral("frmMain.CancelFoodOrderedDelivery"));
  // The undecided hand-out on top may have been done: the server decides before it is
  // cancelled, so it is never logged cancelled and handed out both.
  if (FUnsettled && FUnsettled->Panel && DeliveryPanels().value(0) == FUnsettled->Panel) {
    SettleHandOut();
    UpdateFoodOrderedButtons();
    return;
  }
  RemoveTopDeliveryOrdered(true);
  UpdateFoodOrderedButtons();
}

void TfrmMain::btnFoodOrderedConfirmClick() {
  WriteDebugLog(QStringLiteral("frmMain.btnFoodOrderedConfirmClick"));
  if (btnFoodOrderedConfirm->Text() != GetText(TTextId::rsFoodFree)) {
    ConfirmFoodOrderedDelivery();
    return;
  }
  // A diner without an order on top: sell him free food instead.
  LoadCustomerData(FirstOrderCustomerCard());
  RemoveTopDeliveryOrdered(true);
  UpdateFoodOrderedButtons();
  FReturnToFoodOrdered = true;
  PressTabButton(btnFoodFree);
  ShowMealsButtons(false);
  SetDeliveryType(2);
  ShowCustomerInfo();
  LoadFoodFreePrices();
}

void TfrmMain::btnFoodOrderedCancelClick() {
  WriteDebugLog(QStringLiteral("frmMain.btnFoodOrderedCancelClick"));
  CancelFoodOrderedDelivery();
}

void TfrmMain::UpdateFoodOrderedLayoutHeight() {
  const auto* flow = static_cast<const TFlowLayout*>(FoodOrderedLayout->layout());
  int height = 10;
  for (const TCustomerPanel* panel : DeliveryPanels())
    height += panel->height() + flow->VerticalGap();
  FoodOrderedLayout->resize(FoodOrderedLayout->width(), height);
}

QList<TCustomerPanel*> TfrmMain::DeliveryPanels() const {
  QList<TCustomerPanel*> panels;
  for (QWidget* child : LayoutChildren(FoodOrderedLayout))
    if (auto* panel = qobject_cast<TCustomerPanel*>(child))
      panels.append(panel);
  return panels;
}

namespace {
const TCustomerPanel* FirstPanel(const QWidget* AQueue) {
  const QList<QWidget*> children = LayoutChildren(AQueue);
  return children.isEmpty() ? nullptr : qobject_cast<const TCustomerPanel*>(children.first());
}
} // namespace

QString TfrmMain::FirstOrderId() const {
  const TCustomerPanel* panel = FirstPanel(FoodOrderedLayout);
  return panel ? panel->OrderId() : QString();
}

QString TfrmMain::FirstOrderCustomerPid() const {
  const TCustomerPanel* panel = FirstPanel(FoodOrderedLayout);
  return panel ? panel->CustomerPid() : QString();
}

QString TfrmMain::FirstOrderCustomerCard() const {
  const TCustomerPanel* panel = FirstPanel(FoodOrderedLayout);
  return panel ? panel->CustomerCard() : QString();
}

QString TfrmMain::FirstOrderCustomerName() const {
  const TCustomerPanel* panel = FirstPanel(FoodOrderedLayout);
  return panel ? panel->CustomerName() : QString();
}

QString TfrmMain::FirstOrderFoodName() const {
  const TCustomerPanel* panel = FirstPanel(FoodOrderedLayout);
  return panel ? panel->FoodName() : QString();
}

void TfrmMain::CustomerInfoLayoutClick() {
  WriteDebugLog(QStringLiteral("frmMain.CustomerInfoLayoutClick"));
  if (!Customer || Customer->Pid().isEmpty() || ActiveView() != TMainView::FoodFree)
    return;
  CancelFoodFreeDelivery(true);
  HideCustomerInfo();
}

void TfrmMain::AddDeliveryLog(const QString& AText) {
  if (AText.isEmpty())
    return;
  const TDateTime now = Now();
  QString entry = DateToText(false, now) + QStringLiteral("  ") + TimeToText(true, now) +
                  QStringLiteral("  ") + AText + QStringLiteral("\r\n");
  // The memo keeps plain line feeds; a carriage return would show as a character of its own.
  entry.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QTextCursor cursor(LogMemo->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(entry);
  LogMemo->verticalScrollBar()->setValue(LogMemo->verticalScrollBar()->maximum());
  QString line = AText;
  WriteDebugLog(line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
}

void TfrmMain::ResumeReadCardTimerTimer() {
  ResumeReadCardTimer->stop();
  ResumeReadCard([this](const QString& ACardNumber) { CardNumberReady(ACardNumber); });
}

bool TfrmMain::SettleHandOut() {
  if (!FUnsettled)
    return true;
  const THandOut& handOut = FUnsettled->HandOut;
  const bool sale = handOut.Command == QLatin1String("order.new");
  const QString responseLog = sale ? QStringLiteral("frmMain.ConfirmDeliveryFree response=")
                                   : QStringLiteral("frmMain.ConfirmDeliveryOrdered response=");
  WriteDebugLog(QStringLiteral("frmMain.SettleHandOut (") + handOut.Command +
                QStringLiteral(", PID=") + handOut.Pid + QLatin1Char(')'));
  Orders->Init();
  TRESTParams params;
  params.AddPair(QStringLiteral("pid"), handOut.Pid);
  const TRESTResult result = SendRequest(QStringLiteral("orders.actual"), params);
  if (!result.Ok() || result.RootElement.compare(QLatin1String("orders"), Qt::CaseInsensitive)) {
    WriteDebugLog(QStringLiteral("!!frmMain.SettleHandOut: the diner's orders could not be read"));
    // In an outage the notice says it all; otherwise staff must know why nothing happened.
    if (RESTSynchro && !RESTSynchro->IsConnectError() && result.StatusCode != 500)
      ShowHandOutError(responseLog, FUnsettled->ErrorText);
    return false;
  }
  // The first answer after an outage only restores the connection; its orders are read here.
  if (result.Restored)
    ReadCanteenDocument(result.Content);
  const TUnsettledHandOut unsettled = *FUnsettled;
  FUnsettled.reset();
  if (!HandOutFound(unsettled.HandOut, *Orders)) {
    WriteDebugLog(QStringLiteral("frmMain.SettleHandOut: ") + unsettled.HandOut.Command +
                  QStringLiteral(" not done on the server"));
    ShowHandOutError(responseLog, unsettled.ErrorText);
    return true;
  }
  WriteDebugLog(QStringLiteral("frmMain.SettleHandOut: ") + unsettled.HandOut.Command +
                QStringLiteral(" confirmed afterwards by the server's orders"));
  AddDeliveryLog(unsettled.LogText);
  if (sale) {
    FinishFoodFreeSale();
  } else {
    if (unsettled.Panel && DeliveryPanels().value(0) == unsettled.Panel)
      RemoveTopDeliveryOrdered(false);
    else if (unsettled.Panel) {
      // Cards queued meanwhile went below it; the panel itself is done.
      FoodOrderedLayout->layout()->removeWidget(unsettled.Panel);
      delete unsettled.Panel.data();
      UpdateFoodOrderedLayoutHeight();
    }
    UpdateFoodOrderedButtons();
  }
  return true;
}

void TfrmMain::ShowHandOutError(const QString& ALogPrefix, const QString& AText) {
  WriteDebugLog(ALogPrefix + AText);
  ShowMsgDlg(AText, TMsgDlgKind::mkError, {TMsgDlgButton::dbOK}, TMsgDlgButton::dbNone);
}
