/*
 * Stores and changes canteen orders. CreateOrder checks the diner, the card, the right to order
 * for oneself, the deadline and each chosen dish (priced by PriceItems) before any write. It then
 * inserts the order, its rows and the portion counters in one transaction. FindOrders and
 * LoadOrder read orders back as TOrderRecord. The change functions (deliver, cancel, offer, take
 * over) check such a record's flags rather than re-reading the row before they update it. Refusals
 * are TServiceError with a Slovak message, and WriteOrder renders a record as XML fields.
 */
#include "Orders.h"

#include "Database.h"
#include "ServiceTypes.h"
#include "XmlWriter.h"

#include <cstdio>
#include <set>

namespace refserver {

namespace {

// A dish without a name is shown by its category letter and number; for example, category 'A'
// number 2 gives "A2".
std::string DishLabel(const TMenuItem& AItem) {
  return AItem.Name.empty() ? std::string(1, AItem.Category) + std::to_string(AItem.Number)
                            : AItem.Name;
}

// Everything a new order needs, checked before anything is written.
struct TPricedItem {
  TMenuItem Item;
  std::int64_t Price = 0;
  // Kept per dish and later stored in order_rows.subsidised.
  bool Subsidised = false;
};

// Validates every chosen dish and throws on the first failure. An empty list is refused, and at
// most one dish per category is allowed (A1 with A2 is refused). Each dish must be on this meal's
// menu and have a price for the diner. A delivered free sale also needs a free portion left. The
// result keeps the order of the request.
std::vector<TPricedItem> PriceItems(TDatabase& ADb, const TNewOrder& AOrder,
                                    const TDinerLimits& ALimits) {
  if (AOrder.Items.empty())
    throw TServiceError("Objednávka neobsahuje žiadne jedlo.");
  std::set<char> Categories;
  std::vector<TPricedItem> Result;
  for (const auto& [Category, Number] : AOrder.Items) {
    if (!Categories.insert(Category).second)
      throw TServiceError(std::string("Z kategórie ") + Category +
                          " je možné vybrať len jedno jedlo.");
    const auto Item = FindMenuItem(ADb, AOrder.Meal, Category, Number);
    if (!Item)
      throw TServiceError(std::string("Jedlo ") + Category + std::to_string(Number) +
                          " nie je v ponuke tohto výdaja.");
    const auto Price = DinerPrice(*Item, ALimits);
    if (!Price)
      throw TServiceError("Jedlo '" + DishLabel(*Item) + "' nemá stanovenú cenu.");
    // Only a free sale is checked against free_remain. Ordinary orders are not checked for
    // portions here.
    if (AOrder.Delivered && Item->FreeRemain <= 0)
      throw TServiceError("Jedlo '" + DishLabel(*Item) + "' je už vypredané.");
    Result.push_back({*Item, *Price, DinerSubsidised(*Item, ALimits)});
  }
  return Result;
}

} // namespace

std::int64_t CreateOrder(TDatabase& ADb, const TLocalTime& ANow, const TNewOrder& AOrder,
                         const std::optional<std::int64_t>& AExpectedPrice, bool AIgnoreDeadline) {
  const auto Customer = FindCustomer(ADb, AOrder.Pid);
  if (!Customer)
    throw TServiceError("Neznámy stravník " + AOrder.Pid + ".");
  if (!Customer->ValidOn(AOrder.Meal.Day))
    throw TServiceError("Stravník " + Customer->Name + " nemá platné konto na deň " +
                        DayToText(AOrder.Meal.Day) + ".");
  // A given card must belong to the diner who eats. An empty card skips this check.
  if (!AOrder.Card.empty() && PidOfCard(ADb, AOrder.Card) != AOrder.Pid)
    throw TServiceError("Karta " + AOrder.Card + " nepatrí stravníkovi " + AOrder.Pid + ".");
  // A diner who may not order for themself can still be ordered for by a different diner in
  // OrderedBy. Free sales skip this check and the deadline check.
  if (!AOrder.Delivered && !Customer->OrderingSelf &&
      (AOrder.OrderedBy.empty() || AOrder.OrderedBy == AOrder.Pid))
    throw TServiceError("Stravník " + Customer->Name + " si nemôže objednávať sám.");
  if (!AOrder.Delivered && !AIgnoreDeadline && MealClosed(AOrder.Meal, ANow))
    throw TServiceError("Objednávanie na " + AOrder.Meal.Name + " " + DayToText(AOrder.Meal.Day) +
                        " je už uzavreté.");

  // All checks and pricing finish before the transaction opens, so a refusal writes nothing.
  const auto Items = PriceItems(ADb, AOrder, DinerLimits(ADb, *Customer, AOrder.Meal));
  std::int64_t Total = 0;
  for (const auto& Priced : Items)
    Total += Priced.Price;
  // With an expected price, the client's total must match exactly in cents. For example, items
  // priced 250 and 120 give 370, so an expected 380 is refused.
  if (AExpectedPrice && *AExpectedPrice != Total)
    throw TServiceError("Nesprávna cena objednávky " + CentsToText(*AExpectedPrice) +
                        ", správna cena je " + CentsToText(Total) + ".");

  TTransaction Transaction(ADb);
  const std::string Now = TServerClock::Format(ANow);
  // OrderedBy defaults to the eating diner. Delivered fills both delivered and free_sale, and
  // delivered_at gets the time only for such a sale, because NULLIF turns the empty text into
  // NULL.
  ADb.Prepare("INSERT INTO orders (day, canteen, meal, pid, ordered_by, card, price, delivered, "
              "free_sale, created_at, delivered_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
              "NULLIF(?, ''))")
      .BindAll(DayToText(AOrder.Meal.Day), AOrder.Meal.Canteen, AOrder.Meal.Code, AOrder.Pid,
               AOrder.OrderedBy.empty() ? AOrder.Pid : AOrder.OrderedBy, AOrder.Card, Total,
               AOrder.Delivered, AOrder.Delivered, Now, AOrder.Delivered ? Now : std::string())
      .Run();
  // The new order's id links its rows and is returned.
  const std::int64_t Id = ADb.LastInsertId();
  int Position = 0;
  for (const auto& Priced : Items) {
    ADb.Prepare("INSERT INTO order_rows (order_id, position, menu_item, subsidised) "
                "VALUES (?, ?, ?, ?)")
        .BindAll(Id, ++Position, Priced.Item.Id, Priced.Subsidised)
        .Run();
    // A free sale uses up one free portion. A normal order adds one both to the ordered count and
    // to the portions still to hand out.
    ADb.Prepare(AOrder.Delivered
                    ? "UPDATE menu_items SET free_remain = free_remain - 1 WHERE id = ?"
                    : "UPDATE menu_items SET order_count = order_count + 1, "
                      "order_remain = order_remain + 1 WHERE id = ?")
        .BindAll(Priced.Item.Id)
        .Run();
  }
  Transaction.Commit();
  return Id;
}

// Builds a transaction label from the day and the zero-padded id: T, then the eight-digit yyyymmdd
// day, a dash, and six id digits, so id 42 ends in "-000042".
std::string TOrderRecord::Transaction() const {
  int Year = 0, Month = 0, DayOfMonth = 0;
  CivilFromDay(Day, Year, Month, DayOfMonth);
  char Buffer[48];
  std::snprintf(Buffer, sizeof Buffer, "T%04d%02d%02d-%06lld", Year, Month, DayOfMonth,
                static_cast<long long>(Id));
  return Buffer;
}

// ACondition is pasted into the SQL text, and AValues are bound as text to its ? placeholders in
// order. The LEFT JOINs keep orders whose canteen, meal or customer row is missing; such orders
// get empty names and zero close settings. Dish rows are loaded in a second pass, with one extra
// query per order.
std::vector<TOrderRecord> FindOrders(TDatabase& ADb, const TLocalTime& ANow,
                                     const std::string& ACondition,
                                     const std::vector<std::string>& AValues) {
  auto Query = ADb.Prepare(
      "SELECT o.id, o.day, o.canteen, COALESCE(c.name, ''), o.meal, COALESCE(ml.name, ''), "
      "o.pid, COALESCE(cu.name, ''), o.ordered_by, o.price, o.storno, o.exchange, o.delivered, "
      "o.free_sale, COALESCE(ml.minutes_close, 0), COALESCE(ml.day_close, 0) FROM orders o "
      "LEFT JOIN canteens c ON c.code = o.canteen "
      "LEFT JOIN meals ml ON ml.canteen = o.canteen AND ml.day = o.day AND ml.code = o.meal "
      "LEFT JOIN customers cu ON cu.pid = o.pid WHERE " +
      ACondition + " ORDER BY o.day, ml.minutes_start, o.id");
  int Index = 0;
  for (const auto& Value : AValues)
    Query.Bind(++Index, Value);
  std::vector<TOrderRecord> Result;
  while (Query.Step()) {
    TOrderRecord Order;
    Order.Id = Query.Int(0);
    // A day text that does not parse becomes day 0.
    Order.Day = TextToDay(Query.Text(1)).value_or(0);
    Order.Canteen = Query.Text(2);
    Order.CanteenName = Query.Text(3);
    Order.Meal = Query.Text(4);
    Order.MealName = Query.Text(5);
    Order.Pid = Query.Text(6);
    Order.CustomerName = Query.Text(7);
    Order.OrderedBy = Query.Text(8);
    Order.Price = Query.Int(9);
    Order.Storno = Query.Int(10) != 0;
    Order.Exchange = Query.Int(11) != 0;
    Order.Delivered = Query.Int(12) != 0;
    Order.FreeSale = Query.Int(13) != 0;
    TMeal Meal;
    Meal.Day = Order.Day;
    Meal.MinutesClose = static_cast<int>(Query.Int(14));
    Meal.DayClose = static_cast<int>(Query.Int(15));
    // Ordering is true only while the order is neither cancelled nor delivered and the meal's
    // ordering has not closed at ANow.
    Order.Ordering = !Order.Storno && !Order.Delivered && !MealClosed(Meal, ANow);
    Result.push_back(std::move(Order));
  }
  for (auto& Order : Result)
    Order.Rows = OrderRowItems(ADb, Order.Id);
  return Result;
}

// The id must parse as a positive integer. Text like "abc" or "0" gets the same not-found error as
// an id with no order.
TOrderRecord LoadOrder(TDatabase& ADb, const TLocalTime& ANow, const std::string& AId) {
  const auto Id = TextToInt(AId);
  if (Id && *Id > 0) {
    auto Found = FindOrders(ADb, ANow, "o.id = ?", {std::to_string(*Id)});
    if (!Found.empty())
      return std::move(Found.front());
  }
  throw TServiceError("Objednávka " + AId + " neexistuje.");
}

void WriteOrder(TXmlWriter& AWriter, const TOrderRecord& AOrder) {
  AWriter.Field("id", AOrder.Id)
      .Field("date", DayToText(AOrder.Day))
      .Field("pid", AOrder.Pid)
      .Field("name", AOrder.CustomerName)
      .Field("canteenCode", AOrder.Canteen)
      .Field("canteenName", AOrder.CanteenName)
      .Field("mealCode", AOrder.Meal)
      .Field("mealName", AOrder.MealName)
      .Field("price", CentsToText(AOrder.Price))
      .Field("transaction", AOrder.Transaction())
      .Flag("storno", AOrder.Storno)
      .Flag("exchange", AOrder.Exchange)
      .Flag("delivered", AOrder.Delivered)
      .Flag("ordering", AOrder.Ordering)
      .Field("orderedBy", AOrder.OrderedBy);
  // Each dish becomes its own row element, opened and closed inside the element that is currently
  // open.
  for (const auto& Row : AOrder.Rows) {
    AWriter.Open("row")
        .Field("pxCode", std::string(1, Row.Category))
        .Field("number", Row.Number)
        .Field("code", Row.Code)
        .Field("name", Row.Name)
        .Field("allergens", Row.Allergens)
        .Close();
  }
}

} // namespace refserver

namespace refserver {

namespace {

std::string OrderName(const TOrderRecord& AOrder) {
  return "Objednávka " + std::to_string(AOrder.Id);
}

// A shared precondition for changes: a cancelled or delivered order cannot be changed.
void RequireOpen(const TOrderRecord& AOrder) {
  if (AOrder.Storno)
    throw TServiceError(OrderName(AOrder) + " je stornovaná.");
  if (AOrder.Delivered)
    throw TServiceError(OrderName(AOrder) + " už bola vydaná.");
}

} // namespace

// Besides being open, the order must not be on the exchange, and its day must not be after today;
// earlier days are allowed. Delivery lowers order_remain of each dish by one.
void DeliverOrder(TDatabase& ADb, const TLocalTime& ANow, const TOrderRecord& AOrder) {
  RequireOpen(AOrder);
  if (AOrder.Exchange)
    throw TServiceError(OrderName(AOrder) + " je ponúknutá na burze.");
  if (AOrder.Day > ANow.Day)
    throw TServiceError(OrderName(AOrder) + " je až na deň " + DayToText(AOrder.Day) + ".");
  TTransaction Transaction(ADb);
  ADb.Prepare("UPDATE orders SET delivered = 1, delivered_at = ? WHERE id = ?")
      .BindAll(TServerClock::Format(ANow), AOrder.Id)
      .Run();
  for (const auto& Row : AOrder.Rows)
    ADb.Prepare("UPDATE menu_items SET order_remain = order_remain - 1 WHERE id = ?")
        .BindAll(Row.Id)
        .Run();
  Transaction.Commit();
}

// Delivered is checked first, so a delivered order gets its own message. Once ordering has closed,
// only AIgnoreDeadline lets the order be cancelled.
void CancelOrder(TDatabase& ADb, const TOrderRecord& AOrder, bool AIgnoreDeadline) {
  if (AOrder.Delivered)
    throw TServiceError("Vydanú objednávku " + std::to_string(AOrder.Id) +
                        " nie je možné stornovať.");
  if (AOrder.Storno)
    throw TServiceError(OrderName(AOrder) + " už je stornovaná.");
  if (!AOrder.Ordering && !AIgnoreDeadline)
    throw TServiceError(OrderName(AOrder) +
                        " sa už nedá stornovať, objednávanie na tento výdaj je uzavreté.");
  TTransaction Transaction(ADb);
  // Cancelling also takes the order off the exchange.
  ADb.Prepare("UPDATE orders SET storno = 1, exchange = 0 WHERE id = ?").BindAll(AOrder.Id).Run();
  // The cancelled portion is cooked all the same: it goes to the free sale.
  for (const auto& Row : AOrder.Rows)
    ADb.Prepare("UPDATE menu_items SET order_count = order_count - 1, "
                "order_remain = order_remain - 1, free_count = free_count + 1, "
                "free_remain = free_remain + 1 WHERE id = ?")
        .BindAll(Row.Id)
        .Run();
  Transaction.Commit();
}

// Sets the exchange flag. Asking for the state it already has is refused; for example, offering
// the same order twice fails.
void OfferOrder(TDatabase& ADb, const TOrderRecord& AOrder, bool AOffered) {
  RequireOpen(AOrder);
  if (AOrder.Exchange == AOffered)
    throw TServiceError(OrderName(AOrder) + (AOffered ? " už je na burze." : " nie je na burze."));
  ADb.Prepare("UPDATE orders SET exchange = ? WHERE id = ?").BindAll(AOffered, AOrder.Id).Run();
}

// The new diner must be known, hold an account valid on the order's day, and that day must not be
// past. The price must equal the stored price exactly. The order is reassigned in place: pid and
// ordered_by both become the new diner and the card is cleared, while the portion counters stay
// unchanged.
void TakeOverOrder(TDatabase& ADb, const TLocalTime& ANow, const TOrderRecord& AOrder,
                   const std::string& ANewPid, std::int64_t APrice) {
  RequireOpen(AOrder);
  if (!AOrder.Exchange)
    throw TServiceError(OrderName(AOrder) + " nie je na burze.");
  if (AOrder.Pid == ANewPid)
    throw TServiceError("Vlastnú objednávku nie je možné prevziať z burzy.");
  const auto Customer = FindCustomer(ADb, ANewPid);
  if (!Customer)
    throw TServiceError("Neznámy stravník " + ANewPid + ".");
  if (!Customer->ValidOn(AOrder.Day) || AOrder.Day < ANow.Day)
    throw TServiceError("Stravník " + Customer->Name + " nemá platné konto na deň " +
                        DayToText(AOrder.Day) + ".");
  if (APrice != AOrder.Price)
    throw TServiceError("Nesprávna cena objednávky " + CentsToText(APrice) + ", správna cena je " +
                        CentsToText(AOrder.Price) + ".");
  ADb.Prepare("UPDATE orders SET pid = ?, ordered_by = ?, exchange = 0, card = '' WHERE id = ?")
      .BindAll(ANewPid, ANewPid, AOrder.Id)
      .Run();
}

} // namespace refserver
