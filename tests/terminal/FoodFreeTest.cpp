#include "MainFormFixture.h"

#include "admin/MsgDlgForm.h"
#include "core/MessageHook.h"

#include "core/CustomerClass.h"
#include "core/FoodClasses.h"
#include "core/Globals.h"
#include "server/FolderFilesClass.h"
#include "terminal/CustomerPanel.h"
#include "terminal/FlowLayout.h"
#include "terminal/FoodFreeButton.h"
#include "terminal/FoodFreeCateg.h"
#include "terminal/LayoutSupport.h"
#include "terminal/WrapButton.h"

#include <QLabel>
#include <QLayout>
#include <QMap>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>
#include <QUrlQuery>
#include <functional>

namespace {
struct TFreeDish {
  QString Category;
  int Number;
  QString Name;
  int FreeRemain;
};

// A dish of a diner's menu with his full price (no limits, so the full price is his).
struct TMenuDish {
  QString Category;
  int Number;
  QString Price;
};

QString Field(const char* AName, const QString& AValue) {
  return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(AName), AValue);
}

QByteArray Document(const QString& ABody) {
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + ABody).toUtf8();
}

QByteArray RemainsDocument(const QList<TFreeDish>& ADishes) {
  QString body = QStringLiteral("<remains>");
  for (const TFreeDish& d : ADishes)
    body += QStringLiteral("<remain>") + Field("pxCode", d.Category) +
            Field("number", QString::number(d.Number)) + Field("name", d.Name) +
            Field("orderCount", QStringLiteral("0")) + Field("orderRemain", QStringLiteral("0")) +
            Field("freeCount", QString::number(d.FreeRemain)) +
            Field("freeRemain", QString::number(d.FreeRemain)) + QStringLiteral("</remain>");
  return Document(body + QStringLiteral("</remains>"));
}

QByteArray MenuDocument(const QList<TMenuDish>& ADishes) {
  QString body = QStringLiteral("<menu>");
  for (const TMenuDish& d : ADishes)
    body += QStringLiteral("<row>") + Field("pxCode", d.Category) +
            Field("number", QString::number(d.Number)) +
            Field("code", d.Category + QString::number(d.Number)) +
            Field("name", QStringLiteral("Jedlo")) + Field("priceFull", d.Price) +
            Field("remains", QStringLiteral("5")) + QStringLiteral("</row>");
  return Document(body + QStringLiteral("</menu>"));
}

// The query's parameters in the order they were sent, without the frame's "_ver" and "_time".
QList<QPair<QString, QString>> Params(const TLoopbackRequest& ARequest) {
  QList<QPair<QString, QString>> params;
  for (const auto& item : QUrlQuery(ARequest.Query()).queryItems(QUrl::FullyDecoded))
    if (!item.first.startsWith(QLatin1Char('_')))
      params.append(item);
  return params;
}

const QList<TFreeDish> LunchDishes = {{"A", 1, "Rezeň", 3},
                                      {"A", 2, "Rizoto", 2},
                                      {"B", 1, "Fazuľová", 4},
                                      {"B", 2, "Hovädzí vývar", 1}};
} // namespace

// The window serving lunch (OBED, active at 11:50) and a supper (VECERA, 17:00) today; the
// server then knows two diners by card, answers "remains", "menu" and "order.new" from what
// the test sets, and has no orders for anybody.
class FoodFreeTest : public MainFormTest {
protected:
  void StartServing() {
    SetMeals({{QStringLiteral("OBED"), Monday, 660, 840, true},
              {QStringLiteral("VECERA"), Monday, 1020, 1140}});
    Start();
    FServer.SetHandler([this](const TLoopbackRequest& ARequest) { return Reply(ARequest); });
    // A status 500 reaches the user through the request frame's message.
    InstallMsgDlgMessageHook();
  }
  ~FoodFreeTest() override {
    // A sale answered late may still be in the handler, which reads this fixture's state.
    FServer.Stop();
    SetMessageHook({});
  }

  TLoopbackReply Reply(const TLoopbackRequest& ARequest) {
    std::unique_lock lock(FReplyLock);
    const QString command = ARequest.Path.section(QLatin1Char('/'), -1);
    const QUrlQuery query(ARequest.Query());
    TLoopbackReply reply;
    if (FRefuse.value(command) > 0) {
      --FRefuse[command];
      reply.Status = 500;
      reply.ContentType = "text/plain; charset=utf-8";
      reply.Body = QStringLiteral("Server odmietol %1.").arg(command).toUtf8();
      return reply;
    }
    if (command == QLatin1String("remains")) {
      reply.Body = RemainsDocument(FRemains.value(query.queryItemValue(QStringLiteral("meal"))));
    } else if (command == QLatin1String("menu")) {
      reply.Body = MenuDocument(FMenus.value(query.queryItemValue(QStringLiteral("pid"))));
    } else if (command == QLatin1String("customer")) {
      const QString card = query.queryItemValue(QStringLiteral("card"));
      const QString pid = query.hasQueryItem(QStringLiteral("pid"))
                              ? query.queryItemValue(QStringLiteral("pid"))
                              : FCards.value(card, QStringLiteral("UNATTACHED"));
      reply.Body = Document(QStringLiteral("<customer>") + Field("pid", pid) +
                            Field("name", FNames.value(pid)) + QStringLiteral("</customer>"));
    } else if (command == QLatin1String("orders.actual")) {
      reply.Body = Document(QStringLiteral("<orders>") + FSales + QStringLiteral("</orders>"));
    } else if (command == QLatin1String("order.new") && !FOrderNewType.isEmpty()) {
      reply.ContentType = FOrderNewType;
      reply.Body = "<html><body>Prihláste sa</body></html>";
    } else if (command == QLatin1String("order.new") && FOrderNewLateMs > 0) {
      // Recorded as a delivered order of the diner, answered past the terminal's time-out.
      QString rows;
      for (const auto& [name, value] : query.queryItems())
        if (name.size() == 2 && name.startsWith(QLatin1Char('p')))
          rows += QStringLiteral("<row>") + Field("pxCode", name.mid(1).toUpper()) +
                  Field("number", value) + QStringLiteral("</row>");
      FSales += QStringLiteral("<order>") + Field("id", QStringLiteral("S1")) +
                Field("date", query.queryItemValue(QStringLiteral("date"))) +
                Field("pid", query.queryItemValue(QStringLiteral("pid"))) +
                Field("mealCode", query.queryItemValue(QStringLiteral("meal"))) +
                Field("delivered", QStringLiteral("true")) + rows + QStringLiteral("</order>");
      const int late = FOrderNewLateMs;
      lock.unlock();
      QThread::msleep(static_cast<unsigned long>(late));
      lock.lock();
      reply.Body = Document(QStringLiteral("<success/>"));
    } else if (command == QLatin1String("order.new")) {
      reply.Status = FOrderNewStatus;
      reply.Body = FOrderNewStatus == 200 ? Document(QStringLiteral("<success/>"))
                                          : QByteArray("Objednávka zamietnutá");
    } else {
      reply.Body = Document(QStringLiteral("<success/>"));
    }
    return reply;
  }

  void SetRemains(const QString& AMeal, const QList<TFreeDish>& ADishes) {
    const std::lock_guard lock(FReplyLock);
    FRemains[AMeal] = ADishes;
  }
  void SetMenu(const QString& APid, const QList<TMenuDish>& ADishes) {
    const std::lock_guard lock(FReplyLock);
    FMenus[APid] = ADishes;
  }
  void SetOrderNewStatus(int AStatus) {
    const std::lock_guard lock(FReplyLock);
    FOrderNewStatus = AStatus;
  }

  // Makes the dish area AWidth wide by resizing the window; the area takes only part of a
  // change of the window's width, so the window is walked there one step at a time.
  void SetFoodFreeWidth(int AWidth) {
    for (int step = 0; step < 400 && FForm->FoodFreeLayout->width() != AWidth; ++step) {
      const int direction = FForm->FoodFreeLayout->width() < AWidth ? 1 : -1;
      const int gap = std::abs(AWidth - FForm->FoodFreeLayout->width());
      FForm->resize(FForm->width() + direction * std::max(1, gap / 2), FForm->height());
      FForm->layout()->activate();
    }
  }

  // The dish button of that category and number; fails the test when there is none.
  TFoodFreeButton* Dish(const QString& ACategory, int ANumber) const {
    for (TFoodFreeButton* button : FForm->FoodFreeButtons())
      if (button->FoodCategory() == ACategory[0] && button->FoodNumber() == ANumber)
        return button;
    ADD_FAILURE() << "no button " << ACategory.toStdString() << ANumber;
    return nullptr;
  }
  void Tap(const QString& ACategory, int ANumber) const {
    if (TFoodFreeButton* button = Dish(ACategory, ANumber))
      button->click();
  }
  QStringList SelectedDishes() const {
    QStringList dishes;
    for (const TFoodFreeButton* button : FForm->FoodFreeButtons())
      if (button->Selected())
        dishes.append(QString(button->FoodCategory()) + QString::number(button->FoodNumber()));
    return dishes;
  }
  QList<TFoodFreeCateg*> Tiles() const {
    QList<TFoodFreeCateg*> tiles;
    for (QWidget* child : LayoutChildren(FForm->FoodFreeCategsLayout))
      if (auto* tile = qobject_cast<TFoodFreeCateg*>(child))
        tiles.append(tile);
    return tiles;
  }
  QString ActiveTile() const {
    QString codes;
    for (const TFoodFreeCateg* tile : Tiles())
      if (tile->Active())
        codes += tile->CategCode();
    return codes;
  }
  // Total shown, confirm and cancel enabled.
  void ExpectTotal(const QString& ATotal, bool AButtonsEnabled) const {
    EXPECT_EQ(FForm->lblPrice->text(), ATotal);
    EXPECT_EQ(FForm->btnFoodFreeConfirm->isEnabled(), AButtonsEnabled);
    EXPECT_EQ(FForm->btnFoodFreeCancel->isEnabled(), AButtonsEnabled);
  }
  TLoopbackRequest LastRequestOf(const QString& ACommand) const {
    const QList<TLoopbackRequest> requests = FServer.Requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
      if (it->Path.endsWith(QLatin1Char('/') + ACommand))
        return *it;
    ADD_FAILURE() << "no request " << ACommand.toStdString();
    return {};
  }
  int RequestsOf(const QString& ACommand) const { return Commands().count(ACommand); }

  // Free food view with lunch dishes and the diner of card 1000000001 identified.
  void ServeDinerOne() {
    SetRemains(QStringLiteral("OBED"), LunchDishes);
    SetMenu(QStringLiteral("P1"), {{"A", 1, "3.50"}, {"A", 2, "4.20"}, {"B", 1, "0.80"}});
    StartServing();
    FForm->btnFoodFreeClick();
    FForm->CardNumberReady(QStringLiteral("1000000001"));
    ASSERT_EQ(Customer->Pid(), QStringLiteral("P1"));
  }

  // The next request of that command is refused with a status 500.
  void Refuse(const QString& ACommand) {
    const std::lock_guard lock(FReplyLock);
    FRefuse[ACommand] = 1;
  }
  // A minute tick at that time, as the clock timer gives it.
  void TickAt(int AHour, int AMinute) {
    FClock.Set(At(2024, 5, 6, AHour, AMinute));
    FForm->TimeDisplayTimerTimer();
  }
  bool SaleLogged() const { return FForm->LogMemo->toPlainText().contains("VYDANÉ"); }
  QStringList DishesOnScreen() const {
    QStringList dishes;
    for (const TFoodFreeButton* button : FForm->FoodFreeButtons())
      dishes.append(button->Meal() + u' ' + QString(button->FoodCategory()) +
                    QString::number(button->FoodNumber()));
    return dishes;
  }

  std::mutex FReplyLock;
  QMap<QString, int> FRefuse;
  QMap<QString, QList<TFreeDish>> FRemains;
  QMap<QString, QList<TMenuDish>> FMenus;
  QMap<QString, QString> FCards = {{QStringLiteral("1000000001"), QStringLiteral("P1")},
                                   {QStringLiteral("1000000002"), QStringLiteral("P2")}};
  QMap<QString, QString> FNames = {{QStringLiteral("P1"), QStringLiteral("Novák Ján")},
                                   {QStringLiteral("P2"), QStringLiteral("Kováčová Eva")}};
  int FOrderNewStatus = 200;
  // Not empty: a portal answers order.new in the service's place.
  QByteArray FOrderNewType;
  // Above 0: order.new is recorded, then answered this late.
  int FOrderNewLateMs = 0;
  // The orders recorded by order.new, as orders.actual lists them.
  QString FSales;
};

// One tile per category that has free dishes, in the order A to F whatever the server's order;
// a row per category; each button W / n - 10 wide, at most 160, where n counts the category's
// remainders other than 0 (a negative one too, though it gets no button).
TEST_F(FoodFreeTest, CategoryTilesRowsAndButtonWidths) {
  SetRemains(QStringLiteral("OBED"), {{"B", 1, "Fazuľová", 4},
                                      {"B", 2, "Vývar", 1},
                                      {"B", 3, "Minulá", 0},
                                      {"A", 1, "Rezeň", 3},
                                      {"A", 2, "Rizoto", 2},
                                      {"A", 3, "Guláš", 1},
                                      {"A", 4, "Halušky", 5},
                                      {"A", 5, "Šošovica", 2},
                                      {"C", 1, "Hranolky", 6},
                                      {"C", 2, "Ryža", -1},
                                      {"X", 9, "Neznáma", 3}});
  StartServing();
  FForm->btnFoodFreeClick();
  SetFoodFreeWidth(700);
  ASSERT_EQ(FForm->FoodFreeLayout->width(), 700);
  FForm->CreateFoodFreeButtons();

  EXPECT_EQ(LastParam("remains", "canteen"), "J2");
  EXPECT_EQ(LastParam("remains", "meal"), "OBED");
  EXPECT_EQ(LastParam("remains", "date"), "2024-05-06");

  QStringList tiles;
  for (const TFoodFreeCateg* tile : Tiles())
    tiles.append(QString(tile->CategCode()) + QLatin1Char(' ') + tile->CategName());
  EXPECT_EQ(tiles, QStringList({"A Hlavné jedlo", "B Polievka", "C Príloha 1"}));
  EXPECT_EQ(ActiveTile(), "A");
  EXPECT_EQ(FForm->ActiveFoodCategIndex(), 0);

  // Buttons in the server's order, a line break wherever the category changes.
  QStringList sequence;
  for (QWidget* child : LayoutChildren(FForm->FoodFreeLayout)) {
    if (qobject_cast<TFlowBreak*>(child)) {
      sequence.append(QStringLiteral("|"));
    } else if (auto* button = qobject_cast<TFoodFreeButton*>(child)) {
      sequence.append(QString(button->FoodCategory()) + QString::number(button->FoodNumber()) +
                      QLatin1Char('/') + QString::number(button->width()));
      EXPECT_EQ(button->Meal(), "OBED");
      EXPECT_FALSE(button->PriceShown());
    }
  }
  EXPECT_EQ(sequence, QStringList({"B1/160", "B2/160", "|", "A1/130", "A2/130", "A3/130", "A4/130",
                                   "A5/130", "|", "C1/160", "|"}));
  EXPECT_EQ(Dish("A", 4)->FoodRemains(), 5);
  EXPECT_TRUE(FForm->lblNoFoodFree->isHidden());

  // Every category starts a row of its own.
  ASSERT_TRUE(ProcessEventsUntil([this] { return Dish("C", 1)->isVisible(); }));
  FForm->FoodFreeLayout->layout()->setGeometry(FForm->FoodFreeLayout->rect());
  EXPECT_EQ(Dish("B", 1)->y(), Dish("B", 2)->y());
  EXPECT_GT(Dish("A", 1)->y(), Dish("B", 1)->y());
  EXPECT_EQ(Dish("A", 5)->y(), Dish("A", 1)->y());
  EXPECT_GT(Dish("C", 1)->y(), Dish("A", 1)->y());
}

// Nothing left: no buttons, no tiles, the notice instead; a rebuild drops earlier buttons.
TEST_F(FoodFreeTest, NothingLeftShowsTheNotice) {
  SetRemains(QStringLiteral("OBED"), LunchDishes);
  StartServing();
  FForm->btnFoodFreeClick();
  ASSERT_EQ(FForm->FoodFreeButtons().size(), 4);
  SetRemains(QStringLiteral("OBED"), {{"A", 1, "Rezeň", 0}});
  FForm->CreateFoodFreeButtons();
  EXPECT_TRUE(LayoutChildren(FForm->FoodFreeLayout).isEmpty());
  EXPECT_TRUE(Tiles().isEmpty());
  EXPECT_EQ(FForm->ActiveFoodCategIndex(), -1);
  EXPECT_FALSE(FForm->lblNoFoodFree->isHidden());
  EXPECT_EQ(FForm->lblNoFoodFree->text(), "Pre zvolený výdaj nie je v ponuke žiadne voľné jedlo.");
}

// Taps do nothing until a diner is known; then at most one dish per category, a second tap
// deselects, the total and the buttons follow, and cancel drops it all.
TEST_F(FoodFreeTest, SelectionMovesWithinCategoryAndTotalFollows) {
  SetRemains(QStringLiteral("OBED"), LunchDishes);
  SetMenu(QStringLiteral("P1"), {{"A", 1, "3.50"}, {"A", 2, "4.20"}, {"B", 1, "0.80"}});
  StartServing();
  FForm->btnFoodFreeClick();
  Tap("A", 1);
  EXPECT_TRUE(SelectedDishes().isEmpty());
  ExpectTotal("0,00", false);

  FForm->CardNumberReady(QStringLiteral("1000000001"));
  EXPECT_EQ(LastParam("menu", "pid"), "P1");
  EXPECT_EQ(LastParam("menu", "meal"), "OBED");
  EXPECT_EQ(FForm->lblCustomerName->text(), "Novák Ján");
  EXPECT_FALSE(FForm->PriceLayout->isHidden());
  EXPECT_EQ(Dish("A", 2)->PriceText(), "4,20");
  EXPECT_TRUE(Dish("A", 2)->PriceShown());

  Tap("A", 1);
  EXPECT_EQ(SelectedDishes(), QStringList({"A1"}));
  ExpectTotal("3,50", true);
  Tap("B", 1);
  EXPECT_EQ(ActiveTile(), "B");
  Tap("A", 2);
  EXPECT_EQ(SelectedDishes(), QStringList({"A2", "B1"}));
  EXPECT_EQ(ActiveTile(), "A");
  ExpectTotal("5,00", true);
  Tap("B", 1);
  EXPECT_EQ(SelectedDishes(), QStringList({"A2"}));
  ExpectTotal("4,20", true);
  Tap("A", 2);
  ExpectTotal("0,00", false);

  Tap("A", 1);
  Tap("B", 1);
  FForm->btnFoodFreeCancelClick();
  EXPECT_TRUE(SelectedDishes().isEmpty());
  ExpectTotal("0,00", false);
  EXPECT_EQ(ActiveTile(), "A");
  // The prices stay for the same diner.
  EXPECT_TRUE(Dish("A", 1)->PriceShown());
}

// A dish the diner's menu does not price cannot be sold to him, also when another diner's
// menu priced it a moment before.
TEST_F(FoodFreeTest, DishWithoutPriceCannotBeSold) {
  ServeDinerOne();
  SetMenu(QStringLiteral("P2"), {{"A", 1, "3.90"}, {"B", 1, "0.90"}});
  Tap("B", 2); // not in P1's menu either
  EXPECT_TRUE(FModals.WasShown("Neznáma cena pre zvolenú položku!\nKontaktujte správcu systému."));
  EXPECT_TRUE(SelectedDishes().isEmpty());
  EXPECT_FALSE(Dish("B", 2)->PriceShown());

  FForm->CustomerInfoLayoutClick(); // P1 signs out
  FForm->CardNumberReady(QStringLiteral("1000000002"));
  ASSERT_EQ(Customer->Pid(), "P2");
  FModals.ClearShown();
  Tap("A", 2);
  EXPECT_TRUE(FModals.WasShown("Neznáma cena pre zvolenú položku!\nKontaktujte správcu systému."));
  EXPECT_TRUE(SelectedDishes().isEmpty());
  EXPECT_FALSE(Dish("A", 2)->PriceShown());
  ExpectTotal("0,00", false);
  Tap("A", 1);
  ExpectTotal("3,90", true);
}

// "order.new" carries the diner, the period and the total, then one entry per selected dish in
// the order of the buttons whatever the order of the taps, and "delivered" last. The sale is
// logged, the diner signed out, the dishes rebuilt, and the view stays.
TEST_F(FoodFreeTest, ConfirmSendsTheOrderAndSignsTheDinerOut) {
  ServeDinerOne();
  Tap("B", 1);
  Tap("A", 1);
  Tap("A", 2);
  SetRemains(QStringLiteral("OBED"), {{"A", 1, "Rezeň", 3}, {"B", 1, "Fazuľová", 3}});
  const int remainsBefore = RequestsOf("remains");
  FForm->btnFoodFreeConfirmClick();

  using P = QPair<QString, QString>;
  const QList<P> params = Params(LastRequestOf("order.new"));
  EXPECT_EQ(params, QList<P>({{"client", "T07"},
                              {"pswd", "heslo"},
                              {"date", "2024-05-06"},
                              {"pid", "P1"},
                              {"card", "1000000001"},
                              {"canteen", "J2"},
                              {"meal", "OBED"},
                              {"price", "5.00"},
                              {"pa", "2"},
                              {"pb", "1"},
                              {"delivered", "true"}}));
  EXPECT_EQ(FForm->LogMemo->toPlainText(),
            "06.05.2024  11:50:00  OBED Novák Ján - VYDANÉ\n2. Rizoto\nFazuľová\n");
  EXPECT_TRUE(Customer->Pid().isEmpty());
  EXPECT_EQ(FForm->lblCustomerName->text(), "Priložte kartu...");
  EXPECT_GT(RequestsOf("remains"), remainsBefore);
  EXPECT_EQ(FForm->FoodFreeButtons().size(), 2);
  EXPECT_EQ(Dish("B", 1)->FoodRemains(), 3);
  ExpectTotal("0,00", false);
  EXPECT_EQ(FForm->ActiveView(), TMainView::FoodFree);
}

// A refused sale keeps everything for another try; the frame has already shown a status 500.
TEST_F(FoodFreeTest, RefusedSaleKeepsTheSelection) {
  ServeDinerOne();
  Tap("A", 1);
  Tap("B", 1);
  for (const int status : {409, 500}) {
    SCOPED_TRACE(status);
    SetOrderNewStatus(status);
    FModals.ClearShown();
    const int sent = RequestsOf("order.new");
    FForm->ConfirmFoodFreeDelivery();
    EXPECT_EQ(RequestsOf("order.new"), sent + 1);
    ASSERT_EQ(FModals.Shown().size(), 1);
    if (status == 409)
      EXPECT_EQ(FModals.Shown().first().Text, "Conflict");
    else
      EXPECT_EQ(FModals.Shown().first().Text, "Objednávka zamietnutá");
    EXPECT_EQ(SelectedDishes(), QStringList({"A1", "B1"}));
    ExpectTotal("4,30", true);
    EXPECT_EQ(Customer->Pid(), "P1");
    EXPECT_EQ(FForm->lblCustomerName->text(), "Novák Ján");
  }
  EXPECT_FALSE(FForm->LogMemo->toPlainText().contains("VYDANÉ"));
  SetOrderNewStatus(200);
  FForm->ConfirmFoodFreeDelivery();
  EXPECT_TRUE(SelectedDishes().isEmpty());
  EXPECT_TRUE(FForm->LogMemo->toPlainText().contains("VYDANÉ"));
}

// A diner without an order is switched to free food from his panel; after the sale the
// terminal is back on the ordered-food view.
TEST_F(FoodFreeTest, SaleFromANoOrderPanelReturnsToOrderedFood) {
  SetRemains(QStringLiteral("OBED"), LunchDishes);
  SetMenu(QStringLiteral("P2"), {{"A", 1, "3.90"}, {"B", 1, "0.90"}});
  StartServing();
  FForm->CardNumberReady(QStringLiteral("1000000002"));
  ASSERT_EQ(FForm->btnFoodOrderedConfirm->Text(), "Voľné\r\njedlá");
  FForm->btnFoodOrderedConfirmClick();
  ASSERT_EQ(FForm->ActiveView(), TMainView::FoodFree);
  EXPECT_TRUE(FForm->btnFoodFree->isChecked());
  EXPECT_EQ(FForm->lblCustomerName->text(), "Kováčová Eva");
  EXPECT_EQ(Dish("A", 1)->PriceText(), "3,90");

  Tap("A", 1);
  Tap("B", 1);
  FForm->ConfirmFoodFreeDelivery();
  EXPECT_EQ(LastParam("order.new", "pid"), "P2");
  EXPECT_EQ(LastParam("order.new", "price"), "4.80");
  EXPECT_EQ(FForm->ActiveView(), TMainView::FoodOrdered);
  EXPECT_TRUE(FForm->btnFoodOrdered->isChecked());

  // The next sale, begun from the free-food button, stays where it began.
  FForm->btnFoodFreeClick();
  FForm->CardNumberReady(QStringLiteral("1000000002"));
  Tap("A", 1);
  FForm->ConfirmFoodFreeDelivery();
  EXPECT_EQ(FForm->ActiveView(), TMainView::FoodFree);
}

// The minute's re-selection of the same period keeps the sale and refreshes only the free
// portions; a real change of period starts over with the new period's dishes and prices.
TEST_F(FoodFreeTest, ReselectionKeepsTheSaleAndAPeriodChangeResetsIt) {
  ServeDinerOne();
  SetRemains(QStringLiteral("VECERA"), {{"A", 7, "Palacinky", 2}});
  SetMenu(QStringLiteral("P1"),
          {{"A", 1, "3.50"}, {"A", 2, "4.20"}, {"B", 1, "0.80"}, {"A", 7, "2.10"}});
  Tap("A", 1);
  Tap("B", 1);
  SetRemains(QStringLiteral("OBED"), {{"A", 1, "Rezeň", 1},
                                      {"A", 2, "Rizoto", 2},
                                      {"B", 1, "Fazuľová", 4},
                                      {"B", 2, "Hovädzí vývar", 1}});
  const int menus = RequestsOf("menu");
  FClock.Set(At(2024, 5, 6, 11, 51));
  FForm->ActivateActualMeal();
  EXPECT_EQ(SelectedDishes(), QStringList({"A1", "B1"}));
  ExpectTotal("4,30", true);
  EXPECT_EQ(Dish("A", 1)->FoodRemains(), 1);
  EXPECT_EQ(Dish("A", 1)->PriceText(), "3,50");
  EXPECT_EQ(RequestsOf("menu"), menus);
  EXPECT_EQ(Customer->Pid(), "P1");

  FClock.Set(At(2024, 5, 6, 16, 50));
  FForm->ActivateActualMeal();
  ASSERT_EQ(ActiveButtonNumber(), 2);
  EXPECT_TRUE(SelectedDishes().isEmpty());
  ExpectTotal("0,00", false);
  ASSERT_EQ(FForm->FoodFreeButtons().size(), 1);
  EXPECT_EQ(Dish("A", 7)->Meal(), "VECERA");
  EXPECT_EQ(LastParam("menu", "meal"), "VECERA");
  EXPECT_EQ(Dish("A", 7)->PriceText(), "2,10");
}

// A card presented while dishes are selected neither replaces the diner shown nor changes whom
// the sale is charged to.
TEST_F(FoodFreeTest, CardDuringASaleIsIgnored) {
  ServeDinerOne();
  Tap("A", 1);
  const int lookups = RequestsOf("customer");
  FForm->CardNumberReady(QStringLiteral("1000000002"));
  EXPECT_EQ(RequestsOf("customer"), lookups);
  EXPECT_EQ(FForm->lblCustomerName->text(), "Novák Ján");
  EXPECT_EQ(SelectedDishes(), QStringList({"A1"}));
  FForm->ConfirmFoodFreeDelivery();
  EXPECT_EQ(LastParam("order.new", "pid"), "P1");
  EXPECT_EQ(LastParam("order.new", "card"), "1000000001");
}

// ---- One operation at a time and a sale bound to its diner and period ----

const QList<TFreeDish> SupperDishes = {{"A", 7, "Palacinky", 2}, {"B", 7, "Cesnačka", 1}};

// The server refuses the sale, and the minute tick that comes during its warning asks for
// the remainders: the refusal stands, nothing is logged, the selection stays for another try.
TEST_F(FoodFreeTest, RefusedSaleStaysRefusedWhenAMinuteTickComesDuringTheWarning) {
  ServeDinerOne();
  Tap("A", 1);
  Refuse("order.new");
  const int remainsBefore = RequestsOf("remains");
  FModals.Expect([this](QWidget* AModal) {
    TickAt(11, 51);
    CloseWindow()(AModal);
  });
  FForm->btnFoodFreeConfirm->click();
  ASSERT_TRUE(ProcessEventsUntil([&] { return RequestsOf("remains") > remainsBefore; }));
  EXPECT_TRUE(FModals.WasShown("Server odmietol order.new."));
  EXPECT_FALSE(SaleLogged());
  EXPECT_EQ(SelectedDishes(), QStringList({"A1"}));
  EXPECT_EQ(Customer->Pid(), "P1");
}

// Dish buttons rebuilt while a request about them waits for its warning: the request's caller
// goes on with the buttons on the screen, and one set of tiles and buttons remains.
TEST_F(FoodFreeTest, PeriodChangeDuringAWarningRebuildsTheDishesOnce) {
  SetRemains(QStringLiteral("OBED"), LunchDishes);
  SetRemains(QStringLiteral("VECERA"), SupperDishes);
  SetMenu(QStringLiteral("P1"), {{"A", 1, "3.50"}, {"A", 7, "2.10"}, {"B", 7, "0.90"}});
  StartServing();
  // The diner's prices refused while his card is served; the free portions refused while the
  // next minute brings them up to date.
  const char* const refusals[] = {"menu", "remains"};
  for (const char* refused : refusals) {
    SCOPED_TRACE(refused);
    const bool menu = QLatin1String(refused) == QLatin1String("menu");
    FClock.Set(At(2024, 5, 6, 11, 50));
    FForm->btnFoodOrderedClick();
    FForm->ActivateActualMeal();
    FForm->btnFoodFreeClick();
    if (!menu)
      FForm->CardNumberReady(QStringLiteral("1000000001"));
    Refuse(QString::fromLatin1(refused));
    FModals.Expect([this](QWidget* AModal) {
      TickAt(16, 50);
      CloseWindow()(AModal);
    });
    if (menu)
      FForm->CardNumberReady(QStringLiteral("1000000001"));
    else
      TickAt(11, 51);
    ASSERT_TRUE(ProcessEventsUntil([this] {
      return !FForm->FoodFreeButtons().isEmpty() &&
             FForm->FoodFreeButtons().first()->Meal() == QLatin1String("VECERA");
    }));
    EXPECT_EQ(DishesOnScreen(), QStringList({"VECERA A7", "VECERA B7"}));
    EXPECT_EQ(Tiles().size(), 2);
    EXPECT_EQ(Dish("A", 7)->FoodPrice().Raw(), 21000);
    EXPECT_EQ(Dish("B", 7)->FoodPrice().Raw(), 9000);
  }
}

// A selection does not survive a trip to the delivery log view: what happens there (another
// card, a period chosen by key or by the clock) can never reach the server as this sale.
TEST_F(FoodFreeTest, SaleDoesNotOutliveATripToTheLogView) {
  SetRemains(QStringLiteral("VECERA"), SupperDishes);
  SetMenu(QStringLiteral("P2"), {{"A", 1, "3.90"}});
  ServeDinerOne();
  const struct {
    const char* Name;
    std::function<void()> InLogView;
  } cases[] = {
      {"card", [this] { FForm->CardNumberReady(QStringLiteral("1000000002")); }},
      {"key", [this] { QTest::keyClick(FForm.get(), '2'); }},
      {"clock", [this] { TickAt(16, 50); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FClock.Set(At(2024, 5, 6, 11, 50));
    FForm->btnFoodFreeClick();
    FForm->CardNumberReady(QStringLiteral("1000000001"));
    Tap("A", 1);
    ASSERT_EQ(SelectedDishes(), QStringList({"A1"}));
    FForm->LogMemoClick();
    c.InLogView();
    FForm->LogMemoClick();
    ASSERT_EQ(FForm->ActiveView(), TMainView::FoodFree);
    FForm->btnFoodFreeConfirm->click();
    for (const TLoopbackRequest& request : FServer.Requests()) {
      if (!request.Path.endsWith(QStringLiteral("/order.new")))
        continue;
      const QUrlQuery query(request.Query());
      EXPECT_EQ(query.queryItemValue("pid"), "P1");
      EXPECT_EQ(query.queryItemValue("meal"), "OBED");
    }
    // The dishes on the screen are those of the active period.
    for (const TFoodFreeButton* button : FForm->FoodFreeButtons())
      EXPECT_EQ(button->Meal(), FForm->ActiveMealIndex() == 0 ? "OBED" : "VECERA");
  }
}

// A downloaded upgrade never installs under a sale being put together: the selected dishes
// stay until the staff confirm or cancel, and only then is the upgrade taken up.
TEST_F(FoodFreeTest, PendingUpgradeWaitsForTheSaleToEnd) {
  ServeDinerOne();
  Tap("A", 1);
  Tap("B", 1);
  // A zip that is not there makes the install give up at once, which shows it was tried.
  AppUpgrade->SetValues(1, 3, 100, TDateTime());
  AppUpgrade->SetAvailable(true);
  TickAt(11, 51);
  QTest::qWait(50);
  EXPECT_TRUE(FForm->AppUpgradeAvailable());
  EXPECT_EQ(SelectedDishes(), QStringList({"A1", "B1"}));
  EXPECT_TRUE(FForm->isVisible());

  // The cancel button, as the staff press it: the install follows once its turn has ended.
  FForm->btnFoodFreeCancel->click();
  EXPECT_TRUE(ProcessEventsUntil([&] { return !FForm->AppUpgradeAvailable(); }));
  EXPECT_TRUE(SelectedDishes().isEmpty());
}

// A sale whose answer comes past the time-out is decided by the diner's orders: the server has
// the new delivered order of that diner, period and dish, so it is logged as sold, once.
TEST_F(FoodFreeTest, LateSaleIsConfirmedByTheDinersOrders) {
  ServeDinerOne();
  Tap("A", 1);
  {
    const std::lock_guard lock(FReplyLock);
    FOrderNewLateMs = 1200;
  }
  FSynchro.SetTimeoutMs(400);
  FForm->btnFoodFreeConfirm->click();
  FSynchro.SetTimeoutMs(10000);
  EXPECT_EQ(RequestsOf("order.new"), 1);
  EXPECT_EQ(LastParam("orders.actual", "pid"), "P1");
  EXPECT_TRUE(SaleLogged());
  EXPECT_TRUE(FModals.Shown().isEmpty());
  EXPECT_TRUE(SelectedDishes().isEmpty());
}

// A portal's page in place of the service's answer sells nothing: an error with what came,
// the selection and the diner stay.
TEST_F(FoodFreeTest, PortalAnswerIsNoSale) {
  ServeDinerOne();
  Tap("A", 1);
  {
    const std::lock_guard lock(FReplyLock);
    FOrderNewType = "text/html";
  }
  FForm->btnFoodFreeConfirm->click();
  EXPECT_TRUE(FModals.WasShown("Neplatná odpoveď servera (text/html)"));
  EXPECT_FALSE(SaleLogged());
  EXPECT_EQ(SelectedDishes(), QStringList({"A1"}));
  EXPECT_EQ(Customer->Pid(), "P1");
}
