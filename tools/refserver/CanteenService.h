#pragma once

#include "Catalogue.h"
#include "ServerClock.h"
#include "ServiceTypes.h"

#include <array>
#include <string>
#include <vector>

namespace refserver {

class TDatabase;

// The canteen service under /velkor/food: one command per request, answered with an XML
// document, or with status 500 and a Slovak text when the command is refused.
class TCanteenService {
public:
  TCanteenService(TDatabase& ADb, TServerClock& AClock) : FDb(ADb), FClock(AClock) {}

  TAnswer Handle(const TServiceRequest& ARequest);

private:
  using THandler = std::string (TCanteenService::*)(const TServiceRequest&);
  struct TCommand {
    const char* Name;
    std::array<const char*, 5> Required; // unused places stay empty
    THandler Handler;
  };
  static const TCommand* FindCommand(const std::string& AName);

  // Catalogue
  std::string Info(const TServiceRequest& ARequest);
  std::string Canteens(const TServiceRequest& ARequest);
  std::string MealsMenu(const TServiceRequest& ARequest);
  std::string MealsDelivery(const TServiceRequest& ARequest);
  std::string MealsExchange(const TServiceRequest& ARequest);
  std::string Menu(const TServiceRequest& ARequest);
  std::string Remains(const TServiceRequest& ARequest);
  // Diners
  std::string Customer(const TServiceRequest& ARequest);
  std::string Account(const TServiceRequest& ARequest);
  // Orders
  std::string OrdersActual(const TServiceRequest& ARequest);
  std::string OrdersExchange(const TServiceRequest& ARequest);
  std::string OrderNew(const TServiceRequest& ARequest);
  std::string OrderDeliver(const TServiceRequest& ARequest);
  std::string OrderStorno(const TServiceRequest& ARequest);
  std::string OrderExchangeOn(const TServiceRequest& ARequest);
  std::string OrderExchangeOff(const TServiceRequest& ARequest);
  std::string OrderExchange(const TServiceRequest& ARequest);

  // The canteen named by "canteen"; refused when unknown.
  std::string RequireCanteen(const TServiceRequest& ARequest);
  // The meal period named by "date", "canteen" and "meal"; refused when unknown.
  TMeal RequireMeal(const TServiceRequest& ARequest);
  std::string MealsDocument(const std::vector<TMeal>& AMeals);
  std::string OrderDocument(std::int64_t AId);

  TDatabase& FDb;
  TServerClock& FClock;
  TLocalTime FNow; // the moment the current request is handled
};

// Refuses the request unless "client" and "pswd" name a terminal the server knows.
void CheckTerminal(TDatabase& ADb, const TServiceRequest& ARequest);
// The value of a parameter the command cannot do without.
std::string RequireParam(const TServiceRequest& ARequest, const std::string& AName);
TDay RequireDay(const TServiceRequest& ARequest, const std::string& AName);

} // namespace refserver
