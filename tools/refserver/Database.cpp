/*
 * Wraps the SQLite C interface. TDatabase owns one connection, TStatement owns one prepared
 * statement on it, and TTransaction brackets a write transaction. Parameters are bound by
 * one-based index, and columns are read by zero-based index after Step returned true. Each failing
 * call throws TDatabaseError with SQLite's message.
 */
#include "Database.h"

#include <sqlite3.h>

namespace refserver {

namespace {

// Marked noreturn so Step needs no return after its final call.
[[noreturn]] void Fail(sqlite3* ADb, const std::string& AWhat) {
  throw TDatabaseError(AWhat + ": " + (ADb ? sqlite3_errmsg(ADb) : "no connection"));
}

} // namespace

TStatement::TStatement(sqlite3* ADb, const std::string& ASql) : FDb(ADb) {
  // With a null tail pointer only the first SQL statement in ASql is compiled.
  if (sqlite3_prepare_v2(FDb, ASql.c_str(), static_cast<int>(ASql.size()), &FStatement, nullptr) !=
      SQLITE_OK)
    Fail(FDb, "prepare");
}

TStatement::~TStatement() {
  sqlite3_finalize(FStatement);
}

TStatement& TStatement::Bind(int AIndex, const std::string& AValue) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries may be passed. Returning *this
  // lets binds be chained.
  if (sqlite3_bind_text(FStatement, AIndex, AValue.data(), static_cast<int>(AValue.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK)
    Fail(FDb, "bind");
  return *this;
}

TStatement& TStatement::Bind(int AIndex, std::int64_t AValue) {
  if (sqlite3_bind_int64(FStatement, AIndex, AValue) != SQLITE_OK)
    Fail(FDb, "bind");
  return *this;
}

TStatement& TStatement::Bind(int AIndex, const std::optional<std::int64_t>& AValue) {
  if (!AValue) {
    if (sqlite3_bind_null(FStatement, AIndex) != SQLITE_OK)
      Fail(FDb, "bind");
    return *this;
  }
  return Bind(AIndex, *AValue);
}

TStatement& TStatement::BindBlob(int AIndex, const std::string& ABytes) {
  if (sqlite3_bind_blob64(FStatement, AIndex, ABytes.data(), ABytes.size(), SQLITE_TRANSIENT) !=
      SQLITE_OK)
    Fail(FDb, "bind");
  return *this;
}

bool TStatement::Step() {
  const int Result = sqlite3_step(FStatement);
  if (Result == SQLITE_ROW)
    return true;
  if (Result == SQLITE_DONE)
    return false;
  // Any other result, such as a database still busy after the timeout or a violated constraint,
  // throws.
  Fail(FDb, "step");
}

std::string TStatement::Text(int AColumn) const {
  const auto* Value = sqlite3_column_text(FStatement, AColumn);
  // A NULL column yields an empty string. The length comes from the byte count, so embedded zero
  // bytes are kept.
  return Value ? std::string(reinterpret_cast<const char*>(Value),
                             static_cast<std::size_t>(sqlite3_column_bytes(FStatement, AColumn)))
               : std::string();
}

std::int64_t TStatement::Int(int AColumn) const {
  // NULL reads as 0 here; OptionalInt tells NULL apart.
  return sqlite3_column_int64(FStatement, AColumn);
}

bool TStatement::IsNull(int AColumn) const {
  return sqlite3_column_type(FStatement, AColumn) == SQLITE_NULL;
}

std::optional<std::int64_t> TStatement::OptionalInt(int AColumn) const {
  if (IsNull(AColumn))
    return std::nullopt;
  return Int(AColumn);
}

std::string TStatement::Blob(int AColumn) const {
  const void* Data = sqlite3_column_blob(FStatement, AColumn);
  const int Size = sqlite3_column_bytes(FStatement, AColumn);
  return Data ? std::string(static_cast<const char*>(Data), static_cast<std::size_t>(Size))
              : std::string();
}

TDatabase::TDatabase(const std::string& APath) {
  if (sqlite3_open_v2(APath.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // SQLite may return a handle even when opening fails, so it is closed. A null handle means
    // allocation failed.
    const std::string Message = FDb ? sqlite3_errmsg(FDb) : "out of memory";
    sqlite3_close(FDb);
    FDb = nullptr;
    throw TDatabaseError("cannot open database " + APath + ": " + Message);
  }
  // Waits up to 2000 ms for another connection's lock before failing as busy. Foreign keys are
  // enabled per connection.
  sqlite3_busy_timeout(FDb, 2000);
  Exec("PRAGMA foreign_keys = ON");
}

TDatabase::~TDatabase() {
  sqlite3_close(FDb);
}

void TDatabase::Exec(const std::string& ASql) {
  char* Error = nullptr;
  if (sqlite3_exec(FDb, ASql.c_str(), nullptr, nullptr, &Error) != SQLITE_OK) {
    const std::string Message = Error ? Error : "unknown error";
    sqlite3_free(Error);
    throw TDatabaseError(Message);
  }
}

std::int64_t TDatabase::LastInsertId() const {
  return sqlite3_last_insert_rowid(FDb);
}

TTransaction::TTransaction(TDatabase& ADb) : FDb(ADb) {
  // IMMEDIATE takes the write lock up front, so a later write in the transaction cannot fail on a
  // lock taken in between.
  FDb.Exec("BEGIN IMMEDIATE");
}

TTransaction::~TTransaction() {
  // Without a successful Commit the changes are rolled back. An error is swallowed because a
  // destructor must not throw.
  if (!FDone) {
    try {
      FDb.Exec("ROLLBACK");
    } catch (const TDatabaseError&) {
      // The connection already ended the transaction; nothing is left to undo.
    }
  }
}

void TTransaction::Commit() {
  FDb.Exec("COMMIT");
  // Set only after COMMIT succeeds, so a failed commit is still rolled back by the destructor.
  FDone = true;
}

} // namespace refserver
