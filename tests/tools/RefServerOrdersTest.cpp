/*
 * Drives the reference server's food service directly over HTTP, with each test starting on a
 * fresh demo database. Tests read the remains of a dish or a diner's orders, send one command, and
 * read them again to see exactly what changed. Refused requests are checked by status and message
 * text, and then by showing that the counts stayed as they were.
 */
#include "RefServerFixture.h"

#include <set>

namespace {

// Builds the query of a sale at the counter. The dish pairs go between price and the closing
// delivered=true, in the order given, and duplicates are kept. For example, FreeSale("1004", "",
// "2.30", {{"pa", "1"}}) gives date, pid, card (empty), canteen 01, meal O, price 2.30, pa=1,
// delivered=true.
TQuery FreeSale(const std::string& APid, const std::string& ACard, const std::string& APrice,
                const TQuery& ADishes, const std::string& AMeal = "O") {
  TQuery Query = {{"date", TestToday}, {"pid", APid},   {"card", ACard},
                  {"canteen", "01"},   {"meal", AMeal}, {"price", APrice}};
  Query.insert(Query.end(), ADishes.begin(), ADishes.end());
  Query.push_back({"delivered", "true"});
  return Query;
}

} // namespace

TEST_F(RefServerTest, ActualOrdersHoldTheDinersOwnAndThosePlacedForOthers) {
  // Diner 1002 sees their own lunch and the two orders they placed for guest 9001.
  const auto Orders = ItemsOf(ParseXml(Server.Food("orders.actual", {{"pid", "1002"}})), "order");
  std::multiset<std::string> Owners;
  for (const auto& Order : Orders)
    Owners.insert(FieldOf(Order, "pid"));
  EXPECT_EQ(Owners, (std::multiset<std::string>{"1002", "9001", "9001"}));
  // Orders[1] relies on the server listing the diner's own order first. The rows read as category
  // code plus dish number, in the server's order.
  const auto& Guest = Orders[1];
  EXPECT_EQ(FieldOf(Guest, "name"), "Ing. Peter Malý (hosť)");
  EXPECT_EQ(FieldOf(Guest, "canteenName"), "Závodná jedáleň");
  EXPECT_EQ(FieldOf(Guest, "mealName"), "Obed");
  EXPECT_EQ(FieldOf(Guest, "price"), "6.60"); // a guest pays full prices
  std::vector<std::string> Rows;
  for (const auto& Row : Guest.children("row"))
    Rows.push_back(FieldOf(Row, "pxCode") + FieldOf(Row, "number"));
  EXPECT_EQ(Rows, (std::vector<std::string>{"B2", "A3", "C1"}));

  // Returns the field of the first order of that meal and date. "missing" is returned when there
  // is none, so it cannot be mistaken for "true" or "false".
  auto Flag = [this](const std::string& APid, const std::string& AMeal, const char* AField,
                     const std::string& ADate = TestToday) {
    for (const auto& Order :
         ItemsOf(ParseXml(Server.Food("orders.actual", {{"pid", APid}})), "order"))
      if (FieldOf(Order, "mealCode") == AMeal && FieldOf(Order, "date") == ADate)
        return FieldOf(Order, AField);
    return std::string("missing");
  };
  EXPECT_EQ(Flag("1007", "O", "storno"), "true");
  EXPECT_EQ(Flag("1006", "R", "delivered"), "true");
  EXPECT_EQ(Flag("1009", "O", "exchange", TestTomorrow), "true");
  EXPECT_EQ(Flag("1001", "O", "ordering"), "false"); // today's ordering is closed
  EXPECT_EQ(Flag("1001", "O", "ordering", TestTomorrow), "true");
  // Diner 1004 starts with no orders, and the sale tests count from that.
  EXPECT_TRUE(ItemsOf(ParseXml(Server.Food("orders.actual", {{"pid", "1004"}})), "order").empty());
}

TEST_F(RefServerTest, DeliverMarksTheOrderOnceAndLowersTheOrderedRemainder) {
  const std::string Id = OrderId("1001", "O");
  ASSERT_FALSE(Id.empty());
  // Delivering lowers the ordered remainder by one, but orderCount stays 38, because delivering
  // does not change how many portions were ordered.
  const auto Before = RemainOf(Remains("O"), "A", "1").child("orderRemain").text().as_int();

  const auto Answer = Server.Food("order.deliver", {{"id", Id}});
  ASSERT_TRUE(Answer);
  EXPECT_EQ(Answer->status, 200);
  EXPECT_STREQ(ParseXml(Answer).document_element().name(), "success");
  EXPECT_EQ(RemainOf(Remains("O"), "A", "1").child("orderRemain").text().as_int(), Before - 1);
  EXPECT_EQ(RemainOf(Remains("O"), "A", "1").child("orderCount").text().as_int(), 38);

  EXPECT_TRUE(Refused(Server.Food("order.deliver", {{"id", Id}}), "už bola vydaná"));
  // A refused second hand-out must leave the remainder where the first one put it.
  EXPECT_EQ(RemainOf(Remains("O"), "A", "1").child("orderRemain").text().as_int(), Before - 1);
  EXPECT_TRUE(Refused(Server.Food("order.deliver", {{"id", "999999"}}), "neexistuje"));
  // The remaining refusals cover an unknown id, a cancelled order, an order for a later day, and
  // an order offered on the exchange.
  EXPECT_TRUE(Refused(Server.Food("order.deliver", {{"id", OrderId("1007", "O")}}), "stornovaná"));
  EXPECT_TRUE(Refused(Server.Food("order.deliver", {{"id", OrderId("1001", "O", TestTomorrow)}}),
                      "až na deň 2024-05-14"));
  EXPECT_TRUE(Refused(Server.Food("order.deliver", {{"id", OrderId("1009", "O", TestTomorrow)}}),
                      "ponúknutá na burze"));
}

TEST_F(RefServerTest, FreeSaleRecordsADeliveredOrderAtTheDinersPrices) {
  // The soup is compared to its own earlier value, while main dish A1 and water F1 are checked
  // against the demo stock.
  const int SoupBefore = FreeRemain("O", "B", "2");
  // Student: subsidised main dish 2.30 and soup 0.70, water at its full 0.60.
  const auto Sale = Server.Food(
      "order.new", FreeSale("1004", "1000000004", "3.60", {{"pa", "1"}, {"pb", "2"}, {"pf", "1"}}));
  ASSERT_TRUE(Sale);
  ASSERT_EQ(Sale->status, 200) << Sale->body;
  const auto SaleAnswer = ParseXml(Sale);
  const auto Order = SaleAnswer.document_element();
  EXPECT_STREQ(Order.name(), "order");
  EXPECT_EQ(FieldOf(Order, "delivered"), "true");
  EXPECT_EQ(FieldOf(Order, "price"), "3.60");
  // A1's free stock drops from the demo's 9 to 8.
  EXPECT_EQ(FreeRemain("O", "A", "1"), 8);
  EXPECT_EQ(FreeRemain("O", "B", "2"), SoupBefore - 1);
  EXPECT_EQ(FreeRemain("O", "F", "1"), 19);

  // The subsidy for the main dish is used up: the next one costs the full 4.50.
  const int Before = FreeRemain("O", "A", "2");
  // A wrong price is refused, and the remain of A2 stays the same. Only the full 4.50 is accepted.
  EXPECT_TRUE(Refused(Server.Food("order.new", FreeSale("1004", "", "2.10", {{"pa", "2"}})),
                      "správna cena je 4.50"));
  EXPECT_EQ(FreeRemain("O", "A", "2"), Before);
  EXPECT_EQ(Server.Food("order.new", FreeSale("1004", "", "4.50", {{"pa", "2"}}))->status, 200);
  EXPECT_EQ(FreeRemain("O", "A", "2"), Before - 1);
  // Diner 1004 now has two orders: the first sale and the full-price main dish.
  EXPECT_EQ(ItemsOf(ParseXml(Server.Food("orders.actual", {{"pid", "1004"}})), "order").size(), 2u);
}

TEST_F(RefServerTest, RefusedSalesChangeNothing) {
  // Dessert: one portion for the free sale; it sells once.
  ASSERT_EQ(FreeRemain("O", "E", "1"), 1);
  // Selling the single dessert portion to diner 1009 first makes the first case below fail as sold
  // out.
  ASSERT_EQ(Server.Food("order.new", FreeSale("1009", "1000000009", "1.10", {{"pe", "1"}}))->status,
            200);
  const struct {
    TQuery Query;
    const char* Text;
  } Cases[] = {
      {FreeSale("1004", "", "0.60", {{"pe", "1"}}), "je už vypredané"},
      {FreeSale("1011", "1000000011", "4.80", {{"pa", "1"}}), "nemá platné konto"},
      {FreeSale("1004", "1000000001", "2.30", {{"pa", "1"}}), "nepatrí stravníkovi"},
      {FreeSale("1004", "", "0.00", {}), "neobsahuje žiadne jedlo"},
      {FreeSale("1004", "", "2.30", {{"pa", "9"}}), "nie je v ponuke"},
      {FreeSale("1004", "", "2,30", {{"pa", "1"}}), "Neplatná cena"},
      {FreeSale("1004", "", "2.30", {{"pg", "1"}}), "Neznáma kategória"},
      {FreeSale("1004", "", "2.30", {{"pa", "x"}}), "Neplatné číslo jedla"},
      {FreeSale("1004", "", "4.60", {{"pa", "1"}, {"pa", "2"}}), "len jedno jedlo"},
      {FreeSale("7777", "", "2.30", {{"pa", "1"}}), "Neznámy stravník"},
  };
  for (const auto& Case : Cases)
    EXPECT_TRUE(Refused(Server.Food("order.new", Case.Query), Case.Text)) << Case.Text;
  // None of the refusals touched stock or orders. A1 keeps its demo 9, A2 keeps 5, dessert stays
  // at the 0 left by the one good sale, and diner 1004 still has no orders.
  EXPECT_EQ(FreeRemain("O", "A", "1"), 9);
  EXPECT_EQ(FreeRemain("O", "A", "2"), 5);
  EXPECT_EQ(FreeRemain("O", "E", "1"), 0);
  EXPECT_TRUE(ItemsOf(ParseXml(Server.Food("orders.actual", {{"pid", "1004"}})), "order").empty());
}

TEST_F(RefServerTest, PreorderIsTakenOnlyBeforeTheDeadline) {
  auto Preorder = [this](const std::string& APid, const std::string& ADate,
                         const std::string& APrice) {
    // There is no delivered pair here, unlike FreeSale, so the order is a pre-order and comes back
    // with delivered=false.
    return Server.Food("order.new", {{"date", ADate},
                                     {"pid", APid},
                                     {"canteen", "01"},
                                     {"meal", "O"},
                                     {"price", APrice},
                                     {"pa", "1"},
                                     {"pb", "1"}});
  };
  const int Ordered =
      RemainOf(Remains("O", TestTomorrow), "A", "1").child("orderCount").text().as_int();
  const auto Answer = Preorder("1004", TestTomorrow, "3.00");
  ASSERT_TRUE(Answer);
  ASSERT_EQ(Answer->status, 200) << Answer->body;
  EXPECT_EQ(FieldOf(ParseXml(Answer).document_element(), "delivered"), "false");
  EXPECT_EQ(RemainOf(Remains("O", TestTomorrow), "A", "1").child("orderCount").text().as_int(),
            Ordered + 1);
  // Ordering for today is already closed, and guest 9001 may not place orders himself.
  EXPECT_TRUE(Refused(Preorder("1004", TestToday, "3.00"), "je už uzavreté"));
  EXPECT_TRUE(Refused(Preorder("9001", TestTomorrow, "6.30"), "nemôže objednávať sám"));
}

TEST_F(RefServerTest, StornoReturnsThePortionsToTheFreeSale) {
  const std::string Id = OrderId("1001", "O", TestTomorrow);
  const auto Dish = RemainOf(Remains("O", TestTomorrow), "A", "2");
  const int Ordered = Dish.child("orderCount").text().as_int();
  // A cancellation moves one portion from the ordered count to the free sale.
  const int Free = Dish.child("freeRemain").text().as_int();

  const auto Answer = Server.Food("order.storno", {{"id", Id}});
  ASSERT_TRUE(Answer);
  ASSERT_EQ(Answer->status, 200) << Answer->body;
  EXPECT_EQ(FieldOf(ParseXml(Answer).document_element(), "storno"), "true");
  const auto After = RemainOf(Remains("O", TestTomorrow), "A", "2");
  EXPECT_EQ(After.child("orderCount").text().as_int(), Ordered - 1);
  EXPECT_EQ(After.child("freeRemain").text().as_int(), Free + 1);

  // After this come a second cancellation, a cancellation of today's closed lunch, and a
  // cancellation of the already delivered breakfast, and all are refused.
  EXPECT_TRUE(Refused(Server.Food("order.storno", {{"id", Id}}), "už je stornovaná"));
  EXPECT_TRUE(Refused(Server.Food("order.storno", {{"id", OrderId("1001", "O")}}), "uzavreté"));
  EXPECT_TRUE(
      Refused(Server.Food("order.storno", {{"id", OrderId("1006", "R")}}), "Vydanú objednávku"));
}

TEST_F(RefServerTest, OrderOfferedOnTheExchangeChangesHands) {
  const std::string Id = OrderId("1001", "O", TestTomorrow);
  // Offering the same order twice is refused.
  EXPECT_EQ(Server.Food("order.exchange.on", {{"id", Id}})->status, 200);
  EXPECT_TRUE(Refused(Server.Food("order.exchange.on", {{"id", Id}}), "už je na burze"));
  const auto Offered =
      ItemsOf(ParseXml(Server.Food("orders.exchange", {{"canteen", "01"}})), "order");
  std::set<std::string> Ids;
  for (const auto& Order : Offered)
    Ids.insert(FieldOf(Order, "id"));
  // The exchange now lists this order and diner 1009's, which was already offered in the demo
  // data.
  EXPECT_EQ(Ids, (std::set<std::string>{Id, OrderId("1009", "O", TestTomorrow)}));
  const auto Meals = ItemsOf(ParseXml(Server.Food("meals.exchange", {{"canteen", "01"}})), "meal");
  ASSERT_EQ(Meals.size(), 1u);
  EXPECT_EQ(FieldOf(Meals[0], "date"), TestTomorrow);

  // 3.20 is what diner 1001 paid for tomorrow's lunch, and a taker must pay exactly that.
  const std::string Price = "3.20";
  EXPECT_TRUE(
      Refused(Server.Food("order.exchange", {{"id", Id}, {"pid", "1004"}, {"price", "1.00"}}),
              "správna cena je " + Price));
  EXPECT_TRUE(
      Refused(Server.Food("order.exchange", {{"id", Id}, {"pid", "1001"}, {"price", Price}}),
              "Vlastnú objednávku"));
  const auto Taken = Server.Food("order.exchange", {{"id", Id}, {"pid", "1004"}, {"price", Price}});
  ASSERT_TRUE(Taken);
  ASSERT_EQ(Taken->status, 200) << Taken->body;
  EXPECT_EQ(FieldOf(ParseXml(Taken).document_element(), "pid"), "1004");
  EXPECT_EQ(FieldOf(ParseXml(Taken).document_element(), "exchange"), "false");
  // Taking the order keeps its id but moves it to the buyer and takes it off the exchange.
  EXPECT_EQ(OrderId("1004", "O", TestTomorrow), Id);

  const std::string Other = OrderId("1009", "O", TestTomorrow);
  EXPECT_EQ(Server.Food("order.exchange.off", {{"id", Other}})->status, 200);
  // Withdrawing diner 1009's offer works once. A second withdrawal is refused.
  EXPECT_TRUE(Refused(Server.Food("order.exchange.off", {{"id", Other}}), "nie je na burze"));
}

TEST_F(RefServerTest, AccountSumsTheDinersMonth) {
  const auto Answer =
      ParseXml(Server.Food("account", {{"pid", "1001"}, {"year", "2024"}, {"month", "5"}}));
  const auto Account = Answer.document_element();
  EXPECT_STREQ(Account.name(), "account");
  // The three orders sum to 1.40 + 3.40 + 3.20 = 8.00. None is delivered, since this server's data
  // is fresh and no hand-out test ran on it.
  EXPECT_EQ(FieldOf(Account, "ordersCount"), "3");
  // Breakfast 1.40, lunch 3.40 and tomorrow's lunch 3.20, all at subsidised prices.
  EXPECT_EQ(FieldOf(Account, "ordersAmount"), "8.00");
  EXPECT_EQ(FieldOf(Account, "deliveredCount"), "0");
  EXPECT_TRUE(Refused(Server.Food("account", {{"pid", "1001"}, {"year", "2024"}, {"month", "13"}}),
                      "Neplatný mesiac"));
}
