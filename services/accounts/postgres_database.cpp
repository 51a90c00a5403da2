/*
 * Runs the account service's transactions on PostgreSQL through libpqxx, over one connection that
 * is opened at construction and reopened after a loss. transact hands the caller's function an
 * adapter around a pqxx::work, commits when the function returns and turns pqxx errors into
 * DatabaseError. A mutex is held for the whole transaction, so transactions run one after another.
 */
#include <mutex>
#include <pqxx/pqxx>

#include "database.h"

namespace tavrelin::accounts {

namespace {

class PostgresTransaction final : public Transaction {
 public:
  explicit PostgresTransaction(pqxx::work& work) : work_(work) {}
  Rows query(const std::string& sql, const Params& params) override {
    std::vector<const char*> raw;
    raw.reserve(params.size());
    // The array only points into params, whose strings must stay alive until the statement has
    // run; an absent value becomes a null pointer, which is sent as SQL NULL.
    for (const auto& p : params) raw.push_back(p ? p->c_str() : nullptr);
    const pqxx::result result = work_.exec_params(sql, pqxx::prepare::make_dynamic_params(raw));
    Rows rows;
    rows.reserve(result.size());
    for (const auto& r : result) {
      Row row;
      for (const auto& field : r) {
        if (field.is_null()) {
          row.values.emplace_back(std::nullopt);
        } else {
          row.values.emplace_back(std::string(field.c_str(), field.size()));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

 private:
  pqxx::work& work_;
};

class PostgresDatabase final : public Database {
 public:
  explicit PostgresDatabase(std::string connection) : connection_(std::move(connection)) { connect(); }

  // The mutex is not recursive, so work must not call transact again. An exception from work skips
  // the commit, and the destructor of tx then rolls back.
  void transact(const std::function<void(Transaction&)>& work) override {
    std::lock_guard lock(mutex_);
    try {
      if (!conn_ || !conn_->is_open()) connect();
      pqxx::work tx(*conn_);
      PostgresTransaction adapter(tx);
      work(adapter);
      tx.commit();
    } catch (const pqxx::broken_connection& e) {
      conn_.reset();
      throw DatabaseError(std::string("database connection lost: ") + e.what());
    } catch (const pqxx::sql_error& e) {
      // The connection is kept here, since a refused statement leaves it usable. This handler must
      // stand before the one for pqxx::failure, the base class of both errors caught above it.
      throw DatabaseError(std::string("statement failed: ") + e.what());
    } catch (const pqxx::failure& e) {
      conn_.reset();
      throw DatabaseError(std::string("database failure: ") + e.what());
    }
  }

 private:
  void connect() {
    try {
      conn_ = std::make_unique<pqxx::connection>(connection_);
    } catch (const std::exception& e) {
      conn_.reset();
      throw DatabaseError(std::string("The account database could not be reached: ") + e.what());
    }
  }

  std::string connection_;
  std::unique_ptr<pqxx::connection> conn_;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Database> openPostgres(const std::string& connection) {
  return std::make_unique<PostgresDatabase>(connection);
}

}  // namespace tavrelin::accounts
