#pragma once

#include "ServerClock.h"

#include <ostream>

namespace refserver {

class TDatabase;

// Fills an empty database with two canteens, their meal periods from today on with menus,
// portions and prices, a dozen diners with cards and orders, and the demo terminals.
// Writes a short guide (terminal credentials, which card shows what) to AGuide.
void CreateDemoData(TDatabase& ADb, const TLocalTime& ANow, std::ostream& AGuide);

} // namespace refserver
