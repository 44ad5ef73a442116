/*
 * Answers the order commands: listing a diner's or a canteen's orders, placing, delivering and
 * cancelling orders, offering them for exchange and taking an offered order over. Parameters are
 * checked here and the work is left to the Orders functions. Each changing command except delivery
 * answers with the order reloaded by id, so the reply shows its stored state.
 */
#include "CanteenService.h"
#include "Database.h"
#include "Orders.h"
#include "XmlWriter.h"

#include <cctype>

namespace refserver {

namespace {

std::string OrdersDocument(const std::vector<TOrderRecord>& AOrders) {
  TXmlWriter Xml("orders");
  for (const auto& Order : AOrders) {
    Xml.Open("order");
    WriteOrder(Xml, Order);
    Xml.Close();
  }
  return Xml.Text();
}

// Refuses a missing or malformed price; TextToCents accepts "12.5" as 1250 cents and rejects
// "12.505".
std::int64_t RequirePrice(const TServiceRequest& ARequest) {
  const std::string Text = RequireParam(ARequest, "price");
  const auto Cents = TextToCents(Text);
  if (!Cents)
    throw TServiceError("Neplatná cena '" + Text + "'.");
  return *Cents;
}

// The dishes of "order.new": one parameter "p" + category letter per dish, valued with
// the food number ("pa=2").
std::vector<std::pair<char, int>> OrderedDishes(const TServiceRequest& ARequest) {
  std::vector<std::pair<char, int>> Result;
  // Only two-letter names starting with lower-case "p" count, so "pid" and "price" are skipped;
  // "pa=2" and "pA=2" both become ('A', 2). The list follows the parameters' sorted order, and a
  // name sent twice yields two dishes.
  for (const auto& [Name, Value] : ARequest.Params) {
    if (Name.size() != 2 || Name[0] != 'p' || !std::isalpha(static_cast<unsigned char>(Name[1])))
      continue;
    const char Category = static_cast<char>(std::toupper(static_cast<unsigned char>(Name[1])));
    if (CategoryIndex(Category) < 0)
      throw TServiceError("Neznáma kategória jedla '" + Name + "'.");
    const auto Number = TextToInt(Value);
    if (!Number || *Number <= 0 || *Number > 9999)
      throw TServiceError("Neplatné číslo jedla '" + Value + "'.");
    Result.emplace_back(Category, static_cast<int>(*Number));
  }
  return Result;
}

std::string SuccessDocument() {
  TXmlWriter Xml("success");
  Xml.Field("message", "OK");
  return Xml.Text();
}

} // namespace

std::string TCanteenService::OrderDocument(std::int64_t AId) {
  // LoadOrder reads the order again, so the document reflects changes made just before.
  const TOrderRecord Order = LoadOrder(FDb, FNow, std::to_string(AId));
  TXmlWriter Xml("order");
  WriteOrder(Xml, Order);
  return Xml.Text();
}

// The diner's orders from today on, those placed for others included; the terminal picks
// what can be served.
std::string TCanteenService::OrdersActual(const TServiceRequest& ARequest) {
  const std::string Pid = RequireParam(ARequest, "pid");
  return OrdersDocument(FindOrders(FDb, FNow, "(o.pid = ? OR o.ordered_by = ?) AND o.day >= ?",
                                   {Pid, Pid, DayToText(FNow.Day)}));
}

std::string TCanteenService::OrdersExchange(const TServiceRequest& ARequest) {
  return OrdersDocument(FindOrders(FDb, FNow,
                                   "o.canteen = ? AND o.exchange = 1 AND o.storno = 0 AND "
                                   "o.delivered = 0 AND o.day >= ?",
                                   {RequireCanteen(ARequest), DayToText(FNow.Day)}));
}

std::string TCanteenService::OrderNew(const TServiceRequest& ARequest) {
  TNewOrder Order;
  Order.Meal = RequireMeal(ARequest);
  Order.Pid = RequireParam(ARequest, "pid");
  // Through this command a diner always orders for themself.
  Order.OrderedBy = Order.Pid;
  Order.Card = ARequest.Param("card");
  Order.Items = OrderedDishes(ARequest);
  // "true" in any letter case marks the order as delivered at once; any other value leaves it
  // open.
  Order.Delivered = LowerAscii(ARequest.Param("delivered")) == "true";
  // The price is read last, so a request with several faults is refused for its meal, pid or
  // dishes first.
  const std::int64_t Price = RequirePrice(ARequest);
  return OrderDocument(CreateOrder(FDb, FNow, Order, Price));
}

std::string TCanteenService::OrderDeliver(const TServiceRequest& ARequest) {
  DeliverOrder(FDb, FNow, LoadOrder(FDb, FNow, RequireParam(ARequest, "id")));
  return SuccessDocument();
}

std::string TCanteenService::OrderStorno(const TServiceRequest& ARequest) {
  // LoadOrder refuses an unknown id before anything is changed.
  const TOrderRecord Order = LoadOrder(FDb, FNow, RequireParam(ARequest, "id"));
  CancelOrder(FDb, Order);
  return OrderDocument(Order.Id);
}

std::string TCanteenService::OrderExchangeOn(const TServiceRequest& ARequest) {
  const TOrderRecord Order = LoadOrder(FDb, FNow, RequireParam(ARequest, "id"));
  OfferOrder(FDb, Order, true);
  return OrderDocument(Order.Id);
}

std::string TCanteenService::OrderExchangeOff(const TServiceRequest& ARequest) {
  const TOrderRecord Order = LoadOrder(FDb, FNow, RequireParam(ARequest, "id"));
  OfferOrder(FDb, Order, false);
  return OrderDocument(Order.Id);
}

std::string TCanteenService::OrderExchange(const TServiceRequest& ARequest) {
  const TOrderRecord Order = LoadOrder(FDb, FNow, RequireParam(ARequest, "id"));
  TakeOverOrder(FDb, FNow, Order, RequireParam(ARequest, "pid"), RequirePrice(ARequest));
  return OrderDocument(Order.Id);
}

} // namespace refserver
