#pragma once

#include <QString>

class TCanteens;
class TConfig;
class TCustomer;
class TFoodMenu;
class TFoodRemains;
class TInfo;
class TMeals;
class TOrders;

// The records and lists a document may fill; a document whose target is null raises.
struct TCanteenDocumentTargets {
  TInfo* Info = nullptr;
  TConfig* Config = nullptr;
  TCustomer* Customer = nullptr;
  TCanteens* Canteens = nullptr;
  TMeals* Meals = nullptr;
  TFoodMenu* FoodMenu = nullptr;
  TFoodRemains* FoodRemains = nullptr;
  TOrders* Orders = nullptr;

  // The program-wide records and lists as they are now.
  static TCanteenDocumentTargets ProgramWide();
};

// Reads one answer document of the canteen service into the program-wide records and lists
// (Info, Config, Customer, Canteens, Meals, FoodMenu, FoodRemains, Orders), choosing the
// reader by the root element. Items are only ever added. Raises EZorbenuError for a text
// that is not well-formed or when the object a document fills does not exist; items read
// before the failure stay.
void ReadCanteenDocument(const QString& AText);
// The same into the given records and lists, so that a screen can keep what it was opened
// with apart from the lists the next request refills.
void ReadCanteenDocument(const QString& AText, const TCanteenDocumentTargets& ATargets);

// The menu notice as shown: the server's "&#xD;" and "#$A" marks become CR and LF, trailing
// blanks and line ends go.
QString MenuNoticeText(const QString& AText);
