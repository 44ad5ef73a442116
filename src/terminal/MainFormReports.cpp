// The views that only show information: the amount recap of a meal period, the orders of
// the diner at the top of the queue, and the delivery log with the way back out of it.
#include "terminal/MainForm.h"

#include "core/CustomerClass.h"
#include "core/Errors.h"
#include "core/FoodClasses.h"
#include "core/General.h"
#include "core/Globals.h"
#include "core/LogUtils.h"
#include "core/Texts.h"
#include "server/CanteenDocuments.h"
#include "server/RESTSynchroModule.h"
#include "terminal/GridPanelLayout.h"
#include "terminal/LabelStyle.h"
#include "terminal/LayoutSupport.h"
#include "terminal/MealButton.h"
#include "terminal/VirtualGrid.h"
#include "terminal/WrapButton.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>

#include <algorithm>

namespace {
constexpr int HeaderHeight = 50;
constexpr int SideDishRows = 5;
constexpr double SideDishRowPercent = 20;
constexpr int SideDishMargin = 5;
const QChar MainDishCategory(u'A');

// A count as the recap shows it: below zero counts as nothing.
int Portions(int ACount) {
  return std::max(0, ACount);
}

QString SingleCount(int ACount) {
  const int count = Portions(ACount);
  return count == 0 ? QString() : QString::number(count);
}

QString TotalCount(int AFirst, int ASecond) {
  return QString::number(Portions(AFirst) + Portions(ASecond));
}

QString Flag(bool AValue) {
  return AValue ? GetText(TTextId::rsYes) : QString();
}

QString DishText(const TOrderRowsItem& ARow) {
  return QString::number(ARow.FoodNumber()) + QStringLiteral(" - ") + ARow.FoodName();
}

bool IsMainDish(const TOrderRowsItem& ARow) {
  return ARow.FoodCategory().toUpper() == MainDishCategory;
}

// The first row selected and in sight, with the keys going to the grid.
void FocusFirstRow(TVirtualGrid* AGrid) {
  if (AGrid->RowCount() == 0)
    return;
  if (AGrid->Selected() != 0)
    AGrid->SetSelected(0);
  AGrid->scrollTo(AGrid->model()->index(0, 0));
  AGrid->setFocus();
}

// Reads a report's answer into the view's own list; a document that cannot be read whole
// leaves what was read.
void ReadShownDocument(const QString& AText, TFoodRemains* ARemains, TOrders* AOrders) {
  TCanteenDocumentTargets targets;
  targets.FoodRemains = ARemains;
  targets.Orders = AOrders;
  try {
    ReadCanteenDocument(AText, targets);
  } catch (const EZorbenuError& e) {
    WriteDebugLog(QStringLiteral("!!frmMain report: ") + e.Message());
  } catch (const std::exception& e) {
    WriteDebugLog(QStringLiteral("!!frmMain report: ") + QString::fromUtf8(e.what()));
  }
}

// Shows the cleared grid before a blocking request, without running queued events.
void PaintNow(QWidget* AWidget) {
  if (AWidget->isVisible())
    AWidget->repaint();
}
} // namespace

void TfrmMain::ConnectReportEvents() {
  GridAmountReport->SetGetValueProc(
      [this](int ACol, int ARow) { return GridAmountReportGetValue(ACol, ARow); });
  GridCustOrders->SetGetValueProc(
      [this](int ACol, int ARow) { return GridCustOrdersGetValue(ACol, ARow); });
  connect(GridCustOrders->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TfrmMain::GridCustOrdersSelChanged);
}

void TfrmMain::FormatGridHeader(TVirtualGrid* AGrid) {
  QHeaderView* header = AGrid->horizontalHeader();
  header->setFixedHeight(HeaderHeight);
  header->setDefaultAlignment(Qt::Alignment::fromInt(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
  // The header texts break into two lines themselves; eliding would cut them as one line.
  header->setTextElideMode(Qt::ElideNone);
}

// ---- Amount recap ----

void TfrmMain::LoadAmountReportData(const TMealItem* AMealItem) {
  ClearAmountReportData();
  PaintNow(GridAmountReport);
  const TMealItem* meal = AMealItem;
  if (meal) {
    WriteDebugLog(QStringLiteral("frmMain.LoadAmountReportData (MealItem.Code=") + meal->Code() +
                  QLatin1Char(')'));
  } else {
    if (FActiveMealIndex < 0)
      return;
    WriteDebugLog(QStringLiteral("frmMain.LoadAmountReportData (ActiveMealIndex=") +
                  QString::number(FActiveMealIndex) + QLatin1Char(')'));
    // The periods may have been reloaded since the index was chosen.
    if (!Meals || !Meals->ValidIndex(FActiveMealIndex))
      return;
    meal = Meals->Items(FActiveMealIndex);
    // A period tapped earlier in this view may still be highlighted (back from the log
    // view): the strip must name the period whose recap is shown.
    for (TMealButton* button : MealButtons())
      button->SetActive(button->MealIndex() == FActiveMealIndex);
  }
  TRESTParams params;
  params.AddPair(QStringLiteral("canteen"), Canteens ? Canteens->ActiveCode() : QString());
  params.AddPair(QStringLiteral("meal"), meal->Code());
  params.AddPair(QStringLiteral("date"), meal->DateAsRequest());
  const TRESTResult result = SendRequest(QStringLiteral("remains"), params);
  // The view keeps its own copy: later requests refill the program's list.
  if (result.Ok() && FAmountRemainsShown)
    ReadShownDocument(result.Content, FAmountRemainsShown.get(), nullptr);
  GridAmountReport->SetRowCount(FAmountRemainsShown ? FAmountRemainsShown->Count() : 0);
  FocusFirstRow(GridAmountReport);
}

void TfrmMain::ClearAmountReportData() {
  if (FoodRemains)
    FoodRemains->Init();
  if (FAmountRemainsShown)
    FAmountRemainsShown->Init();
  GridAmountReport->SetRowCount(0);
  GridAmountReport->SetSelected(-1);
}

QString TfrmMain::GridAmountReportGetValue(int ACol, int ARow) const {
  const TFoodRemains* remains = FAmountRemainsShown.get();
  if (!remains || !remains->ValidIndex(ARow) || ACol < 0 ||
      ACol >= GridAmountReport->Columns().size())
    return {};
  const TFoodRemainsItem* item = remains->Items(ARow);
  const QString& column = GridAmountReport->Columns()[ACol].Name;
  if (column == QLatin1String("colFoodCateg"))
    return item->FoodCategory().isNull() ? QString() : QString(item->FoodCategory());
  if (column == QLatin1String("colFoodName"))
    return QString::number(item->FoodNumber()) + QStringLiteral(". ") + item->FoodName();
  if (column == QLatin1String("colOrderedCount"))
    return SingleCount(item->OrderCount());
  if (column == QLatin1String("colOrderedRemain"))
    return SingleCount(item->OrderRemain());
  if (column == QLatin1String("colFreeCount"))
    return SingleCount(item->FreeCount());
  if (column == QLatin1String("colFreeRemain"))
    return SingleCount(item->FreeRemain());
  if (column == QLatin1String("colTotalCount"))
    return TotalCount(item->OrderCount(), item->FreeCount());
  if (column == QLatin1String("colTotalRemain"))
    return TotalCount(item->OrderRemain(), item->FreeRemain());
  return {};
}

// ---- The diner's orders ----

void TfrmMain::LoadCustOrders() {
  lblCustName->clear();
  if (Orders)
    Orders->Init();
  ClearCustOrders();
  const QString pid = FirstOrderCustomerPid();
  if (!pid.isEmpty()) {
    WriteDebugLog(QStringLiteral("frmMain.LoadCustOrders"));
    lblCustName->setText(FirstOrderCustomerName());
    TRESTParams params;
    params.AddPair(QStringLiteral("pid"), pid);
    const TRESTResult result = SendRequest(QStringLiteral("orders.actual"), params);
    // The view keeps its own copy: a card read while it is shown refills the program's list.
    if (result.Ok() && FCustOrdersShown)
      ReadShownDocument(result.Content, nullptr, FCustOrdersShown.get());
  }
  GridCustOrders->SetRowCount(FCustOrdersShown ? FCustOrdersShown->Count() : 0);
  FocusFirstRow(GridCustOrders);
}

void TfrmMain::ClearCustOrders() {
  if (Orders)
    Orders->Init();
  if (FCustOrdersShown)
    FCustOrdersShown->Init();
  lblMainName->clear();
  qDeleteAll(LayoutChildren(SideGridLayout));
  GridCustOrders->SetRowCount(0);
  GridCustOrders->SetSelected(-1);
}

QString TfrmMain::GridCustOrdersGetValue(int ACol, int ARow) const {
  const TOrders* orders = FCustOrdersShown.get();
  if (!orders || !orders->ValidIndex(ARow) || ACol < 0 || ACol >= GridCustOrders->Columns().size())
    return {};
  const TOrderItem* order = orders->Items(ARow);
  const QString& column = GridCustOrders->Columns()[ACol].Name;
  if (column == QLatin1String("colDate"))
    return DateToText(false, order->Date());
  if (column == QLatin1String("colDay"))
    return ShortDayName(order->Date());
  if (column == QLatin1String("colCanteen"))
    return order->CanteenCode() + QStringLiteral(" - ") + order->CanteenName();
  if (column == QLatin1String("colMeal"))
    return order->MealName();
  if (column == QLatin1String("colDelivered"))
    return Flag(order->Delivered());
  if (column == QLatin1String("colStorno"))
    return Flag(order->Storno());
  if (column == QLatin1String("colExchange"))
    return Flag(order->Exchange());
  if (column == QLatin1String("colPrice"))
    return CurrToText(order->Price());
  return {};
}

void TfrmMain::GridCustOrdersSelChanged() {
  ShowCustOrdersDetails();
}

void TfrmMain::ShowCustOrdersDetails() {
  const int selected = GridCustOrders->Selected();
  const TOrders* orders = FCustOrdersShown.get();
  if (!orders || !orders->ValidIndex(selected))
    return;
  const TOrderItem* order = orders->Items(selected);
  const TOrderRows& rows = order->Rows();
  const int mainRow = order->RowIndexByCategory(MainDishCategory);
  lblMainName->setText(rows.ValidIndex(mainRow) ? DishText(*rows.Items(mainRow)) : QString());

  qDeleteAll(LayoutChildren(SideGridLayout));
  QList<const TOrderRowsItem*> sideDishes;
  for (const auto& row : rows)
    if (!IsMainDish(*row))
      sideDishes.append(row.get());
  // The designed five rows, and one more per dish beyond them, so that rows of earlier
  // selections never squeeze the labels of this one.
  auto* grid = static_cast<TGridPanelLayout*>(SideGridLayout->layout());
  grid->SetRows(
      QList<double>(std::max<qsizetype>(SideDishRows, sideDishes.size()), SideDishRowPercent));
  for (const TOrderRowsItem* row : sideDishes) {
    auto* label = new QLabel(DishText(*row), SideGridLayout);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("lblSideDish"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetTextStyle(label, 16, true);
    SetOuterMargins(label,
                    QMargins(SideDishMargin, SideDishMargin, SideDishMargin, SideDishMargin));
    grid->addWidget(label);
    label->show();
  }
}

// ---- Log view ----

void TfrmMain::LogMemoClick() {
  WriteDebugLog(QStringLiteral("frmMain.LogMemoClick"));
  if (ActiveView() != TMainView::Log) {
    // A sale cannot wait in a view that does not show it: a card or a period chosen there
    // would change whom or what it sells.
    if (ActiveView() == TMainView::FoodFree && SelectedFoodFreeCount() > 0)
      CancelFoodFreeDelivery(false);
    FPrevTab = TabControl->currentWidget();
    PressTabButton(nullptr);
    TabControl->setCurrentWidget(tabLog);
  } else {
    // Without a view to go back to, the serving view is the one to show.
    QWidget* previous = FPrevTab && FPrevTab != tabLog ? FPrevTab : tabDeliveryOrdered;
    TabControl->setCurrentWidget(previous);
    if (previous == tabDeliveryFree) {
      PressTabButton(btnFoodFree);
      // The period may have been changed from the log view: the dishes must be its dishes.
      if (FFoodFreeMealIndex != FActiveMealIndex) {
        CreateFoodFreeButtons();
        if (Customer && !Customer->Pid().isEmpty())
          LoadFoodFreePrices();
      }
    }
    else if (previous == tabAmountReport)
      PressTabButton(btnAmountReport);
    else if (previous == tabCustOrders)
      PressTabButton(btnCustOrders);
    else
      PressTabButton(btnFoodOrdered);
  }
  // The memo changed its place and size: lay it out before measuring where its end is.
  if (QWidget* container = LogMemo->parentWidget(); container && container->layout())
    container->layout()->activate();
  LogMemo->verticalScrollBar()->setValue(LogMemo->verticalScrollBar()->maximum());
}
