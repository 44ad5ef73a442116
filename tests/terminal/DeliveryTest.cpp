#include "MainFormFixture.h"

#include "admin/MsgDlgForm.h"
#include "core/CustomerClass.h"
#include "core/Globals.h"
#include "core/LogUtils.h"
#include "reader/CardReadForm.h"
#include "terminal/CustomerPanel.h"
#include "terminal/Rectangle.h"
#include "terminal/WrapButton.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <map>

namespace {
struct TDiner {
  QString Pid;
  QString Card;
  QString Name;
  QString PublicMsg;
};

struct TTestOrder {
  QString Id;
  QString Pid;
  QString Name;
  QString Meal;
  QDate Date;
  QStringList Foods;
  QString Canteen = QStringLiteral("J2");
  bool Storno = false;
  bool Exchange = false;
  bool Delivered = false;
};

const QDate Tuesday(2024, 5, 7);
const TDiner Novak{"P1", "1000000001", "Novák Ján", ""};
const TDiner Horvath{"P2", "1000000002", "Horváth Eva", "Dlh 5 €"};
const TDiner Kovac{"P3", "1000000003", "Kováč Peter", ""};

QString Field(const char* AName, const QString& AValue) {
  return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(AName), AValue.toHtmlEscaped());
}

QString Flag(bool AValue) {
  return AValue ? QStringLiteral("true") : QStringLiteral("false");
}

QByteArray Document(const QString& ABody) {
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + ABody).toUtf8();
}

QByteArray CustomerDocument(const TDiner* ADiner) {
  if (!ADiner)
    return Document(QStringLiteral("<customer><pid>UNATTACHED</pid></customer>"));
  return Document(QStringLiteral("<customer>") + Field("pid", ADiner->Pid) +
                  Field("name", ADiner->Name) + Field("canteen", QStringLiteral("J2")) +
                  Field("publicMsg", ADiner->PublicMsg) + QStringLiteral("</customer>"));
}

QByteArray OrdersDocument(const QList<TTestOrder>& AOrders) {
  QString body = QStringLiteral("<orders>");
  for (const TTestOrder& o : AOrders) {
    body += QStringLiteral("<order>") + Field("id", o.Id) +
            Field("date", o.Date.toString(Qt::ISODate)) + Field("pid", o.Pid) +
            Field("name", o.Name) + Field("canteenCode", o.Canteen) + Field("mealCode", o.Meal) +
            Field("storno", Flag(o.Storno)) + Field("exchange", Flag(o.Exchange)) +
            Field("delivered", Flag(o.Delivered));
    for (int i = 0; i < o.Foods.size(); ++i)
      body += QStringLiteral("<row>") + Field("pxCode", QString(QChar(u'A' + i))) +
              Field("number", QString::number(i + 1)) + Field("name", o.Foods[i]) +
              QStringLiteral("</row>");
    body += QStringLiteral("</order>");
  }
  return Document(body + QStringLiteral("</orders>"));
}

// What Novák gets from "orders.actual": his own orders of every kind that must be left out,
// and one placed by him for Horváth.
QList<TTestOrder> NovakOrders() {
  const QString novak = Novak.Pid, name = Novak.Name;
  const QDate monday(2024, 5, 6);
  QList<TTestOrder> orders = {
      {"O1", novak, name, "OBED", monday, {"Rezeň", "Polievka"}},
      {"O2", novak, name, "RAN", monday, {"Omeleta"}},
      {"O3", novak, name, "VEC", monday, {"Šalát"}},
      {"O4", novak, name, "OBED", Tuesday, {"Guláš"}},
      {"O5", novak, name, "OBED", monday, {"Rizoto"}, "J1"},
      {"O6", novak, name, "OBED", monday, {"Pizza"}},
      {"O7", novak, name, "OBED", monday, {"Halušky"}},
      {"O8", novak, name, "OBED", monday, {"Knedľa"}},
      {"O9", Horvath.Pid, Horvath.Name, "OBED", monday, {"Ryba"}},
  };
  orders[5].Storno = true;
  orders[6].Exchange = true;
  orders[7].Delivered = true;
  return orders;
}

QString ReadFile(const QString& AFileName) {
  QFile file(AFileName);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Hands a card to the reading routines character by character, as the reader thread does.
void PresentCardToReader(const QString& ACard) {
  for (const QChar c : ACard + QStringLiteral("\r\n"))
    TDataAvailable::ComPortDataAvailable(QString(c));
}
} // namespace

// The window serving Monday's lunch (breakfast has begun, dinner comes later) at 11:50; after
// the start-up the loopback server answers for three diners, Novák's orders and deliveries.
class DeliveryTest : public MainFormTest {
protected:
  DeliveryTest() { InstallMsgDlgMessageHook(); }
  // A hand-out answered late may still be in the handler, which reads this fixture's orders.
  ~DeliveryTest() override { FServer.Stop(); }

  void StartServing(const QList<TServedMeal>& AMeals = {{"RAN", Monday, 420, 540},
                                                        {"OBED", Monday, 660, 870},
                                                        {"VEC", Monday, 1020, 1140},
                                                        {"OBED", Tuesday, 660, 870}}) {
    SetMeals(AMeals);
    Start();
    FServer.SetHandler([this](const TLoopbackRequest& ARequest) {
      std::unique_lock lock(FReplyLock);
      const QString command = ARequest.Path.section(QLatin1Char('/'), -1);
      const QUrlQuery query(ARequest.Query());
      TLoopbackReply reply;
      if (FRefuse[command] > 0) {
        --FRefuse[command];
        reply.Status = 500;
        reply.ContentType = "text/plain; charset=utf-8";
        reply.Body = QStringLiteral("Server odmietol %1.").arg(command).toUtf8();
        return reply;
      }
      if (command == QLatin1String("order.deliver") && FDeliverType.isEmpty() &&
          FDeliverStatus == 200 && FRecordDeliveries) {
        const QString id = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
        for (auto& [pid, orders] : FOrders)
          for (TTestOrder& order : orders)
            if (order.Id == id)
              order.Delivered = true;
      }
      if (command == QLatin1String("order.deliver") && FDeliverDelayMs > 0) {
        // Answering late must not hold up the requests that follow.
        const int delay = FDeliverDelayMs;
        lock.unlock();
        QThread::msleep(static_cast<unsigned long>(delay));
        lock.lock();
      }
      if (command == QLatin1String("customer")) {
        const QString card = query.queryItemValue(QStringLiteral("card"), QUrl::FullyDecoded);
        const QString pid = query.queryItemValue(QStringLiteral("pid"), QUrl::FullyDecoded);
        const TDiner* found = nullptr;
        for (const TDiner* diner : {&Novak, &Horvath, &Kovac})
          if ((!card.isEmpty() && diner->Card == card) || (!pid.isEmpty() && diner->Pid == pid))
            found = diner;
        reply.Body = CustomerDocument(found);
      } else if (command == QLatin1String("orders.actual")) {
        const QString pid = query.queryItemValue(QStringLiteral("pid"), QUrl::FullyDecoded);
        reply.Body = OrdersDocument(FOrders[pid]);
      } else if (command == QLatin1String("order.deliver") && !FDeliverType.isEmpty()) {
        reply.Status = FDeliverStatus;
        reply.ContentType = FDeliverType;
        reply.Body = FDeliverText.toUtf8();
        if (FDeliverStatus / 100 == 3)
          reply.Headers.append(
              qMakePair(QByteArray("Location"), QByteArray("http://127.0.0.1:1/portal")));
      } else if (command == QLatin1String("order.deliver") && FDeliverStatus != 200) {
        reply.Status = FDeliverStatus;
        reply.ContentType = "text/plain; charset=utf-8";
        reply.Body = FDeliverText.toUtf8();
      } else {
        reply.Body = Document(QStringLiteral("<success/>"));
      }
      return reply;
    });
    FOrders[Novak.Pid] = NovakOrders();
  }

  void PresentCard(const TDiner& ADiner) { FForm->CardNumberReady(ADiner.Card); }

  void SetClock(int AHour, int AMinute) {
    FClock.Set(At(2024, 5, 6, AHour, AMinute));
    FForm->ActivateActualMeal();
  }

  QStringList QueuedIds() const {
    QStringList ids;
    for (const TCustomerPanel* panel : FForm->DeliveryPanels())
      ids.append(panel->OrderId());
    return ids;
  }

  void EmptyQueue() {
    while (!FForm->DeliveryPanels().isEmpty())
      FForm->CancelFoodOrderedDelivery();
  }

  void PressKey(char AKey) { QTest::keyClick(FForm.get(), AKey); }

  int RequestsOf(const QString& ACommand) const { return Commands().count(ACommand); }

  QStringList CaptionsShown() const {
    QStringList captions;
    for (const TShownModal& modal : FModals.Shown())
      captions.append(modal.Caption);
    return captions;
  }

  // The next requests of a command refused with a status 500 ("Server odmietol <command>.").
  void Refuse(const QString& ACommand, int ACount = 1) {
    const std::lock_guard lock(FReplyLock);
    FRefuse[ACommand] = ACount;
  }
  void SetDeliverDelay(int AMs) {
    const std::lock_guard lock(FReplyLock);
    FDeliverDelayMs = AMs;
  }
  void ServerReachable(bool AReachable) {
    FConfig.SetServerPort(QString::number(AReachable ? FServer.Port() : UnusedLoopbackPort()));
    FSynchro.SetBaseURL();
  }
  bool Delivered() const { return FForm->LogMemo->toPlainText().contains("VYDANÉ"); }

  std::mutex FReplyLock;
  std::map<QString, QList<TTestOrder>> FOrders;
  std::map<QString, int> FRefuse;
  int FDeliverDelayMs = 0;
  int FDeliverStatus = 200;
  QString FDeliverText;
  // Not empty: order.deliver is answered in the service's place (a proxy, a portal).
  QByteArray FDeliverType;
  // order.deliver marks the order delivered in what orders.actual lists afterwards.
  bool FRecordDeliveries = false;
};

// One card brings the holder's orders that may be served now, in the server's order, and the
// one he placed for Horváth with her name and message; each owner is looked up by his id.
TEST_F(DeliveryTest, CardQueuesServableOrdersOnce) {
  StartServing();
  ASSERT_EQ(FForm->ActiveMealIndex(), 1);
  const int before = FServer.RequestCount();
  FForm->CardNumberReady(QStringLiteral(";") + Novak.Card);

  EXPECT_EQ(Commands().mid(before),
            QStringList({"customer", "orders.actual", "customer", "customer", "customer"}));
  EXPECT_EQ(LastParam("orders.actual", "pid"), "P1");
  EXPECT_EQ(LastParam("customer", "pid"), "P2");
  ASSERT_EQ(QueuedIds(), QStringList({"O1", "O2", "O9"}));

  const QList<TCustomerPanel*> panels = FForm->DeliveryPanels();
  const TCustomerPanel& lunch = *panels[0];
  EXPECT_EQ(lunch.CustomerName(), "Novák Ján");
  EXPECT_EQ(lunch.CustomerPid(), "P1");
  EXPECT_EQ(lunch.MealCode(), "OBED");
  EXPECT_EQ(lunch.FoodNumber(), 1);
  EXPECT_EQ(lunch.FoodName(), "Rezeň\r\nPolievka");
  EXPECT_EQ(lunch.CustomerPublicMsg(), "");
  EXPECT_EQ(panels[1]->MealCode(), "RAN");
  EXPECT_EQ(panels[2]->CustomerName(), "Horváth Eva");
  EXPECT_EQ(panels[2]->CustomerPid(), "P2");
  EXPECT_EQ(panels[2]->CustomerPublicMsg(), "*Dlh 5 €*");
  EXPECT_EQ(panels[0]->BarColor().rgba(), TCustomerPanel::HeadBarColor);
  EXPECT_EQ(panels[1]->BarColor().rgba(), TCustomerPanel::DefaultBarColor);
  EXPECT_EQ(panels[2]->BarColor().rgba(), TCustomerPanel::DefaultBarColor);

  // The card holder stays the identified diner, not the last owner looked up.
  EXPECT_EQ(Customer->Pid(), "P1");
  EXPECT_EQ(Customer->Card(), Novak.Card);
  EXPECT_EQ(FForm->btnFoodOrderedConfirm->Text(), "Potvrdiť");
  EXPECT_TRUE(FForm->btnFoodOrderedConfirm->isEnabled());
  EXPECT_TRUE(FForm->btnFoodOrderedCancel->isEnabled());
  EXPECT_TRUE(FForm->btnCustOrders->isEnabled());
  // The queue's container grows with its panels so that the scroll box reaches all of them.
  int height = 10;
  for (const TCustomerPanel* panel : panels)
    height += panel->height() + 5;
  EXPECT_EQ(FForm->FoodOrderedLayout->height(), height);
  EXPECT_EQ(panels[2]->width(), FForm->FoodOrderedLayout->width());

  PresentCard(Novak);
  EXPECT_EQ(QueuedIds(), QStringList({"O1", "O2", "O9"}));
}

// Before the active period begins only its own orders are served; once it has begun, those of
// every period of the day that has begun too, never those of a later one.
TEST_F(DeliveryTest, ServedPeriodsFollowTheClock) {
  StartServing();
  const struct {
    int Hour, Minute;
    QStringList Ids;
  } cases[] = {
      {10, 50, {"O1", "O9"}},
      {11, 50, {"O1", "O2", "O9"}},
      {17, 30, {"O1", "O2", "O3", "O9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1:%2").arg(c.Hour).arg(c.Minute).toStdString());
    EmptyQueue();
    SetClock(c.Hour, c.Minute);
    PresentCard(Novak);
    EXPECT_EQ(QueuedIds(), c.Ids);
  }
}

// A diner with nothing to serve gets a panel saying so, once: again only when someone else's
// panel has come to the top.
TEST_F(DeliveryTest, NoOrderPanel) {
  StartServing();
  PresentCard(Kovac);
  ASSERT_EQ(FForm->DeliveryPanels().size(), 1);
  const TCustomerPanel& panel = *FForm->DeliveryPanels().first();
  EXPECT_EQ(panel.OrderId(), "");
  EXPECT_EQ(panel.CustomerPid(), "P3");
  EXPECT_EQ(panel.CustomerCard(), Kovac.Card);
  EXPECT_EQ(panel.CustomerName(), "Kováč Peter");
  EXPECT_EQ(panel.MealCode(), "OBED");
  EXPECT_EQ(panel.FoodName(), "Neexistujúca objednávka");
  EXPECT_EQ(panel.FoodNumber(), 0);
  EXPECT_EQ(FForm->btnFoodOrderedConfirm->Text(), "Voľné\r\njedlá");
  EXPECT_TRUE(FForm->btnFoodOrderedConfirm->isEnabled());

  PresentCard(Kovac);
  EXPECT_EQ(FForm->DeliveryPanels().size(), 1);

  PresentCard(Novak);
  FForm->CancelFoodOrderedDelivery();
  ASSERT_EQ(FForm->FirstOrderCustomerPid(), "P1");
  PresentCard(Kovac);
  EXPECT_EQ(QueuedIds(), QStringList({"O1", "O2", "O9", ""}));
  EXPECT_EQ(FForm->DeliveryPanels().last()->CustomerPid(), "P3");
}

// "+" hands out the top order: the server is told, the next panel comes to the top, and the
// delivery goes to the log view and the log file.
TEST_F(DeliveryTest, PlusDeliversTheTopOrder) {
  FConfig.SetDebugLog(true);
  OpenLogFile(FDir.filePath(QStringLiteral("terminal")));
  StartServing();
  PresentCard(Novak);

  PressKey('+');
  EXPECT_EQ(RequestsOf("order.deliver"), 1);
  EXPECT_EQ(LastParam("order.deliver", "id"), "O1");
  ASSERT_EQ(QueuedIds(), QStringList({"O2", "O9"}));
  EXPECT_EQ(FForm->DeliveryPanels().first()->BarColor().rgba(), TCustomerPanel::HeadBarColor);
  EXPECT_EQ(FForm->LogMemo->toPlainText(),
            "06.05.2024  11:50:00  OBED Novák Ján - VYDANÉ\n1. Rezeň\nPolievka\n");
  EXPECT_TRUE(ReadFile(LogFileName()).contains("OBED Novák Ján - VYDANÉ 1. Rezeň Polievka"));

  FForm->btnFoodOrderedConfirm->click();
  FForm->btnFoodOrderedConfirm->click();
  EXPECT_EQ(LastParam("order.deliver", "id"), "O9");
  EXPECT_TRUE(QueuedIds().isEmpty());
  EXPECT_TRUE(
      FForm->LogMemo->toPlainText().endsWith("11:50:00  OBED Horváth Eva - VYDANÉ\n1. Ryba\n"));
  EXPECT_FALSE(FForm->btnFoodOrderedConfirm->isEnabled());
  EXPECT_FALSE(FForm->btnFoodOrderedCancel->isEnabled());
  EXPECT_FALSE(FForm->btnCustOrders->isEnabled());
  EXPECT_EQ(FForm->FoodOrderedLayout->height(), 10);
  EXPECT_EQ(FForm->FirstOrderId(), "");
}

// Cancelling drops the top panel with a "ZRUŠENÉ" entry and tells the server nothing.
TEST_F(DeliveryTest, CancelTellsTheServerNothing) {
  StartServing();
  PresentCard(Novak);
  PressKey('-');
  FForm->btnFoodOrderedCancel->click();
  EXPECT_EQ(QueuedIds(), QStringList({"O9"}));
  EXPECT_EQ(RequestsOf("order.deliver"), 0);
  EXPECT_EQ(FForm->LogMemo->toPlainText(),
            "06.05.2024  11:50:00  OBED Novák Ján - ZRUŠENÉ\n1. Rezeň\nPolievka\n"
            "06.05.2024  11:50:00  RAN Novák Ján - ZRUŠENÉ\n1. Omeleta\n");
}

// A refused delivery leaves the panel on top for another try. The status text is shown as an
// error; a status 500 shows only the server's own text, which the request frame has shown.
TEST_F(DeliveryTest, RefusedDeliveryKeepsThePanel) {
  StartServing();
  PresentCard(Novak);
  const struct {
    int Status;
    QString Body, Shown, Caption;
  } cases[] = {
      {403, "", "Forbidden", "CHYBA"},
      {500, "Objednávka už bola vydaná.", "Objednávka už bola vydaná.", "UPOZORNENIE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Status);
    {
      const std::lock_guard lock(FReplyLock);
      FDeliverStatus = c.Status;
      FDeliverText = c.Body;
    }
    FModals.ClearShown();
    PressKey('+');
    EXPECT_EQ(LastParam("order.deliver", "id"), "O1");
    EXPECT_EQ(QueuedIds(), QStringList({"O1", "O2", "O9"}));
    EXPECT_EQ(FForm->DeliveryPanels().first()->BarColor().rgba(), TCustomerPanel::HeadBarColor);
    EXPECT_TRUE(FForm->btnFoodOrderedConfirm->isEnabled());
    EXPECT_TRUE(FModals.WasShown(c.Shown));
    EXPECT_EQ(CaptionsShown(), QStringList({c.Caption}));
    EXPECT_EQ(FForm->LogMemo->toPlainText(), "");
  }
}

// A card the server does not know: its number in a warning, nothing queued, no orders asked.
TEST_F(DeliveryTest, UnknownCard) {
  StartServing();
  FForm->CardNumberReady(QStringLiteral(";1000000099"));
  EXPECT_TRUE(FModals.WasShown("Neznáma karta (1000000099)."));
  EXPECT_EQ(CaptionsShown(), QStringList({"UPOZORNENIE"}));
  EXPECT_EQ(LastParam("customer", "card"), "1000000099");
  EXPECT_EQ(RequestsOf("orders.actual"), 0);
  EXPECT_TRUE(FForm->DeliveryPanels().isEmpty());
}

// A panel without an order id cannot be confirmed; "+" cancels it, and "+" on a no-order panel
// cancels it too: only the confirm button turns a no-order panel into a free-food sale.
TEST_F(DeliveryTest, PanelsWithoutOrder) {
  StartServing();
  FForm->AddDelivery(QString(), "P1", Novak.Card, "Novák Ján", QString(), "OBED", 2, "Guláš");
  EXPECT_EQ(FForm->btnFoodOrderedConfirm->Text(), "Potvrdiť");
  EXPECT_FALSE(FForm->btnFoodOrderedConfirm->isEnabled());
  EXPECT_TRUE(FForm->btnFoodOrderedCancel->isEnabled());
  PressKey('+');
  EXPECT_TRUE(FForm->DeliveryPanels().isEmpty());
  EXPECT_EQ(FForm->LogMemo->toPlainText(),
            "06.05.2024  11:50:00  OBED Novák Ján - ZRUŠENÉ\n2. Guláš\n");

  PresentCard(Kovac);
  PressKey('+');
  EXPECT_TRUE(FForm->DeliveryPanels().isEmpty());
  EXPECT_TRUE(FForm->LogMemo->toPlainText().endsWith(
      "OBED Kováč Peter - ZRUŠENÉ\n0. Neexistujúca objednávka\n"));
  EXPECT_EQ(FForm->ActiveView(), TMainView::FoodOrdered);
  EXPECT_EQ(RequestsOf("order.deliver"), 0);

  PresentCard(Kovac);
  Customer->Clear();
  const int before = FServer.RequestCount();
  FForm->btnFoodOrderedConfirm->click();
  EXPECT_EQ(FForm->ActiveView(), TMainView::FoodFree);
  EXPECT_TRUE(FForm->btnFoodFree->isChecked());
  EXPECT_FALSE(FForm->btnFoodOrdered->isChecked());
  EXPECT_TRUE(FForm->DeliveryPanels().isEmpty());
  // The diner is identified again from the panel's card and shown for the sale.
  EXPECT_EQ(Commands().mid(before).first(), "customer");
  EXPECT_EQ(LastParam("customer", "card"), Kovac.Card);
  EXPECT_EQ(Customer->Pid(), "P3");
  EXPECT_EQ(FForm->lblCustomerPid->text(), "P3");
  EXPECT_EQ(FForm->lblCustomerName->text(), "Kováč Peter");
}

// A card shown while a report is open still queues behind it; in the free-food view it shows
// the diner instead, and a tap on the diner area signs him out again.
TEST_F(DeliveryTest, CardInOtherViews) {
  StartServing();
  FForm->btnAmountReportClick();
  PresentCard(Novak);
  EXPECT_EQ(FForm->ActiveView(), TMainView::AmountReport);
  EXPECT_EQ(QueuedIds(), QStringList({"O1", "O2", "O9"}));

  FForm->btnFoodFreeClick();
  const int ordersAsked = RequestsOf("orders.actual");
  PresentCard(Horvath);
  EXPECT_EQ(RequestsOf("orders.actual"), ordersAsked);
  EXPECT_EQ(QueuedIds(), QStringList({"O1", "O2", "O9"}));
  EXPECT_EQ(FForm->lblCustomerPid->text(), "P2");
  EXPECT_EQ(FForm->lblCustomerName->text(), "Horváth Eva");
  EXPECT_FALSE(FForm->PriceLayout->isHidden());

  // An unknown card leaves the diner shown for the sale.
  FForm->CardNumberReady(QStringLiteral("1000000099"));
  EXPECT_EQ(Customer->Pid(), "P2");
  EXPECT_EQ(FForm->lblCustomerPid->text(), "P2");

  FForm->CustomerInfoLayoutClick();
  EXPECT_EQ(Customer->Pid(), "");
  EXPECT_EQ(FForm->lblCustomerName->text(), "Priložte kartu...");
  EXPECT_TRUE(FForm->PriceLayout->isHidden());
}

// The start-up hands the reader's cards to the window. With no period being served a card
// gets a warning, and cards are dropped until 300 ms after it; closing the window stops the
// reader.
TEST_F(DeliveryTest, ReaderPausesWhileNoPeriodIsServed) {
  StartServing({});
  ASSERT_EQ(FForm->ActiveMealIndex(), -1);
  FModals.ClearShown();
  PresentCardToReader(Novak.Card);
  EXPECT_EQ(LastParam("customer", "card"), Novak.Card);
  EXPECT_TRUE(FModals.WasShown("Nie je dostupný žiaden výdaj.\n\nP1 - Novák Ján"));
  EXPECT_EQ(RequestsOf("orders.actual"), 0);
  EXPECT_TRUE(FForm->ResumeReadCardTimer->isActive());
  EXPECT_EQ(FForm->ResumeReadCardTimer->interval(), 300);

  const int customerRequests = RequestsOf("customer");
  PresentCardToReader(Horvath.Card);
  EXPECT_EQ(RequestsOf("customer"), customerRequests);

  // Half a card before the pause ends must not be put in front of the next one.
  TDataAvailable::ComPortDataAvailable(QStringLiteral("9"));
  FForm->ResumeReadCardTimerTimer();
  EXPECT_FALSE(FForm->ResumeReadCardTimer->isActive());
  PresentCardToReader(Horvath.Card);
  EXPECT_EQ(RequestsOf("customer"), customerRequests + 1);
  EXPECT_EQ(LastParam("customer", "card"), Horvath.Card);

  ASSERT_NE(ReadCardPort(), nullptr);
  FForm->close();
  EXPECT_EQ(ReadCardPort(), nullptr);
}

// While the connection is marked lost, cards are not looked up.
TEST_F(DeliveryTest, CardIgnoredWhileTheConnectionIsLost) {
  StartServing();
  FConfig.SetServerPort(QString::number(UnusedLoopbackPort()));
  FSynchro.SetBaseURL();
  FForm->LoadInfo();
  ASSERT_TRUE(FSynchro.IsConnectError());
  FConfig.SetServerPort(QString::number(FServer.Port()));
  FSynchro.SetBaseURL();
  const int before = FServer.RequestCount();
  PresentCard(Novak);
  EXPECT_EQ(FServer.RequestCount(), before);
  EXPECT_TRUE(FForm->DeliveryPanels().isEmpty());
}

// ---- One operation at a time: what arrives during a request or its message waits ----

// The server refuses a hand-out and, while its text is on the screen, the next diner presents
// his card: the refused order stays (no "VYDANÉ"), and his panel comes after the warning.
TEST_F(DeliveryTest, RefusedHandOutIsNotReportedAsDoneWhenACardArrivesDuringTheWarning) {
  StartServing();
  FOrders[Kovac.Pid] = {{"K1", Kovac.Pid, Kovac.Name, "OBED", Monday, {"Guláš"}}};
  PresentCard(Novak);
  Refuse("order.deliver");
  FModals.Expect([this](QWidget* AModal) {
    PresentCard(Kovac);
    CloseWindow()(AModal);
  });
  PressKey('+');
  ASSERT_TRUE(ProcessEventsUntil([this] { return QueuedIds().contains("K1"); }));
  EXPECT_EQ(QueuedIds(), QStringList({"O1", "O2", "O9", "K1"}));
  EXPECT_FALSE(Delivered());
  EXPECT_TRUE(FModals.WasShown("Server odmietol order.deliver."));
  // The card was looked up after the refusal, not inside it.
  const QStringList commands = Commands();
  EXPECT_LT(commands.lastIndexOf("order.deliver"), commands.lastIndexOf("customer"));
}

// The server refuses to identify a card and the next card comes during that warning: the
// second diner is identified with his own card, never with the first card's number.
TEST_F(DeliveryTest, CardDuringTheWarningOfARefusedLookupKeepsItsOwnNumber) {
  StartServing();
  Refuse("customer");
  FModals.Expect([this](QWidget* AModal) {
    PresentCard(Kovac);
    CloseWindow()(AModal);
  });
  PresentCard(Novak);
  ASSERT_TRUE(ProcessEventsUntil([] { return Customer && !Customer->Pid().isEmpty(); }));
  EXPECT_EQ(Customer->Pid(), Kovac.Pid);
  EXPECT_EQ(Customer->Card(), Kovac.Card);
  EXPECT_EQ(LastParam("customer", "card"), Kovac.Card);
}

// "+" pressed three times while one hand-out waits for its answer delivers one order: the
// other two presses were aimed at a panel that was no longer on top.
TEST_F(DeliveryTest, KeysDuringAHandOutAreDropped) {
  StartServing();
  PresentCard(Novak);
  SetDeliverDelay(300);
  QTimer::singleShot(50, FForm.get(), [this] { PressKey('+'); });
  QTimer::singleShot(100, FForm.get(), [this] { FForm->btnFoodOrderedConfirm->click(); });
  PressKey('+');
  QTest::qWait(200);
  EXPECT_EQ(RequestsOf("order.deliver"), 1);
  EXPECT_EQ(QueuedIds(), QStringList({"O2", "O9"}));
}

// The first answer after an outage is a refused hand-out: the refusal is shown and the panel
// stays; the reload that the answer allows runs afterwards. Keys do nothing under the notice.
TEST_F(DeliveryTest, RefusalThatEndsAnOutageIsStillARefusal) {
  StartServing();
  PresentCard(Novak);
  ServerReachable(false);
  EXPECT_FALSE(FForm->SyncServerTime());
  ASSERT_TRUE(FForm->ConnectionLost());
  ServerReachable(true);
  PressKey('+');
  EXPECT_EQ(RequestsOf("order.deliver"), 0);

  Refuse("order.deliver");
  const int reloadsBefore = RequestsOf("canteens");
  FForm->ConfirmFoodOrderedDelivery();
  EXPECT_TRUE(FModals.WasShown("Server odmietol order.deliver."));
  EXPECT_FALSE(Delivered());
  EXPECT_EQ(QueuedIds().value(0), "O1");
  EXPECT_EQ(RequestsOf("canteens"), reloadsBefore);
  ASSERT_TRUE(ProcessEventsUntil([&] { return RequestsOf("canteens") > reloadsBefore; }));
  EXPECT_FALSE(FForm->ConnectionLost());
  EXPECT_TRUE(FForm->Overlay->isHidden());
}

// Unknown cards one after another (reader noise, a queue of strangers) do not hold up a real
// card: each next card closes the unknown-card message at once.
TEST_F(DeliveryTest, CardClosesTheUnknownCardMessage) {
  SetMsgDlgAutoCloseMs(60000);
  StartServing();
  bool closedByCard = false;
  FModals.Expect([this, &closedByCard](QWidget* AModal) {
    const QPointer<QWidget> message(AModal);
    PresentCard(Novak);
    closedByCard = !message || !message->isVisible();
    if (message && message->isVisible())
      CloseWindow()(message);
  });
  FForm->CardNumberReady(QStringLiteral("1000000099"));
  ASSERT_TRUE(ProcessEventsUntil([this] { return !QueuedIds().isEmpty(); }));
  EXPECT_TRUE(closedByCard);
  EXPECT_TRUE(FModals.WasShown("Neznáma karta (1000000099)."));
  EXPECT_EQ(QueuedIds(), QStringList({"O1", "O2", "O9"}));
  SetMsgDlgAutoCloseMs(0);
}

// A hand-out whose answer is lost (here: later than the time-out) is decided by the diner's
// orders on the server: it was done, so the panel goes with "VYDANÉ", once, and the hand-out
// is never sent a second time.
TEST_F(DeliveryTest, LateAnswerIsConfirmedByTheDinersOrders) {
  FConfig.SetDebugLog(true);
  OpenLogFile(FDir.filePath(QStringLiteral("terminal")));
  FRecordDeliveries = true;
  StartServing();
  PresentCard(Novak);
  FSynchro.SetTimeoutMs(400);
  SetDeliverDelay(1200);
  const int before = FServer.RequestCount();
  PressKey('+');
  FSynchro.SetTimeoutMs(10000);

  EXPECT_EQ(Commands().mid(before).mid(0, 2), QStringList({"order.deliver", "orders.actual"}));
  EXPECT_EQ(LastParam("orders.actual", "pid"), "P1");
  EXPECT_EQ(QueuedIds(), QStringList({"O2", "O9"}));
  EXPECT_EQ(FForm->LogMemo->toPlainText(),
            "06.05.2024  11:50:00  OBED Novák Ján - VYDANÉ\n1. Rezeň\nPolievka\n");
  EXPECT_FALSE(CaptionsShown().contains("CHYBA"));
  EXPECT_TRUE(ReadFile(LogFileName()).contains("confirmed afterwards"));
  EXPECT_EQ(RequestsOf("order.deliver"), 1);
}

// Not done on the server after all (the answer is lost, the order still open): the panel
// stays with the transport's error, and the next "+" asks the server before anything else.
TEST_F(DeliveryTest, LostAnswerOfAHandOutNotDoneKeepsThePanel) {
  StartServing();
  PresentCard(Novak);
  FSynchro.SetTimeoutMs(400);
  SetDeliverDelay(1200);
  PressKey('+');
  FSynchro.SetTimeoutMs(10000);
  SetDeliverDelay(0);

  EXPECT_EQ(QueuedIds(), QStringList({"O1", "O2", "O9"}));
  EXPECT_EQ(FForm->LogMemo->toPlainText(), "");
  EXPECT_TRUE(CaptionsShown().contains("CHYBA"));
  EXPECT_TRUE(FModals.Shown().last().Text.contains("(12002)"));
  EXPECT_EQ(RequestsOf("order.deliver"), 1);
}

// A proxy's or portal's answer in the service's place is no hand-out: an error with its text,
// never "VYDANÉ".
TEST_F(DeliveryTest, AnswerOtherThanTheServicesIsAnError) {
  StartServing();
  PresentCard(Novak);
  const struct {
    int Status;
    QByteArray Type;
    QString Body, Shown;
  } cases[] = {
      {200, "text/html", "<html><body>Prihláste sa</body></html>",
       "Neplatná odpoveď servera (text/html)"},
      {200, "application/xml", "<html/>", "Neplatná odpoveď servera (application/xml)"},
      {302, "text/html", "", "Found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Body.toStdString() + " " + std::to_string(c.Status));
    {
      const std::lock_guard lock(FReplyLock);
      FDeliverStatus = c.Status;
      FDeliverType = c.Type;
      FDeliverText = c.Body;
    }
    FModals.ClearShown();
    PressKey('+');
    EXPECT_EQ(QueuedIds(), QStringList({"O1", "O2", "O9"}));
    EXPECT_EQ(CaptionsShown(), QStringList({"CHYBA"}));
    EXPECT_TRUE(FModals.WasShown(c.Shown));
    EXPECT_EQ(FForm->LogMemo->toPlainText(), "");
  }
}

// No answer at all: the message is the transport's error, not an empty box.
TEST_F(DeliveryTest, NoAnswerShowsTheTransportError) {
  StartServing();
  PresentCard(Novak);
  ServerReachable(false);
  FModals.ClearShown();
  PressKey('+');
  EXPECT_EQ(QueuedIds(), QStringList({"O1", "O2", "O9"}));
  ASSERT_EQ(CaptionsShown(), QStringList({"CHYBA"}));
  EXPECT_TRUE(FModals.Shown().first().Text.contains("(12029)"));
  EXPECT_EQ(FForm->LogMemo->toPlainText(), "");
}

// The diner's orders cannot be read right after the lost answer: the hand-out stays undecided,
// and cancelling it asks the server first; it was done, so it is "VYDANÉ", never "ZRUŠENÉ",
// and the reload after the outage does not log it again.
TEST_F(DeliveryTest, CancellingAnUndecidedHandOutAsksTheServerFirst) {
  FRecordDeliveries = true;
  StartServing();
  PresentCard(Novak);
  FSynchro.SetTimeoutMs(400);
  SetDeliverDelay(1200);
  Refuse("orders.actual");
  PressKey('+');
  FSynchro.SetTimeoutMs(10000);
  SetDeliverDelay(0);
  ASSERT_EQ(QueuedIds(), QStringList({"O1", "O2", "O9"}));
  EXPECT_EQ(FForm->LogMemo->toPlainText(), "");

  // Called directly: keys wait while the outage the time-out began is being ended.
  FForm->CancelFoodOrderedDelivery();
  EXPECT_EQ(QueuedIds(), QStringList({"O2", "O9"}));
  EXPECT_EQ(FForm->LogMemo->toPlainText(),
            "06.05.2024  11:50:00  OBED Novák Ján - VYDANÉ\n1. Rezeň\nPolievka\n");
  EXPECT_TRUE(ProcessEventsUntil([this] { return RequestsOf("info") >= 2; }));
  EXPECT_EQ(FForm->LogMemo->toPlainText().count("VYDANÉ"), 1);
  EXPECT_EQ(RequestsOf("order.deliver"), 1);
}
