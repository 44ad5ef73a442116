// Canteen-service answer bodies as the terminal reads them: the body bytes are decoded by the
// charset the server named, then read into the program-wide records and lists by the root
// element. A malformed answer may only end in the module's error line, never in a crash.

#include "FuzzSupport.h"

#include "core/ConfigClass.h"
#include "core/CustomerClass.h"
#include "core/Errors.h"
#include "core/FoodClasses.h"
#include "core/Globals.h"
#include "core/InfoClass.h"
#include "platform/HttpCharset.h"
#include "server/CanteenDocuments.h"

#include <exception>

namespace {

const char* const Charsets[] = {"", "utf-8", "windows-1250", "iso-8859-2", "us-ascii"};

void CreateRecords() {
  static TConfig config;
  static TInfo info;
  static TCustomer customer;
  static TCanteens canteens;
  static TMeals meals;
  static TFoodRemains remains;
  static TOrders orders;
  static TFoodMenu menu(&config);
  Config = &config;
  Info = &info;
  Customer = &customer;
  Canteens = &canteens;
  Meals = &meals;
  FoodRemains = &remains;
  Orders = &orders;
  FoodMenu = &menu;
}

// What the screens read after a document: every item must be reachable through its list.
void WalkLists() {
  for (int i = 0; i < Canteens->Count(); ++i)
    FUZZ_CHECK(Canteens->Items(i)->Index() == i);
  for (int i = 0; i < Meals->Count(); ++i)
    FUZZ_CHECK(Meals->Items(i)->Index() == i);
  for (int i = 0; i < FoodRemains->Count(); ++i)
    FUZZ_CHECK(FoodRemains->Items(i)->Index() == i);
  for (int i = 0; i < FoodMenu->Count(); ++i)
    FUZZ_CHECK(FoodMenu->Items(i)->Index() == i);
  // The free-food screen builds one row of buttons per category from these.
  const TFoodCategories& categories = FoodMenu->FoodCategories();
  for (int i = 0; i < categories.Count(); ++i)
    FUZZ_CHECK(FoodMenu->ItemsCount(categories.Items(i)->Code()) > 0);
  for (int i = 0; i < Orders->Count(); ++i) {
    const TOrderItem* order = Orders->Items(i);
    FUZZ_CHECK(order->Index() == i);
    for (int j = 0; j < order->Rows().Count(); ++j)
      FUZZ_CHECK(order->Rows().Items(j)->Index() == j);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize == 0)
    return 0;
  CreateRecords();
  Canteens->Init();
  Meals->Init();
  FoodRemains->Init();
  Orders->Init();
  FoodMenu->Init();
  Customer->Clear();

  // The first byte picks the charset of the answer's content type.
  const char* charset = Charsets[AData[0] % std::size(Charsets)];
  const QString text = DecodeHttpText(FuzzBytes(AData + 1, ASize - 1), QString::fromLatin1(charset));
  // The canteen module catches exactly these and logs them; anything else would end the
  // terminal.
  try {
    ReadCanteenDocument(text);
  } catch (const EZorbenuError&) {
  } catch (const std::exception&) {
  }
  WalkLists();
  return 0;
}
