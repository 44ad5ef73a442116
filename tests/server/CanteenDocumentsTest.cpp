/*
 * Checks how the canteen service module turns each XML answer into the program-wide records and
 * lists that the fixture installs: info, customer, canteens, meals, menu, remains and orders. Each
 * test serves one body from the loopback server, sends the matching command and reads the filled
 * objects back, so the root element of the body picks which object is filled. Together the cases
 * fix the shared parsing rules. Element names match in any letter case. Flags are set only by the
 * word true, in any case. Unreadable numbers and dates fall back to defaults. Unknown or broken
 * documents are logged and never shown. The last test calls the entity and notice helpers
 * directly.
 */
#include "RESTFixture.h"

#include "server/CanteenDocuments.h"
#include "server/RESTXml.h"

// INFO and Version match in upper or mixed case, and exchangeEnabled "True" counts as set.
TEST_F(TRESTFixture, InfoDocumentFillsInfoAndTheExchangeSetting) {
  ServeXml("<INFO><Version>2.1</Version><time>2024-05-10 14:20:30</time>"
           "<exchangeEnabled>True</exchangeEnabled></INFO>");
  Send("info");
  EXPECT_EQ(FInfo.ApiVersion(), "2.1");
  // The text "2024-05-10 14:20:30" must give exactly that moment, seconds included.
  EXPECT_EQ(FInfo.ServerDateTime().ToQDateTime(), QDateTime(QDate(2024, 5, 10), QTime(14, 20, 30)));
  EXPECT_TRUE(FConfig->ExchangeEnabled());

  ServeXml("<info><time>10.05.2024</time></info>");
  Send("info");
  // A date written as day.month.year is not read and gives a zero day count, not an error; the
  // exchange setting reads as off again once the element is absent.
  EXPECT_EQ(FInfo.ServerDateTime().Days(), 0);
  EXPECT_FALSE(FConfig->ExchangeEnabled());
}

TEST_F(TRESTFixture, CustomerDocumentFillsTheRecord) {
  ServeXml("<Customer>\r\n"
           "  <PID>P-17</PID><name> Ján &amp; Mária </name><canteen>J1</canteen>\r\n"
           "  <accountType>S</accountType><orderingSelf>true</orderingSelf>\r\n"
           "  <orderingOthers>1</orderingOthers>\r\n"
           "  <publicMsg>Prvý\r\nriadok&#xD;\ndruhý &#x41;</publicMsg>\r\n"
           "  <validFrom>2024-01-31</validFrom><validTo>zajtra</validTo>\r\n"
           "</Customer>");
  Send("customer", {{"card", "0012345678"}});
  EXPECT_EQ(FCustomer.Pid(), "P-17");
  // Entities are decoded (&amp; becomes &), but the name is not trimmed, so its leading and
  // trailing spaces stay.
  EXPECT_EQ(FCustomer.Name(), QString::fromUtf8(" Ján & Mária "));
  EXPECT_EQ(FCustomer.Canteen(), "J1");
  EXPECT_EQ(FCustomer.AccountType(), "S");
  EXPECT_TRUE(FCustomer.OrderingSelf());
  // orderingOthers "1" reads as false, because only the word true sets a flag.
  EXPECT_FALSE(FCustomer.OrderingOthers());
  // Each line break in the message becomes one space, whether it is a raw CR LF or the &#xD;
  // reference followed by LF. The &#x41; reference is left exactly as written.
  EXPECT_EQ(FCustomer.PublicMsg(), QString::fromUtf8("Prvý riadok druhý &#x41;"));
  EXPECT_EQ(FCustomer.ValidFrom(), TDateTime::FromDate(2024, 1, 31));
  // validTo text that is not a date gives a zero day count.
  EXPECT_EQ(FCustomer.ValidTo().Days(), 0);
  // Card is not copied from the request's card parameter, so it stays empty.
  EXPECT_EQ(FCustomer.Card(), "");
}

// A pid of UNATTACHED, in any letter case, drops the whole answer, so the record filled by the
// first send keeps its pid and name.
TEST_F(TRESTFixture, UnattachedCardLeavesTheCustomerUntouched) {
  ServeXml("<customer><pid>P-1</pid><name>Eva</name></customer>");
  Send("customer", {{"card", "1"}});
  for (const char* pid : {"UNATTACHED", "unattached", "UnAttached"}) {
    ServeXml(QByteArray("<customer><pid>") + pid + "</pid><name>X</name></customer>");
    Send("customer", {{"card", "2"}});
    EXPECT_EQ(FCustomer.Pid(), "P-1") << pid;
    EXPECT_EQ(FCustomer.Name(), "Eva") << pid;
  }
}

TEST_F(TRESTFixture, CanteensDocumentSkipsOtherElementsAndReadsFlagsStrictly) {
  ServeXml("<canteens>"
           "<canteen><code>J1</code><name>Jedáleň</name><mandatory>TRUE</mandatory></canteen>"
           "<note>ignored</note><!-- comment -->"
           "<CANTEEN><mandatory>1</mandatory><code>J2</code></CANTEEN>"
           "<canteen><code>J3</code><name>  \r\n\t</name><mandatory>yes</mandatory></canteen>"
           "</canteens>");
  Send("canteens");
  // The note element and the comment are skipped, so only the three canteen elements become items,
  // the upper-case one included.
  ASSERT_EQ(FCanteens.Count(), 3);
  EXPECT_EQ(FCanteens.Items(0)->Name(), QString::fromUtf8("Jedáleň"));
  EXPECT_TRUE(FCanteens.Items(0)->Mandatory());
  // Child order inside an item does not matter: J2 lists mandatory before code and both are still
  // read, while its absent name reads as empty.
  EXPECT_EQ(FCanteens.Items(1)->Code(), "J2");
  EXPECT_EQ(FCanteens.Items(1)->Name(), "");
  EXPECT_FALSE(FCanteens.Items(1)->Mandatory());
  // A name made only of spaces, CR, LF and tab reads as empty, and "yes" does not set the flag.
  EXPECT_EQ(FCanteens.Items(2)->Name(), "");
  EXPECT_FALSE(FCanteens.Items(2)->Mandatory());
}

TEST_F(TRESTFixture, MealsDocumentUsesDefaultsForMissingOrBadNumbers) {
  ServeXml("<meals>"
           "<meal><code>OB</code><name>Obed</name><date>2024-05-10</date><actual>true</actual>"
           "<closed>false</closed><finished>true</finished><minutesStart>660</minutesStart>"
           "<minutesEnd>840</minutesEnd><minutesClose>600</minutesClose><dayClose>1</dayClose>"
           "</meal>"
           "<meal><code>VE</code><minutesStart>abc</minutesStart><date>2024-13-01</date></meal>"
           "</meals>");
  Send("meals.menu", {{"canteen", "J1"}});
  ASSERT_EQ(FMeals.Count(), 2);
  const TMealItem* lunch = FMeals.Items(0);
  EXPECT_EQ(lunch->Name(), "Obed");
  EXPECT_EQ(lunch->Date(), TDateTime::FromDate(2024, 5, 10));
  EXPECT_TRUE(lunch->Actual());
  EXPECT_FALSE(lunch->Closed());
  EXPECT_TRUE(lunch->Finished());
  EXPECT_EQ(lunch->MinutesStart(), 660);
  EXPECT_EQ(lunch->MinutesEnd(), 840);
  // A minutesClose of 600, earlier than minutesStart, is kept as given.
  EXPECT_EQ(lunch->MinutesClose(), 600);
  const TMealItem* dinner = FMeals.Items(1);
  // A minutesStart of "abc" and an absent minutesEnd both fall back to -1, and month 13 makes the
  // date a zero day count.
  EXPECT_EQ(dinner->MinutesStart(), -1);
  EXPECT_EQ(dinner->MinutesEnd(), -1);
  EXPECT_EQ(dinner->Date().Days(), 0);
}

TEST_F(TRESTFixture, MenuDocumentFillsNoticeLimitsAndRows) {
  ServeXml("<menu>"
           "<notice>Dnes&#xD;#$Azajtra&#xd;#$a  </notice>"
           "<limits><limitAmountDay>5.50</limitAmountDay><limitB>1</limitB>"
           "<claimTransfer></claimTransfer></limits>"
           "<row><pxCode>B</pxCode><pxName>Polievky</pxName><number>1</number>"
           "<code>B1</code><name>Fazuľová</name><priceFull>1.20</priceFull>"
           "<priceSubvenced>0.60</priceSubvenced><remains>7</remains></row>"
           "<junk/>"
           "<ROW><PXCODE>B</PXCODE><pxName>Iné</pxName><number>2</number>"
           "<priceFull>3,50</priceFull></ROW>"
           "</menu>");
  Send("menu", {{"canteen", "J1"}, {"meal", "OB"}, {"date", "2024-05-10"}, {"pid", "P"}});
  // Traced: each &#xD; reference, in either letter case, becomes CR LF. The marker "#$" and the
  // one character after it are dropped, and trailing spaces are cut. So
  // "Dnes&#xD;#$Azajtra&#xd;#$a  " gives "Dnes\r\nzajtra".
  EXPECT_EQ(FMenu->Notice(), "Dnes\r\nzajtra");
  // "5.50" is held as the raw value 55000, which is four decimal places (5.50 × 10000).
  EXPECT_EQ(FMenu->LimitAmountDay(), TCurrency::FromRaw(55000));
  // The letter after "limit" in limitB names the food category the limit applies to.
  EXPECT_EQ(FMenu->CategoryLimit('B'), 1);
  EXPECT_EQ(FMenu->ClaimTransfer(), 0);
  // An empty claimTransfer gives 0 and stays hidden. Only an element that holds a value makes it
  // visible, even when that value is 0 (see the second answer).
  EXPECT_FALSE(FMenu->ClaimTransferVisible());
  ASSERT_EQ(FMenu->Count(), 2);
  // The first row's pxName becomes the name of category B in the menu's category table.
  EXPECT_EQ(FMenu->FoodCategories().CategoryName('B'), "Polievky");
  const TFoodMenuItem* soup = FMenu->Items(0);
  EXPECT_EQ(soup->FoodCategory(), QChar('B'));
  EXPECT_EQ(soup->FoodName(), QString::fromUtf8("Fazuľová"));
  EXPECT_EQ(soup->Remains(), 7);
  const TFoodMenuItem* other = FMenu->Items(1);
  EXPECT_EQ(other->FoodNumber(), 2);
  // "3,50" with a comma is not read as a number and gives Missing, and the absent priceSubvenced
  // also gives Missing.
  EXPECT_EQ(other->PriceFull(), TCurrency::Missing());
  EXPECT_EQ(other->PriceSubv(), TCurrency::Missing());

  // A later "limits" overwrites; a "claimTransfer" of 0 is still shown.
  ServeXml("<menu><limits><claimTransfer>0</claimTransfer></limits>"
           "<limits><claimTransfer>0</claimTransfer><limitB>3</limitB></limits></menu>");
  Send("menu", {{"canteen", "J1"}, {"meal", "OB"}, {"date", "2024-05-10"}, {"pid", "P"}});
  // The new answer has no notice, so the earlier notice is cleared.
  EXPECT_EQ(FMenu->Notice(), "");
  EXPECT_TRUE(FMenu->ClaimTransferVisible());
  // When limits appears twice, the later element's values win.
  EXPECT_EQ(FMenu->CategoryLimit('B'), 3);
}

TEST_F(TRESTFixture, RemainsDocumentDefaultsMissingCountsToZero) {
  ServeXml("<remains><remain><pxCode>A</pxCode><number>3</number><name>Rezeň</name>"
           "<orderCount>10</orderCount><orderRemain>4</orderRemain><freeCount>5</freeCount>"
           "</remain><remain><pxCode></pxCode><number>x</number></remain></remains>");
  Send("remains", {{"canteen", "J1"}, {"meal", "OB"}, {"date", "2024-05-10"}});
  ASSERT_EQ(FRemains.Count(), 2);
  const TFoodRemainsItem* first = FRemains.Items(0);
  EXPECT_EQ(first->FoodCategory(), QChar('A'));
  EXPECT_EQ(first->FoodNumber(), 3);
  EXPECT_EQ(first->OrderCount(), 10);
  EXPECT_EQ(first->OrderRemain(), 4);
  EXPECT_EQ(first->FreeCount(), 5);
  // The absent freeRemain gives 0, not the -1 that meal minutes use.
  EXPECT_EQ(first->FreeRemain(), 0);
  // An empty pxCode gives a null character and the number "x" gives 0.
  EXPECT_EQ(FRemains.Items(1)->FoodCategory(), QChar());
  EXPECT_EQ(FRemains.Items(1)->FoodNumber(), 0);
}

TEST_F(TRESTFixture, OrdersDocumentKeepsRowsWithTheirOrder) {
  ServeXml("<orders>"
           "<order><id>1</id><date>2024-05-10</date><pid>P-17</pid><name>Eva</name>"
           "<canteenCode>J1</canteenCode><canteenName>Jedáleň</canteenName>"
           "<mealCode>OB</mealCode><mealName>Obed</mealName><price>2.40</price>"
           "<transaction>T9</transaction><storno>false</storno><exchange>true</exchange>"
           "<delivered>TRUE</delivered><ordering>true</ordering></order>"
           "<order><id>2</id><price>?</price>"
           "<row><pxCode>A</pxCode><number>1</number><code>A1</code><name>Rezeň</name>"
           "<allergens>1,3</allergens></row>"
           "<row><pxCode>C</pxCode><number></number></row></order>"
           "</orders>");
  Send("orders.actual", {{"pid", "P-17"}});
  ASSERT_EQ(FOrders.Count(), 2);
  const TOrderItem* first = FOrders.Items(0);
  EXPECT_EQ(first->Id(), "1");
  EXPECT_EQ(first->Date(), TDateTime::FromDate(2024, 5, 10));
  EXPECT_EQ(first->CustomerPid(), "P-17");
  // The order carries no card element, so CustomerCard stays empty.
  EXPECT_EQ(first->CustomerCard(), "");
  EXPECT_EQ(first->CanteenName(), QString::fromUtf8("Jedáleň"));
  EXPECT_EQ(first->MealName(), "Obed");
  // Price 2.40 is the raw value 24000, the same four-decimal scale as the menu limit.
  EXPECT_EQ(first->Price(), TCurrency::FromRaw(24000));
  EXPECT_EQ(first->Transaction(), "T9");
  EXPECT_FALSE(first->Storno());
  EXPECT_TRUE(first->Exchange());
  EXPECT_TRUE(first->Delivered());
  EXPECT_TRUE(first->Ordering());
  // Row elements belong only to the order that holds them, so the first order has none.
  EXPECT_EQ(first->Rows().Count(), 0);
  const TOrderItem* second = FOrders.Items(1);
  // An unreadable price "?" gives a default TCurrency, not the Missing value that menu rows use.
  EXPECT_EQ(second->Price(), TCurrency());
  ASSERT_EQ(second->Rows().Count(), 2);
  EXPECT_EQ(second->Rows().Items(0)->FoodName(), QString::fromUtf8("Rezeň"));
  EXPECT_EQ(second->Rows().Items(0)->FoodAllergens(), "1,3");
  EXPECT_EQ(second->Rows().Items(1)->FoodCategory(), QChar('C'));
  // An empty number element reads as 0.
  EXPECT_EQ(second->Rows().Items(1)->FoodNumber(), 0);
}

TEST_F(TRESTFixture, RootsWithoutDataAndUnknownRootsFillNothing) {
  // Roots that carry no list data (success, a lone order, account) and empty or blank bodies all
  // end with status 200 and fill nothing.
  for (const char* body : {"<success/>", "<order><id>1</id></order>", "<account/>", "", "  "}) {
    ServeXml(body);
    Send("order.deliver", {{"id", "1"}});
    EXPECT_EQ(Status(), 200) << body;
  }
  ServeXml("<canteen><code>J1</code></canteen>");
  Send("canteens");
  EXPECT_EQ(Status(), 200);
  EXPECT_EQ(FCanteens.Count(), 0);
  EXPECT_EQ(FOrders.Count(), 0);
  const QString log = LogText();
  // Only the singular canteen root is logged as unknown; the roots in the loop above are not.
  EXPECT_TRUE(log.contains("!!Unknown XML response: canteen\r\n"));
  EXPECT_EQ(log.count("!!Unknown XML response"), 1);
  // Every send logs one start and one end marker, six sends here, even for empty bodies and the
  // unknown root.
  EXPECT_EQ(log.count("RESTSynchro.ProcessXMLResponseXML.Start"), 6);
  EXPECT_EQ(log.count("RESTSynchro.ProcessXMLResponse.End"), 6);
}

TEST_F(TRESTFixture, BrokenDocumentIsLoggedAndKeepsWhatWasRead) {
  // The second canteen is closed by a mismatched end tag, which makes the parse fail.
  ServeXml("<canteens><canteen><code>J1</code></canteen><canteen><code>J2</canteen>");
  Send("canteens");
  EXPECT_EQ(Status(), 200);
  // No canteen remains in the list after the broken body, and the parse error is logged under the
  // ProcessXMLResponse prefix.
  EXPECT_EQ(FCanteens.Count(), 0);
  EXPECT_TRUE(LogText().contains("!!RESTSynchro.ProcessXMLResponse: "));

  // A list that does not exist is a failure of that document only.
  Canteens = nullptr;
  ServeXml("<canteens><canteen><code>J1</code></canteen></canteens>");
  Send("canteens");
  EXPECT_EQ(Status(), 200);
  EXPECT_TRUE(LogText().contains("!!RESTSynchro.ProcessXMLResponse: Canteens does not exist"));
}

TEST_F(TRESTFixture, DocumentInTheNamedCharsetIsDecoded) {
  // The body is encoded in windows-1250, as both the Content-Type and the XML declaration say, and
  // the name must come out as the Unicode text below.
  FServer.SetReply(200, "application/xml; charset=windows-1250",
                   "<?xml version=\"1.0\" encoding=\"windows-1250\"?>"
                   "<canteens><canteen><name>Jed\xe1le\xf2 \x9akola</name></canteen></canteens>");
  Send("canteens");
  ASSERT_EQ(FCanteens.Count(), 1);
  EXPECT_EQ(FCanteens.Items(0)->Name(), QString::fromUtf8("Jedáleň škola"));
}

TEST(CanteenDocuments, EntitiesAndNoticeMarks) {
  struct TCase {
    QString Input;
    QString Decoded;
  };
  // Only the five named XML entities are decoded. &amp;lt; is decoded once, to &lt;. Numeric
  // references, &nbsp;, a bare & and &amp without its semicolon pass through unchanged.
  const TCase entities[] = {
      {"&lt;a&gt; &quot;b&quot; &apos;c&apos;", "<a> \"b\" 'c'"},
      {"&amp;lt; &#xD; &nbsp; & &amp", "&lt; &#xD; &nbsp; & &amp"},
  };
  for (const TCase& c : entities)
    EXPECT_EQ(DecodeNamedEntities(c.Input), c.Decoded);
  // Traced: &#XD; becomes CR LF, "#$a" is dropped, "b" stays and the trailing space, tab and line
  // break are cut, giving "a\r\nb".
  EXPECT_EQ(MenuNoticeText("a&#XD;#$ab \t\r\n"), "a\r\nb");
}
