/*
 * Stores account data in a SQLite file behind the Database interface. One object plays both parts:
 * transact opens a transaction on its connection and passes itself to the caller's work as the
 * Transaction, whose query runs statements until the work returns or throws. The connection is
 * shared, so a mutex held for the whole transaction keeps threads apart. Values travel both ways
 * as text or null.
 */
#include <sqlite3.h>

#include <cctype>
#include <mutex>

#include "database.h"

namespace tavrelin::accounts {

namespace {

// "$1" placeholders become SQLite's numbered "?1" form.
std::string numberedPlaceholders(const std::string& sql) {
  std::string out;
  out.reserve(sql.size());
  for (std::size_t i = 0; i < sql.size(); ++i) {
    // Replaces just the '$'; the digits follow as ordinary characters in later rounds, so "id =
    // $12" becomes "id = ?12". A '$' without a digit after it stays.
    if (sql[i] == '$' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
      out += '?';
    } else {
      out += sql[i];
    }
  }
  return out;
}

class SqliteDatabase final : public Database, private Transaction {
 public:
  explicit SqliteDatabase(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      // SQLite can hand back a handle even when opening fails, and the destructor does not run
      // after a throwing constructor. The message is copied first because it belongs to the
      // handle.
      sqlite3_close(db_);
      db_ = nullptr;
      throw DatabaseError("The account database could not be opened: " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    // SQLite keeps this setting per connection and ignores a change inside a transaction, so it is
    // made here.
    exec("PRAGMA foreign_keys=ON");
  }
  ~SqliteDatabase() override { sqlite3_close(db_); }

  void transact(const std::function<void(Transaction&)>& work) override {
    // The mutex is not recursive: work must not call transact again.
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock at the start, so work that reads first cannot fail later when
    // it turns to writing.
    exec("BEGIN IMMEDIATE");
    try {
      work(*this);
      exec("COMMIT");
    } catch (...) {
      // The result is ignored so that the caller sees the first error, not one from the rollback.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

 private:
  Rows query(const std::string& sql, const Params& params) override {
    sqlite3_stmt* stmt = nullptr;
    const std::string text = numberedPlaceholders(sql);
    if (sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &stmt, nullptr) != SQLITE_OK) {
      throw DatabaseError(std::string("statement failed: ") + sqlite3_errmsg(db_));
    }
    // Finalises the statement on return and on every throw below.
    struct Finalise {
      sqlite3_stmt* s;
      ~Finalise() { sqlite3_finalize(s); }
    } finalise{stmt};
    for (std::size_t i = 0; i < params.size(); ++i) {
      // SQLite counts parameters from 1, so params[0] fills "?1".
      const int index = static_cast<int>(i + 1);
      const int rc = params[i] ? sqlite3_bind_text(stmt, index, params[i]->data(), static_cast<int>(params[i]->size()),
                                                   SQLITE_TRANSIENT)
                               : sqlite3_bind_null(stmt, index);
      if (rc != SQLITE_OK) throw DatabaseError("parameter could not be bound");
    }
    Rows rows;
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) throw DatabaseError(std::string("statement failed: ") + sqlite3_errmsg(db_));
      Row row;
      const int columns = sqlite3_column_count(stmt);
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
          row.values.emplace_back(std::nullopt);
        } else {
          // The text call must come before the byte count, because it may convert the value: an
          // integer 42 becomes "42" with 2 bytes.
          const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          row.values.emplace_back(std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  void exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : "unknown error";
      sqlite3_free(error);
      throw DatabaseError("statement failed: " + message);
    }
  }

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Database> openSqlite(const std::string& path) { return std::make_unique<SqliteDatabase>(path); }

}  // namespace tavrelin::accounts
