#pragma once
// Runs the account service's requests against a real database: a fresh
// SQLite file, or the private PostgreSQL cluster that the test program
// starts (tests/accounts/postgres_cluster.sh).

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "database.h"
#include "service.h"

namespace tavrelin::accounts::testing {

using nlohmann::json;

inline const std::string kPublicKey = "tvl_pub_test_0123456789abcdefghijklmnopqrstu";
inline const std::string kOrigin = "tavrelin://localhost";
inline const std::string kResetPage = "https://tavrelin.test/account/reset-password";

// The PostgreSQL connection string, set by the test program's environment.
std::string& postgresConnection();
std::filesystem::path scratchFolder();

struct Answer {
  int status = 0;
  json body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string header(const std::string& name) const {
    for (const auto& [n, v] : headers) {
      if (n == name) return v;
    }
    return {};
  }
};

// A database whose every call can be made to fail (for the 5xx answers).
class SwitchableDatabase : public Database {
 public:
  explicit SwitchableDatabase(std::unique_ptr<Database> inner) : inner_(std::move(inner)) {}
  void transact(const std::function<void(Transaction&)>& work) override {
    if (failing) throw DatabaseError("connection refused");
    inner_->transact(work);
  }
  std::atomic<bool> failing{false};

 private:
  std::unique_ptr<Database> inner_;
};

class ServiceTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override;

  // Rebuilds the service, for tests that change its settings.
  void restart(const std::function<void(ServiceSettings&)>& change);

  Answer call(const std::string& method, const std::string& target, const json& body = nullptr,
              const std::string& token = {}, std::map<std::string, std::string> headers = {});
  Answer post(const std::string& target, const json& body, const std::string& token = {}) {
    return call("POST", target, body, token);
  }
  Answer rpc(const std::string& name, const json& body, const std::string& token) {
    return call("POST", "/rest/v1/rpc/" + name, body, token);
  }

  struct Account {
    std::string email, password, access, refresh, userId;
  };
  Account signUp(const std::string& email, const std::string& organisation = "Main hall",
                 const json& extraData = json::object());
  std::string firstOrganisation(const Account& account);

  std::shared_ptr<SwitchableDatabase> db_;
  ServiceSettings settings_;
  std::unique_ptr<AccountService> service_;
  std::int64_t clock_ = 1'780'000'000'000;
  std::mutex logMutex_;
  std::vector<std::string> log_;
  std::filesystem::path folder_;
};

}  // namespace tavrelin::accounts::testing
