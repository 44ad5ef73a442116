// Which view the screen shows and what goes with it: the pressed top button, the regions of
// each page, the diner area of the top bar, the state of the page buttons, and the notice
// over the whole window.
#include "terminal/MainForm.h"

#include "core/ConfigClass.h"
#include "core/CustomerClass.h"
#include "core/FoodClasses.h"
#include "core/Globals.h"
#include "core/LogUtils.h"
#include "core/Texts.h"
#include "terminal/AlignLayout.h"
#include "terminal/CustomerPanel.h"
#include "terminal/ImageBox.h"
#include "terminal/LabelStyle.h"
#include "terminal/LayoutSupport.h"
#include "terminal/Rectangle.h"
#include "terminal/WrapButton.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>

namespace {
// Indexes into imgLogin's images: HideCustomerInfo shows PictureCard while no diner is shown, and
// ShowCustomerInfo shows PictureSignOut while one is.
constexpr int PictureCard = 2;
constexpr int PictureSignOut = 3;
} // namespace

// Maps the current page of TabControl to a view. Any page other than the four compared here,
// tabDeliveryOrdered included, counts as FoodOrdered.
TMainView TfrmMain::ActiveView() const {
  const QWidget* page = TabControl->currentWidget();
  if (page == tabDeliveryFree)
    return TMainView::FoodFree;
  if (page == tabAmountReport)
    return TMainView::AmountReport;
  if (page == tabCustOrders)
    return TMainView::CustOrders;
  if (page == tabLog)
    return TMainView::Log;
  return TMainView::FoodOrdered;
}

// An empty text hides the overlay and a non-empty one shows it, so the overlay is up exactly while
// a notice is set.
void TfrmMain::ShowNotice(const QString& AText) {
  lblNotice->setText(AText);
  if (AText.isEmpty())
    HideOverlay();
  else
    ShowOverlay();
  // The notice must be on the screen before the blocking request that usually follows.
  // Painting it directly avoids running queued ticks and cards inside the caller.
  if (isVisible()) {
    // The layout is settled first so that the synchronous repaint draws the overlay and label at
    // their final geometry.
    layout()->activate();
    repaint();
  }
}

// Disabling TopLayout disables its child widgets as well, so nothing under the overlay takes input
// while the notice is up. raise() keeps the overlay above any sibling stacked after it.
void TfrmMain::ShowOverlay() {
  TopLayout->setEnabled(false);
  Overlay->show();
  Overlay->raise();
}

void TfrmMain::HideOverlay() {
  Overlay->hide();
  TopLayout->setEnabled(true);
}

// Works like a radio group over the QPushButton children of TabControlButtonsLayout. Each other
// button is unchecked and AButton is checked. Children that are not buttons are skipped, and a
// null AButton leaves every button unchecked.
void TfrmMain::PressTabButton(QPushButton* AButton) {
  for (QWidget* child : LayoutChildren(TabControlButtonsLayout)) {
    auto* button = qobject_cast<QPushButton*>(child);
    if (button == nullptr || button == AButton)
      continue;
    button->setChecked(false);
    // Each unpressed button takes touches again, even one that was earlier made transparent to the
    // mouse.
    button->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  }
  if (AButton)
    AButton->setChecked(true);
  if (TabControlButtonsLayout->isVisible())
    TabControlButtonsLayout->repaint();
}

// AFood 1 selects the ordered-food page and 2 the free-food page, and FPrevTab records that page.
// Any other value changes no page, but ActivateActualMeal still runs.
void TfrmMain::SetDeliveryType(int AFood) {
  WriteDebugLog(QStringLiteral("frmMain.SetDeliveryType (Food=") + QString::number(AFood) +
                QLatin1Char(')'));
  if (AFood == 1) {
    TabControl->setCurrentWidget(tabDeliveryOrdered);
    FPrevTab = tabDeliveryOrdered;
    HideCustomerInfo();
  } else if (AFood == 2) {
    TabControl->setCurrentWidget(tabDeliveryFree);
    FPrevTab = tabDeliveryFree;
    CreateFoodFreeButtons();
  }
  ActivateActualMeal();
}

// Moves the one LogMemo between tabLog and LogLayout, and does nothing when it is already in
// AContainer. LogMemo must have a parent. AContainer's layout must be a TAlignLayout, because the
// cast is not checked.
void TfrmMain::PlaceLogMemo(QWidget* AContainer) {
  if (LogMemo->parentWidget() == AContainer)
    return;
  if (QLayout* old = LogMemo->parentWidget()->layout())
    old->removeWidget(LogMemo);
  static_cast<TAlignLayout*>(AContainer->layout())
      ->Add(LogMemo, TAlign::Client, OuterMargins(LogMemo));
  LogMemo->show();
}

// The top centre is hidden only on the Log page, and the log strip shows only on the two food
// pages. Off the Log page the memo goes back into LogLayout, even while that strip is hidden.
void TfrmMain::TabControlChange() {
  const TMainView view = ActiveView();
  CenterTopLayout->setVisible(view != TMainView::Log);
  LogLayout->setVisible(view == TMainView::FoodOrdered || view == TMainView::FoodFree);
  PlaceLogMemo(view == TMainView::Log ? tabLog : LogLayout);
  if (view == TMainView::AmountReport || view == TMainView::CustOrders) {
    // The page is painted before its data is requested.
    if (isVisible()) {
      layout()->activate();
      TabControl->repaint();
    }
    if (view == TMainView::AmountReport) {
      LoadAmountReportData(nullptr);
      FormatGridHeader(GridAmountReport);
    } else {
      LoadCustOrders();
      FormatGridHeader(GridCustOrders);
    }
  }
}

// Returns the top bar to its "present card" state. It clears the current diner when there is one,
// shows the name label centred at size 20 with the prompt text, and hides the price area.
void TfrmMain::HideCustomerInfo() {
  WriteDebugLog(QStringLiteral("frmMain.HideCustomerInfo"));
  if (Customer)
    Customer->Clear();
  imgLogin->SetImageIndex(PictureCard);
  lblCustomerPid->hide();
  lblCustomerPid->clear();
  lblCustomerName->setAlignment(Qt::AlignCenter);
  SetTextStyle(lblCustomerName, 20, true);
  lblCustomerName->setText(GetText(TTextId::rsPresentCard));
  PriceLayout->hide();
}

// Customer and Config may be null. Without a Customer the labels are empty. Without a Config the
// name is shown, because true is passed.
void TfrmMain::ShowCustomerInfo() {
  WriteDebugLog(QStringLiteral("frmMain.ShowCustomerInfo"));
  imgLogin->SetImageIndex(PictureSignOut);
  lblCustomerPid->show();
  lblCustomerPid->setText(Customer ? Customer->Pid() : QString());
  lblCustomerName->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  SetTextStyle(lblCustomerName, 14, true);
  lblCustomerName->setText(
      Customer ? Customer->DisplayName(Config ? Config->ShowCustomerName() : true) : QString());
  PriceLayout->show();
}

void TfrmMain::btnFoodOrderedClick() {
  WriteDebugLog(QStringLiteral("frmMain.btnFoodOrderedClick"));
  // With no meals loaded, the click starts food delivery instead of switching pages, and no button
  // is pressed.
  if (Meals->Count() == 0) {
    StartFoodDelivery();
    return;
  }
  PressTabButton(btnFoodOrdered);
  ShowMealsButtons(false);
  SetDeliveryType(1);
}

void TfrmMain::btnFoodFreeClick() {
  WriteDebugLog(QStringLiteral("frmMain.btnFoodFreeClick"));
  HideCustomerInfo();
  // Leaving for the free-food page clears the flag that returns the screen to the ordered-food
  // page.
  FReturnToFoodOrdered = false;
  PressTabButton(btnFoodFree);
  ShowMealsButtons(false);
  SetDeliveryType(2);
}

void TfrmMain::btnAmountReportClick() {
  WriteDebugLog(QStringLiteral("frmMain.btnAmountReportClick"));
  HideCustomerInfo();
  PressTabButton(btnAmountReport);
  TabControl->setCurrentWidget(tabAmountReport);
  // Only the amount report shows the meal buttons; every other page passes false.
  ShowMealsButtons(true);
  FPrevTab = tabAmountReport;
}

void TfrmMain::btnCustOrdersClick() {
  WriteDebugLog(QStringLiteral("frmMain.btnCustOrdersClick"));
  HideCustomerInfo();
  PressTabButton(btnCustOrders);
  TabControl->setCurrentWidget(tabCustOrders);
  ShowMealsButtons(false);
  FPrevTab = tabCustOrders;
}

// Looks only at the first child of FoodOrderedLayout. When it is a TCustomerPanel whose food name
// is the "order not found" text, Confirm turns into a free-food button and is enabled. Otherwise
// Confirm is enabled only when that panel has an order id. For an empty queue, top is null, so
// Cancel, Confirm and CustOrders are all disabled and Confirm keeps its normal text.
void TfrmMain::UpdateFoodOrderedButtons() {
  const QList<QWidget*> queue = LayoutChildren(FoodOrderedLayout);
  const auto* top = queue.isEmpty() ? nullptr : qobject_cast<TCustomerPanel*>(queue.first());
  const bool noOrder = top && top->FoodName() == GetText(TTextId::rsOrderNotFound);
  btnFoodOrderedCancel->setEnabled(!queue.isEmpty());
  btnFoodOrderedConfirm->SetText(GetText(noOrder ? TTextId::rsFoodFree : TTextId::rsConfirm));
  btnFoodOrderedConfirm->setEnabled(noOrder || (top && !top->OrderId().isEmpty()));
  btnCustOrders->setEnabled(!queue.isEmpty());
}

// Each panel is stretched to the layout's width and keeps its own height.
void TfrmMain::FoodOrderedLayoutResize() {
  for (QWidget* child : LayoutChildren(FoodOrderedLayout))
    if (auto* panel = qobject_cast<TCustomerPanel*>(child))
      panel->resize(FoodOrderedLayout->width(), panel->height());
}

void TfrmMain::EnableFoodFreeButtons(bool AEnabled) {
  btnFoodFreeConfirm->setEnabled(AEnabled);
  btnFoodFreeCancel->setEnabled(AEnabled);
}
