#pragma once

namespace refserver {

class TDatabase;

// Creates the tables the server needs; leaves an existing database as it is.
void CreateSchema(TDatabase& ADb);
// True when the database holds no canteen yet (a new file).
bool DatabaseIsEmpty(TDatabase& ADb);

} // namespace refserver
