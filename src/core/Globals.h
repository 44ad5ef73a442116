#pragma once

class TConfig;
class TInfo;
class TCustomer;
class TCanteens;
class TMeals;
class TFoodRemains;
class TOrders;
class TFoodMenu;

// The program-wide records and lists. They are owned elsewhere: the program entry creates
// and releases Config, the main window the others; tests create their own and assign them.
// A null pointer means "not created (yet)"; readers must cope with that.
extern TConfig* Config;
extern TInfo* Info;
extern TCustomer* Customer;
extern TCanteens* Canteens;
extern TMeals* Meals;
extern TFoodRemains* FoodRemains;
extern TOrders* Orders;
// Lives only for the duration of one "menu" request.
extern TFoodMenu* FoodMenu;
