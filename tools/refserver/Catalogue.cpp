/*
 * Reads the catalogue from the database and works out what a diner may order and at which price.
 * Meals and menu items are selected with shared column lists and mapped by column position in
 * ReadMeal and ReadMenuItem, then collected by AllRows or FirstRow. Each lookup prepares its own
 * statement, binds its parameters and steps it. DinerLimits turns an account type's per-category
 * portions into what is left in one period, and DinerPrice uses that to choose between the
 * subsidised and the full price.
 */
#include "Catalogue.h"

#include "Database.h"

#include <algorithm>

namespace refserver {

namespace {

// The list ends with the FROM clause and a trailing space, so callers append WHERE, JOIN or ORDER
// BY directly. The LEFT JOIN keeps dishes whose category has no row, giving them an empty name.
// The positions here must match the indices in ReadMenuItem.
const char* const MenuItemColumns =
    "m.id, m.category, COALESCE(c.name, ''), m.number, m.code, m.name, m.description, "
    "m.allergens, m.price_full, m.price_subv, m.order_count, m.order_remain, m.free_count, "
    "m.free_remain FROM menu_items m LEFT JOIN food_categories c ON c.code = m.category ";

TMenuItem ReadMenuItem(const TStatement& AQuery) {
  TMenuItem Item;
  Item.Id = AQuery.Int(0);
  const std::string Category = AQuery.Text(1);
  // Only the first character of the category text is kept. An empty category becomes the zero
  // character, which CategoryIndex maps to -1.
  Item.Category = Category.empty() ? '\0' : Category[0];
  Item.CategoryName = AQuery.Text(2);
  Item.Number = static_cast<int>(AQuery.Int(3));
  Item.Code = AQuery.Text(4);
  Item.Name = AQuery.Text(5);
  Item.Description = AQuery.Text(6);
  Item.Allergens = AQuery.Text(7);
  // NULL prices stay empty instead of reading as 0.
  Item.PriceFull = AQuery.OptionalInt(8);
  Item.PriceSubv = AQuery.OptionalInt(9);
  Item.OrderCount = static_cast<int>(AQuery.Int(10));
  Item.OrderRemain = static_cast<int>(AQuery.Int(11));
  Item.FreeCount = static_cast<int>(AQuery.Int(12));
  Item.FreeRemain = static_cast<int>(AQuery.Int(13));
  return Item;
}

const char* const MealColumns = "canteen, day, code, name, minutes_start, minutes_end, "
                                "minutes_close, day_close, finished, notice FROM meals ";

TMeal ReadMeal(const TStatement& AQuery) {
  TMeal Meal;
  Meal.Canteen = AQuery.Text(0);
  // A day text that does not parse becomes day 0.
  Meal.Day = TextToDay(AQuery.Text(1)).value_or(0);
  Meal.Code = AQuery.Text(2);
  Meal.Name = AQuery.Text(3);
  Meal.MinutesStart = static_cast<int>(AQuery.Int(4));
  Meal.MinutesEnd = static_cast<int>(AQuery.Int(5));
  Meal.MinutesClose = static_cast<int>(AQuery.Int(6));
  Meal.DayClose = static_cast<int>(AQuery.Int(7));
  Meal.Finished = AQuery.Int(8) != 0;
  Meal.Notice = AQuery.Text(9);
  return Meal;
}

// Every row of AQuery, each read by ARead.
template <class TRead> auto AllRows(TStatement& AQuery, TRead ARead) {
  // The element type is whatever ARead returns, so one template serves both meals and menu items.
  std::vector<decltype(ARead(AQuery))> Result;
  while (AQuery.Step())
    Result.push_back(ARead(AQuery));
  return Result;
}

// The first row of AQuery read by ARead; none when the query finds nothing.
template <class TRead> auto FirstRow(TStatement& AQuery, TRead ARead) {
  using TRow = decltype(ARead(AQuery));
  return AQuery.Step() ? std::optional<TRow>(ARead(AQuery)) : std::optional<TRow>();
}

} // namespace

bool MealClosed(const TMeal& AMeal, const TLocalTime& ANow) {
  // Example: a period on day D with DayClose 1 and MinutesClose 600 closes on day D-1 at minute
  // 600. At minute 599 of D-1 it is still open, and at any time on day D it is closed.
  const TDay DeadlineDay = AMeal.Day - AMeal.DayClose;
  return ANow.Day > DeadlineDay || (ANow.Day == DeadlineDay && ANow.Minute >= AMeal.MinutesClose);
}

bool CanteenExists(TDatabase& ADb, const std::string& ACode) {
  auto Query = ADb.Prepare("SELECT 1 FROM canteens WHERE code = ?");
  return Query.BindAll(ACode).Step();
}

std::string CanteenName(TDatabase& ADb, const std::string& ACode) {
  auto Query = ADb.Prepare("SELECT name FROM canteens WHERE code = ?");
  // An unknown code gives an empty name rather than an error.
  return Query.BindAll(ACode).Step() ? Query.Text(0) : std::string();
}

std::optional<TMeal> FindMeal(TDatabase& ADb, const std::string& ACanteen, TDay ADay,
                              const std::string& ACode) {
  auto Query = ADb.Prepare(std::string("SELECT ") + MealColumns +
                           "WHERE canteen = ? AND day = ? AND code = ?");
  Query.BindAll(ACanteen, DayToText(ADay), ACode);
  return FirstRow(Query, ReadMeal);
}

std::vector<TMeal> CanteenMeals(TDatabase& ADb, const std::string& ACanteen, TDay AFromDay) {
  auto Query = ADb.Prepare(std::string("SELECT ") + MealColumns +
                           "WHERE canteen = ? AND (day >= ? OR finished = 0) "
                           "ORDER BY day, minutes_start, code");
  Query.BindAll(ACanteen, DayToText(AFromDay));
  return AllRows(Query, ReadMeal);
}

std::vector<TMenuItem> MenuItems(TDatabase& ADb, const TMeal& AMeal) {
  auto Query = ADb.Prepare(std::string("SELECT ") + MenuItemColumns +
                           "WHERE m.canteen = ? AND m.day = ? AND m.meal = ? "
                           "ORDER BY m.category, m.number");
  Query.BindAll(AMeal.Canteen, DayToText(AMeal.Day), AMeal.Code);
  return AllRows(Query, ReadMenuItem);
}

std::optional<TMenuItem> FindMenuItem(TDatabase& ADb, const TMeal& AMeal, char ACategory,
                                      int ANumber) {
  auto Query = ADb.Prepare(std::string("SELECT ") + MenuItemColumns +
                           "WHERE m.canteen = ? AND m.day = ? AND m.meal = ? AND m.category = ? "
                           "AND m.number = ?");
  // The category is bound as a one-character text.
  Query.BindAll(AMeal.Canteen, DayToText(AMeal.Day), AMeal.Code, std::string(1, ACategory),
                ANumber);
  return FirstRow(Query, ReadMenuItem);
}

std::vector<TMenuItem> OrderRowItems(TDatabase& ADb, std::int64_t AOrderId) {
  // The inner join on order_rows follows the column list's own LEFT JOIN, so only dishes with a
  // row in this order are returned.
  auto Query = ADb.Prepare(std::string("SELECT ") + MenuItemColumns +
                           "JOIN order_rows r ON r.menu_item = m.id WHERE r.order_id = ? "
                           "ORDER BY r.position");
  Query.BindAll(AOrderId);
  return AllRows(Query, ReadMenuItem);
}

std::optional<TCustomerRecord> FindCustomer(TDatabase& ADb, const std::string& APid) {
  auto Query = ADb.Prepare("SELECT pid, name, canteen, account_type, ordering_self, "
                           "ordering_others, public_msg, valid_from, valid_to "
                           "FROM customers WHERE pid = ?");
  if (!Query.BindAll(APid).Step())
    return std::nullopt;
  TCustomerRecord Customer;
  Customer.Pid = Query.Text(0);
  Customer.Name = Query.Text(1);
  Customer.Canteen = Query.Text(2);
  Customer.AccountType = Query.Text(3);
  Customer.OrderingSelf = Query.Int(4) != 0;
  Customer.OrderingOthers = Query.Int(5) != 0;
  Customer.PublicMsg = Query.Text(6);
  // A NULL date leaves the bound unset, which ValidOn treats as open. A text that TextToDay cannot
  // parse also leaves it unset.
  if (!Query.IsNull(7))
    Customer.ValidFrom = TextToDay(Query.Text(7));
  if (!Query.IsNull(8))
    Customer.ValidTo = TextToDay(Query.Text(8));
  return Customer;
}

std::optional<std::string> PidOfCard(TDatabase& ADb, const std::string& ACard) {
  auto Query = ADb.Prepare("SELECT pid FROM cards WHERE card = ?");
  // An unknown card gives no pid instead of an error.
  if (!Query.BindAll(ACard).Step())
    return std::nullopt;
  return Query.Text(0);
}

int CategoryIndex(char ACategory) {
  // Only the upper-case letters A to F count; a lower-case letter gives -1.
  return ACategory >= 'A' && ACategory <= 'F' ? ACategory - 'A' : -1;
}

TDinerLimits DinerLimits(TDatabase& ADb, const TCustomerRecord& ACustomer, const TMeal& AMeal) {
  TDinerLimits Limits;
  auto Type = ADb.Prepare("SELECT limit_amount_day, limit_amount_month, limit_a, limit_b, "
                          "limit_c, limit_d, limit_e, limit_f, claim_transfer "
                          "FROM account_types WHERE code = ?");
  if (!Type.BindAll(ACustomer.AccountType).Step())
    return Limits; // an account type the canteen does not know is never subsidised
  Limits.AmountDay = Type.Int(0);
  Limits.AmountMonth = Type.Int(1);
  // Columns 2 to 7 are limit_a to limit_f, in category order.
  for (int i = 0; i < 6; ++i)
    Limits.Portions[static_cast<std::size_t>(i)] = static_cast<int>(Type.Int(2 + i));
  Limits.ClaimTransfer = Type.OptionalInt(8);

  // Only rows that count are those of this diner's non-cancelled orders in this period that were
  // priced as subsidised.
  auto Used = ADb.Prepare("SELECT m.category, COUNT(*) FROM order_rows r "
                          "JOIN orders o ON o.id = r.order_id "
                          "JOIN menu_items m ON m.id = r.menu_item "
                          "WHERE o.pid = ? AND o.canteen = ? AND o.day = ? AND o.meal = ? "
                          "AND o.storno = 0 AND r.subsidised = 1 GROUP BY m.category");
  Used.BindAll(ACustomer.Pid, AMeal.Canteen, DayToText(AMeal.Day), AMeal.Code);
  while (Used.Step()) {
    const std::string Category = Used.Text(0);
    const int Index = Category.empty() ? -1 : CategoryIndex(Category[0]);
    if (Index < 0)
      continue;
    int& Left = Limits.Portions[static_cast<std::size_t>(Index)];
    // Example: a limit_a of 1 with two subsidised A rows already ordered leaves 0, not -1, because
    // the result is clamped at zero.
    Left = std::max<int>(0, Left - static_cast<int>(Used.Int(1)));
  }
  return Limits;
}

bool DinerSubsidised(const TMenuItem& AItem, const TDinerLimits& ALimits) {
  // Both a portion left in the dish's category and a subsidised price are needed. A dish outside A
  // to F is never subsidised.
  return ALimits.For(AItem.Category) > 0 && AItem.PriceSubv.has_value();
}

std::optional<std::int64_t> DinerPrice(const TMenuItem& AItem, const TDinerLimits& ALimits) {
  // Without a subsidy the full price is used; when that is NULL too, the result is empty.
  return DinerSubsidised(AItem, ALimits) ? AItem.PriceSubv : AItem.PriceFull;
}

} // namespace refserver
