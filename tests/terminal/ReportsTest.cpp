#include "MainFormFixture.h"

#include "core/FoodClasses.h"
#include "core/Globals.h"
#include "terminal/LayoutSupport.h"
#include "terminal/MealButton.h"
#include "terminal/VirtualGrid.h"
#include "terminal/WrapButton.h"

#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>
#include <QUrlQuery>

namespace {
const QDate Tuesday(2024, 5, 7);

struct TRemain {
  QString Category;
  int Number;
  QString Name;
  int OrderCount, OrderRemain, FreeCount, FreeRemain;
};

struct TRow {
  QString Category;
  int Number;
  QString Name;
};

struct TServedOrder {
  QString Id;
  QDate Date;
  QString Canteen, CanteenName, MealName, Price;
  bool Delivered, Storno, Exchange;
  QList<TRow> Rows;
};

QString Field(const char* AName, const QString& AValue) {
  return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(AName), AValue);
}

QString Flag(bool AValue) {
  return AValue ? QStringLiteral("true") : QStringLiteral("false");
}

QByteArray Document(const QString& ABody) {
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + ABody).toUtf8();
}

QByteArray RemainsDocument(const QList<TRemain>& ARemains) {
  QString body = QStringLiteral("<remains>");
  for (const TRemain& r : ARemains)
    body += QStringLiteral("<remain>") + Field("pxCode", r.Category) +
            Field("number", QString::number(r.Number)) + Field("name", r.Name) +
            Field("orderCount", QString::number(r.OrderCount)) +
            Field("orderRemain", QString::number(r.OrderRemain)) +
            Field("freeCount", QString::number(r.FreeCount)) +
            Field("freeRemain", QString::number(r.FreeRemain)) + QStringLiteral("</remain>");
  return Document(body + QStringLiteral("</remains>"));
}

QByteArray OrdersDocument(const QString& APid, const QList<TServedOrder>& AOrders) {
  QString body = QStringLiteral("<orders>");
  for (const TServedOrder& o : AOrders) {
    body += QStringLiteral("<order>") + Field("id", o.Id) +
            Field("date", o.Date.toString(Qt::ISODate)) + Field("pid", APid) +
            Field("name", QStringLiteral("Novák Ján")) + Field("canteenCode", o.Canteen) +
            Field("canteenName", o.CanteenName) + Field("mealCode", QStringLiteral("OBED")) +
            Field("mealName", o.MealName) + Field("price", o.Price) +
            Field("storno", Flag(o.Storno)) + Field("exchange", Flag(o.Exchange)) +
            Field("delivered", Flag(o.Delivered)) + Field("ordering", Flag(false));
    for (const TRow& row : o.Rows)
      body += QStringLiteral("<row>") + Field("pxCode", row.Category) +
              Field("number", QString::number(row.Number)) + Field("code", QStringLiteral("X")) +
              Field("name", row.Name) + QStringLiteral("</row>");
    body += QStringLiteral("</order>");
  }
  return Document(body + QStringLiteral("</orders>"));
}

QStringList RowTexts(const TVirtualGrid* AGrid, int ARow) {
  QStringList texts;
  for (int col = 0; col < AGrid->Columns().size(); ++col)
    texts.append(AGrid->CellText(col, ARow));
  return texts;
}

// The query's parameter names in the order they were sent.
QStringList ParamNames(const TLoopbackRequest& ARequest) {
  QStringList names;
  for (const auto& item : QUrlQuery(ARequest.Query()).queryItems())
    names.append(item.first);
  return names;
}
} // namespace

// The window started against the loopback server with two periods today and one tomorrow;
// afterwards the server answers the report requests from what the test sets.
class ReportsTest : public MainFormTest {
protected:
  void StartServing() {
    SetMeals({{QStringLiteral("RAN"), Monday, 420, 540},
              {QStringLiteral("OBED"), Monday, 660, 870},
              {QStringLiteral("OBED"), Tuesday, 660, 870}});
    Start();
    FServer.SetHandler([this](const TLoopbackRequest& ARequest) {
      const std::lock_guard lock(FReplyLock);
      TLoopbackReply reply;
      reply.Status = FStatus;
      const QString command = ARequest.Path.section(QLatin1Char('/'), -1);
      if (FStatus != 200)
        reply.Body = "Chyba servera";
      else if (command == QLatin1String("remains"))
        reply.Body = FRemains;
      else if (command == QLatin1String("orders.actual"))
        reply.Body = FOrders;
      else if (command == QLatin1String("customer"))
        reply.Body = Document(QStringLiteral("<customer><pid>4712</pid><name>Kováč Peter</name>"
                                             "</customer>"));
      else
        reply.Body = Document(QStringLiteral("<success/>"));
      return reply;
    });
  }
  void SetRemains(const QList<TRemain>& ARemains) {
    const std::lock_guard lock(FReplyLock);
    FRemains = RemainsDocument(ARemains);
  }
  void SetOrders(const QString& APid, const QList<TServedOrder>& AOrders) {
    const std::lock_guard lock(FReplyLock);
    FOrders = OrdersDocument(APid, AOrders);
  }
  void SetStatus(int AStatus) {
    const std::lock_guard lock(FReplyLock);
    FStatus = AStatus;
  }
  // A diner panel at the end of the ordered-food queue.
  void Queue(const QString& APid, const QString& AName) {
    FForm->AddDelivery(QStringLiteral("9") + APid, APid, QStringLiteral("100") + APid, AName,
                       QString(), QStringLiteral("OBED"), 1, QStringLiteral("Rezeň"));
    FForm->UpdateFoodOrderedButtons();
  }
  QStringList SideDishes() const {
    QStringList texts;
    for (QWidget* child : LayoutChildren(FForm->SideGridLayout))
      if (auto* label = qobject_cast<QLabel*>(child))
        texts.append(label->text());
    return texts;
  }
  int RequestsOf(const QString& ACommand) const { return Commands().count(ACommand); }

  std::mutex FReplyLock;
  int FStatus = 200;
  QByteArray FRemains = RemainsDocument({});
  QByteArray FOrders = OrdersDocument(QString(), {});
};

// Negative counts count as nothing; the four single columns leave 0 blank while the two
// totals always show a number.
TEST_F(ReportsTest, RecapCells) {
  StartServing();
  SetRemains({{"A", 1, "Rezeň", 10, 4, 5, 2},
              {"A", 2, "Rizoto", -2, 0, 3, -1},
              {"B", 1, "Polievka", 0, 0, 0, 0},
              {"C", 3, "Hranolky", 7, -4, 0, 6}});
  FForm->btnAmountReportClick();
  const TVirtualGrid* grid = FForm->GridAmountReport;
  ASSERT_EQ(grid->RowCount(), 4);
  using L = QStringList;
  EXPECT_EQ(RowTexts(grid, 0), L({"A", "1. Rezeň", "10", "4", "5", "2", "15", "6"}));
  EXPECT_EQ(RowTexts(grid, 1), L({"A", "2. Rizoto", "", "", "3", "", "3", "0"}));
  EXPECT_EQ(RowTexts(grid, 2), L({"B", "1. Polievka", "", "", "", "", "0", "0"}));
  EXPECT_EQ(RowTexts(grid, 3), L({"C", "3. Hranolky", "7", "", "", "6", "7", "6"}));
  // Cells the toolkit might ask for outside the rows stay empty.
  EXPECT_EQ(grid->model()->data(grid->model()->index(4, 0)).toString(), QString());
  EXPECT_EQ(grid->Selected(), 0);
  EXPECT_EQ(grid->horizontalHeader()->height(), 50);
  EXPECT_TRUE(grid->horizontalHeader()->defaultAlignment() & Qt::AlignHCenter);
}

// The recap of the active period on entry, of a tapped period afterwards, without moving the
// active period; the parameters go in the order canteen, meal, date.
TEST_F(ReportsTest, RecapRequestsThePeriodShown) {
  StartServing();
  const int active = FForm->ActiveMealIndex();
  ASSERT_EQ(active, 1);
  FForm->btnAmountReportClick();
  ASSERT_EQ(RequestsOf("remains"), 1);
  const QStringList names = ParamNames(FServer.LastRequest());
  EXPECT_EQ(names.mid(0, 2), QStringList({"client", "pswd"}));
  EXPECT_EQ(names.mid(2, 3), QStringList({"canteen", "meal", "date"}));
  EXPECT_EQ(LastParam("remains", "canteen"), "J2");
  EXPECT_EQ(LastParam("remains", "meal"), "OBED");
  EXPECT_EQ(LastParam("remains", "date"), "2024-05-06");

  const QList<TMealButton*> buttons = FForm->MealButtons();
  ASSERT_EQ(buttons.size(), 3);
  ASSERT_FALSE(buttons[2]->isHidden());
  QTest::mouseClick(buttons[2], Qt::LeftButton);
  ASSERT_EQ(RequestsOf("remains"), 2);
  EXPECT_EQ(LastParam("remains", "meal"), "OBED");
  EXPECT_EQ(LastParam("remains", "date"), "2024-05-07");
  QTest::mouseClick(buttons[0], Qt::LeftButton);
  EXPECT_EQ(LastParam("remains", "meal"), "RAN");
  EXPECT_EQ(LastParam("remains", "date"), "2024-05-06");
  EXPECT_EQ(FForm->ActiveMealIndex(), active);
  EXPECT_EQ(ActiveButtonNumber(), 1);
  // Back from the log view the recap is the active period's again, and the strip says so.
  FForm->LogMemoClick();
  FForm->LogMemoClick();
  EXPECT_EQ(LastParam("remains", "date"), "2024-05-06");
  EXPECT_EQ(LastParam("remains", "meal"), "OBED");
  EXPECT_EQ(ActiveButtonNumber(), 2);

  // Opening the recap again without leaving it reloads nothing.
  FForm->btnAmountReportClick();
  EXPECT_EQ(RequestsOf("remains"), 4);
}

// A failed answer leaves no rows of the recap shown before it; without an active period no
// request goes out at all.
TEST_F(ReportsTest, RecapEmptyWithoutAnswerOrPeriod) {
  StartServing();
  SetRemains({{"A", 1, "Rezeň", 10, 4, 5, 2}});
  FForm->btnAmountReportClick();
  ASSERT_EQ(FForm->GridAmountReport->RowCount(), 1);
  SetStatus(500);
  QTest::mouseClick(FForm->MealButtons()[0], Qt::LeftButton);
  EXPECT_EQ(FForm->GridAmountReport->RowCount(), 0);
  EXPECT_EQ(FForm->GridAmountReport->Selected(), -1);
  EXPECT_EQ(FoodRemains->Count(), 0);

  // The serving day loaded again, now without periods (the server answers none).
  SetStatus(200);
  FForm->StartFoodDelivery();
  ASSERT_EQ(FForm->ActiveMealIndex(), -1);
  const int before = RequestsOf("remains");
  FForm->btnAmountReportClick();
  EXPECT_EQ(RequestsOf("remains"), before);
  EXPECT_EQ(FForm->GridAmountReport->RowCount(), 0);
}

// The top diner's orders with their flags and prices; the first order is selected and shows
// its dishes, and every other selection replaces them.
TEST_F(ReportsTest, DinerOrdersAndTheirDishes) {
  StartServing();
  Queue("4711", "Novák Ján");
  Queue("4712", "Kováč Peter");
  SetOrders("4711",
            {{"1",
              Monday,
              "J2",
              "Jedáleň 2",
              "Obed",
              "3.50",
              true,
              false,
              false,
              {{"B", 1, "Paradajková"}, {"A", 2, "Rezeň"}, {"C", 1, "Zemiaky"}, {"D", 4, "Šalát"}}},
             {"2",
              Tuesday,
              "J1",
              "Jedáleň 1",
              "Večera",
              "12.5",
              false,
              true,
              true,
              {{"C", 2, "Ryža"}, {"a", 3, "Guláš"}, {"E", 1, "Kompót"}}},
             {"3",
              Tuesday,
              "J1",
              "Jedáleň 1",
              "Desiata",
              "0",
              false,
              false,
              false,
              {{"F", 1, "Jogurt"}}}});
  ASSERT_TRUE(FForm->btnCustOrders->isEnabled());
  FForm->btnCustOrdersClick();
  EXPECT_EQ(LastParam("orders.actual", "pid"), "4711");
  EXPECT_EQ(FForm->lblCustName->text(), "Novák Ján");
  const TVirtualGrid* grid = FForm->GridCustOrders;
  ASSERT_EQ(grid->RowCount(), 3);
  using L = QStringList;
  EXPECT_EQ(RowTexts(grid, 0),
            L({"06.05.2024", "Pon", "J2 - Jedáleň 2", "Obed", "Áno", "", "", "3,50"}));
  EXPECT_EQ(RowTexts(grid, 1),
            L({"07.05.2024", "Uto", "J1 - Jedáleň 1", "Večera", "", "Áno", "Áno", "12,50"}));
  EXPECT_EQ(grid->horizontalHeader()->height(), 50);
  // Cell texts are never cut: the date fits its 90 wide column in the grid's font.
  const QModelIndex dateCell = grid->model()->index(0, 0);
  const int margins =
      2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
  EXPECT_LE(grid->fontMetrics().horizontalAdvance(dateCell.data().toString()) + margins,
            grid->columnWidth(0));
  // A text longer than its cell is cut by the cell on one line, not elided with "…".
  EXPECT_EQ(grid->textElideMode(), Qt::ElideNone);
  EXPECT_FALSE(grid->wordWrap());

  EXPECT_EQ(grid->Selected(), 0);
  EXPECT_EQ(FForm->lblMainName->text(), "2 - Rezeň");
  EXPECT_EQ(SideDishes(), L({"1 - Paradajková", "1 - Zemiaky", "4 - Šalát"}));

  // The main dish is found without regard to case.
  FForm->GridCustOrders->SetSelected(1);
  EXPECT_EQ(FForm->lblMainName->text(), "3 - Guláš");
  EXPECT_EQ(SideDishes(), L({"2 - Ryža", "1 - Kompót"}));
  // No main dish: an empty main line, all rows are side dishes.
  QTest::mouseClick(FForm->GridCustOrders->viewport(), Qt::LeftButton, {},
                    FForm->GridCustOrders->visualRect(grid->model()->index(2, 0)).center());
  EXPECT_EQ(grid->Selected(), 2);
  EXPECT_EQ(FForm->lblMainName->text(), "");
  EXPECT_EQ(SideDishes(), L({"1 - Jogurt"}));
  FForm->GridCustOrders->SetSelected(0);
  EXPECT_EQ(SideDishes(), L({"1 - Paradajková", "1 - Zemiaky", "4 - Šalát"}));

  // The queue moves on to a diner without orders: nothing of the first one stays.
  FForm->RemoveTopDeliveryOrdered(false);
  SetOrders("4712", {});
  FForm->btnFoodOrderedClick();
  FForm->btnCustOrdersClick();
  EXPECT_EQ(LastParam("orders.actual", "pid"), "4712");
  EXPECT_EQ(FForm->lblCustName->text(), "Kováč Peter");
  EXPECT_EQ(grid->RowCount(), 0);
  EXPECT_EQ(FForm->lblMainName->text(), "");
  EXPECT_TRUE(SideDishes().isEmpty());
  EXPECT_EQ(grid->CellText(0, 0), "");
}

// More side dishes than the five designed rows: each label still gets a row of its own, and
// a later, shorter selection gets the designed row height back.
TEST_F(ReportsTest, SideDishRowsFitEachSelection) {
  StartServing();
  Queue("4711", "Novák Ján");
  QList<TRow> many;
  for (int i = 1; i <= 7; ++i)
    many.append({QStringLiteral("C"), i, QStringLiteral("Príloha %1").arg(i)});
  SetOrders(
      "4711",
      {{"1", Monday, "J2", "Jedáleň 2", "Obed", "1", false, false, false, many},
       {"2", Monday, "J2", "Jedáleň 2", "Obed", "1", false, false, false, {{"C", 1, "Ryža"}}}});
  FForm->btnCustOrdersClick();
  FForm->SideGridLayout->layout()->activate();
  QList<QWidget*> labels = LayoutChildren(FForm->SideGridLayout);
  ASSERT_EQ(labels.size(), 7);
  for (int i = 1; i < labels.size(); ++i) {
    EXPECT_GT(labels[i]->height(), 0);
    EXPECT_GE(labels[i]->y(), labels[i - 1]->geometry().bottom()) << i;
  }
  EXPECT_LE(labels.last()->geometry().bottom(), FForm->SideGridLayout->height());
  const int crowded = labels.first()->height();

  FForm->GridCustOrders->SetSelected(1);
  FForm->SideGridLayout->layout()->activate();
  labels = LayoutChildren(FForm->SideGridLayout);
  ASSERT_EQ(labels.size(), 1);
  const int designed = FForm->SideGridLayout->height() / 5 - 10;
  EXPECT_NEAR(labels.first()->height(), designed, 1);
  EXPECT_GT(labels.first()->height(), crowded);
}

// The log view is left for the view it was entered from, with that view's top button
// pressed, the meal strip and the log column as that view has them, and the memo back in
// its column.
TEST_F(ReportsTest, LogViewReturnsWhereItWasEntered) {
  StartServing();
  Queue("4711", "Novák Ján");
  const struct {
    const char* Name;
    std::function<void()> Open;
    QWidget* Page;
    QPushButton* Button;
    bool LogColumn;
  } views[] = {
      {"ordered", [&] { FForm->btnFoodOrderedClick(); }, FForm->tabDeliveryOrdered,
       FForm->btnFoodOrdered, true},
      {"free", [&] { FForm->btnFoodFreeClick(); }, FForm->tabDeliveryFree, FForm->btnFoodFree,
       true},
      {"recap", [&] { FForm->btnAmountReportClick(); }, FForm->tabAmountReport,
       FForm->btnAmountReport, false},
      {"orders", [&] { FForm->btnCustOrdersClick(); }, FForm->tabCustOrders, FForm->btnCustOrders,
       false},
  };
  for (const auto& view : views) {
    SCOPED_TRACE(view.Name);
    view.Open();
    ASSERT_EQ(FForm->TabControl->currentWidget(), view.Page);
    QTest::mouseClick(FForm->LogMemo->viewport(), Qt::LeftButton);
    EXPECT_EQ(FForm->ActiveView(), TMainView::Log);
    EXPECT_EQ(FForm->LogMemo->parentWidget(), FForm->tabLog);
    EXPECT_TRUE(FForm->CenterTopLayout->isHidden());
    EXPECT_TRUE(FForm->LogLayout->isHidden());
    for (QPushButton* button :
         {FForm->btnFoodOrdered, FForm->btnFoodFree, FForm->btnAmountReport, FForm->btnCustOrders})
      EXPECT_FALSE(button->isChecked()) << button->objectName().toStdString();

    const int reports = RequestsOf("remains") + RequestsOf("orders.actual");
    FForm->FormKeyUp(0, QChar(u'.'), Qt::NoModifier);
    EXPECT_EQ(FForm->TabControl->currentWidget(), view.Page);
    EXPECT_TRUE(view.Button->isChecked());
    EXPECT_FALSE(FForm->CenterTopLayout->isHidden());
    EXPECT_EQ(!FForm->LogLayout->isHidden(), view.LogColumn);
    EXPECT_EQ(FForm->LogMemo->parentWidget(), FForm->LogLayout);
    // A report view shows fresh data after the log.
    EXPECT_EQ(RequestsOf("remains") + RequestsOf("orders.actual"),
              reports + (view.LogColumn ? 0 : 1));
  }
}

// Entering and leaving the log view shows its last lines.
TEST_F(ReportsTest, LogViewShowsTheLatestEntries) {
  StartServing();
  for (int i = 1; i <= 200; ++i)
    FForm->AddDeliveryLog(QStringLiteral("VYDANÉ  %1").arg(i));
  FForm->LogMemo->verticalScrollBar()->setValue(0);
  FForm->LogMemoClick();
  const QScrollBar* bar = FForm->LogMemo->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  FForm->LogMemo->verticalScrollBar()->setValue(0);
  FForm->LogMemoClick();
  EXPECT_EQ(FForm->ActiveView(), TMainView::FoodOrdered);
  EXPECT_EQ(bar->value(), bar->maximum());
}

// The diner's orders view shows the orders it was opened with: a card read meanwhile loads
// another diner's orders for the queue, not into this view.
TEST_F(ReportsTest, DinerOrdersViewKeepsItsDinersOrders) {
  StartServing();
  Queue("4711", "Novák Ján");
  SetOrders("4711", {{"1", Monday, "J2", "Jedáleň 2", "Obed", "3.50", false, false, false, {}},
                     {"2", Tuesday, "J2", "Jedáleň 2", "Obed", "3.50", false, false, false, {}}});
  FForm->btnCustOrdersClick();
  const TVirtualGrid* grid = FForm->GridCustOrders;
  ASSERT_EQ(grid->RowCount(), 2);
  const QStringList first = RowTexts(grid, 0);

  SetOrders("4712", {{"7", Monday, "J1", "Jedáleň 1", "Večera", "9.90", true, false, false, {}}});
  FForm->CardNumberReady(QStringLiteral("1000004712"));
  ASSERT_TRUE(ProcessEventsUntil([this] { return RequestsOf("orders.actual") == 2; }));
  EXPECT_EQ(FForm->lblCustName->text(), "Novák Ján");
  ASSERT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(RowTexts(grid, 0), first);
  EXPECT_EQ(RowTexts(grid, 1)[0], "07.05.2024");
}
