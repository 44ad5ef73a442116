#include "MainFormFixture.h"

#include "core/FoodClasses.h"
#include "core/Globals.h"
#include "terminal/CellGridLayout.h"
#include "terminal/MealButton.h"
#include "terminal/ScrollBox.h"

#include <QLayout>
#include <QScrollBar>
#include <QTest>

namespace {
const QDate Sunday(2024, 5, 5);
const QDate Tuesday(2024, 5, 7);
const QDate Wednesday(2024, 5, 8);

QList<TServedMeal> Periods(int ACount) {
  QList<TServedMeal> meals;
  for (int i = 0; i < ACount; ++i)
    meals.append({QStringLiteral("M%1").arg(i + 1), QDate(2024, 5, 6), 360 + i * 60, 400 + i * 60});
  return meals;
}
} // namespace

// Buttons for the periods of the first configured number of days from today, and for the
// unfinished periods of earlier days listed before them; later days only in the recap.
TEST_F(MainFormTest, MealButtonsForTheOfferedDays) {
  SetMeals({{QStringLiteral("VEC"), Sunday, 1020, 1140},
            {QStringLiteral("OBED"), Sunday, 660, 870, false, true},
            {QStringLiteral("RAN"), Monday, 420, 540},
            {QStringLiteral("OBED"), Monday, 660, 870},
            {QStringLiteral("OBED"), Tuesday, 660, 870},
            {QStringLiteral("OBED"), Wednesday, 660, 870}});
  Start();
  const QList<TMealButton*> buttons = FForm->MealButtons();
  ASSERT_EQ(buttons.size(), 4);
  const struct {
    QString Code;
    QString Day;
    int MealIndex;
    int Tag;
    QString Time;
  } expected[] = {{"VEC", QStringLiteral("nedeľa"), 0, 0, "17:00-19:00"},
                  {"RAN", "pondelok", 2, 0, "07:00-09:00"},
                  {"OBED", "pondelok", 3, 0, "11:00-14:30"},
                  {"OBED", "utorok", 4, 1, "11:00-14:30"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(buttons[i]->Number(), i + 1);
    EXPECT_EQ(buttons[i]->Code(), expected[i].Code);
    EXPECT_EQ(buttons[i]->TextInfo(), expected[i].Day);
    EXPECT_EQ(buttons[i]->MealIndex(), expected[i].MealIndex);
    EXPECT_EQ(buttons[i]->Tag(), expected[i].Tag);
    EXPECT_EQ(buttons[i]->TimeText(), expected[i].Time);
  }
  // The later day is hidden in the delivery views and shown in the amount recap.
  EXPECT_TRUE(buttons[3]->isHidden());
  EXPECT_EQ(FForm->MealsLayout->width(), (150 + 12) * 3);
  FForm->btnAmountReportClick();
  EXPECT_FALSE(buttons[3]->isHidden());
  EXPECT_EQ(FForm->MealsLayout->width(), (150 + 12) * 4);
  FForm->btnCustOrdersClick();
  EXPECT_TRUE(buttons[3]->isHidden());
  FForm->btnFoodOrderedClick();
  EXPECT_TRUE(buttons[3]->isHidden());
}

TEST_F(MainFormTest, OneReportDayGivesOnlyTodaysButtons) {
  FConfig.SetAmountReportDays(1);
  SetMeals({{QStringLiteral("VEC"), Sunday, 1020, 1140},
            {QStringLiteral("RAN"), Monday, 420, 540},
            {QStringLiteral("OBED"), Tuesday, 660, 870}});
  Start();
  QStringList codes;
  for (const TMealButton* button : FForm->MealButtons())
    codes.append(button->Code());
  EXPECT_EQ(codes, QStringList({"VEC", "RAN"}));
}

// Up to six buttons keep 160; more share the strip's width, none narrower than 130; a strip
// wider than the window scrolls sideways without moving the rest of the screen.
TEST_F(MainFormTest, MealButtonWidths) {
  const struct {
    int Count;
    int CellWidth;
  } rows[] = {{1, 160}, {6, 160}, {7, 1024 / 7}, {8, 130}, {12, 130}};
  for (const auto& row : rows) {
    SetMeals(Periods(row.Count));
    if (!FForm)
      Start();
    else
      FForm->StartFoodDelivery();
    const auto* grid = static_cast<TCellGridLayout*>(FForm->MealsLayout->layout());
    EXPECT_EQ(grid->ItemWidth(), row.CellWidth) << row.Count;
    ASSERT_EQ(FForm->MealButtons().size(), row.Count);
    EXPECT_EQ(FForm->MealButtons().first()->width(), row.CellWidth - 10) << row.Count;
  }
  const QRect tabArea = FForm->TabLayout->geometry();
  FForm->MealsScrollBox->Content()->layout()->activate();
  EXPECT_GT(FForm->MealsScrollBox->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(FForm->CenterTopLayout->height(), 70);
  EXPECT_EQ(FForm->TabLayout->geometry(), tabArea);
}

// A strip that scrolls keeps its scroll bar within the buttons' bottom margin, so no button
// is cut at the bottom.
TEST_F(MainFormTest, ScrollingMealStripShowsWholeButtons) {
  SetMeals(Periods(12));
  Start();
  FForm->MealsScrollBox->Content()->layout()->activate();
  QCoreApplication::processEvents();
  ASSERT_TRUE(FForm->MealsScrollBox->horizontalScrollBar()->isVisible());
  const QWidget* viewport = FForm->MealsScrollBox->viewport();
  for (const TMealButton* button : FForm->MealButtons()) {
    const QPoint bottom = button->mapTo(viewport, QPoint(0, button->height()));
    EXPECT_LE(bottom.y(), viewport->height()) << button->Number();
  }
}

// The active period is the last visible one that has begun or begins within 15 minutes;
// with none, the first; the walk stops at the first that begins later.
TEST_F(MainFormTest, ActivePeriodFollowsTheClock) {
  SetMeals({{QStringLiteral("RAN"), Monday, 420, 540},
            {QStringLiteral("OBED"), Monday, 660, 870},
            {QStringLiteral("VEC"), Monday, 1020, 1140},
            {QStringLiteral("OBED"), Tuesday, 660, 870}});
  Start();
  const struct {
    int Hour;
    int Minute;
    int Expected;
  } rows[] = {{5, 0, 1},   {6, 45, 1},  {10, 44, 1}, {10, 45, 2},
              {14, 31, 2}, {16, 45, 3}, {23, 59, 3}};
  for (const auto& row : rows) {
    FClock.Set(At(2024, 5, 6, row.Hour, row.Minute));
    FForm->ActivateActualMeal();
    EXPECT_EQ(ActiveButtonNumber(), row.Expected) << row.Hour << ":" << row.Minute;
    EXPECT_EQ(FForm->ActiveMealIndex(), row.Expected - 1);
  }
}

TEST_F(MainFormTest, WalkStopsAtTheFirstPeriodThatBeginsLater) {
  SetMeals({{QStringLiteral("RAN"), Monday, 420, 540},
            {QStringLiteral("VEC"), Monday, 1020, 1140},
            {QStringLiteral("OBED"), Monday, 660, 870}});
  FClock.Set(At(2024, 5, 6, 12, 0));
  Start();
  EXPECT_EQ(ActiveButtonNumber(), 1);
}

// A tap or a digit picks a period by hand until the clock chooses again; in the amount
// recap only the highlight moves and the active period stays.
TEST_F(MainFormTest, ManualChoiceAndTheAmountRecap) {
  SetMeals({{QStringLiteral("RAN"), Monday, 420, 540},
            {QStringLiteral("OBED"), Monday, 660, 870},
            {QStringLiteral("OBED"), Tuesday, 660, 870}});
  Start();
  ASSERT_EQ(ActiveButtonNumber(), 2);
  QTest::mouseClick(FForm->MealButtons()[0], Qt::LeftButton);
  EXPECT_EQ(ActiveButtonNumber(), 1);
  EXPECT_EQ(FForm->ActiveMealIndex(), 0);

  FForm->btnAmountReportClick();
  FForm->ActivateActualMeal();
  EXPECT_EQ(ActiveButtonNumber(), 1) << "the clock leaves the recap alone";
  QTest::mouseClick(FForm->MealButtons()[2], Qt::LeftButton);
  EXPECT_EQ(ActiveButtonNumber(), 3);
  FForm->FormKeyUp(50, QLatin1Char('2'), Qt::NoModifier);
  EXPECT_EQ(ActiveButtonNumber(), 2);
  EXPECT_EQ(FForm->ActiveMealIndex(), 0);

  FForm->btnFoodOrderedClick();
  EXPECT_EQ(ActiveButtonNumber(), 2) << "back to the period of the clock";
  EXPECT_EQ(FForm->ActiveMealIndex(), 1);
}

// The ordered-food button starts the serving day when no periods are loaded.
TEST_F(MainFormTest, OrderedFoodButtonStartsTheDayWithoutPeriods) {
  SetMeals({});
  Start();
  ASSERT_EQ(Meals->Count(), 0);
  SetMeals({{QStringLiteral("OBED"), Monday, 660, 870}});
  FForm->btnFoodOrderedClick();
  EXPECT_EQ(Commands().last(), QStringLiteral("meals.menu"));
  EXPECT_EQ(FForm->MealButtons().size(), 1);
  EXPECT_EQ(FForm->ActiveMealIndex(), 0);
}
