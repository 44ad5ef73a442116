/*
 * Answers the catalogue commands of the canteen service: server info, the canteen list, meal
 * periods, a meal's menu and its remaining portions. Each method reads the database, judges
 * periods against FNow and builds one XML answer with TXmlWriter. The three meal-list commands
 * differ only in which meals they pass to MealsDocument, so the actual and closed flags are worked
 * out the same way for all of them.
 */
#include "CanteenService.h"
#include "Database.h"
#include "XmlWriter.h"

namespace refserver {

namespace {

// Reads one row of the settings table and falls back to ADefault when the key has no row, so a
// database without these settings still answers.
std::string Setting(TDatabase& ADb, const std::string& AKey, const std::string& ADefault) {
  auto Query = ADb.Prepare("SELECT value FROM settings WHERE key = ?");
  return Query.BindAll(AKey).Step() ? Query.Text(0) : ADefault;
}

} // namespace

std::string TCanteenService::Info(const TServiceRequest&) {
  TXmlWriter Xml("info");
  Xml.Field("version", Setting(FDb, "api_version", "1.0"))
      .Field("time", TServerClock::Format(FNow))
      .Flag("exchangeEnabled", Setting(FDb, "exchange_enabled", "false") == "true");
  return Xml.Text();
}

std::string TCanteenService::Canteens(const TServiceRequest&) {
  TXmlWriter Xml("canteens");
  auto Query = FDb.Prepare("SELECT code, name, mandatory FROM canteens ORDER BY code");
  while (Query.Step())
    Xml.Open("canteen")
        .Field("code", Query.Text(0))
        .Field("name", Query.Text(1))
        .Flag("mandatory", Query.Int(2) != 0)
        .Close();
  return Xml.Text();
}

// Today's current period is the last one that has begun, or the first of the day before
// any has begun.
std::string TCanteenService::MealsDocument(const std::vector<TMeal>& AMeals) {
  // Only today's meals can be actual; the first one seen is kept, and a later one replaces it once
  // it has begun. With starts 420 and 690: at minute 300 none has begun and the first stays, at
  // 600 it is the first, at 700 the second. The pick follows list order, so it relies on today's
  // meals coming in order of start.
  const TMeal* Actual = nullptr;
  for (const auto& Meal : AMeals) {
    if (Meal.Day != FNow.Day)
      continue;
    if (!Actual || Meal.MinutesStart <= FNow.Minute)
      Actual = &Meal;
  }
  TXmlWriter Xml("meals");
  for (const auto& Meal : AMeals)
    Xml.Open("meal")
        .Field("code", Meal.Code)
        .Field("name", Meal.Name)
        .Field("date", DayToText(Meal.Day))
        .Flag("actual", &Meal == Actual)
        .Flag("closed", MealClosed(Meal, FNow))
        .Flag("finished", Meal.Finished)
        .Field("minutesStart", Meal.MinutesStart)
        .Field("minutesEnd", Meal.MinutesEnd)
        .Field("minutesClose", Meal.MinutesClose)
        .Field("dayClose", Meal.DayClose)
        .Close();
  return Xml.Text();
}

std::string TCanteenService::MealsMenu(const TServiceRequest& ARequest) {
  return MealsDocument(CanteenMeals(FDb, RequireCanteen(ARequest), FNow.Day));
}

std::string TCanteenService::MealsDelivery(const TServiceRequest& ARequest) {
  // CanteenMeals is asked from today on and can return later days too, so only meals dated today
  // are kept.
  std::vector<TMeal> Today;
  for (auto& Meal : CanteenMeals(FDb, RequireCanteen(ARequest), FNow.Day))
    if (Meal.Day == FNow.Day)
      Today.push_back(std::move(Meal));
  return MealsDocument(Today);
}

std::string TCanteenService::MealsExchange(const TServiceRequest& ARequest) {
  std::vector<TMeal> Offered;
  for (auto& Meal : CanteenMeals(FDb, RequireCanteen(ARequest), FNow.Day)) {
    // One lookup per meal: a meal is listed only while at least one of its orders is offered for
    // exchange, not cancelled and not yet delivered.
    auto Query = FDb.Prepare("SELECT 1 FROM orders WHERE canteen = ? AND day = ? AND meal = ? "
                             "AND exchange = 1 AND storno = 0 AND delivered = 0");
    if (Query.BindAll(Meal.Canteen, DayToText(Meal.Day), Meal.Code).Step())
      Offered.push_back(std::move(Meal));
  }
  return MealsDocument(Offered);
}

std::string TCanteenService::Menu(const TServiceRequest& ARequest) {
  const TMeal Meal = RequireMeal(ARequest);
  TDinerLimits Limits;
  // Without pid the limits stay default-constructed; an unknown pid refuses the command rather
  // than answering without limits.
  const std::string Pid = ARequest.Param("pid");
  if (!Pid.empty()) {
    const auto Customer = FindCustomer(FDb, Pid);
    if (!Customer)
      throw TServiceError("Neznámy stravník " + Pid + ".");
    Limits = DinerLimits(FDb, *Customer, Meal);
  }
  TXmlWriter Xml("menu");
  Xml.Field("notice", Meal.Notice);
  Xml.Open("limits")
      .Field("limitAmountDay", CentsToText(Limits.AmountDay))
      .Field("limitAmountMonth", CentsToText(Limits.AmountMonth));
  // Writes limitA through limitF, one field per category letter.
  for (char Category = 'A'; Category <= 'F'; ++Category)
    Xml.Field(std::string("limit") + Category, Limits.For(Category));
  if (Limits.ClaimTransfer)
    Xml.Field("claimTransfer", *Limits.ClaimTransfer);
  Xml.Close();
  for (const auto& Item : MenuItems(FDb, Meal)) {
    Xml.Open("row")
        .Field("pxCode", std::string(1, Item.Category))
        .Field("pxName", Item.CategoryName)
        .Field("number", Item.Number)
        .Field("code", Item.Code)
        .Field("name", Item.Name)
        .Field("description", Item.Description)
        .Field("allergens", Item.Allergens);
    // A price the item lacks leaves out its field rather than writing zero.
    if (Item.PriceFull)
      Xml.Field("priceFull", CentsToText(*Item.PriceFull));
    if (Item.PriceSubv)
      Xml.Field("priceSubvenced", CentsToText(*Item.PriceSubv));
    Xml.Field("remains", Item.FreeRemain).Close();
  }
  return Xml.Text();
}

std::string TCanteenService::Remains(const TServiceRequest& ARequest) {
  const TMeal Meal = RequireMeal(ARequest);
  TXmlWriter Xml("remains");
  // Lists the same items as Menu, but with order and free counts in place of descriptions and
  // prices.
  for (const auto& Item : MenuItems(FDb, Meal))
    Xml.Open("remain")
        .Field("pxCode", std::string(1, Item.Category))
        .Field("number", Item.Number)
        .Field("name", Item.Name)
        .Field("orderCount", Item.OrderCount)
        .Field("orderRemain", Item.OrderRemain)
        .Field("freeCount", Item.FreeCount)
        .Field("freeRemain", Item.FreeRemain)
        .Close();
  return Xml.Text();
}

} // namespace refserver
