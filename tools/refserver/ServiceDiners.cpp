/*
 * Answers the two diner commands: who holds a card or personal id, and a diner's order totals for
 * one calendar month. Both look diners up with FindCustomer and write a single XML document.
 */
#include "CanteenService.h"
#include "Database.h"
#include "XmlWriter.h"

namespace refserver {

std::string TCanteenService::Customer(const TServiceRequest& ARequest) {
  const std::string Card = ARequest.Param("card");
  const std::string Pid = ARequest.Param("pid");
  if (Card.empty() && Pid.empty())
    throw TServiceError("Chýba parameter card alebo pid.");
  std::optional<TCustomerRecord> Found;
  // A card wins over pid when both are sent; an unknown card and an unknown pid both end in the
  // UNATTACHED answer, not in an error.
  if (!Card.empty()) {
    if (const auto CardPid = PidOfCard(FDb, Card))
      Found = FindCustomer(FDb, *CardPid);
  } else {
    Found = FindCustomer(FDb, Pid);
  }
  TXmlWriter Xml("customer");
  if (!Found) {
    // The terminals know this answer as "nobody has this card".
    Xml.Field("pid", "UNATTACHED");
    return Xml.Text();
  }
  Xml.Field("pid", Found->Pid)
      .Field("name", Found->Name)
      .Field("canteen", Found->Canteen)
      .Field("accountType", Found->AccountType)
      .Flag("orderingSelf", Found->OrderingSelf)
      .Flag("orderingOthers", Found->OrderingOthers)
      .Field("publicMsg", Found->PublicMsg);
  if (Found->ValidFrom)
    Xml.Field("validFrom", DayToText(*Found->ValidFrom));
  if (Found->ValidTo)
    Xml.Field("validTo", DayToText(*Found->ValidTo));
  return Xml.Text();
}

std::string TCanteenService::Account(const TServiceRequest& ARequest) {
  const std::string Pid = RequireParam(ARequest, "pid");
  const auto Customer = FindCustomer(FDb, Pid);
  if (!Customer)
    throw TServiceError("Neznámy stravník " + Pid + ".");
  const auto Year = TextToInt(RequireParam(ARequest, "year"));
  const auto Month = TextToInt(RequireParam(ARequest, "month"));
  // Years are held to 1900..9999 so DayToText below gives four-digit years and the text bounds
  // compare in date order.
  if (!Year || *Year < 1900 || *Year > 9999 || !Month || *Month < 1 || *Month > 12)
    throw TServiceError("Neplatný mesiac " + ARequest.Param("month") + "/" +
                        ARequest.Param("year") + ".");
  const TDay First = DayFromCivil(static_cast<int>(*Year), static_cast<int>(*Month), 1);
  // The month is the half-open range First to Next; December rolls over, so 2024/12 covers
  // 2024-12-01 up to but not including 2025-01-01.
  const TDay Next = *Month == 12
                        ? DayFromCivil(static_cast<int>(*Year) + 1, 1, 1)
                        : DayFromCivil(static_cast<int>(*Year), static_cast<int>(*Month) + 1, 1);
  auto Query = FDb.Prepare("SELECT COUNT(*), COALESCE(SUM(price), 0), COALESCE(SUM(delivered), 0) "
                           "FROM orders WHERE pid = ? AND storno = 0 AND day >= ? AND day < ?");
  // An aggregate query yields one row even with no orders, and COALESCE turns the empty sums into
  // 0, so the step result needs no check.
  Query.BindAll(Pid, DayToText(First), DayToText(Next)).Step();
  TXmlWriter Xml("account");
  Xml.Field("pid", Customer->Pid)
      .Field("name", Customer->Name)
      .Field("year", *Year)
      .Field("month", *Month)
      .Field("ordersCount", Query.Int(0))
      .Field("ordersAmount", CentsToText(Query.Int(1)))
      .Field("deliveredCount", Query.Int(2));
  return Xml.Text();
}

} // namespace refserver
