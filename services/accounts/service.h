#pragma once
// The account service's requests and answers, independent of the network:
// the server hands every parsed HTTPS request to `AccountService::handle`.
//
//   /auth/v1/signup, /auth/v1/token?grant_type=password|refresh_token,
//   /auth/v1/user, /auth/v1/recover
//   /rest/v1/rpc/<procedure>
//   /rest/v1/organisation_members, /rest/v1/organisations, /rest/v1/programmes
//
// Every answer that reads or writes organisation data is limited to the
// organisations the bearer belongs to, with the role the operation needs.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "crypto.h"
#include "database.h"
#include "rate_limiter.h"

namespace tavrelin::accounts {

struct ServiceSettings {
  // The public client key every request must carry in `apikey`.
  std::string publicKey;
  // Browser origins allowed to call the service (CORS).
  std::vector<std::string> allowedOrigins;
  int accessTokenSeconds = 3600;
  int refreshTokenDays = 30;
  int invitationDays = 14;
  // Sign-in attempts allowed per e-mail address and per client address in the window.
  int signInAttempts = 10;
  int signInWindowSeconds = 300;
  // Addresses a recovery e-mail may send the user back to must start with this.
  std::string recoveryRedirectPrefix;
  // Folder where recovery e-mails are written for the mail system to send; empty: none.
  std::string mailOutbox;
  PasswordCost passwordCost = interactivePasswordCost();
};

struct Request {
  std::string method;
  // Path and query, as received ("/auth/v1/token?grant_type=password").
  std::string target;
  // Header names in lower case.
  std::map<std::string, std::string> headers;
  std::string body;
  // The client's network address, for rate limiting.
  std::string remoteAddress;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// One line per request: method, path without its query, status, duration.
// Never headers, bodies or queries.
using LogSink = std::function<void(const std::string& line)>;

class AccountService {
 public:
  AccountService(std::shared_ptr<Database> database, ServiceSettings settings, LogSink log,
                 std::function<std::int64_t()> clockMs = {});

  Response handle(const Request& request);

  const ServiceSettings& settings() const { return settings_; }

 private:
  struct Caller;
  Response route(const Request& request);
  Response signUp(const Request& request);
  Response token(const Request& request, const std::string& grantType);
  Response readUser(const Request& request);
  Response recover(const Request& request, const std::string& redirectTo);
  Response rpc(const Request& request, const std::string& name);
  Response table(const Request& request, const std::string& name, const std::multimap<std::string, std::string>& query);

  std::string issueSession(Transaction& tx, const std::string& userId, const std::string& email,
                           const std::string& metadata);
  bool authenticate(const Request& request, Caller& caller);
  std::int64_t now() const;
  void writeRecoveryMail(const std::string& email, const std::string& link) const;

  std::shared_ptr<Database> db_;
  ServiceSettings settings_;
  LogSink log_;
  std::function<std::int64_t()> clock_;
  RateLimiter byEmail_;
  RateLimiter byAddress_;
  std::string dummyHash_;
};

}  // namespace tavrelin::accounts
