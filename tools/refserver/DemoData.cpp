/*
 * Fills a fresh database with a demo catalogue and demo orders, driven by three static tables:
 * meal specs, diner specs and order seeds. CreateCatalogue writes the settings, terminals,
 * canteens, food categories and account types. For each demo day it then writes one meals row per
 * meal spec with one menu_items row per dish, and finally the customers and their cards.
 * CreateDemoData commits that catalogue as one transaction, then places each order seed through
 * CreateOrder rather than by direct inserts, and moves some seeds on to delivered, cancelled or
 * offered. Last it writes one guide line per diner with a card to the given stream.
 */
#include "DemoData.h"

#include "Database.h"
#include "Orders.h"

#include <optional>
#include <string>
#include <vector>

namespace refserver {

namespace {

// Every meal spec is inserted once per day offset from 0 up to DemoDays - 1. The order seeds use
// offsets 0 and 1 only, so their meals always exist.
const int DemoDays = 4; // today and the three days after it

// One dish becomes one menu_items row per demo day. Its name is picked from Names by day offset
// modulo the count: with four names, offset 2 takes the third; with one name, every day takes that
// name.
struct TDishSpec {
  char Category;
  int Number;
  std::vector<const char*> Names; // one per day, repeating
  const char* Allergens;
  int PriceFull;
  // A negative value is bound as an empty optional, so price_subv is stored as NULL rather than as
  // -1.
  int PriceSubv; // -1: never subsidised
  // Bound to both free_count and free_remain, so a fresh menu starts with nothing of the free
  // stock used.
  int Free;      // portions cooked for the free sale
  // Bound to both order_count and order_remain at creation, before any demo order is placed.
  int Ordered;   // portions ordered by diners outside the demo list
};

// Start, End and Close go into minutes_start, minutes_end and minutes_close unchanged. The Notice
// is written only for day offset 0, so later days get an empty notice.
struct TMealSpec {
  const char* Canteen;
  const char* Code;
  const char* Name;
  int Start, End, Close, DayClose;
  const char* Notice;
  std::vector<TDishSpec> Dishes;
};

// A function-local static, built on first call and then shared by reference. Both canteens reuse
// meal codes such as "O", so a meal is identified by canteen, day and code together.
const std::vector<TMealSpec>& MealSpecs() {
  static const std::vector<TMealSpec> Specs = {
      {"01",
       "R",
       "Raňajky",
       390,
       540,
       840,
       1,
       "",
       {{'A',
         1,
         {"Praženica z troch vajec, chlieb", "Párky s horčicou, rožok", "Palacinky s lekvárom",
          "Ovsená kaša s ovocím"},
         "1,3,7",
         250,
         120,
         6,
         18},
        {'A',
         2,
         {"Ovsená kaša s ovocím", "Chlieb s maslom a medom", "Praženica z troch vajec, chlieb",
          "Jogurt s müsli"},
         "1,7",
         220,
         100,
         4,
         9},
        {'C', 1, {"Čaj s citrónom"}, "", 40, 20, 15, 20},
        {'C', 2, {"Biela káva"}, "7", 60, 30, 10, 12}}},
      {"01",
       "O",
       "Obed",
       660,
       840,
       840,
       1,
       "Dnes podávame aj vegetariánske jedlo A3.\nAlergény sú uvedené pri každom jedle.",
       {{'B',
         1,
         {"Slepačí vývar s rezancami", "Fazuľová polievka", "Paradajková polievka",
          "Šošovicová polievka"},
         "1,3,9",
         150,
         70,
         10,
         40},
        {'B',
         2,
         {"Brokolicový krém", "Hrachová polievka", "Kapustnica", "Zeleninová polievka"},
         "7,9",
         150,
         70,
         6,
         15},
        {'A',
         1,
         {"Vyprážaný bravčový rezeň", "Hovädzí guláš", "Pečená treska", "Sviečková na smotane"},
         "1,3,7",
         480,
         230,
         8,
         35},
        {'A',
         2,
         {"Kuracie prsia na prírodno", "Bryndzové halušky", "Morčacie soté", "Plnená paprika"},
         "1,7",
         450,
         210,
         5,
         22},
        {'A',
         3,
         {"Zeleninové rizoto", "Šošovicový prívarok s vajcom", "Cestoviny so syrom",
          "Zapekaný karfiol"},
         "1,3,7",
         420,
         200,
         3,
         12},
        {'C', 1, {"Zemiaková kaša", "Ryža", "Varené zemiaky", "Knedľa"}, "7", 90, 40, 12, 30},
        {'C', 2, {"Ryža", "Hranolky", "Tarhoňa", "Zemiakové pyré"}, "", 90, 40, 6, 14},
        {'D',
         1,
         {"Uhorkový šalát", "Miešaný zeleninový šalát", "Kapustový šalát", "Paradajkový šalát"},
         "",
         80,
         40,
         4,
         10},
        {'E',
         1,
         {"Ovocný kompót", "Jablkový koláč", "Puding", "Tvarohový koláč"},
         "1,3,7",
         110,
         60,
         1,
         8},
        {'F', 1, {"Minerálna voda 0,5 l"}, "", 60, -1, 20, 0}}},
      {"01",
       "V",
       "Večera",
       1020,
       1170,
       840,
       1,
       "",
       {{'B',
         1,
         {"Gulášová polievka", "Cesnačka", "Zeleninový vývar", "Frankfurtská polievka"},
         "1,9",
         150,
         70,
         5,
         10},
        {'A',
         1,
         {"Cestoviny s paradajkovou omáčkou", "Grilovaný syr, hranolky", "Rizoto s hubami",
          "Kuracie stehno, ryža"},
         "1,7",
         420,
         200,
         6,
         14},
        {'A',
         2,
         {"Zeleninový šalát so syrom", "Tuniakový šalát", "Šalát Caesar", "Grécky šalát"},
         "4,7",
         390,
         180,
         4,
         8},
        {'C', 1, {"Pečivo"}, "1", 30, 15, 10, 15}}},
      {"02",
       "D",
       "Desiata",
       570,
       600,
       840,
       1,
       "",
       {{'A',
         1,
         {"Rožok s maslom a šunkou", "Jogurt s müsli", "Chlieb s nátierkou", "Croissant"},
         "1,7",
         120,
         60,
         5,
         40},
        {'F', 1, {"Mlieko 0,25 l"}, "7", 40, 20, 10, 40}}},
      {"02",
       "O",
       "Obed",
       690,
       840,
       840,
       1,
       "Pri výdaji prosím ukážte kartu.",
       {{'B',
         1,
         {"Zeleninová polievka", "Rascová polievka", "Slepačí vývar", "Fazuľová polievka"},
         "9",
         100,
         50,
         5,
         120},
        {'A',
         1,
         {"Kurací rezeň, zemiaky", "Špagety bolonské", "Rybie prsty, kaša", "Buchtičky so šodó"},
         "1,3,4,7",
         300,
         150,
         6,
         110},
        {'A',
         2,
         {"Zeleninové lečo, ryža", "Syrové tašky", "Kuskus so zeleninou", "Pizza margherita"},
         "1,7",
         300,
         150,
         4,
         40},
        {'C', 1, {"Ovocie"}, "", 50, 20, 10, 80}}},
  };
  return Specs;
}

// ValidToOffset at or above 1000 stores no end date, and -1 stores yesterday, which makes that
// account expired. A diner with an empty Cards list gets no card rows and no guide line. Such a
// diner can still be the target of an order placed by someone else, as the 9001 seeds are.
struct TDinerSpec {
  const char* Pid;
  const char* Name;
  const char* Canteen;
  const char* AccountType;
  bool OrderingSelf;
  bool OrderingOthers;
  const char* PublicMsg;
  std::vector<const char*> Cards;
  int ValidToOffset; // days from today; 1000: no end
  const char* Guide;
};

const std::vector<TDinerSpec>& DinerSpecs() {
  static const std::vector<TDinerSpec> Specs = {
      {"1001",
       "Ján Novák",
       "01",
       "Z",
       true,
       false,
       "",
       {"1000000001"},
       1000,
       "breakfast and lunch ordered for today, lunch for tomorrow"},
      {"1002",
       "Mária Kováčová",
       "01",
       "Z",
       true,
       true,
       "",
       {"1000000002"},
       1000,
       "lunch for herself and one she ordered for her guest (two panels)"},
      {"1003",
       "Peter Horváth",
       "01",
       "Z",
       true,
       false,
       "Máte nezaplatené stravné za minulý mesiac.\r\nProsím, uhraďte ho v kancelárii.",
       {"1000000003"},
       1000,
       "lunch today, with a public message"},
      {"1004",
       "Lucia Vargová",
       "01",
       "S",
       true,
       false,
       "",
       {"1000000004"},
       1000,
       "no orders: no-order panel, then free food at subsidised prices"},
      {"1005",
       "Martin Tóth",
       "02",
       "S",
       true,
       false,
       "",
       {"1000000005"},
       1000,
       "snack and lunch in canteen 02 only"},
      {"1006",
       "Zuzana Nagyová",
       "01",
       "Z",
       true,
       false,
       "",
       {"1000000006"},
       1000,
       "breakfast already handed out, lunch and dinner open"},
      {"1007",
       "Tomáš Baláž",
       "01",
       "Z",
       true,
       false,
       "",
       {"1000000007"},
       1000,
       "lunch cancelled, dinner open"},
      {"1008",
       "Eva Molnárová",
       "01",
       "Z",
       true,
       true,
       "",
       {"1000000008"},
       1000,
       "lunch for herself and one ordered for Michal Szabó"},
      {"1009",
       "Michal Szabó",
       "01",
       "H",
       true,
       false,
       "",
       {"1000000009"},
       1000,
       "guest account: lunch ordered by a colleague, tomorrow's lunch offered on the exchange"},
      {"1010",
       "Katarína Lukáčová",
       "01",
       "S",
       true,
       false,
       "",
       {"1000000010"},
       1000,
       "breakfast, lunch and dinner today"},
      {"1011",
       "Jozef Kráľ",
       "01",
       "Z",
       true,
       false,
       "",
       {"1000000011"},
       -1,
       "account expired yesterday: sales are refused"},
      {"1012",
       "Anna Hudáková",
       "01",
       "Z",
       true,
       false,
       "",
       {"1000000012", "2000000012"},
       1000,
       "orders only for tomorrow (two cards)"},
      {"9001", "Ing. Peter Malý (hosť)", "01", "H", false, false, "", {}, 1000, ""},
  };
  return Specs;
}

// A seed whose OrderedBy differs from Pid is an order placed for another diner. Each Dishes pair
// is a category and number of a dish in that canteen's meal. State is applied after the order has
// been created.
struct TOrderSeed {
  const char* Pid;
  const char* OrderedBy;
  const char* Canteen;
  int DayOffset;
  const char* Meal;
  std::vector<std::pair<char, int>> Dishes;
  // Open leaves the order as CreateOrder stored it; each other state triggers one further call in
  // CreateDemoData.
  enum { Open, Delivered, Cancelled, Offered } State;
};

const std::vector<TOrderSeed>& OrderSeeds() {
  static const std::vector<TOrderSeed> Specs = {
      {"1001", "1001", "01", 0, "R", {{'A', 1}, {'C', 1}}, TOrderSeed::Open},
      {"1001", "1001", "01", 0, "O", {{'B', 1}, {'A', 1}, {'C', 1}}, TOrderSeed::Open},
      {"1001", "1001", "01", 1, "O", {{'B', 2}, {'A', 2}, {'C', 2}}, TOrderSeed::Open},
      {"1002", "1002", "01", 0, "O", {{'B', 1}, {'A', 2}, {'C', 2}}, TOrderSeed::Open},
      {"9001", "1002", "01", 0, "O", {{'B', 2}, {'A', 3}, {'C', 1}}, TOrderSeed::Open},
      {"9001", "1002", "01", 1, "O", {{'A', 1}}, TOrderSeed::Open},
      {"1003", "1003", "01", 0, "O", {{'B', 2}, {'A', 1}, {'C', 1}, {'D', 1}}, TOrderSeed::Open},
      {"1005", "1005", "02", 0, "D", {{'A', 1}, {'F', 1}}, TOrderSeed::Open},
      {"1005", "1005", "02", 0, "O", {{'B', 1}, {'A', 1}, {'C', 1}}, TOrderSeed::Open},
      {"1006", "1006", "01", 0, "R", {{'A', 2}, {'C', 2}}, TOrderSeed::Delivered},
      {"1006", "1006", "01", 0, "O", {{'A', 3}, {'C', 2}}, TOrderSeed::Open},
      {"1006", "1006", "01", 0, "V", {{'A', 1}}, TOrderSeed::Open},
      {"1007", "1007", "01", 0, "O", {{'A', 1}, {'C', 1}}, TOrderSeed::Cancelled},
      {"1007", "1007", "01", 0, "V", {{'B', 1}, {'A', 2}}, TOrderSeed::Open},
      {"1008", "1008", "01", 0, "O", {{'B', 1}, {'A', 1}}, TOrderSeed::Open},
      {"1009", "1008", "01", 0, "O", {{'A', 2}, {'C', 1}}, TOrderSeed::Open},
      {"1009", "1009", "01", 1, "O", {{'A', 2}}, TOrderSeed::Offered},
      {"1010", "1010", "01", 0, "R", {{'A', 1}, {'C', 1}}, TOrderSeed::Open},
      {"1010", "1010", "01", 0, "O", {{'B', 1}, {'A', 2}, {'C', 1}}, TOrderSeed::Open},
      {"1010", "1010", "01", 0, "V", {{'A', 1}, {'C', 1}}, TOrderSeed::Open},
      {"1012", "1012", "01", 1, "R", {{'A', 1}}, TOrderSeed::Open},
      {"1012", "1012", "01", 1, "O", {{'B', 1}, {'A', 1}, {'C', 1}}, TOrderSeed::Open},
  };
  return Specs;
}

// Runs inside the caller's transaction, so a failure on any insert leaves none of the catalogue
// behind.
void CreateCatalogue(TDatabase& ADb, TDay AToday) {
  ADb.Exec("INSERT INTO settings (key, value) VALUES ('api_version', '1.0'), "
           "('exchange_enabled', 'true');"
           "INSERT INTO terminals (code, password, name) VALUES "
           "('T01', 'zorbenu', 'Výdaj 1 - Závodná jedáleň'), "
           "('T02', 'zorbenu', 'Výdaj 2 - Školská jedáleň');"
           "INSERT INTO canteens (code, name, mandatory) VALUES "
           "('01', 'Závodná jedáleň', 0), ('02', 'Školská jedáleň', 1);"
           "INSERT INTO food_categories (code, name) VALUES ('A', 'Hlavné jedlo'), "
           "('B', 'Polievka'), ('C', 'Príloha'), ('D', 'Šalát'), ('E', 'Dezert'), "
           "('F', 'Nápoj');"
           "INSERT INTO account_types (code, name, limit_amount_day, limit_amount_month, "
           "limit_a, limit_b, limit_c, limit_d, limit_e, limit_f, claim_transfer) VALUES "
           "('Z', 'Zamestnanec', 500, 10000, 1, 1, 1, 0, 0, 0, 0), "
           "('S', 'Študent', 350, 7000, 1, 1, 1, 1, 0, 0, NULL), "
           "('H', 'Hosť', 0, 0, 0, 0, 0, 0, 0, 0, NULL);");
  for (int Offset = 0; Offset < DemoDays; ++Offset) {
    // Days are derived by adding the offset to today's day number, then converted to text for
    // binding.
    const std::string Day = DayToText(AToday + Offset);
    for (const auto& Meal : MealSpecs()) {
      // Nine placeholders are bound in order by BindAll. The notice is passed only on offset 0,
      // matching the spec's rule for notices.
      ADb.Prepare("INSERT INTO meals (canteen, day, code, name, minutes_start, minutes_end, "
                  "minutes_close, day_close, notice) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
          .BindAll(Meal.Canteen, Day, Meal.Code, Meal.Name, Meal.Start, Meal.End, Meal.Close,
                   Meal.DayClose, Offset == 0 ? Meal.Notice : "")
          .Run();
      for (const auto& Dish : Meal.Dishes) {
        // The cast and modulo keep the index inside Names for any day count. For example, offset 3
        // over two names gives index 1.
        const char* Name = Dish.Names[static_cast<std::size_t>(Offset) % Dish.Names.size()];
        // The dish code joins meal code, category and number: meal "O", category 'A', number 1
        // gives "O-A1".
        const std::string Code =
            std::string(Meal.Code) + "-" + Dish.Category + std::to_string(Dish.Number);
        // Only category 'A' dishes get the fixed description. A subsidised price below zero binds
        // as NULL, and the count pairs start equal to each other.
        ADb.Prepare("INSERT INTO menu_items (canteen, day, meal, category, number, code, name, "
                    "description, allergens, price_full, price_subv, order_count, order_remain, "
                    "free_count, free_remain) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .BindAll(Meal.Canteen, Day, Meal.Code, std::string(1, Dish.Category), Dish.Number, Code,
                     Name, Dish.Category == 'A' ? "porcia 150 g" : "", Dish.Allergens,
                     Dish.PriceFull,
                     Dish.PriceSubv < 0 ? std::optional<std::int64_t>()
                                        : std::optional<std::int64_t>(Dish.PriceSubv),
                     Dish.Ordered, Dish.Ordered, Dish.Free, Dish.Free)
            .Run();
      }
    }
  }
  // Every diner's account starts 365 days before today. NULLIF turns the empty string bound for
  // open-ended accounts into a NULL valid_to.
  for (const auto& Diner : DinerSpecs()) {
    ADb.Prepare("INSERT INTO customers (pid, name, canteen, account_type, ordering_self, "
                "ordering_others, public_msg, valid_from, valid_to) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULLIF(?, ''))")
        .BindAll(Diner.Pid, Diner.Name, Diner.Canteen, Diner.AccountType, Diner.OrderingSelf,
                 Diner.OrderingOthers, Diner.PublicMsg, DayToText(AToday - 365),
                 Diner.ValidToOffset >= 1000 ? std::string()
                                             : DayToText(AToday + Diner.ValidToOffset))
        .Run();
    // One cards row per card, each pointing at the same pid, so a diner with two cards is found by
    // either.
    for (const char* Card : Diner.Cards)
      ADb.Prepare("INSERT INTO cards (card, pid) VALUES (?, ?)").BindAll(Card, Diner.Pid).Run();
  }
}

} // namespace

void CreateDemoData(TDatabase& ADb, const TLocalTime& ANow, std::ostream& AGuide) {
  {
    // The catalogue is committed as its own unit before any order is created, because each order
    // needs its meals row through FindMeal. If a catalogue insert throws, the transaction's
    // destructor rolls it back.
    TTransaction Transaction(ADb);
    CreateCatalogue(ADb, ANow.Day);
    Transaction.Commit();
  }
  // Seeds are placed in table order. Later seeds for the same meal therefore see the portion
  // counts left by earlier ones, if CreateOrder updates them.
  for (const auto& Seed : OrderSeeds()) {
    TNewOrder Order;
    Order.Meal = *FindMeal(ADb, Seed.Canteen, ANow.Day + Seed.DayOffset, Seed.Meal);
    Order.Pid = Seed.Pid;
    Order.OrderedBy = Seed.OrderedBy;
    Order.Items = Seed.Dishes;
    const std::int64_t Id = CreateOrder(ADb, ANow, Order, std::nullopt, true);
    // The new id is turned into text to reload the full order record, which the delivery, cancel
    // and offer calls take.
    const TOrderRecord Stored = LoadOrder(ADb, ANow, std::to_string(Id));
    // Open seeds need no further call; the other three states each have exactly one call.
    if (Seed.State == TOrderSeed::Delivered)
      DeliverOrder(ADb, ANow, Stored);
    else if (Seed.State == TOrderSeed::Cancelled)
      CancelOrder(ADb, Stored, true);
    else if (Seed.State == TOrderSeed::Offered)
      OfferOrder(ADb, Stored, true);
  }

  // The guide starts with the two demo terminals and their shared password from the terminals
  // insert.
  AGuide << "demo: terminal T01 (canteen 01) or T02 (canteen 02), password zorbenu\n";
  // Prints only each diner's first card because of the break after the first line. A diner without
  // cards prints nothing.
  for (const auto& Diner : DinerSpecs())
    for (const char* Card : Diner.Cards) {
      AGuide << "demo: card " << Card << "  " << Diner.Name << ": " << Diner.Guide << "\n";
      break;
    }
  // This card number is held by no diner spec, so it tries the unknown-card path.
  AGuide << "demo: card 9999999999  unknown card\n";
  // Flushed so the guide is fully written before the caller goes on.
  AGuide.flush();
}

} // namespace refserver
