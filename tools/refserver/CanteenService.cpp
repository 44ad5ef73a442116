/*
 * Answers one canteen-service request under the database lock. It records the current moment,
 * checks the terminal's credentials, finds the command in a fixed table, requires that command's
 * parameters, and calls its handler through a member pointer to get the XML answer. A
 * TServiceError becomes a message answer with that error's status. Any other exception is logged
 * to stderr and answered with 500. The Require helpers throw TServiceError, so a refused parameter
 * ends the request at once.
 */
#include "CanteenService.h"

#include "Database.h"

#include <cstdio>
#include <mutex>

namespace refserver {

void CheckTerminal(TDatabase& ADb, const TServiceRequest& ARequest) {
  auto Query = ADb.Prepare("SELECT password FROM terminals WHERE code = ?");
  const std::string Client = ARequest.Param("client");
  // An unknown client, a wrong password and an empty password all get the same refusal, so the
  // answer does not reveal which check failed. An empty pswd is refused even when the stored
  // password is empty.
  if (Client.empty() || !Query.BindAll(Client).Step() || Query.Text(0) != ARequest.Param("pswd") ||
      ARequest.Param("pswd").empty())
    throw TServiceError("Neznámy terminál alebo nesprávne heslo.");
}

std::string RequireParam(const TServiceRequest& ARequest, const std::string& AName) {
  // A missing parameter and one that is present but empty get different messages.
  if (!ARequest.Has(AName))
    throw TServiceError("Chýba parameter " + AName + ".");
  const std::string Value = ARequest.Param(AName);
  if (Value.empty())
    throw TServiceError("Parameter " + AName + " je prázdny.");
  return Value;
}

TDay RequireDay(const TServiceRequest& ARequest, const std::string& AName) {
  const std::string Text = RequireParam(ARequest, AName);
  const auto Day = TextToDay(Text);
  if (!Day)
    throw TServiceError("Neplatný dátum '" + Text + "'.");
  return *Day;
}

// The commands with the parameters each one cannot do without, the same list the terminals
// check before sending; "info" and "customer" check their own.
const TCanteenService::TCommand* TCanteenService::FindCommand(const std::string& AName) {
  static const TCommand Commands[] = {
      {"info", {}, &TCanteenService::Info},
      {"canteens", {}, &TCanteenService::Canteens},
      {"customer", {}, &TCanteenService::Customer},
      {"meals.delivery", {"canteen"}, &TCanteenService::MealsDelivery},
      {"meals.exchange", {"canteen"}, &TCanteenService::MealsExchange},
      {"meals.menu", {"canteen"}, &TCanteenService::MealsMenu},
      {"menu", {"date", "canteen", "meal"}, &TCanteenService::Menu},
      {"orders.actual", {"pid"}, &TCanteenService::OrdersActual},
      {"orders.exchange", {"canteen"}, &TCanteenService::OrdersExchange},
      {"order.new", {"date", "pid", "canteen", "meal", "price"}, &TCanteenService::OrderNew},
      {"order.storno", {"id"}, &TCanteenService::OrderStorno},
      {"order.exchange.on", {"id"}, &TCanteenService::OrderExchangeOn},
      {"order.exchange.off", {"id"}, &TCanteenService::OrderExchangeOff},
      {"order.exchange", {"id", "pid", "price"}, &TCanteenService::OrderExchange},
      {"order.deliver", {"id"}, &TCanteenService::OrderDeliver},
      {"account", {"pid", "year", "month"}, &TCanteenService::Account},
      {"remains", {"date", "canteen", "meal"}, &TCanteenService::Remains},
  };
  // Exact-name linear search. A nullptr result sends Handle to its 404 answer.
  for (const auto& Command : Commands)
    if (AName == Command.Name)
      return &Command;
  return nullptr;
}

TAnswer TCanteenService::Handle(const TServiceRequest& ARequest) {
  // The lock is held for the whole request, so the handler's reads, its writes and FNow all belong
  // to one moment.
  std::lock_guard Lock(FDb.Lock());
  try {
    FNow = FClock.Now();
    // Credentials are checked before the command is looked up. An unknown command from a terminal
    // with a wrong password therefore gets the credential refusal, not 404.
    CheckTerminal(FDb, ARequest);
    const TCommand* Command = FindCommand(ARequest.Command);
    if (!Command)
      throw TServiceError("Neznámy príkaz '" + ARequest.Command + "'.", 404);
    // Required has five places; null entries mark the unused ones and are skipped.
    for (const char* Name : Command->Required)
      if (Name)
        RequireParam(ARequest, Name);
    return TAnswer::Xml((this->*Command->Handler)(ARequest));
  } catch (const TServiceError& Error) {
    return TAnswer::Message(Error.Status(), Error.what());
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "error in %s: %s\n", ARequest.Command.c_str(), Error.what());
    return TAnswer::Message(500, std::string("Chyba servera: ") + Error.what());
  }
}

std::string TCanteenService::RequireCanteen(const TServiceRequest& ARequest) {
  const std::string Code = RequireParam(ARequest, "canteen");
  if (!CanteenExists(FDb, Code))
    throw TServiceError("Neznáma jedáleň '" + Code + "'.");
  return Code;
}

TMeal TCanteenService::RequireMeal(const TServiceRequest& ARequest) {
  // Checks run in the order date, canteen, meal. A request with both a bad date and an unknown
  // canteen is therefore refused for the date.
  const TDay Day = RequireDay(ARequest, "date");
  const std::string Canteen = RequireCanteen(ARequest);
  const std::string Code = RequireParam(ARequest, "meal");
  auto Meal = FindMeal(FDb, Canteen, Day, Code);
  if (!Meal)
    throw TServiceError("Výdaj '" + Code + "' dňa " + DayToText(Day) + " v jedálni '" + Canteen +
                        "' neexistuje.");
  return *Meal;
}

} // namespace refserver
