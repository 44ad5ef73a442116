#pragma once

#include "ToolProcesses.h"

#include <gtest/gtest.h>

// Every test gets its own server process and database, so tests never see each other's orders.
class RefServerTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Server.Started()) << "the reference server did not start"; }

  // The "remains" document of a meal period of canteen 01.
  pugi::xml_document Remains(const std::string& AMeal, const std::string& ADate = TestToday) {
    return ParseXml(Server.Food("remains", {{"date", ADate}, {"canteen", "01"}, {"meal", AMeal}}));
  }
  // The free portions left of one dish of a period of canteen 01.
  int FreeRemain(const std::string& AMeal, const std::string& ACategory, const std::string& ANumber,
                 const std::string& ADate = TestToday) {
    return RemainOf(Remains(AMeal, ADate), ACategory, ANumber)
        .child("freeRemain")
        .text()
        .as_int(-99);
  }
  // Id of the diner's order (as owner) for a period of canteen 01, "" when there is none.
  std::string OrderId(const std::string& APid, const std::string& AMeal,
                      const std::string& ADate = TestToday) {
    const auto Orders = ParseXml(Server.Food("orders.actual", {{"pid", APid}}));
    for (const auto& Order : ItemsOf(Orders, "order"))
      if (FieldOf(Order, "pid") == APid && FieldOf(Order, "mealCode") == AMeal &&
          FieldOf(Order, "date") == ADate && FieldOf(Order, "canteenCode") == "01")
        return FieldOf(Order, "id");
    return {};
  }

  TRefServer Server;
};

// The answer is a refusal with this status whose text contains AText.
inline ::testing::AssertionResult Refused(const httplib::Result& AResult, const std::string& AText,
                                          int AStatus = 500) {
  if (!AResult)
    return ::testing::AssertionFailure() << "no answer";
  if (AResult->status != AStatus || AResult->body.find(AText) == std::string::npos)
    return ::testing::AssertionFailure()
           << "status " << AResult->status << " body '" << AResult->body << "'";
  return ::testing::AssertionSuccess();
}
