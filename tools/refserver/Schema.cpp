/*
 * Creates the SQLite tables for the server's state: settings, terminals, canteens, food
 * categories, meals and their menu items, account types, customers and their cards, orders with
 * their rows, and published files. Every CREATE uses IF NOT EXISTS, so running it on an existing
 * database keeps the data and only adds tables that are missing. DatabaseIsEmpty reports whether
 * any canteen exists yet.
 */
#include "Schema.h"

#include "Database.h"

namespace refserver {

// Money columns hold cents. Days are "yyyy-mm-dd" texts, which sort as dates.
void CreateSchema(TDatabase& ADb) {
  // In menu_items, order_count and order_remain track ordered portions, and free_count and
  // free_remain track the free sale; the order functions move these counters. Both price columns
  // may be NULL. Orders and menu items point to a meal through canteen, day and code, which is the
  // meals primary key.
  ADb.Exec(R"SQL(
CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS terminals (
  code TEXT PRIMARY KEY,
  password TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS canteens (
  code TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  mandatory INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS food_categories (
  code TEXT PRIMARY KEY,
  name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS meals (
  canteen TEXT NOT NULL REFERENCES canteens(code),
  day TEXT NOT NULL,
  code TEXT NOT NULL,
  name TEXT NOT NULL,
  minutes_start INTEGER NOT NULL,
  minutes_end INTEGER NOT NULL,
  minutes_close INTEGER NOT NULL,
  day_close INTEGER NOT NULL DEFAULT 0,
  finished INTEGER NOT NULL DEFAULT 0,
  notice TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (canteen, day, code));
CREATE TABLE IF NOT EXISTS menu_items (
  id INTEGER PRIMARY KEY,
  canteen TEXT NOT NULL,
  day TEXT NOT NULL,
  meal TEXT NOT NULL,
  category TEXT NOT NULL,
  number INTEGER NOT NULL,
  code TEXT NOT NULL,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  allergens TEXT NOT NULL DEFAULT '',
  price_full INTEGER,
  price_subv INTEGER,
  order_count INTEGER NOT NULL DEFAULT 0,
  order_remain INTEGER NOT NULL DEFAULT 0,
  free_count INTEGER NOT NULL DEFAULT 0,
  free_remain INTEGER NOT NULL DEFAULT 0,
  UNIQUE (canteen, day, meal, category, number),
  FOREIGN KEY (canteen, day, meal) REFERENCES meals(canteen, day, code));
CREATE TABLE IF NOT EXISTS account_types (
  code TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  limit_amount_day INTEGER NOT NULL DEFAULT 0,
  limit_amount_month INTEGER NOT NULL DEFAULT 0,
  limit_a INTEGER NOT NULL DEFAULT 0,
  limit_b INTEGER NOT NULL DEFAULT 0,
  limit_c INTEGER NOT NULL DEFAULT 0,
  limit_d INTEGER NOT NULL DEFAULT 0,
  limit_e INTEGER NOT NULL DEFAULT 0,
  limit_f INTEGER NOT NULL DEFAULT 0,
  claim_transfer INTEGER);
CREATE TABLE IF NOT EXISTS customers (
  pid TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  canteen TEXT NOT NULL DEFAULT '',
  account_type TEXT NOT NULL DEFAULT '',
  ordering_self INTEGER NOT NULL DEFAULT 1,
  ordering_others INTEGER NOT NULL DEFAULT 0,
  public_msg TEXT NOT NULL DEFAULT '',
  valid_from TEXT,
  valid_to TEXT);
CREATE TABLE IF NOT EXISTS cards (
  card TEXT PRIMARY KEY,
  pid TEXT NOT NULL REFERENCES customers(pid));
CREATE TABLE IF NOT EXISTS orders (
  id INTEGER PRIMARY KEY,
  day TEXT NOT NULL,
  canteen TEXT NOT NULL,
  meal TEXT NOT NULL,
  pid TEXT NOT NULL REFERENCES customers(pid),
  ordered_by TEXT NOT NULL,
  card TEXT NOT NULL DEFAULT '',
  price INTEGER NOT NULL,
  storno INTEGER NOT NULL DEFAULT 0,
  exchange INTEGER NOT NULL DEFAULT 0,
  delivered INTEGER NOT NULL DEFAULT 0,
  free_sale INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  delivered_at TEXT,
  FOREIGN KEY (canteen, day, meal) REFERENCES meals(canteen, day, code));
CREATE TABLE IF NOT EXISTS order_rows (
  order_id INTEGER NOT NULL REFERENCES orders(id),
  position INTEGER NOT NULL,
  menu_item INTEGER NOT NULL REFERENCES menu_items(id),
  subsidised INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (order_id, position));
CREATE TABLE IF NOT EXISTS files (
  folder TEXT NOT NULL,
  name TEXT NOT NULL,
  data BLOB NOT NULL,
  time TEXT NOT NULL,
  PRIMARY KEY (folder, name));
)SQL");
}

// Only canteens are counted, so a database with other rows but no canteen still counts as empty.
// The result is false if the query yields no row.
bool DatabaseIsEmpty(TDatabase& ADb) {
  auto Query = ADb.Prepare("SELECT COUNT(*) FROM canteens");
  return Query.Step() && Query.Int(0) == 0;
}

} // namespace refserver
