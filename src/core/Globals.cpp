/*
 * Defines the program-wide record and list pointers, each null until something assigns it.
 */
#include "core/Globals.h"

TConfig* Config = nullptr;
TInfo* Info = nullptr;
TCustomer* Customer = nullptr;
TCanteens* Canteens = nullptr;
TMeals* Meals = nullptr;
TFoodRemains* FoodRemains = nullptr;
TOrders* Orders = nullptr;
TFoodMenu* FoodMenu = nullptr;
