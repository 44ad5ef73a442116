/*
 * TOrders builds TOrderItem records from fifteen server texts passed to AddItem, converting the
 * date, the price and four flags. It hands back a pointer to the new item. Each order owns a
 * TOrderRows list of food rows, whose items point back to that list. The tests cover the
 * conversions, lookup by id and category, and Init emptying the list.
 */
#include "core/FoodClasses.h"

#include <gtest/gtest.h>

namespace {

// Only the id and price vary. The flag texts "false", "TRUE", "1" and "true" map in order to
// Storno, Exchange, Delivered and Ordering, so "1" reads as false.
TOrderItem* AddOrder(TOrders& AOrders, const char* AId, const char* APrice) {
  return AOrders.AddItem(
      QString::fromLatin1(AId), QStringLiteral("2024-01-31"), QStringLiteral("P1"), QString(),
      QStringLiteral("Jana"), QStringLiteral("K1"), QStringLiteral("Canteen"), QStringLiteral("OB"),
      QStringLiteral("Obed"), QString::fromLatin1(APrice), QStringLiteral("T-9"),
      QStringLiteral("false"), QStringLiteral("TRUE"), QStringLiteral("1"), QStringLiteral("true"));
}

TEST(Orders, AddItemConvertsTheServerTexts) {
  TOrders orders;
  const TOrderItem* order = AddOrder(orders, "AB12", "3.80");
  EXPECT_EQ(order->Id(), QStringLiteral("AB12"));
  EXPECT_EQ(order->Date(), TDateTime::FromDate(2024, 1, 31));
  EXPECT_EQ(order->CustomerPid(), QStringLiteral("P1"));
  EXPECT_EQ(order->CustomerCard(), QString());
  EXPECT_EQ(order->CustomerName(), QStringLiteral("Jana"));
  EXPECT_EQ(order->CanteenCode(), QStringLiteral("K1"));
  EXPECT_EQ(order->CanteenName(), QStringLiteral("Canteen"));
  EXPECT_EQ(order->MealCode(), QStringLiteral("OB"));
  EXPECT_EQ(order->MealName(), QStringLiteral("Obed"));
  EXPECT_EQ(order->Price(), TCurrency::FromRaw(38000));
  EXPECT_EQ(order->Transaction(), QStringLiteral("T-9"));
  EXPECT_FALSE(order->Storno());
  EXPECT_TRUE(order->Exchange());
  EXPECT_FALSE(order->Delivered());
  EXPECT_TRUE(order->Ordering());
  // Passing true gives the name and false the customer pid.
  EXPECT_EQ(order->CustomerDisplayName(true), QStringLiteral("Jana"));
  EXPECT_EQ(order->CustomerDisplayName(false), QStringLiteral("P1"));

  // An empty price, a comma decimal or words all give the default TCurrency rather than an error.
  for (const char* price : {"", "3,80", "free"})
    EXPECT_EQ(AddOrder(orders, "X", price)->Price(), TCurrency()) << price;
  // A dotted display date is not accepted and leaves Date null, while empty texts in all the other
  // fields still make an item.
  EXPECT_TRUE(orders
                  .AddItem({}, QStringLiteral("31.01.2024"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                           {}, {}, {})
                  ->Date()
                  .IsNull());
}

// FindItem compares ids exactly and returns the first match, so the repeated "AB12" at index 2 is
// never found, although its Index() still reports 2.
TEST(Orders, FindItemComparesWithCase) {
  TOrders orders;
  AddOrder(orders, "AB12", "1");
  AddOrder(orders, "ab12", "1");
  AddOrder(orders, "AB12", "1");
  EXPECT_EQ(orders.FindItem(QStringLiteral("AB12")), 0);
  EXPECT_EQ(orders.FindItem(QStringLiteral("ab12")), 1);
  EXPECT_EQ(orders.FindItem(QStringLiteral("Ab12")), -1);
  EXPECT_EQ(orders.Items(2)->Index(), 2);
}

TEST(Orders, RowsBelongToTheirOrder) {
  TOrders orders;
  TOrderItem* order = AddOrder(orders, "1", "1");
  TOrderRows& rows = order->Rows();
  rows.AddItem(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("S1"),
               QStringLiteral("Soup"), QStringLiteral("1,9"));
  // A non-numeric food number becomes 0 and an empty category becomes a null QChar.
  rows.AddItem(QStringLiteral("a"), QStringLiteral("x"), {}, {}, {});
  rows.AddItem(QString(), QStringLiteral("3"), {}, {}, {});
  ASSERT_EQ(rows.Count(), 3);
  EXPECT_EQ(rows.Items(0)->FoodCategory(), QChar(u'B'));
  EXPECT_EQ(rows.Items(0)->FoodNumber(), 2);
  EXPECT_EQ(rows.Items(0)->FoodCode(), QStringLiteral("S1"));
  EXPECT_EQ(rows.Items(0)->FoodName(), QStringLiteral("Soup"));
  EXPECT_EQ(rows.Items(0)->FoodAllergens(), QStringLiteral("1,9"));
  EXPECT_EQ(rows.Items(1)->FoodNumber(), 0);
  EXPECT_EQ(rows.Items(2)->FoodCategory(), QChar());
  EXPECT_EQ(rows.Items(1)->List(), &rows);

  // The category lookup ignores case: 'b' finds "B" at 0 and 'A' finds "a" at 1. An order without
  // rows, or an unknown category, gives -1.
  EXPECT_EQ(order->RowIndexByCategory(QChar(u'A')), 1);
  EXPECT_EQ(order->RowIndexByCategory(QChar(u'b')), 0);
  EXPECT_EQ(AddOrder(orders, "2", "1")->RowIndexByCategory(QChar(u'A')), -1);
  EXPECT_EQ(order->RowIndexByCategory(QChar(u'C')), -1);

  // Init empties the list, so ids added earlier are no longer found.
  orders.Init();
  EXPECT_EQ(orders.Count(), 0);
  EXPECT_EQ(orders.FindItem(QStringLiteral("1")), -1);
}

} // namespace
