/*
 * Gives each test case a fresh database, its own folder and an account service called directly,
 * without a network. `SetUp` prepares the database and settings and then builds the service
 * through `restart`, which tests can call again to change settings over the same data. The request
 * helpers go through `call`, which fills in the usual headers and parses the reply. The connection
 * string and scratch folder are shared by the whole process.
 */
#include "service_fixture.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "crypto.h"

namespace tavrelin::accounts::testing {

// Returns a reference so the test environment can fill it in before the first case reads it.
std::string& postgresConnection() {
  static std::string value;
  return value;
}

// The process id in the path keeps simultaneous runs apart. The folder is created on the first
// call and stays the same afterwards.
std::filesystem::path scratchFolder() {
  static const std::filesystem::path folder = [] {
    const char* base = std::getenv("TAVRELIN_ACCOUNTS_TEST_WORK");
    std::filesystem::path p = base ? base : std::filesystem::current_path() / "accounts-test-work";
    p /= std::to_string(::getpid());
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

void ServiceTest::SetUp() {
  // Static, so the number grows across all cases in the process: case-1, case-2 and so on.
  static int counter = 0;
  folder_ = scratchFolder() / ("case-" + std::to_string(++counter));
  std::filesystem::create_directories(folder_);
  std::unique_ptr<Database> inner;
  if (GetParam() == "sqlite") {
    inner = openSqlite((folder_ / "accounts.db").string());
  } else {
    ASSERT_FALSE(postgresConnection().empty()) << "the PostgreSQL cluster did not start";
    inner = openPostgres(postgresConnection());
    // SQLite cases get a new file each, but PostgreSQL cases share one database. Its tables are
    // dropped so that the migration below starts from nothing.
    inner->transact([](Transaction& tx) {
      for (const char* table : {"users", "access_tokens", "refresh_tokens", "recovery_tokens", "organisations",
                                "organisation_members", "invitations", "programmes"}) {
        tx.query(std::string("DROP TABLE IF EXISTS ") + table);
      }
    });
  }
  inner->migrate();
  // The wrapper takes over the database, and `db_` is shared so that it outlives each service that
  // `restart` replaces.
  db_ = std::make_shared<SwitchableDatabase>(std::move(inner));
  settings_.publicKey = kPublicKey;
  settings_.allowedOrigins = {kOrigin, "http://127.0.0.1:4173"};
  settings_.passwordCost = minimumPasswordCost();
  settings_.signInAttempts = 5;
  settings_.signInWindowSeconds = 60;
  settings_.recoveryRedirectPrefix = kResetPage;
  settings_.mailOutbox = (folder_ / "outbox").string();
  std::filesystem::create_directories(settings_.mailOutbox);
  restart([](ServiceSettings&) {});
}

// Changes are made to the stored settings, so they add up over several restarts. Accounts and
// tokens in `db_` survive, while anything the old service held in memory is gone. The clock
// callback reads `clock_` at each call, so a test can move time without a restart.
void ServiceTest::restart(const std::function<void(ServiceSettings&)>& change) {
  change(settings_);
  service_ = std::make_unique<AccountService>(
      db_, settings_,
      [this](const std::string& line) {
        // The lock allows log lines to arrive from several threads.
        std::lock_guard lock(logMutex_);
        log_.push_back(line);
      },
      [this] { return clock_; });
}

Answer ServiceTest::call(const std::string& method, const std::string& target, const json& body,
                         const std::string& token, std::map<std::string, std::string> headers) {
  Request request;
  request.method = method;
  request.target = target;
  request.remoteAddress = "192.0.2.10";
  request.headers = std::move(headers);
  // Defaults are added only when the test gave no value, so a test can send a wrong key or origin.
  // A non-empty token, by contrast, replaces a given authorization header.
  if (!request.headers.count("apikey")) request.headers["apikey"] = kPublicKey;
  if (!request.headers.count("origin")) request.headers["origin"] = kOrigin;
  if (!token.empty()) request.headers["authorization"] = "Bearer " + token;
  if (!body.is_null()) {
    request.body = body.dump();
    request.headers["content-type"] = "application/json";
  }
  const Response response = service_->handle(request);
  Answer answer;
  answer.status = response.status;
  answer.headers = response.headers;
  // An empty body becomes null, and text that is not JSON becomes a discarded value without
  // throwing.
  answer.body = response.body.empty() ? json() : json::parse(response.body, nullptr, false);
  return answer;
}

ServiceTest::Account ServiceTest::signUp(const std::string& email, const std::string& organisation,
                                         const json& extraData) {
  json data = {{"account_intent", "create_organisation"},
               {"organisation_name", organisation},
               {"time_zone", "Europe/London"},
               {"terms_version", "pilot-2026-09-22"},
               {"privacy_version", "pilot-2026-09-22"},
               {"consented_at", "2026-12-15T12:00:00.000Z"}};
  // Top-level keys in `extraData` replace the defaults: passing {"time_zone": "UTC"} changes the
  // zone and keeps the rest.
  data.update(extraData);
  Account account{email, "correct horse " + email, "", "", ""};
  const Answer a = post("/auth/v1/signup", {{"email", email}, {"password", account.password}, {"data", data}});
  EXPECT_EQ(a.status, 200) << a.body.dump();
  account.access = a.body.value("access_token", "");
  account.refresh = a.body.value("refresh_token", "");
  if (a.body.contains("user")) account.userId = a.body["user"].value("id", "");
  return account;
}

std::string ServiceTest::firstOrganisation(const Account& account) {
  const Answer a = rpc("list_my_organisations", json::object(), account.access);
  // Any unexpected reply gives an empty id, which the calling test has to check.
  if (a.status != 200 || !a.body.is_array() || a.body.empty()) return {};
  return a.body[0].value("organisation_id", "");
}

}  // namespace tavrelin::accounts::testing
