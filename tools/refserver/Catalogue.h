#pragma once

#include "ServerClock.h"
#include "Values.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace refserver {

class TDatabase;

// One meal period of one canteen and day.
struct TMeal {
  std::string Canteen;
  TDay Day = 0;
  std::string Code;
  std::string Name;
  int MinutesStart = 0;
  int MinutesEnd = 0;
  int MinutesClose = 0; // ordering deadline, minute of the day ...
  int DayClose = 0;     // ... that many days before the period's day
  bool Finished = false;
  std::string Notice;
};

// Ordering for the period has ended (its deadline has passed).
bool MealClosed(const TMeal& AMeal, const TLocalTime& ANow);

bool CanteenExists(TDatabase& ADb, const std::string& ACode);
std::string CanteenName(TDatabase& ADb, const std::string& ACode);
std::optional<TMeal> FindMeal(TDatabase& ADb, const std::string& ACanteen, TDay ADay,
                              const std::string& ACode);
// Periods from AFromDay on, plus earlier ones the kitchen has not finished; in serving order.
std::vector<TMeal> CanteenMeals(TDatabase& ADb, const std::string& ACanteen, TDay AFromDay);

// One dish of a period's menu with its portion counts.
struct TMenuItem {
  std::int64_t Id = 0;
  char Category = 0;
  std::string CategoryName;
  int Number = 0;
  std::string Code;
  std::string Name;
  std::string Description;
  std::string Allergens;
  std::optional<std::int64_t> PriceFull;
  std::optional<std::int64_t> PriceSubv;
  int OrderCount = 0;
  int OrderRemain = 0;
  int FreeCount = 0;
  int FreeRemain = 0;
};

std::vector<TMenuItem> MenuItems(TDatabase& ADb, const TMeal& AMeal);
std::optional<TMenuItem> FindMenuItem(TDatabase& ADb, const TMeal& AMeal, char ACategory,
                                      int ANumber);

// The dishes of an order, in the order they were ordered.
std::vector<TMenuItem> OrderRowItems(TDatabase& ADb, std::int64_t AOrderId);

struct TCustomerRecord {
  std::string Pid;
  std::string Name;
  std::string Canteen;
  std::string AccountType;
  bool OrderingSelf = false;
  bool OrderingOthers = false;
  std::string PublicMsg;
  std::optional<TDay> ValidFrom;
  std::optional<TDay> ValidTo;

  bool ValidOn(TDay ADay) const {
    return (!ValidFrom || *ValidFrom <= ADay) && (!ValidTo || ADay <= *ValidTo);
  }
};

std::optional<TCustomerRecord> FindCustomer(TDatabase& ADb, const std::string& APid);
std::optional<std::string> PidOfCard(TDatabase& ADb, const std::string& ACard);

// Food categories "A" to "F" as positions 0 to 5; -1 for any other letter.
int CategoryIndex(char ACategory);

// What a diner may still take at the subsidised price in one meal period.
struct TDinerLimits {
  std::int64_t AmountDay = 0;    // cents
  std::int64_t AmountMonth = 0;  // cents
  std::array<int, 6> Portions{}; // per category A..F
  std::optional<std::int64_t> ClaimTransfer;

  int For(char ACategory) const {
    const int Index = CategoryIndex(ACategory);
    return Index < 0 ? 0 : Portions[static_cast<std::size_t>(Index)];
  }
};

// The diner's account type grants subsidised portions per category and period; portions
// already taken at the subsidised price in this period are used up.
TDinerLimits DinerLimits(TDatabase& ADb, const TCustomerRecord& ACustomer, const TMeal& AMeal);
bool DinerSubsidised(const TMenuItem& AItem, const TDinerLimits& ALimits);
// The diner's price of the dish; nothing when the menu gives none that applies.
std::optional<std::int64_t> DinerPrice(const TMenuItem& AItem, const TDinerLimits& ALimits);

} // namespace refserver
