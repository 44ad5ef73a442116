/*
 * Checks the reference server's food service, command by command, through the RefServerTest
 * fixture. Server.Food sends a command with its query parameters and terminal credentials.
 * ParseXml, ItemsOf and FieldOf read the XML answer, and Refused checks a refusal's status and
 * text. The fixture's server clock and demo data fix every expected value: the server's time,
 * which meal is current, the orders already placed and the portions left.
 */
#include "RefServerFixture.h"

TEST_F(RefServerTest, InfoAnswersXmlWithServerTime) {
  const auto Answer = Server.Food("info");
  ASSERT_TRUE(Answer);
  EXPECT_EQ(Answer->status, 200);
  // The terminal compares the whole content type, so no charset may be appended.
  EXPECT_EQ(Answer->get_header_value("Content-Type"), "application/xml");
  const auto Info = ParseXml(Answer);
  EXPECT_STREQ(Info.document_element().name(), "info");
  EXPECT_EQ(FieldOf(Info.document_element(), "time"), TestServerClock);
  EXPECT_EQ(FieldOf(Info.document_element(), "exchangeEnabled"), "true");
  EXPECT_FALSE(FieldOf(Info.document_element(), "version").empty());
}

TEST_F(RefServerTest, UnknownTerminalOrWrongPasswordIsRefusedWithSlovakText) {
  const std::string Text = "Neznámy terminál alebo nesprávne heslo.";
  // Wrong password, unknown terminal, empty password and missing credentials all get the same
  // text, and so does the files service.
  EXPECT_TRUE(Refused(Server.Food("info", {}, "T01", "wrong"), Text));
  EXPECT_TRUE(Refused(Server.Food("canteens", {}, "T99", "zorbenu"), Text));
  EXPECT_TRUE(Refused(Server.Food("customer", {{"card", "1000000001"}}, "T01", ""), Text));
  EXPECT_TRUE(Refused(Server.Food("info", {}, "", ""), Text));
  EXPECT_TRUE(
      Refused(Server.Get("/velkor/files/files?client=T01&pswd=x&folder=update_zorbenu"), Text));
  const auto Answer = Server.Food("info", {}, "T01", "wrong");
  ASSERT_TRUE(Answer);
  // A refusal comes back as UTF-8 plain text rather than XML.
  EXPECT_EQ(Answer->get_header_value("Content-Type"), "text/plain; charset=UTF-8");
  // The second demo terminal is known too.
  EXPECT_EQ(Server.Food("info", {}, "T02", "zorbenu")->status, 200);
}

TEST_F(RefServerTest, MissingOrMalformedParametersAreRefused) {
  struct TCase {
    const char* Command;
    TQuery Params;
    const char* Text;
    int Status;
  };
  // Each case names a command, its parameters, the text its refusal must carry and its status: 500
  // for a refused request, 404 for an unknown command.
  const TCase Cases[] = {
      {"menu", {{"date", TestToday}, {"canteen", "01"}}, "Chýba parameter meal.", 500},
      {"order.deliver", {{"id", ""}}, "Parameter id je prázdny.", 500},
      {"orders.actual", {}, "Chýba parameter pid.", 500},
      {"customer", {}, "Chýba parameter card alebo pid.", 500},
      {"account", {{"pid", "1001"}, {"year", "2024"}}, "Chýba parameter month.", 500},
      {"remains",
       {{"date", "2024-13-01"}, {"canteen", "01"}, {"meal", "O"}},
       "Neplatný dátum",
       500},
      {"remains",
       {{"date", "13.05.2024"}, {"canteen", "01"}, {"meal", "O"}},
       "Neplatný dátum",
       500},
      {"remains", {{"date", TestToday}, {"canteen", "77"}, {"meal", "O"}}, "Neznáma jedáleň", 500},
      {"remains", {{"date", TestToday}, {"canteen", "01"}, {"meal", "X"}}, "neexistuje", 500},
      {"meals.menu", {{"canteen", "77"}}, "Neznáma jedáleň", 500},
      {"order.storno", {{"id", "abc"}}, "Objednávka abc neexistuje.", 500},
      {"no.such.command", {}, "Neznámy príkaz", 404},
  };
  for (const auto& Case : Cases)
    EXPECT_TRUE(Refused(Server.Food(Case.Command, Case.Params), Case.Text, Case.Status))
        << Case.Command;
  // A path outside the service is refused with 404 as well.
  EXPECT_TRUE(Refused(Server.Get("/elsewhere"), "Neznáma adresa.", 404));
}

TEST_F(RefServerTest, CanteensListsBothDemoCanteens) {
  const auto Canteens = ParseXml(Server.Food("canteens"));
  const auto Items = ItemsOf(Canteens, "canteen");
  ASSERT_EQ(Items.size(), 2u);
  EXPECT_EQ(FieldOf(Items[0], "code"), "01");
  EXPECT_EQ(FieldOf(Items[0], "name"), "Závodná jedáleň");
  EXPECT_EQ(FieldOf(Items[0], "mandatory"), "false");
  EXPECT_EQ(FieldOf(Items[1], "code"), "02");
  EXPECT_EQ(FieldOf(Items[1], "mandatory"), "true");
}

TEST_F(RefServerTest, MealPeriodsRunFromTodayWithTheCurrentOneMarked) {
  const auto Meals = ItemsOf(ParseXml(Server.Food("meals.menu", {{"canteen", "01"}})), "meal");
  // Breakfast R starts at minute 390 (6:30), and lunch O ends at minute 840 (14:00).
  ASSERT_EQ(Meals.size(), 12u); // breakfast, lunch and dinner of four days
  EXPECT_EQ(FieldOf(Meals[0], "date"), TestToday);
  EXPECT_EQ(FieldOf(Meals[0], "code"), "R");
  EXPECT_EQ(FieldOf(Meals[0], "minutesStart"), "390");
  EXPECT_EQ(FieldOf(Meals[1], "code"), "O");
  EXPECT_EQ(FieldOf(Meals[1], "minutesEnd"), "840");
  EXPECT_EQ(FieldOf(Meals[1], "dayClose"), "1");
  int Actual = 0;
  for (const auto& Meal : Meals)
    Actual += FieldOf(Meal, "actual") == "true";
  EXPECT_EQ(Actual, 1);
  EXPECT_EQ(FieldOf(Meals[1], "actual"), "true"); // 11:30: lunch has begun, dinner has not
  // Today's ordering closed yesterday at 14:00; tomorrow's lunch closes today at 14:00.
  EXPECT_EQ(FieldOf(Meals[1], "closed"), "true");
  // Index 4 is the second period of the next day, so tomorrow's lunch is still open.
  EXPECT_EQ(FieldOf(Meals[4], "date"), TestTomorrow);
  EXPECT_EQ(FieldOf(Meals[4], "closed"), "false");

  // The delivery list for canteen 02 holds only today's two periods, with D first.
  const auto Today = ItemsOf(ParseXml(Server.Food("meals.delivery", {{"canteen", "02"}})), "meal");
  ASSERT_EQ(Today.size(), 2u);
  EXPECT_EQ(FieldOf(Today[0], "code"), "D");

  // Before the first period of the day has begun, the first one is the current one.
  ASSERT_EQ(Server.Get("/control/clock?set=2024-05-13+05:00:00")->status, 200);
  const auto Early = ItemsOf(ParseXml(Server.Food("meals.menu", {{"canteen", "01"}})), "meal");
  ASSERT_FALSE(Early.empty());
  EXPECT_EQ(FieldOf(Early[0], "actual"), "true");
}

TEST_F(RefServerTest, CustomerIsFoundByCardOrPidAndUnknownOnesAreUnattached) {
  const auto ByCard = ParseXml(Server.Food("customer", {{"card", "1000000003"}}));
  const auto Customer = ByCard.document_element();
  EXPECT_STREQ(Customer.name(), "customer");
  EXPECT_EQ(FieldOf(Customer, "pid"), "1003");
  EXPECT_EQ(FieldOf(Customer, "name"), "Peter Horváth");
  EXPECT_EQ(FieldOf(Customer, "accountType"), "Z");
  EXPECT_EQ(FieldOf(Customer, "orderingSelf"), "true");
  // A line break of a public message travels as the service writes it: CR as "&#xD;", then LF.
  EXPECT_NE(Server.Food("customer", {{"card", "1000000003"}})->body.find("mesiac.&#xD;\nProsím"),
            std::string::npos);

  // A diner can have several cards, and each one resolves to the same pid.
  EXPECT_EQ(FieldOf(ParseXml(Server.Food("customer", {{"card", "2000000012"}})).document_element(),
                    "pid"),
            "1012"); // a second card of the same diner
  const auto ByPid = ParseXml(Server.Food("customer", {{"pid", "1004"}}));
  EXPECT_EQ(FieldOf(ByPid.document_element(), "name"), "Lucia Vargová");
  EXPECT_EQ(FieldOf(ParseXml(Server.Food("customer", {{"card", "1000000011"}})).document_element(),
                    "validTo"),
            "2024-05-12");

  // An unknown card or pid is not refused: the answer is 200 with pid UNATTACHED and no name.
  for (const TQuery& Unknown : {TQuery{{"card", "9999999999"}}, TQuery{{"pid", "7777"}}}) {
    const auto Answer = Server.Food("customer", Unknown);
    ASSERT_TRUE(Answer);
    EXPECT_EQ(Answer->status, 200);
    const auto Document = ParseXml(Answer);
    EXPECT_EQ(FieldOf(Document.document_element(), "pid"), "UNATTACHED");
    EXPECT_TRUE(Document.document_element().child("name").empty());
  }
}

TEST_F(RefServerTest, MenuLimitsFollowTheDinersAccountAndUsedSubsidies) {
  // With an empty pid the parameter is left out of the request.
  auto Menu = [this](const std::string& APid) {
    TQuery Params = {{"canteen", "01"}, {"meal", "O"}, {"date", TestToday}};
    if (!APid.empty())
      Params.push_back({"pid", APid});
    return ParseXml(Server.Food("menu", Params));
  };
  const auto Student = Menu("1004");
  const auto Limits = Student.document_element().child("limits");
  EXPECT_EQ(FieldOf(Limits, "limitA"), "1");
  EXPECT_EQ(FieldOf(Limits, "limitD"), "1");
  EXPECT_EQ(FieldOf(Limits, "limitE"), "0");
  EXPECT_EQ(FieldOf(Limits, "limitAmountDay"), "3.50");
  EXPECT_TRUE(Limits.child("claimTransfer").empty());
  EXPECT_EQ(FieldOf(Student.document_element(), "notice"),
            "Dnes podávame aj vegetariánske jedlo A3.\nAlergény sú uvedené pri každom jedle.");

  // Ján Novák's lunch order already took the subsidised soup, main dish and side dish.
  const auto EmployeeMenu = Menu("1001");
  const auto Employee = EmployeeMenu.document_element().child("limits");
  EXPECT_EQ(FieldOf(Employee, "limitA"), "0");
  EXPECT_EQ(FieldOf(Employee, "limitB"), "0");
  EXPECT_EQ(FieldOf(Employee, "limitC"), "0");
  EXPECT_EQ(FieldOf(Employee, "claimTransfer"), "0");
  // Pid 9001 gets zero limits, and so does a request without a pid, while an unknown pid such as
  // 777 below is refused.
  EXPECT_EQ(FieldOf(Menu("9001").document_element().child("limits"), "limitA"), "0"); // guest
  EXPECT_EQ(FieldOf(Menu("").document_element().child("limits"), "limitA"), "0");

  bool SawWater = false;
  // Every row carries a full price, a row with pxCode F never carries a subsidised one, and main
  // dish 1 has both prices.
  for (const auto& Row : ItemsOf(Student, "row")) {
    EXPECT_FALSE(FieldOf(Row, "priceFull").empty());
    if (FieldOf(Row, "pxCode") == "F") {
      SawWater = true;
      EXPECT_TRUE(Row.child("priceSubvenced").empty()); // never subsidised
    }
    if (FieldOf(Row, "pxCode") == "A" && FieldOf(Row, "number") == "1") {
      EXPECT_EQ(FieldOf(Row, "priceFull"), "4.80");
      EXPECT_EQ(FieldOf(Row, "priceSubvenced"), "2.30");
      EXPECT_EQ(FieldOf(Row, "pxName"), "Hlavné jedlo");
    }
  }
  EXPECT_TRUE(SawWater);
  EXPECT_TRUE(Refused(
      Server.Food("menu", {{"canteen", "01"}, {"meal", "O"}, {"date", TestToday}, {"pid", "777"}}),
      "Neznámy stravník"));
}

TEST_F(RefServerTest, RemainsCountOrderedAndFreePortions) {
  // Lunch main dish 1: 35 ordered by others, 4 demo orders of which one was cancelled, and
  // the cancelled portion went to the free sale (8 cooked for it).
  const auto Dish = RemainOf(Remains("O"), "A", "1");
  ASSERT_FALSE(Dish.empty());
  EXPECT_EQ(FieldOf(Dish, "name"), "Vyprážaný bravčový rezeň");
  EXPECT_EQ(FieldOf(Dish, "orderCount"), "38");
  EXPECT_EQ(FieldOf(Dish, "orderRemain"), "38");
  EXPECT_EQ(FieldOf(Dish, "freeCount"), "9");
  EXPECT_EQ(FieldOf(Dish, "freeRemain"), "9");
  // Breakfast main dish 2 was handed out to Zuzana Nagyová already.
  const auto Breakfast = RemainOf(Remains("R"), "A", "2");
  // One portion already handed out leaves 9 of the 10 ordered.
  EXPECT_EQ(FieldOf(Breakfast, "orderCount"), "10");
  EXPECT_EQ(FieldOf(Breakfast, "orderRemain"), "9");
}
