#pragma once

#include "Catalogue.h"
#include "ServerClock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace refserver {

class TDatabase;
class TXmlWriter;

struct TNewOrder {
  TMeal Meal;
  std::string Pid;       // the diner who eats (and pays)
  std::string OrderedBy; // the diner who placed the order
  std::string Card;
  std::vector<std::pair<char, int>> Items; // category letter and food number
  bool Delivered = false;                  // a sale from the free portions, handed out at once
};

// Checks the order against the menu, the diner's account and the portions left, then stores
// it. With AExpectedPrice the order is refused unless its total matches the diner's prices.
// Throws TServiceError for a refused order; nothing is stored then.
std::int64_t CreateOrder(TDatabase& ADb, const TLocalTime& ANow, const TNewOrder& AOrder,
                         const std::optional<std::int64_t>& AExpectedPrice,
                         bool AIgnoreDeadline = false);

struct TOrderRecord {
  std::int64_t Id = 0;
  TDay Day = 0;
  std::string Canteen;
  std::string CanteenName;
  std::string Meal;
  std::string MealName;
  std::string Pid;
  std::string CustomerName;
  std::string OrderedBy;
  std::int64_t Price = 0;
  bool Storno = false;
  bool Exchange = false;
  bool Delivered = false;
  bool FreeSale = false;
  bool Ordering = false; // the order may still be changed (ordering not closed)
  std::vector<TMenuItem> Rows;

  std::string Transaction() const;
};

// ACondition is the SQL condition on the orders table "o" with ? placeholders for AValues.
std::vector<TOrderRecord> FindOrders(TDatabase& ADb, const TLocalTime& ANow,
                                     const std::string& ACondition,
                                     const std::vector<std::string>& AValues);
// The order with the identifier as the terminal sends it; throws TServiceError when none.
TOrderRecord LoadOrder(TDatabase& ADb, const TLocalTime& ANow, const std::string& AId);

// The fields and rows of one order, inside the element that is open in the writer.
void WriteOrder(TXmlWriter& AWriter, const TOrderRecord& AOrder);

} // namespace refserver

namespace refserver {

// Changes of an existing order; each throws TServiceError when the order's state forbids it.
void DeliverOrder(TDatabase& ADb, const TLocalTime& ANow, const TOrderRecord& AOrder);
void CancelOrder(TDatabase& ADb, const TOrderRecord& AOrder, bool AIgnoreDeadline = false);
void OfferOrder(TDatabase& ADb, const TOrderRecord& AOrder, bool AOffered);
void TakeOverOrder(TDatabase& ADb, const TLocalTime& ANow, const TOrderRecord& AOrder,
                   const std::string& ANewPid, std::int64_t APrice);

} // namespace refserver
