/*
 * Tests the food-domain collections: canteens, meals, food categories, menu dishes and remaining
 * portions. Each collection is filled through AddItem with server texts, which are converted to
 * numbers, dates, flags and TCurrency, with fallbacks for bad or empty text. Items know their
 * owning list and their index. Collections keep an ActiveIndex that Next and Prev helpers move,
 * returning false at the ends. Init empties a collection. TFoodMenu gathers its categories as
 * dishes are added, and the per-category limits from SetLimits decide which price a dish costs.
 */
#include "core/FoodClasses.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Category codes used as shorthand throughout the file.
const QChar A(u'A'), B(u'B'), C(u'C'), G(u'G');

// Items throws EZorbenuError for an index outside the list, below as well as above. Mandatory is
// true for "true" and false for "1".
TEST(Collections, ItemsKnowTheirListAndIndex) {
  TCanteens canteens;
  canteens.AddItem(QStringLiteral("K1"), QStringLiteral("One"), QStringLiteral("true"));
  canteens.AddItem(QStringLiteral("K2"), QStringLiteral("Two"), QStringLiteral("1"));
  ASSERT_EQ(canteens.Count(), 2);
  EXPECT_EQ(canteens.Items(1)->List(), &canteens);
  EXPECT_EQ(canteens.Items(1)->Index(), 1);
  EXPECT_TRUE(canteens.Items(0)->Mandatory());
  EXPECT_FALSE(canteens.Items(1)->Mandatory());
  EXPECT_THROW(canteens.Items(2), EZorbenuError);
  EXPECT_THROW(canteens.Items(-1), EZorbenuError);
}

// With an empty list nothing becomes active, and ActiveMandatory reports true. Codes are compared
// case-sensitively, and the first of two equal codes wins (K2 gives 1, not 2). An empty, unknown
// or differently cased code selects index 0 rather than -1.
TEST(Canteens, SetActiveCode) {
  TCanteens canteens;
  canteens.SetActiveCode(QStringLiteral("K1"));
  EXPECT_EQ(canteens.ActiveIndex(), -1);
  EXPECT_EQ(canteens.ActiveCode(), QString());
  EXPECT_EQ(canteens.ActiveName(), QString());
  EXPECT_TRUE(canteens.ActiveMandatory());

  canteens.AddItem(QStringLiteral("ABC"), QStringLiteral("First"), QStringLiteral("false"));
  canteens.AddItem(QStringLiteral("K2"), QStringLiteral("Second"), QStringLiteral("false"));
  canteens.AddItem(QStringLiteral("K2"), QStringLiteral("Duplicate"), QStringLiteral("true"));
  const struct {
    const char* Code;
    int Index;
  } cases[] = {{"K2", 1}, {"", 0}, {"none", 0}, {"abc", 0}, {"k2", 0}};
  for (const auto& c : cases) {
    canteens.SetActiveIndex(2);
    canteens.SetActiveCode(QString::fromLatin1(c.Code));
    EXPECT_EQ(canteens.ActiveIndex(), c.Index) << c.Code;
  }
  canteens.SetActiveCode(QStringLiteral("K2"));
  EXPECT_EQ(canteens.ActiveName(), QStringLiteral("Second"));
  EXPECT_FALSE(canteens.ActiveMandatory());

  // SetActiveIndex ignores an index past the end. Init removes the items but keeps ActiveIndex, so
  // ActiveCode is empty until the caller sets it again.
  canteens.SetActiveIndex(3); // not valid: nothing changes
  EXPECT_EQ(canteens.ActiveIndex(), 1);
  canteens.Init();
  EXPECT_EQ(canteens.Count(), 0);
  EXPECT_EQ(canteens.ActiveIndex(), 1); // the caller sets it again after loading
  EXPECT_EQ(canteens.ActiveCode(), QString());
}

class MealsFixture : public ::testing::Test {
protected:
  // Fixed texts exercise the conversions: "true" and "TRUE" read as set, "x" as not set, and "bad"
  // gives -1 for MinutesClose. 840 is the end minute.
  TMealItem* AddMeal(const char* ACode, const char* ADate, const char* AStart) {
    return FMeals.AddItem(QString::fromLatin1(ACode), QStringLiteral("Obed"),
                          QString::fromLatin1(ADate), QStringLiteral("true"), QStringLiteral("x"),
                          QStringLiteral("TRUE"), QString::fromLatin1(AStart),
                          QStringLiteral("840"), QStringLiteral("bad"), QStringLiteral("1"));
  }
  TMeals FMeals;
  const TDateTime FToday = TDateTime::FromDate(2024, 1, 31);
};

// The date is read from the request form and shown as dd.mm.yyyy. The long description adds the
// weekday name, and a CRLF separates the date from the name. 690 minutes is 11:30. An empty start
// gives -1. MealIndex and MealExists ignore case.
TEST_F(MealsFixture, AddItemConvertsTheServerTexts) {
  const TMealItem* meal = AddMeal("OB", "2024-01-31", "690");
  EXPECT_EQ(meal->Date(), FToday);
  EXPECT_TRUE(meal->Actual());
  EXPECT_FALSE(meal->Closed());
  EXPECT_TRUE(meal->Finished());
  EXPECT_EQ(meal->MinutesStart(), 690);
  EXPECT_EQ(meal->MinutesEnd(), 840);
  EXPECT_EQ(meal->MinutesClose(), -1);
  EXPECT_EQ(meal->DateAsRequest(), QStringLiteral("2024-01-31"));
  EXPECT_EQ(meal->DateAsText(), QStringLiteral("31.01.2024"));
  EXPECT_EQ(meal->DescriptionLong(), QStringLiteral("31.01.2024  Streda\r\nObed"));
  EXPECT_EQ(meal->DescriptionShort(), QStringLiteral("31.01.2024\r\nObed"));
  EXPECT_EQ(AddMeal("X", "", "")->MinutesStart(), -1);
  EXPECT_EQ(FMeals.MealIndex(QStringLiteral("ob")), 0);
  EXPECT_EQ(FMeals.MealIndex(QStringLiteral("VE")), -1);
  EXPECT_TRUE(FMeals.MealExists(QStringLiteral("x")));
}

// A meal is serving on its own day from its start minute onward, with no upper bound: minute 1439
// still counts although the end is 840. A missing start (-1) serves from minute 0. Another day or
// an unknown code gives false.
TEST_F(MealsFixture, MealServing) {
  AddMeal("OB", "2024-01-31", "690");
  AddMeal("VE", "2024-02-01", "0");
  AddMeal("RA", "2024-01-31", "");
  const QString ob = QStringLiteral("ob");
  EXPECT_FALSE(FMeals.MealServing(ob, 689, FToday));
  EXPECT_TRUE(FMeals.MealServing(ob, 690, FToday));
  EXPECT_TRUE(FMeals.MealServing(ob, 1439, FToday));
  EXPECT_FALSE(FMeals.MealServing(QStringLiteral("VE"), 1439, FToday)); // tomorrow's
  EXPECT_TRUE(FMeals.MealServing(QStringLiteral("RA"), 0, FToday));     // start missing
  EXPECT_FALSE(FMeals.MealServing(QStringLiteral("none"), 1439, FToday));
}

// NextMealIndex moves -1 to 0 and stops at the last item, leaving the index as it was. -2 is not
// advanced. PrevMealIndex cannot go below 0.
TEST_F(MealsFixture, IndexSteps) {
  int index = -1;
  EXPECT_FALSE(FMeals.NextMealIndex(index)); // empty list
  AddMeal("OB", "2024-01-31", "690");
  AddMeal("VE", "2024-01-31", "1000");
  EXPECT_TRUE(FMeals.NextMealIndex(index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(FMeals.NextMealIndex(index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(FMeals.NextMealIndex(index));
  EXPECT_EQ(index, 1);
  index = -2;
  EXPECT_FALSE(FMeals.NextMealIndex(index));
  EXPECT_EQ(index, -2);
  index = 0;
  EXPECT_FALSE(FMeals.PrevMealIndex(index));
  EXPECT_EQ(index, 0);
  index = 1;
  EXPECT_TRUE(FMeals.PrevOpenMealIndex(index));
  EXPECT_EQ(index, 0);

  // The same steps on ActiveIndex.
  EXPECT_EQ(FMeals.ActiveIndex(), -1);
  EXPECT_FALSE(FMeals.HasPrevOpenMeal());
  EXPECT_TRUE(FMeals.HasNextOpenMeal());
  EXPECT_EQ(FMeals.ActiveIndex(), -1);
  EXPECT_TRUE(FMeals.NextOpenMeal());
  EXPECT_TRUE(FMeals.NextMeal());
  EXPECT_EQ(FMeals.ActiveIndex(), 1);
  EXPECT_FALSE(FMeals.NextMeal());
  EXPECT_FALSE(FMeals.HasNextOpenMeal());
  EXPECT_TRUE(FMeals.PrevMeal());
  EXPECT_FALSE(FMeals.PrevOpenMeal());
  EXPECT_EQ(FMeals.ActiveIndex(), 0);

  // Unlike TCanteens, Init here also resets ActiveIndex to -1.
  FMeals.Init();
  EXPECT_EQ(FMeals.Count(), 0);
  EXPECT_EQ(FMeals.ActiveIndex(), -1);
}

TEST(FoodCategories, NamesAndSteps) {
  // Codes A to F have fixed default names, with C to F as side dishes numbered 1 to 4. G and
  // lowercase letters give an empty name.
  EXPECT_EQ(TFoodCategoryItem::ItemDefaultName(A), QStringLiteral(u"Hlavné jedlo"));
  EXPECT_EQ(TFoodCategoryItem::ItemDefaultName(B), QStringLiteral("Polievka"));
  EXPECT_EQ(TFoodCategoryItem::ItemDefaultName(C), QStringLiteral(u"Príloha 1"));
  EXPECT_EQ(TFoodCategoryItem::ItemDefaultName(QChar(u'F')), QStringLiteral(u"Príloha 4"));
  EXPECT_EQ(TFoodCategoryItem::ItemDefaultName(G), QString());
  EXPECT_EQ(TFoodCategoryItem::ItemDefaultName(QChar(u'a')), QString());

  TFoodCategories categories;
  int index = -2;
  // From -2, PrevCategoryIndex wraps to the last category, so with an empty list there is nothing
  // to wrap to.
  EXPECT_FALSE(categories.PrevCategoryIndex(index)); // nothing to wrap to
  EXPECT_EQ(index, -2);
  for (const QChar code : {A, B, C, QChar(u'D')}) {
    TFoodCategoryItem* item = categories.Add();
    item->SetCode(code);
  }
  // A name that was set replaces the default. Categories without one report their default name.
  categories.Items(0)->SetName(QStringLiteral("Menu"));
  EXPECT_EQ(categories.Items(1)->DefaultName(), QStringLiteral("Polievka"));
  EXPECT_EQ(categories.IndexOf(C), 2);
  EXPECT_EQ(categories.IndexOf(G), -1);
  EXPECT_EQ(categories.CategoryName(A), QStringLiteral("Menu"));
  EXPECT_EQ(categories.CategoryName(B), QStringLiteral("Polievka"));

  // -2 wraps to the last index (3). From -1 or 0 there is no previous category.
  index = -2;
  EXPECT_TRUE(categories.PrevCategoryIndex(index));
  EXPECT_EQ(index, 3);
  index = -1;
  EXPECT_FALSE(categories.PrevCategoryIndex(index));
  index = 0;
  EXPECT_FALSE(categories.PrevCategoryIndex(index));
  index = 2;
  EXPECT_TRUE(categories.PrevCategoryIndex(index));
  EXPECT_EQ(index, 1);
  index = 3;
  EXPECT_FALSE(categories.NextCategoryIndex(index));
  index = -1;
  EXPECT_TRUE(categories.NextCategoryIndex(index));
  EXPECT_EQ(index, 0);

  EXPECT_EQ(categories.ActiveCategoryCode(), QChar());
  EXPECT_EQ(categories.ActiveCategoryName(), QString());
  // With ActiveIndex -1 the next name is the first category's and the previous name is empty.
  EXPECT_EQ(categories.NextCategoryName(), QStringLiteral("Menu")); // -1 -> first
  EXPECT_EQ(categories.PrevCategoryName(), QString());
  categories.SetActiveIndex(1);
  EXPECT_EQ(categories.ActiveCategoryCode(), B);
  EXPECT_EQ(categories.ActiveCategoryName(), QStringLiteral("Polievka"));
  EXPECT_EQ(categories.NextCategoryName(), QStringLiteral(u"Príloha 1"));
  EXPECT_EQ(categories.PrevCategoryName(), QStringLiteral("Menu"));
  EXPECT_EQ(categories.ActiveIndex(), 1);
  // At -2 the previous name is the last category's: D's default, "Príloha 2".
  categories.SetActiveIndex(-2);
  EXPECT_EQ(categories.PrevCategoryName(), QStringLiteral(u"Príloha 2"));

  categories.Init();
  EXPECT_EQ(categories.Count(), 0);
  EXPECT_EQ(categories.ActiveIndex(), -1);
}

// A menu with one dish; the limit of its category and its two prices vary.
TEST(FoodMenu, PriceRules) {
  const struct {
    const char* Category;
    const char* LimitA;
    const char* Full;
    const char* Subv;
    std::int64_t Price; // ten-thousandths
  } cases[] = {
      {"A", "1", "4.00", "2.50", 25000},  {"A", "0", "4.00", "2.50", 40000},
      {"A", "1", "4.00", "", 40000},      {"A", "5", "4.00", "-1", 40000},
      {"A", "1", "4.00", "0", 0},         {"A", "1", "", "2.50", 25000},
      {"A", "0", "", "2.50", -10000},     {"G", "1", "4.00", "2.50", 40000},
      {"A", "-1", "4.00", "2.50", 40000}, {"A", "x", "4.00", "2.50", 40000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Category << " limit " << c.LimitA << " full " << c.Full
                                    << " subv " << c.Subv);
    TFoodMenu menu;
    const TFoodMenuItem* dish = menu.AddItem(
        QString::fromLatin1(c.Category), {}, QStringLiteral("1"), QStringLiteral("D1"), {}, {}, {},
        QString::fromLatin1(c.Full), QString::fromLatin1(c.Subv), QStringLiteral("3"));
    // The third argument sets category A's limit.
    menu.SetLimits({}, {}, QString::fromLatin1(c.LimitA), {}, {}, {}, {}, {}, {});
    EXPECT_EQ(dish->Price().Raw(), c.Price);
  }
}

// SetLimits takes the day and month amounts, then the limits for A to F, then the claim transfer.
// G and an empty category have no limit slot. "10.5" becomes 105000, and "bad" becomes a zero
// amount, not a missing one.
TEST(FoodMenu, LimitsPerCategory) {
  TFoodMenu menu;
  for (const char* category : {"A", "B", "C", "D", "E", "F", "G", ""})
    menu.AddItem(QString::fromLatin1(category), {}, {}, {}, {}, {}, {}, {}, {}, {});
  menu.SetLimits(QStringLiteral("10.5"), QStringLiteral("bad"), QStringLiteral("1"),
                 QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                 QStringLiteral("6"), QStringLiteral("7"));
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(menu.Items(i)->Limit(), i + 1);
  EXPECT_EQ(menu.Items(6)->Limit(), 0);
  EXPECT_EQ(menu.Items(7)->Limit(), 0);
  EXPECT_EQ(menu.Items(7)->FoodCategory(), QChar());
  EXPECT_EQ(menu.LimitAmountDay(), TCurrency::FromRaw(105000));
  EXPECT_EQ(menu.LimitAmountMonth(), TCurrency());
  EXPECT_EQ(menu.ClaimTransfer(), 7);
  EXPECT_TRUE(menu.ClaimTransferVisible());

  // A non-numeric claim transfer reads as 0 but still makes the field visible. ClearLimits hides
  // it and zeroes every limit.
  menu.SetLimits({}, {}, {}, {}, {}, {}, {}, {}, QStringLiteral("x"));
  EXPECT_EQ(menu.ClaimTransfer(), 0);
  EXPECT_TRUE(menu.ClaimTransferVisible()); // a text was sent, even if not a number
  menu.ClearLimits();
  EXPECT_FALSE(menu.ClaimTransferVisible());
  EXPECT_EQ(menu.Items(0)->Limit(), 0);

  // A dish outside any menu has no limit and costs its full price.
  TFoodMenuItem loose;
  loose.SetFoodCategory(A);
  loose.SetPriceFull(TCurrency::FromUnits(4));
  loose.SetPriceSubv(TCurrency::FromUnits(1));
  EXPECT_EQ(loose.Limit(), 0);
  EXPECT_EQ(loose.Price(), TCurrency::FromUnits(4));
}

// Categories are collected in the order first seen (B before A), and the first name sent for a
// code is kept ("Other name" is ignored). An empty name falls back to the default. "Bx" counts as
// B, and "two" gives food number 0.
TEST(FoodMenu, LoadingCollectsCategoriesAndFindsDishes) {
  TFoodMenu menu;
  menu.AddItem(QStringLiteral("B"), QStringLiteral("Soups"), QStringLiteral("1"),
               QStringLiteral("S1"), QStringLiteral("Kapustnica"), QStringLiteral("desc"),
               QStringLiteral("1,7"), QStringLiteral("1.20"), QStringLiteral("bad"),
               QStringLiteral("5"));
  menu.AddItem(QStringLiteral("A"), QString(), QStringLiteral("1"), QStringLiteral("M1"), {}, {},
               {}, {}, {}, QStringLiteral("0"));
  menu.AddItem(QStringLiteral("B"), QStringLiteral("Other name"), QStringLiteral("1"),
               QStringLiteral("S2"), {}, {}, {}, {}, {}, QStringLiteral("-1"));
  menu.AddItem(QStringLiteral("Bx"), {}, QStringLiteral("two"), {}, {}, {}, {}, {}, {}, {});

  const TFoodCategories& categories = menu.FoodCategories();
  ASSERT_EQ(categories.Count(), 2);
  EXPECT_EQ(categories.Items(0)->Code(), B);
  EXPECT_EQ(categories.Items(1)->Code(), A);
  EXPECT_EQ(categories.CategoryName(B), QStringLiteral("Soups"));
  EXPECT_EQ(categories.CategoryName(A), QStringLiteral(u"Hlavné jedlo")); // sent empty
  EXPECT_EQ(categories.CategoryName(C), QStringLiteral(u"Príloha 1"));

  const TFoodMenuItem* soup = menu.Items(0);
  EXPECT_EQ(soup->FoodNumber(), 1);
  EXPECT_EQ(soup->FoodName(), QStringLiteral("Kapustnica"));
  EXPECT_EQ(soup->FoodDescription(), QStringLiteral("desc"));
  EXPECT_EQ(soup->FoodAllergens(), QStringLiteral("1,7"));
  EXPECT_EQ(soup->PriceFull(), TCurrency::FromRaw(12000));
  EXPECT_EQ(soup->PriceSubv(), TCurrency::Missing());
  EXPECT_EQ(soup->Remains(), 5);
  EXPECT_EQ(menu.Items(3)->FoodNumber(), 0);
  EXPECT_EQ(menu.Items(3)->FoodCategory(), B);

  // FindItem matches category and number. An empty code takes the first such dish, and a given
  // code must match exactly, including case.
  EXPECT_EQ(menu.FindItem(B, 1, QString()), 0);
  EXPECT_EQ(menu.FindItem(B, 1, QStringLiteral("S2")), 2);
  EXPECT_EQ(menu.FindItem(B, 1, QStringLiteral("s2")), -1);
  EXPECT_EQ(menu.FindItem(B, 2, QString()), -1);
  EXPECT_EQ(menu.FindItem(A, 1, QString()), 1);

  // Counting with and without dishes that have no portions left.
  EXPECT_EQ(menu.ItemsCount(B), 3);
  // The null category counts every dish.
  EXPECT_EQ(menu.ItemsCount(QChar()), 4);
  menu.SetShowClosedItems(false);
  // An empty Remains text reads as 0, so the "Bx" dish is left out along with the "0" dish.
  EXPECT_EQ(menu.ItemsCount(B), 2); // -1 counts, only 0 is left out
  EXPECT_EQ(menu.ItemsCount(A), 0);
  EXPECT_EQ(menu.ItemsCount(QChar()), 2);

  menu.SetNotice(QStringLiteral("n"));
  menu.FoodCategories().SetActiveIndex(1);
  menu.SetLimits({}, {}, QStringLiteral("1"), {}, {}, {}, {}, {}, {});
  // Init also clears the categories, their active index, the notice and the limits.
  menu.Init();
  EXPECT_EQ(menu.Count(), 0);
  EXPECT_EQ(menu.FoodCategories().Count(), 0);
  EXPECT_EQ(menu.FoodCategories().ActiveIndex(), -1);
  EXPECT_EQ(menu.Notice(), QString());
  EXPECT_EQ(menu.CategoryLimit(A), 0);
}

TEST(FoodMenu, SelectionAndCategorySteps) {
  TFoodMenu menu;
  for (const char* category : {"A", "A", "B", "C"})
    menu.AddItem(QString::fromLatin1(category), {}, {}, {}, {}, {}, {}, QStringLiteral("2.00"),
                 QStringLiteral("1.25"), {});
  menu.SetLimits({}, {}, QStringLiteral("1"), {}, {}, {}, {}, {}, {});
  for (int i = 0; i < 4; ++i)
    menu.Items(i)->SetOrdered(true);
  EXPECT_EQ(menu.OrderedCount(A), 2);
  EXPECT_EQ(menu.OrderedCount(QChar()), 4);
  // Category A has limit 1, so both A dishes cost the subsidised 1.25 (12500). B and C have no
  // limit and cost 2.00: 2*12500 + 2*20000 = 65000.
  EXPECT_EQ(menu.OrderTotalPrice(), TCurrency::FromRaw(2 * 12500 + 2 * 20000));

  // UnselectCategory unmarks every ordered dish of the category except the one passed. With
  // nullptr it unmarks all of them.
  menu.UnselectCategory(A, menu.Items(1));
  EXPECT_FALSE(menu.Items(0)->Ordered());
  EXPECT_TRUE(menu.Items(1)->Ordered());
  menu.UnselectCategory(QChar(), nullptr); // the null category unmarks nothing
  EXPECT_EQ(menu.OrderedCount(QChar()), 3);
  menu.UnselectCategory(B, nullptr);
  EXPECT_EQ(menu.OrderedCount(QChar()), 2);

  TFoodCategories& categories = menu.FoodCategories();
  // Steps over the three categories A, B and C. Next from -1 reaches 0, and neither direction goes
  // past either end.
  EXPECT_TRUE(menu.NextFoodCategory());
  EXPECT_EQ(categories.ActiveIndex(), 0);
  EXPECT_FALSE(menu.PrevFoodCategory());
  EXPECT_EQ(categories.ActiveIndex(), 0);
  EXPECT_TRUE(menu.NextFoodCategory());
  EXPECT_TRUE(menu.NextFoodCategory());
  EXPECT_FALSE(menu.NextFoodCategory());
  EXPECT_EQ(categories.ActiveIndex(), 2);
  // From -2, PrevFoodCategory wraps to the last category.
  categories.SetActiveIndex(-2);
  EXPECT_TRUE(menu.PrevFoodCategory());
  EXPECT_EQ(categories.ActiveIndex(), 2);
}

TEST(FoodMenu, FoodClickReportsCodeAndIndex) {
  TFoodMenu menu;
  menu.AddItem(QStringLiteral("A"), {}, {}, QStringLiteral("M1"), {}, {}, {}, {}, {}, {});
  menu.AddItem(QStringLiteral("A"), {}, {}, QStringLiteral("M2"), {}, {}, {}, {}, {}, {});
  // Clicking does nothing until a handler is set. Once set, the handler receives the dish's code
  // and its index in the menu.
  menu.Items(1)->FoodClick(); // no handler set: nothing happens
  std::vector<std::pair<QString, int>> clicks;
  menu.SetItemClickProc(
      [&clicks](const QString& ACode, int AIndex) { clicks.emplace_back(ACode, AIndex); });
  menu.Items(1)->FoodClick();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].first, QStringLiteral("M2"));
  EXPECT_EQ(clicks[0].second, 1);
  TFoodMenuItem loose;
  loose.FoodClick(); // outside a menu: nothing happens
  EXPECT_EQ(clicks.size(), 1u);
}

// After the layout object is destroyed, ParentLayout returns null instead of the old address.
TEST(FoodMenu, ForgetsADestroyedLayout) {
  TFoodMenu menu;
  {
    QObject layout;
    menu.SetParentLayout(&layout);
    EXPECT_EQ(menu.ParentLayout(), &layout);
  }
  EXPECT_EQ(menu.ParentLayout(), nullptr);
}

// ItemsCount leaves out items whose last value reads as 0. "bad" reads as 0, while -1 still
// counts. With the null category it counts across all categories, which gives 2 of 4.
TEST(FoodRemains, AddItemAndCount) {
  TFoodRemains remains;
  remains.AddItem(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("Rezen"),
                  QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("5"),
                  QStringLiteral("2"));
  remains.AddItem(QStringLiteral("A"), QStringLiteral("2"), {}, {}, {}, {}, QStringLiteral("0"));
  remains.AddItem(QStringLiteral("B"), QStringLiteral("x"), {}, {}, {}, {}, QStringLiteral("-1"));
  // An empty category text gives a null QChar code.
  remains.AddItem(QString(), {}, {}, {}, {}, {}, QStringLiteral("bad"));
  const TFoodRemainsItem* first = remains.Items(0);
  EXPECT_EQ(first->FoodCategory(), A);
  EXPECT_EQ(first->FoodNumber(), 1);
  EXPECT_EQ(first->FoodName(), QStringLiteral("Rezen"));
  EXPECT_EQ(first->OrderCount(), 10);
  EXPECT_EQ(first->OrderRemain(), 4);
  EXPECT_EQ(first->FreeCount(), 5);
  EXPECT_EQ(first->FreeRemain(), 2);
  EXPECT_EQ(remains.Items(2)->FoodNumber(), 0);
  EXPECT_EQ(remains.Items(3)->FoodCategory(), QChar());

  EXPECT_EQ(remains.ItemsCount(A), 1);
  EXPECT_EQ(remains.ItemsCount(B), 1); // -1 is not 0
  EXPECT_EQ(remains.ItemsCount(QChar()), 2);
  remains.Init();
  EXPECT_EQ(remains.Count(), 0);
}

} // namespace
