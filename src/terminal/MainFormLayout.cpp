// The main window's screen: regions, containers, pages and timers, as designed for a
// 1024 x 768 touch screen. Behaviour is attached in ConnectEvents and the other files.
#include "terminal/MainForm.h"

#include "admin/DataModule.h"
#include "serving/OperationQueue.h"
#include "terminal/AlignLayout.h"
#include "terminal/AllergensLegend.h"
#include "terminal/CellGridLayout.h"
#include "terminal/CountdownBar.h"
#include "terminal/FlowLayout.h"
#include "terminal/GridPanelLayout.h"
#include "terminal/ImageBox.h"
#include "terminal/LabelStyle.h"
#include "terminal/Rectangle.h"
#include "terminal/ScrollBox.h"
#include "terminal/TouchArea.h"
#include "terminal/VirtualGrid.h"
#include "terminal/WrapButton.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScroller>
#include <QStackedWidget>
#include <QTimer>

namespace {
// A plain container with its own edge layout.
QWidget* NewContainer(QWidget* AParent, const char* AName, TAlignLayout** ALayout = nullptr) {
  auto* widget = new QWidget(AParent);
  widget->setObjectName(QLatin1String(AName));
  // Every container made here carries a TAlignLayout; LayoutOf relies on that. Callers that must
  // add children at once get the layout back through ALayout, and the others can fetch it later
  // with LayoutOf.
  auto* layout = new TAlignLayout(widget);
  if (ALayout)
    *ALayout = layout;
  return widget;
}

TAlignLayout* LayoutOf(QWidget* AContainer) {
  // The cast is unchecked, so only a widget whose layout is a TAlignLayout may be passed, such as
  // any container from NewContainer; every LayoutOf call in this file passes one of those.
  return static_cast<TAlignLayout*>(AContainer->layout());
}

// Gives a child of an edge-aligned container the size it keeps across its edge.
template <typename T> T* Sized(T* AWidget, int AWidth, int AHeight) {
  // Returning the same pointer with its own type lets a creation call be wrapped in one
  // assignment, as in TopLayout = Sized(NewContainer(...), 1024, 65), which keeps the container's
  // type for the member.
  AWidget->resize(AWidth, AHeight);
  return AWidget;
}

QLabel* NewLabel(QWidget* AParent, const char* AName, const QString& AText = QStringLiteral(" ")) {
  auto* label = new QLabel(AText, AParent);
  label->setObjectName(QLatin1String(AName));
  // Diner, canteen and dish names come from the server: shown as typed, never as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

TWrapButton* NewButton(QWidget* AParent, const char* AName) {
  auto* button = new TWrapButton(AParent);
  button->setObjectName(QLatin1String(AName));
  return button;
}

// A confirm or cancel button of the two delivery pages: picture at the left of the text.
TWrapButton* NewActionButton(QWidget* AParent, const char* AName, int AImageIndex) {
  TWrapButton* button = NewButton(AParent, AName);
  // Both delivery pages get action buttons of this size: 150 by 60 inside the 70 high row, with
  // the row's margins of 5 above and below.
  button->resize(150, 60);
  button->SetStyleLookup(QStringLiteral("buttonstyle32left"));
  button->setProperty("imageIndex", AImageIndex);
  button->setIconSize(QSize(32, 32));
  // Without the data module the button still keeps its imageIndex property but shows no icon.
  if (Data)
    button->setIcon(Data->Icon(AImageIndex));
  return button;
}

// Object names for one action row: the row container and its two buttons. The ordered and the free
// page each pass their own set.
struct TActionRowNames {
  const char* Row;
  const char* Cancel;
  const char* Confirm;
};

// Both delivery pages end in the same 70 high row along their bottom: cancel at the left,
// confirm at the right, each 150 in from its edge.
QWidget* NewActionRow(QWidget* APage, TAlignLayout* APageLayout, const TActionRowNames& ANames,
                      TWrapButton*& ACancel, TWrapButton*& AConfirm,
                      TAlignLayout** ARowLayout = nullptr) {
  TAlignLayout* buttons = nullptr;
  // The row is added to the page layout before the page's scroll box or button area is, so those
  // are added afterwards as the client part above it.
  QWidget* row = Sized(NewContainer(APage, ANames.Row, &buttons), 700, 70);
  APageLayout->Add(row, TAlign::Bottom);
  // Cancel takes picture 16 and confirm picture 15; both are set through NewActionButton, which
  // also fixes their 150 by 60 size.
  ACancel = NewActionButton(row, ANames.Cancel, 16);
  buttons->Add(ACancel, TAlign::Left, {150, 5, 5, 5});
  AConfirm = NewActionButton(row, ANames.Confirm, 15);
  buttons->Add(AConfirm, TAlign::Right, {5, 5, 150, 5});
  // Only the free page asks for the row's layout, because it puts its price box in the centre
  // between cancel and confirm.
  if (ARowLayout)
    *ARowLayout = buttons;
  return row;
}

TGridColumn Column(const char* AName, const char* AHeader, TGridColumnKind AKind, int AWidth) {
  // The name is plain ASCII, but the headers hold accented letters such as those in "Počet", hence
  // the UTF-8 decoding.
  return {QLatin1String(AName), QString::fromUtf8(AHeader), AKind, AWidth};
}
} // namespace

void TfrmMain::CreateLayout() {
  // The form gets its own TAlignLayout holding two children: MainLayout as the client and, added
  // last by CreateOverlay, the overlay that covers it.
  auto* formLayout = new TAlignLayout(this);
  TAlignLayout* mainLayout = nullptr;
  MainLayout = NewContainer(this, "MainLayout", &mainLayout);
  formLayout->Add(MainLayout, TAlign::Client);
  // CenterLayout is built last, after the top bar and the two bottom strips, as the client part of
  // MainLayout. This matches the rule in CreateTopBar that the edge parts go in before the part
  // that fills what they leave.
  CreateTopBar(mainLayout);
  CreateBottomBar(mainLayout);
  CreateDebugStrip(mainLayout);
  CreateCenter(mainLayout);
  CreateOverlay(formLayout);
}

void TfrmMain::CreateTopBar(TAlignLayout* AMainLayout) {
  TAlignLayout* top = nullptr;
  // Of the bar's 1024 width, the logo takes 160 and the space area 70 on the left. The clock takes
  // 170 and the tab buttons 450 on the right. The diner area is left with 1024 - 160 - 70 - 170 -
  // 450 = 174.
  TopLayout = Sized(NewContainer(MainLayout, "TopLayout", &top), 1024, 65);
  AMainLayout->Add(TopLayout, TAlign::Top);

  LogoLayout = Sized(NewContainer(TopLayout, "LogoLayout"), 160, 65);
  top->Add(LogoLayout, TAlign::Left);
  Logo = new TImageBox(LogoLayout, TImageBox::TMode::Fit);
  Logo->setObjectName(QStringLiteral("Logo"));
  LayoutOf(LogoLayout)->Add(Logo, TAlign::Client, {5, 5, 5, 0});

  SpaceLayout = Sized(new TTouchArea(TopLayout), 70, 65);
  SpaceLayout->setObjectName(QStringLiteral("SpaceLayout"));
  top->Add(SpaceLayout, TAlign::Left);
  auto* space = new TAlignLayout(SpaceLayout);
  imgLogin = new TImageBox(SpaceLayout, TImageBox::TMode::Original);
  imgLogin->setObjectName(QStringLiteral("imgLogin"));
  // The login picture lets presses through, so a tap on it lands on SpaceLayout or on lblSpace.
  // ConnectEvents sends both of those to CustomerInfoLayoutClick.
  imgLogin->setAttribute(Qt::WA_TransparentForMouseEvents);
  space->Add(imgLogin, TAlign::Client, {0, 5, 0, 0});
  lblSpace = new TTouchArea(SpaceLayout);
  lblSpace->setObjectName(QStringLiteral("lblSpace"));
  // lblSpace is a second touch area laid over the picture with Contents, so it covers the whole
  // space area.
  space->Add(lblSpace, TAlign::Contents);

  // The right-aligned parts go first so that the diner area fills what they leave.
  TimeLayout = Sized(NewContainer(TopLayout, "TimeLayout"), 170, 65);
  top->Add(TimeLayout, TAlign::Right);
  // The date keeps 25 of the 65 high box at the top, and the time fills the remaining 40.
  lblDate = Sized(NewLabel(TimeLayout, "lblDate"), 170, 25);
  lblDate->setAlignment(Qt::AlignCenter);
  SetTextStyle(lblDate, 14, true);
  LayoutOf(TimeLayout)->Add(lblDate, TAlign::Top);
  lblTime = NewLabel(TimeLayout, "lblTime");
  lblTime->setAlignment(Qt::AlignCenter);
  SetTextStyle(lblTime, 30, true);
  LayoutOf(TimeLayout)->Add(lblTime, TAlign::Client);

  TabControlButtonsLayout = Sized(NewContainer(TopLayout, "TabControlButtonsLayout"), 450, 65);
  top->Add(TabControlButtonsLayout, TAlign::Right);
  // Four checkable tab buttons, each 100 wide plus 5 on either side, fill 4 x 110 = 440 of the 450
  // wide box from the left. The tabButton property marks them apart from other buttons.
  for (auto [button, name] :
       {std::pair{&btnFoodOrdered, "btnFoodOrdered"}, std::pair{&btnFoodFree, "btnFoodFree"},
        std::pair{&btnAmountReport, "btnAmountReport"},
        std::pair{&btnCustOrders, "btnCustOrders"}}) {
    *button = Sized(NewButton(TabControlButtonsLayout, name), 100, 55);
    (*button)->setCheckable(true);
    (*button)->setProperty("tabButton", true);
    LayoutOf(TabControlButtonsLayout)->Add(*button, TAlign::Left, {5, 5, 5, 5});
  }

  // The diner area is a touch area and is also the widget that CardFeedback lays its flash overlay
  // over.
  CustomerInfoLayout = new TTouchArea(TopLayout);
  CustomerInfoLayout->setObjectName(QStringLiteral("CustomerInfoLayout"));
  top->Add(CustomerInfoLayout, TAlign::Client);
  auto* info = new TAlignLayout(CustomerInfoLayout);
  lblCustomerPid = Sized(NewLabel(CustomerInfoLayout, "lblCustomerPid"), 100, 17);
  // Both diner labels let presses through, so a tap on the pid or the name reaches
  // CustomerInfoLayout's Clicked signal.
  lblCustomerPid->setAttribute(Qt::WA_TransparentForMouseEvents);
  SetTextStyle(lblCustomerPid, 14, true);
  info->Add(lblCustomerPid, TAlign::Top, {0, 5, 5, 2});
  lblCustomerName = NewLabel(CustomerInfoLayout, "lblCustomerName");
  lblCustomerName->setAttribute(Qt::WA_TransparentForMouseEvents);
  lblCustomerName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblCustomerName->setWordWrap(true);
  SetTextStyle(lblCustomerName, 16, true);
  info->Add(lblCustomerName, TAlign::Client, {0, 2, 5, 0});
}

void TfrmMain::CreateCenter(TAlignLayout* AMainLayout) {
  TAlignLayout* center = nullptr;
  CenterLayout = NewContainer(MainLayout, "CenterLayout", &center);
  AMainLayout->Add(CenterLayout, TAlign::Client);

  CenterTopLayout = Sized(NewContainer(CenterLayout, "CenterTopLayout"), 1024, 70);
  center->Add(CenterTopLayout, TAlign::Top);
  MealsScrollBox = new TScrollBox(CenterTopLayout, Qt::Horizontal);
  MealsScrollBox->setObjectName(QStringLiteral("MealsScrollBox"));
  // The strip is as high as its buttons and their 5 px margins: a scroll bar thicker than the
  // bottom margin would take its room from the buttons and cover their time texts.
  MealsScrollBox->setStyleSheet(QStringLiteral("QScrollBar:horizontal { height: 5px; }"));
  LayoutOf(CenterTopLayout)->Add(MealsScrollBox, TAlign::Client);
  // The meals strip starts 0 wide and 70 high inside the horizontally scrolling box, and a
  // TCellGridLayout with 160 by 70 cells is put on it.
  MealsLayout = Sized(new QWidget(MealsScrollBox->Content()), 0, 70);
  MealsLayout->setObjectName(QStringLiteral("MealsLayout"));
  new TCellGridLayout(MealsLayout, 160, 70);
  MealsScrollBox->ContentLayout()->Add(MealsLayout, TAlign::Left);

  // The log column is 250 wide on the right, so the tab pages get the other 774 of the window's
  // width.
  LogLayout = Sized(NewContainer(CenterLayout, "LogLayout"), 250, 600);
  center->Add(LogLayout, TAlign::Right);
  LogMemo = new QPlainTextEdit(LogLayout);
  LogMemo->setObjectName(QStringLiteral("LogMemo"));
  LogMemo->setReadOnly(true);
  LogMemo->setFocusPolicy(Qt::NoFocus);
  LogMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  LogMemo->setTextInteractionFlags(Qt::NoTextInteraction);
  SetTextStyle(LogMemo, 16, false, QColor(Qt::white));
  // Panning with a finger scrolls; a mouse click stays a click (it opens the log view).
  QScroller::grabGesture(LogMemo->viewport(), QScroller::TouchGesture);
  // Through this filter, eventFilter turns a mouse release on the viewport into LogMemoClick, run
  // as an input.
  LogMemo->viewport()->installEventFilter(this);
  LayoutOf(LogLayout)->Add(LogMemo, TAlign::Client, {5, 0, 5, 5});

  TabLayout = NewContainer(CenterLayout, "TabLayout");
  center->Add(TabLayout, TAlign::Client);
  TabControl = new QStackedWidget(TabLayout);
  TabControl->setObjectName(QStringLiteral("TabControl"));
  LayoutOf(TabLayout)->Add(TabControl, TAlign::Client);
  // The pages are created without a parent and handed to the stacked widget, which makes them its
  // children. Their order here is their index in TabControl, so 0 is the ordered page, 1 the free
  // page, 2 the amount report, 3 the diner's orders and 4 the log; TabControlChange receives these
  // indices.
  for (auto [page, name] :
       {std::pair{&tabDeliveryOrdered, "tabDeliveryOrdered"},
        std::pair{&tabDeliveryFree, "tabDeliveryFree"},
        std::pair{&tabAmountReport, "tabAmountReport"}, std::pair{&tabCustOrders, "tabCustOrders"},
        std::pair{&tabLog, "tabLog"}}) {
    *page = NewContainer(nullptr, name);
    TabControl->addWidget(*page);
  }
  // These three methods fill the page containers made in the loop above, so they must run after
  // it.
  CreateOrderedPage();
  CreateFreePage();
  CreateReportPages();
}

void TfrmMain::CreateOrderedPage() {
  TAlignLayout* main = nullptr;
  FoodOrderedMainLayout = NewContainer(tabDeliveryOrdered, "FoodOrderedMainLayout", &main);
  LayoutOf(tabDeliveryOrdered)->Add(FoodOrderedMainLayout, TAlign::Client);

  FoodOrderedButtonsLayout =
      NewActionRow(FoodOrderedMainLayout, main,
                   {"FoodOrderedButtonsLayout", "btnFoodOrderedCancel", "btnFoodOrderedConfirm"},
                   btnFoodOrderedCancel, btnFoodOrderedConfirm);

  FoodOrderedScrollBox = new TScrollBox(FoodOrderedMainLayout, Qt::Vertical);
  FoodOrderedScrollBox->setObjectName(QStringLiteral("FoodOrderedScrollBox"));
  main->Add(FoodOrderedScrollBox, TAlign::Client);
  // The dish area starts 700 by 10 at the top of the scroll box's content. eventFilter calls
  // FoodOrderedLayoutResize whenever it is resized.
  FoodOrderedLayout = Sized(new QWidget(FoodOrderedScrollBox->Content()), 700, 10);
  FoodOrderedLayout->setObjectName(QStringLiteral("FoodOrderedLayout"));
  new TFlowLayout(FoodOrderedLayout, 0, 5);
  FoodOrderedScrollBox->ContentLayout()->Add(FoodOrderedLayout, TAlign::Top, {5, 0, 5, 0});
}

void TfrmMain::CreateFreePage() {
  TAlignLayout* main = nullptr;
  FoodFreeMainLayout = NewContainer(tabDeliveryFree, "FoodFreeMainLayout", &main);
  LayoutOf(tabDeliveryFree)->Add(FoodFreeMainLayout, TAlign::Client);

  TAlignLayout* buttons = nullptr;
  FoodFreeButtonsLayout =
      NewActionRow(FoodFreeMainLayout, main,
                   {"FoodFreeButtonsLayout", "btnFoodFreeCancel", "btnFoodFreeConfirm"},
                   btnFoodFreeCancel, btnFoodFreeConfirm, &buttons);
  TAlignLayout* price = nullptr;
  // The price box is 100 by 70 and sits centred in the action row. Its caption takes the top 30,
  // and the amount fills the rest below it.
  PriceLayout = Sized(NewContainer(FoodFreeButtonsLayout, "PriceLayout", &price), 100, 70);
  buttons->Add(PriceLayout, TAlign::Center);
  lblPriceText = Sized(NewLabel(PriceLayout, "lblPriceText"), 100, 30);
  lblPriceText->setAlignment(Qt::AlignCenter);
  SetTextStyle(lblPriceText, 22, true);
  price->Add(lblPriceText, TAlign::Top);
  // The total starts as 0,00. ShowFoodFreePrice later replaces it with CurrToText of the
  // selection's sum.
  lblPrice = NewLabel(PriceLayout, "lblPrice", QStringLiteral("0,00"));
  lblPrice->setAlignment(Qt::AlignCenter);
  SetTextStyle(lblPrice, 32, true);
  price->Add(lblPrice, TAlign::Client, {0, 0, 0, 2});
  new TAllergensLegendButton(FoodFreeButtonsLayout);

  // The category column is 60 wide on the left. CreateFoodFreeButtons clears and refills it with
  // one TFoodFreeCateg tile per category that has free dishes, and ActivateFoodFreeCategory counts
  // the tiles by their order in it.
  FoodFreeCategsLayout = Sized(new QWidget(FoodFreeMainLayout), 60, 400);
  FoodFreeCategsLayout->setObjectName(QStringLiteral("FoodFreeCategsLayout"));
  new TFlowLayout(FoodFreeCategsLayout);
  main->Add(FoodFreeCategsLayout, TAlign::Left);
  // CreateFoodFreeButtons fills this area with dish buttons and with a TFlowBreak wherever the
  // category changes. Each button is width / count - 10 wide, clamped to at most 160: at a width
  // of 700 with 3 dishes, 700 / 3 - 10 = 223, so 160 is used.
  FoodFreeLayout = new QWidget(FoodFreeMainLayout);
  FoodFreeLayout->setObjectName(QStringLiteral("FoodFreeLayout"));
  new TFlowLayout(FoodFreeLayout);
  main->Add(FoodFreeLayout, TAlign::Client);
  // lblNoFoodFree shares the client part with the dish area. CreateFoodFreeButtons makes it
  // visible only when the dish area has no children left.
  lblNoFoodFree = NewLabel(FoodFreeMainLayout, "lblNoFoodFree");
  lblNoFoodFree->setAlignment(Qt::AlignCenter);
  lblNoFoodFree->setWordWrap(true);
  SetTextStyle(lblNoFoodFree, 20, true);
  main->Add(lblNoFoodFree, TAlign::Client);
}

void TfrmMain::CreateReportPages() {
  using K = TGridColumnKind;
  // The columns' widths add up to 40 + 300 + 6 x 105 = 970. Each header uses \r\n to split its
  // text into two words.
  GridAmountReport = new TVirtualGrid(
      tabAmountReport,
      {Column("colFoodCateg", "Ktg.", K::Text, 40), Column("colFoodName", "Jedlo", K::Text, 300),
       Column("colOrderedCount", "Počet\r\nobjednaných", K::Number, 105),
       Column("colOrderedRemain", "Zostatok\r\nobjednaných", K::Number, 105),
       Column("colFreeCount", "Počet\r\nvoľných", K::Number, 105),
       Column("colFreeRemain", "Zostatok\r\nvoľných", K::Number, 105),
       Column("colTotalCount", "Počet\r\ncelkom", K::Number, 105),
       Column("colTotalRemain", "Zostatok\r\ncelkom", K::Number, 105)});
  GridAmountReport->setObjectName(QStringLiteral("GridAmountReport"));
  LayoutOf(tabAmountReport)->Add(GridAmountReport, TAlign::Client, {5, 5, 5, 5});

  TAlignLayout* detail = nullptr;
  // The 220 high detail panel is added at the bottom before the orders grid, so the grid is the
  // client part above it. Its widths add up to 90 + 50 + 250 + 200 + 100 + 100 + 100 + 80 = 970.
  DetailLayout = Sized(NewContainer(tabCustOrders, "DetailLayout", &detail), 700, 220);
  LayoutOf(tabCustOrders)->Add(DetailLayout, TAlign::Bottom);
  GridCustOrders = new TVirtualGrid(
      tabCustOrders,
      {Column("colDate", "Dátum", K::Date, 90), Column("colDay", "Deň", K::Text, 50),
       Column("colCanteen", "Jedáleň", K::Text, 250), Column("colMeal", "Druh", K::Text, 200),
       Column("colDelivered", "Vydané", K::Text, 100),
       Column("colStorno", "Stornované", K::Text, 100),
       Column("colExchange", "V burze", K::Text, 100), Column("colPrice", "Cena", K::Money, 80)});
  GridCustOrders->setObjectName(QStringLiteral("GridCustOrders"));
  // A long canteen or meal name is cut off by its cell, one line, without an ellipsis.
  GridCustOrders->setTextElideMode(Qt::ElideNone);
  GridCustOrders->setWordWrap(false);
  LayoutOf(tabCustOrders)->Add(GridCustOrders, TAlign::Client, {5, 5, 5, 5});

  TAlignLayout* mainDish = nullptr;
  // The main dish takes 350 on the left of the detail panel. The side dishes fill what remains: a
  // caption on top and a grid panel layout with five equal entries of 20.
  MainDishLayout = Sized(NewContainer(DetailLayout, "MainDishLayout", &mainDish), 350, 220);
  detail->Add(MainDishLayout, TAlign::Left);
  lblMainCaption =
      Sized(NewLabel(MainDishLayout, "lblMainCaption", QStringLiteral("Hlavné jedlo")), 340, 30);
  SetTextStyle(lblMainCaption, 16, true);
  mainDish->Add(lblMainCaption, TAlign::Top, {5, 5, 5, 0});
  lblCustName = Sized(NewLabel(MainDishLayout, "lblCustName"), 340, 30);
  SetTextStyle(lblCustName, 16, true);
  mainDish->Add(lblCustName, TAlign::Bottom, {5, 0, 5, 5});
  lblMainName = NewLabel(MainDishLayout, "lblMainName");
  lblMainName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblMainName->setWordWrap(true);
  SetTextStyle(lblMainName, 18, true);
  mainDish->Add(lblMainName, TAlign::Client, {5, 5, 5, 0});

  TAlignLayout* sideDish = nullptr;
  SideDishLayout = NewContainer(DetailLayout, "SideDishLayout", &sideDish);
  detail->Add(SideDishLayout, TAlign::Client);
  lblSideCaption =
      Sized(NewLabel(SideDishLayout, "lblSideCaption", QStringLiteral("Ďalšie jedlá a prílohy")),
            300, 30);
  SetTextStyle(lblSideCaption, 16, true);
  sideDish->Add(lblSideCaption, TAlign::Top, {10, 5, 5, 0});
  SideGridLayout = new QWidget(SideDishLayout);
  SideGridLayout->setObjectName(QStringLiteral("SideGridLayout"));
  new TGridPanelLayout(SideGridLayout, {20, 20, 20, 20, 20});
  sideDish->Add(SideGridLayout, TAlign::Client, {5, 10, 5, 10});

  // The log page holds only this one line of text at its top.
  lblLogText = Sized(NewLabel(tabLog, "lblLogText"), 500, 17);
  SetTextStyle(lblLogText, 14, true);
  LayoutOf(tabLog)->Add(lblLogText, TAlign::Top, {5, 5, 5, 5});
}

void TfrmMain::CreateBottomBar(TAlignLayout* AMainLayout) {
  TAlignLayout* bottom = nullptr;
  // The bottom strip is 18 high. The terminal code is sized to its text at the right, and the
  // countdown bar fills the rest.
  BottomLayout = Sized(NewContainer(MainLayout, "BottomLayout", &bottom), 1024, 18);
  AMainLayout->Add(BottomLayout, TAlign::Bottom);
  lblTerminalCode = NewLabel(BottomLayout, "lblTerminalCode");
  lblTerminalCode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetTextStyle(lblTerminalCode, 10, false);
  // Designed with 5 all round; Qt clips a label to its box, so the 18 high strip keeps only
  // the side margins for the text to stay readable.
  bottom->Add(lblTerminalCode, TAlign::Right, {5, 1, 5, 1});
  bottom->SetAutoSize(lblTerminalCode, true);
  ProgressBar = new TCountdownBar(BottomLayout);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setOrientation(Qt::Horizontal);
  ProgressBar->setTextVisible(false);
  // The countdown bar lets presses through to what lies beneath it.
  ProgressBar->setAttribute(Qt::WA_TransparentForMouseEvents);
  bottom->Add(ProgressBar, TAlign::Client, {5, 5, 5, 5});
}

void TfrmMain::CreateDebugStrip(TAlignLayout* AMainLayout) {
  TAlignLayout* debug = nullptr;
  // The debug strip is 120 high: a 40 high row of buttons on top, a 200 by 80 label at the right
  // and the memo in the remaining client part.
  DebugLayout = Sized(NewContainer(MainLayout, "DebugLayout", &debug), 1024, 120);
  AMainLayout->Add(DebugLayout, TAlign::Bottom);
  TAlignLayout* buttons = nullptr;
  DebugButtonsLayout = Sized(NewContainer(DebugLayout, "DebugButtonsLayout", &buttons), 1024, 40);
  debug->Add(DebugButtonsLayout, TAlign::Top);
  // ConnectEvents wires these four buttons straight to their handlers rather than through
  // RunInput.
  for (auto [button, name, text] :
       {std::tuple{&btnClearMemo, "btnClearMemo", "Clear"}, std::tuple{&btnExit, "btnExit", "Exit"},
        std::tuple{&btnStart, "btnStart", "Start"}, std::tuple{&btnTest, "btnTest", "Test"}}) {
    *button = Sized(NewButton(DebugButtonsLayout, name), 100, 30);
    static_cast<TWrapButton*>(*button)->SetText(QLatin1String(text));
    buttons->Add(*button, TAlign::Left, {5, 5, 5, 5});
  }
  DebugLabel = Sized(NewLabel(DebugLayout, "DebugLabel"), 200, 80);
  debug->Add(DebugLabel, TAlign::Right, {5, 5, 5, 5});
  DebugMemo = new QPlainTextEdit(DebugLayout);
  DebugMemo->setObjectName(QStringLiteral("DebugMemo"));
  DebugMemo->setReadOnly(true);
  DebugMemo->setFocusPolicy(Qt::NoFocus);
  debug->Add(DebugMemo, TAlign::Client, {5, 5, 5, 5});
}

void TfrmMain::CreateOverlay(TAlignLayout* AFormLayout) {
  Overlay = new TRectangle(this, Qt::white);
  Overlay->setObjectName(QStringLiteral("Overlay"));
  // The overlay starts hidden, covers the whole form through Contents and is drawn white at 0.8
  // opacity.
  Overlay->SetOpacity(0.8);
  Overlay->hide();
  AFormLayout->Add(Overlay, TAlign::Contents);
  // Raising it puts it above MainLayout among the form's children, so while shown it takes the
  // presses meant for the screen beneath.
  Overlay->raise();
  lblNotice = NewLabel(Overlay, "lblNotice");
  lblNotice->setAlignment(Qt::AlignCenter);
  lblNotice->setWordWrap(true);
  SetTextStyle(lblNotice, 26, true, QColor(Qt::black));
  // The notice lets presses through to the overlay rectangle it lies on.
  lblNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
  (new TAlignLayout(Overlay))->Add(lblNotice, TAlign::Client);
}

void TfrmMain::CreateTimers() {
  // Each timer is owned by the form and gets its interval and its single-shot flag here; none is
  // started in this method.
  auto timer = [this](QTimer** ATimer, const char* AName, int AInterval, bool ASingleShot) {
    *ATimer = new QTimer(this);
    (*ATimer)->setObjectName(QLatin1String(AName));
    (*ATimer)->setInterval(AInterval);
    (*ATimer)->setSingleShot(ASingleShot);
  };
  // AutoStartTimer is the only single-shot timer, firing once 20 ms after it is started.
  timer(&AutoStartTimer, "AutoStartTimer", 20, true);
  timer(&TimeDisplayTimer, "TimeDisplayTimer", 1000, false);
  // A coarse timer may drift past a whole second; the clock label should not jump.
  TimeDisplayTimer->setTimerType(Qt::PreciseTimer);
  timer(&ReconnectTimer, "ReconnectTimer", 2000, false);
  timer(&AutoCancelTimer, "AutoCancelTimer", 10000, false);
  timer(&ProgressBarUpdateTimer, "ProgressBarUpdateTimer", 1020, false);
  timer(&ResumeReadCardTimer, "ResumeReadCardTimer", 300, false);
  timer(&AppUpgradeTimer, "AppUpgradeTimer", 11500, false);
}

void TfrmMain::ConnectEvents() {
  connect(AutoStartTimer, &QTimer::timeout, this, &TfrmMain::AutoStartTimerTimer);
  connect(TimeDisplayTimer, &QTimer::timeout, this, &TfrmMain::TimeDisplayTimerTimer);
  connect(ReconnectTimer, &QTimer::timeout, this, &TfrmMain::ReconnectTimerTimer);
  connect(AutoCancelTimer, &QTimer::timeout, this, &TfrmMain::AutoCancelTimerTimer);
  connect(ProgressBarUpdateTimer, &QTimer::timeout, this, &TfrmMain::UpdateProgressBarTimerTimer);
  connect(ResumeReadCardTimer, &QTimer::timeout, this, &TfrmMain::ResumeReadCardTimerTimer);
  connect(AppUpgradeTimer, &QTimer::timeout, this, &TfrmMain::AppUpgradeTimerTimer);

  // Buttons and taps are inputs: one that comes while an operation runs is dropped.
  const auto input = [this](void (TfrmMain::*AHandler)()) {
    // Each handler gets its own wrapper lambda. The call goes through RunInput, which is what
    // drops a press that comes while an operation runs.
    return [this, AHandler] { RunInput([this, AHandler] { (this->*AHandler)(); }); };
  };
  connect(btnFoodOrdered, &QPushButton::clicked, this, input(&TfrmMain::btnFoodOrderedClick));
  connect(btnFoodFree, &QPushButton::clicked, this, input(&TfrmMain::btnFoodFreeClick));
  connect(btnAmountReport, &QPushButton::clicked, this, input(&TfrmMain::btnAmountReportClick));
  connect(btnCustOrders, &QPushButton::clicked, this, input(&TfrmMain::btnCustOrdersClick));
  connect(btnFoodOrderedConfirm, &QPushButton::clicked, this,
          input(&TfrmMain::btnFoodOrderedConfirmClick));
  connect(btnFoodOrderedCancel, &QPushButton::clicked, this,
          input(&TfrmMain::btnFoodOrderedCancelClick));
  connect(btnFoodFreeConfirm, &QPushButton::clicked, this,
          input(&TfrmMain::btnFoodFreeConfirmClick));
  connect(btnFoodFreeCancel, &QPushButton::clicked, this, input(&TfrmMain::btnFoodFreeCancelClick));

  // The way into administration stays open while the server is away.
  connect(Logo, &TTouchArea::DoubleClicked, this, [this] {
    // This handler goes to RunOperation itself with the Input kind, not through RunInput.
    RunOperation(TOperationKind::Input, [this] { LogoDblClick(); });
  });
  // Taps on the space area, on its overlaid label and on the diner area all lead to the same
  // handler.
  for (TTouchArea* area : {SpaceLayout, lblSpace, CustomerInfoLayout})
    connect(area, &TTouchArea::Clicked, this, input(&TfrmMain::CustomerInfoLayoutClick));
  // TabControlChange is connected directly, not as an input, so it runs on every change of the
  // current page, including changes made in code.
  connect(TabControl, &QStackedWidget::currentChanged, this, &TfrmMain::TabControlChange);
  ConnectReportEvents();
  ConnectAdminEvents();

  // This filter is how FoodOrderedLayoutResize learns of size changes of the dish area.
  FoodOrderedLayout->installEventFilter(this);

  connect(btnExit, &QPushButton::clicked, this, &TfrmMain::btnExitClick);
  connect(btnStart, &QPushButton::clicked, this, &TfrmMain::btnStartClick);
  connect(btnTest, &QPushButton::clicked, this, &TfrmMain::btnTestClick);
  connect(btnClearMemo, &QPushButton::clicked, this, &TfrmMain::btnClearMemoClick);
}

bool TfrmMain::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == LogMemo->viewport() && AEvent->type() == QEvent::MouseButtonRelease)
    RunInput([this] { LogMemoClick(); });
  else if (AWatched == FoodOrderedLayout && AEvent->type() == QEvent::Resize)
    FoodOrderedLayoutResize();
  // The base eventFilter returns false, so the watched widget still receives the release or resize
  // after this method has handled it.
  return QWidget::eventFilter(AWatched, AEvent);
}
