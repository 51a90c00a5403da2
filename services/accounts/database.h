#pragma once
// The one storage interface of the account service: parameterised SQL with
// $1, $2, ... placeholders, run on PostgreSQL or SQLite. Every value travels
// as a parameter, never inside the statement text. Values come back as text
// (or no value for NULL), whatever the column type.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrelin::accounts {

using Value = std::optional<std::string>;
using Params = std::vector<Value>;

struct Row {
  std::vector<Value> values;
  const Value& operator[](std::size_t i) const { return values.at(i); }
  std::string text(std::size_t i) const { return values.at(i).value_or(std::string()); }
};
using Rows = std::vector<Row>;

// Raised when the database cannot be reached or a statement fails; the
// service answers it with 503.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A unit of work: every statement run through it commits or rolls back together.
class Transaction {
 public:
  virtual ~Transaction() = default;
  virtual Rows query(const std::string& sql, const Params& params = {}) = 0;
};

class Database {
 public:
  virtual ~Database() = default;
  // Runs `work` in one transaction; commits when it returns, rolls back when
  // it throws (and rethrows). Calls are serialised.
  virtual void transact(const std::function<void(Transaction&)>& work) = 0;
  // Creates the tables when they are missing.
  void migrate();
};

// "sqlite:<path>" or a PostgreSQL connection string ("postgresql://...",
// "host=... dbname=..."). Throws DatabaseError when it cannot open.
std::unique_ptr<Database> openDatabase(const std::string& address);
std::unique_ptr<Database> openSqlite(const std::string& path);
std::unique_ptr<Database> openPostgres(const std::string& connection);

}  // namespace tavrelin::accounts
