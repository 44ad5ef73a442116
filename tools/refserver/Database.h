#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace refserver {

class TDatabaseError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One prepared statement. Values bind by position, starting at 1.
class TStatement {
public:
  TStatement(sqlite3* ADb, const std::string& ASql);
  ~TStatement();
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  TStatement& Bind(int AIndex, const std::string& AValue);
  TStatement& Bind(int AIndex, const char* AValue) { return Bind(AIndex, std::string(AValue)); }
  TStatement& Bind(int AIndex, std::int64_t AValue);
  TStatement& Bind(int AIndex, int AValue) {
    return Bind(AIndex, static_cast<std::int64_t>(AValue));
  }
  TStatement& Bind(int AIndex, bool AValue) { return Bind(AIndex, AValue ? 1 : 0); }
  TStatement& Bind(int AIndex, const std::optional<std::int64_t>& AValue);
  TStatement& BindBlob(int AIndex, const std::string& ABytes);

  // Binds all values in order, from position 1.
  template <typename... TArgs> TStatement& BindAll(const TArgs&... AValues) {
    int Index = 0;
    (Bind(++Index, AValues), ...);
    return *this;
  }

  // Next row: true while there is one. A statement without result rows runs on the first call.
  bool Step();
  void Run() { Step(); }

  std::string Text(int AColumn) const;
  std::int64_t Int(int AColumn) const;
  bool IsNull(int AColumn) const;
  std::optional<std::int64_t> OptionalInt(int AColumn) const;
  std::string Blob(int AColumn) const;

private:
  sqlite3* FDb;
  sqlite3_stmt* FStatement = nullptr;
};

// The server's single connection. Every command takes Lock() for its whole run, which keeps
// one terminal's order from interleaving with another's.
class TDatabase {
public:
  explicit TDatabase(const std::string& APath);
  ~TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  void Exec(const std::string& ASql);
  TStatement Prepare(const std::string& ASql) { return TStatement(FDb, ASql); }
  std::int64_t LastInsertId() const;
  std::mutex& Lock() { return FMutex; }

private:
  sqlite3* FDb = nullptr;
  std::mutex FMutex;
};

// All or nothing: rolled back unless Commit() was reached, so a refused order leaves no trace.
class TTransaction {
public:
  explicit TTransaction(TDatabase& ADb);
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;
  void Commit();

private:
  TDatabase& FDb;
  bool FDone = false;
};

} // namespace refserver
