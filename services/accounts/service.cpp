/*
 * Answers the requests of the account service from the database, as JSON. handle checks the API
 * key, adds headers and turns exceptions into status 500 or 503; route picks the method by path
 * and verb. readUser, rpc and table first let authenticate turn the bearer token into a Caller,
 * and the role stored in organisation_members then decides what that caller may see or change.
 * Database work sits in transact callbacks, which leave their result in captured variables for the
 * code after them. The rate limiters and the dummy hash are shared between requests.
 */
#include "service.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>

#include "http_text.h"

namespace tavrelin::accounts {

using nlohmann::json;

// Filled by authenticate from the users row behind an access token, so id and email are the stored
// ones and never come from the request body. metadata is still JSON text.
struct AccountService::Caller {
  std::string id;
  std::string email;
  std::string metadata;
};

namespace {

// Checked before a password from a request reaches hashPassword or verifyPassword, so neither has
// to work on more than 1024 bytes of it.
constexpr std::size_t kMaxPasswordLength = 1024;
constexpr std::size_t kMaxRowsPerUpload = 2000;
// Sign-up copies these keys from the client's data object and drops the others, so a client cannot
// store fields of its own choosing.
const std::set<std::string> kMetadataKeys = {"account_intent", "organisation_name", "invited_organisation_name",
                                             "time_zone",      "terms_version",     "privacy_version",
                                             "consented_at"};
// "owner" is absent, so neither an invitation nor a role change can hand out ownership;
// createOrganisation is where that role is written.
const std::set<std::string> kAssignableRoles = {"admin", "planner", "operator", "viewer"};

Response jsonAnswer(int status, const json& body) {
  Response r;
  r.status = status;
  r.body = body.dump();
  return r;
}

Response noContent() {
  Response r;
  r.status = 204;
  return r;
}

// Failures carry their reason in `message` (data and procedures) or in
// `error` + `error_description` / `msg` (authentication), as callers expect.
Response fail(int status, const std::string& message) { return jsonAnswer(status, {{"code", status}, {"message", message}}); }
Response authFail(int status, const std::string& error, const std::string& description) {
  return jsonAnswer(status, {{"error", error}, {"error_description", description}, {"msg", description}});
}

// An empty body counts as {}, so calls without arguments need none. Broken JSON does not throw but
// gives a discarded value, for which is_object() and is_array() are false; callers must test one
// of them before they use the result.
json parseBody(const std::string& body) {
  if (body.empty()) return json::object();
  return json::parse(body, nullptr, false);
}

// A missing key and a value that is not a string both give an empty string, so callers treat the
// two alike as "not given".
std::string stringField(const json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// name must be in lower case, because the server stores header names that way and the lookup is
// exact.
std::string headerValue(const Request& request, const std::string& name) {
  const auto it = request.headers.find(name);
  return it == request.headers.end() ? std::string() : it->second;
}

// PostgREST-style "eq.<value>" filter; empty when absent or of another kind.
std::optional<std::string> eqFilter(const std::multimap<std::string, std::string>& query, const std::string& name) {
  // There are three outcomes: no value when the parameter is absent, the text after "eq." when it
  // fits, and a marker starting with a control character for another operator. "eq.42" gives "42";
  // "gt.5" gives the marker, which validFilter turns into a refusal.
  const auto it = query.find(name);
  if (it == query.end()) return std::nullopt;
  if (it->second.rfind("eq.", 0) != 0) return std::string("\x01invalid");
  return it->second.substr(3);
}

bool validFilter(const std::optional<std::string>& f) { return !f || *f != "\x01invalid"; }

std::vector<std::string> splitColumns(const std::string& select) {
  std::vector<std::string> out;
  std::string current;
  int depth = 0;
  // A comma splits only outside parentheses: "role, organisations(id,name)" gives "role" and
  // "organisations(id,name)". An empty entry in the middle is kept, and the column checks in table
  // then refuse it.
  for (const char c : select) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // Text after the last comma counts as a column, but a trailing comma or an empty list adds
  // nothing.
  if (!trim(current).empty()) out.push_back(trim(current));
  return out;
}

bool isManagerRole(const std::string& role) { return role == "owner" || role == "admin"; }
// Planners may change programmes but not the team or the organisation's name; those need
// isManagerRole.
bool isEditorRole(const std::string& role) { return role == "owner" || role == "admin" || role == "planner"; }

// An empty result means "not a member", since the role column is NOT NULL. The access checks below
// rest on this: an empty role passes neither isManagerRole nor isEditorRole. Call it in the
// transaction that makes the change, so both use the same view of the data.
std::string roleIn(Transaction& tx, const std::string& organisationId, const std::string& userId) {
  const Rows rows = tx.query("SELECT role FROM organisation_members WHERE organisation_id = $1 AND user_id = $2",
                             {organisationId, userId});
  return rows.empty() ? std::string() : rows[0].text(0);
}

// Expects the columns as id, name, role. myOrganisations selects them in that order and
// createOrganisation builds its Row the same way, so a change of order must be made in all three.
json organisationRow(const Row& row) {
  return {{"organisation_id", row.text(0)}, {"organisation_name", row.text(1)}, {"role", row.text(2)}};
}

// The oldest membership comes first; name and id settle ties, so the order stays the same from
// call to call.
Rows myOrganisations(Transaction& tx, const std::string& userId) {
  return tx.query(
      "SELECT m.organisation_id, o.name, m.role FROM organisation_members m "
      "JOIN organisations o ON o.id = m.organisation_id WHERE m.user_id = $1 "
      "ORDER BY m.created_at, o.name, m.organisation_id",
      {userId});
}

std::string workspaceName(const std::string& requested) {
  const std::string name = trim(requested);
  // The length is counted in bytes after trimming. "  A " trims to one byte and gives "My
  // workspace"; "Ab" is kept.
  return name.size() >= 2 && name.size() <= 120 ? name : std::string("My workspace");
}

// Organisation and owner are written by the caller's transaction, so there is no moment at which
// others see an organisation without its owner.
Row createOrganisation(Transaction& tx, const std::string& userId, const std::string& name, std::int64_t now) {
  const std::string id = randomUuid();
  tx.query("INSERT INTO organisations (id, name, created_at) VALUES ($1, $2, $3)", {id, name, std::to_string(now)});
  tx.query("INSERT INTO organisation_members (organisation_id, user_id, role, created_at) VALUES ($1, $2, 'owner', $3)",
           {id, userId, std::to_string(now)});
  return Row{{id, name, std::string("owner")}};
}

bool acceptInvitation(Transaction& tx, const std::string& invitationId, const std::string& organisationId,
                      const std::string& role, const std::string& userId, std::int64_t now) {
  // Someone who is already a member keeps the present role: a viewer who accepts an invitation as
  // planner stays a viewer. The invitation is marked as accepted in either case, so it is no
  // longer pending.
  if (roleIn(tx, organisationId, userId).empty()) {
    tx.query("INSERT INTO organisation_members (organisation_id, user_id, role, created_at) VALUES ($1, $2, $3, $4)",
             {organisationId, userId, role, std::to_string(now)});
  }
  tx.query("UPDATE invitations SET accepted_at = $2 WHERE id = $1", {invitationId, std::to_string(now)});
  return true;
}

// Accepts the caller's pending invitations (of the named organisation when a
// name is given); answers the organisations joined.
json joinOrganisation(Transaction& tx, const std::string& userId, const std::string& email, const std::string& name,
                      std::int64_t now) {
  // Accepted and expired invitations are left out here, so running this again after a success
  // finds nothing and answers an empty list.
  const Rows invitations = tx.query(
      "SELECT i.id, i.organisation_id, i.role, o.name FROM invitations i JOIN organisations o ON o.id = "
      "i.organisation_id WHERE i.email = $1 AND i.accepted_at IS NULL AND i.expires_at > $2 ORDER BY i.created_at",
      {email, std::to_string(now)});
  // An empty name means every pending invitation. Otherwise both sides are compared in lower case
  // and in full: " North Hall " matches "north hall" but not "North Hall 2". The answer still
  // shows the name as it is stored.
  std::string wanted = trim(name);
  std::transform(wanted.begin(), wanted.end(), wanted.begin(), ::tolower);
  json joined = json::array();
  for (const Row& inv : invitations) {
    std::string orgName = inv.text(3);
    std::transform(orgName.begin(), orgName.end(), orgName.begin(), ::tolower);
    if (!wanted.empty() && orgName != wanted) continue;
    acceptInvitation(tx, inv.text(0), inv.text(1), inv.text(2), userId, now);
    joined.push_back({{"organisation_id", inv.text(1)}, {"organisation_name", inv.text(3)}, {"role", inv.text(2)}});
  }
  return joined;
}

// The order is binding: table selects the columns in this order and finds a cell by its index in
// this list. A new column also needs a place in the schema and, unless it is plain text, a case in
// programmeValue.
const std::vector<std::string> kProgrammeColumns = {
    "client_id",  "organisation_id", "created_by", "name",              "event_date",        "start_time",
    "status",     "items",           "auto_start", "auto_stop",         "client_created_at", "client_updated_at",
    "deleted_at"};

// Turns a database cell back into the JSON type the client sent. NULL becomes null, and items
// whose text does not parse become an empty array, so one bad row does not fail the whole answer.
json programmeValue(const std::string& column, const Value& v) {
  if (!v) return nullptr;
  if (column == "items") {
    json items = json::parse(*v, nullptr, false);
    return items.is_discarded() ? json::array() : items;
  }
  // Flags are written as "1" or "0"; the other spellings are the text forms of a boolean column.
  if (column == "auto_start" || column == "auto_stop") return *v == "1" || *v == "t" || *v == "true";
  if (column == "client_created_at" || column == "client_updated_at") return std::stoll(*v);
  return *v;
}

// Missing and null both give no value, while a wrong type or more than max bytes throws. The
// exception carries the key, which the upload code puts into its message: a number as "name" gives
// "A programme row has an invalid name."
std::optional<std::string> optionalText(const json& row, const char* key, std::size_t max) {
  const auto it = row.find(key);
  if (it == row.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::invalid_argument(key);
  std::string text = it->get<std::string>();
  if (text.size() > max) throw std::invalid_argument(key);
  return text;
}

// Unlike optionalText and flag, this has no default: a missing or null number is refused.
std::int64_t wholeNumber(const json& row, const char* key) {
  const auto it = row.find(key);
  if (it == row.end() || !it->is_number()) throw std::invalid_argument(key);
  // A fraction is cut off, not rounded: 1700000000000.7 becomes 1700000000000.
  return it->is_number_integer() ? it->get<std::int64_t>() : static_cast<std::int64_t>(it->get<double>());
}

// Only real JSON booleans pass; 1 or "true" is refused, while missing or null means false.
bool flag(const json& row, const char* key) {
  const auto it = row.find(key);
  if (it == row.end() || it->is_null()) return false;
  if (!it->is_boolean()) throw std::invalid_argument(key);
  return it->get<bool>();
}

}  // namespace

// The limiters are built from settings_, not from the parameter, which has been moved away by
// then; settings_ must therefore be declared before them in the class. With 10 attempts in 900
// seconds, an e-mail address gets 10 and a client address 50 in 900,000 ms, which leaves room for
// several people behind one address.
AccountService::AccountService(std::shared_ptr<Database> database, ServiceSettings settings, LogSink log,
                               std::function<std::int64_t()> clockMs)
    : db_(std::move(database)),
      settings_(std::move(settings)),
      log_(std::move(log)),
      clock_(std::move(clockMs)),
      byEmail_(settings_.signInAttempts, static_cast<std::int64_t>(settings_.signInWindowSeconds) * 1000),
      byAddress_(settings_.signInAttempts * 5, static_cast<std::int64_t>(settings_.signInWindowSeconds) * 1000) {
  // Unknown e-mail addresses are checked against this hash so that a failed
  // sign-in takes as long whether or not the account exists.
  dummyHash_ = hashPassword(randomToken(), settings_.passwordCost);
}

std::int64_t AccountService::now() const {
  // Milliseconds since the epoch, the unit of the BIGINT instants in the schema. A clock passed to
  // the constructor replaces the system clock for expiry times and rate limits alike; the duration
  // in the log uses its own steady clock.
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Response AccountService::handle(const Request& request) {
  const auto started = std::chrono::steady_clock::now();
  const std::string origin = headerValue(request, "origin");
  // The origin decides about preflight answers and CORS headers only. A request without an origin,
  // or with an unknown one, is still served when its API key fits, but it gets no CORS headers.
  const bool originAllowed =
      !origin.empty() && std::find(settings_.allowedOrigins.begin(), settings_.allowedOrigins.end(), origin) !=
                             settings_.allowedOrigins.end();
  Response response;
  // A browser's preflight request does not carry the apikey header yet, so it is answered before
  // the key is checked.
  if (request.method == "OPTIONS") {
    response = originAllowed ? noContent() : fail(403, "Origin not allowed");
    if (originAllowed) {
      response.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, PATCH, OPTIONS");
      response.headers.emplace_back("Access-Control-Allow-Headers",
                                    "apikey, authorization, content-type, prefer, accept, x-client-info");
      response.headers.emplace_back("Access-Control-Max-Age", "600");
    }
  } else if (!constantTimeEquals(headerValue(request, "apikey"), settings_.publicKey)) {
    response = fail(401, "Invalid API key");
  } else {
    try {
      response = route(request);
    } catch (const DatabaseError& e) {
      // The detail goes to the log, while the client gets a general sentence without SQL or
      // connection text.
      if (log_) log_(std::string("database error: ") + e.what());
      response = fail(503, "The account service is temporarily unavailable.");
    } catch (const std::exception&) {
      response = fail(500, "The account service could not complete the request.");
    }
  }
  if (originAllowed) {
    response.headers.emplace_back("Access-Control-Allow-Origin", origin);
    // The answer differs by origin, so a cache must not give one origin's answer to another.
    response.headers.emplace_back("Vary", "Origin");
  }
  if (response.status != 204) response.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  response.headers.emplace_back("Cache-Control", "no-store");
  if (log_) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    // The query string is cut off before logging, so filters and return addresses stay out of the
    // log.
    const std::string path = request.target.substr(0, request.target.find('?'));
    log_(request.method + " " + path + " " + std::to_string(response.status) + " " + std::to_string(ms) + "ms");
  }
  return response;
}

Response AccountService::route(const Request& request) {
  const std::size_t q = request.target.find('?');
  const std::string path = request.target.substr(0, q);
  // Without a "?" q is npos, and q + 1 would wrap round to 0 and parse the path as a query; hence
  // the separate empty case.
  const auto query = parseQuery(q == std::string::npos ? std::string_view() : std::string_view(request.target).substr(q + 1));
  const auto param = [&](const std::string& name) {
    const auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
  };
  const std::string& m = request.method;
  if (path == "/auth/v1/signup" && m == "POST") return signUp(request);
  if (path == "/auth/v1/token" && m == "POST") return token(request, param("grant_type"));
  if (path == "/auth/v1/user" && m == "GET") return readUser(request);
  if (path == "/auth/v1/recover" && m == "POST") return recover(request, param("redirect_to"));
  // This path and grant_type=recovery share one branch of token: the reset token and the new
  // password arrive together, and no session is opened in between.
  if (path == "/auth/v1/verify" && m == "POST") return token(request, "recovery");
  const std::string rpcPrefix = "/rest/v1/rpc/";
  // This test must come before the general one below, since an rpc path starts with both prefixes.
  // An rpc path with another verb falls through to table as "rpc/<name>", which knows no such
  // table and answers 404 to a signed-in caller.
  if (path.rfind(rpcPrefix, 0) == 0 && m == "POST") return rpc(request, path.substr(rpcPrefix.size()));
  const std::string restPrefix = "/rest/v1/";
  if (path.rfind(restPrefix, 0) == 0) return table(request, path.substr(restPrefix.size()), query);
  return fail(404, "Not found");
}

// Runs inside the caller's transaction, so a spent refresh token or a new user is stored together
// with the new tokens or not at all. Other live sessions of the user stay valid.
std::string AccountService::issueSession(Transaction& tx, const std::string& userId, const std::string& email,
                                         const std::string& metadata) {
  const std::string access = randomToken();
  const std::string refresh = randomToken();
  const std::int64_t t = now();
  // Expired tokens are cleared away here, for this user alone, at the next sign-in or refresh.
  tx.query("DELETE FROM access_tokens WHERE user_id = $1 AND expires_at <= $2", {userId, std::to_string(t)});
  tx.query("DELETE FROM refresh_tokens WHERE user_id = $1 AND expires_at <= $2", {userId, std::to_string(t)});
  // Only digests are stored; the tokens themselves exist in the answer alone and cannot be read
  // back later.
  tx.query("INSERT INTO access_tokens (token_hash, user_id, expires_at) VALUES ($1, $2, $3)",
           {tokenDigest(access), userId, std::to_string(t + settings_.accessTokenSeconds * 1000LL)});
  // The LL suffix makes this a 64-bit product: 30 days are 2,592,000,000 ms, more than a 32-bit
  // int can hold.
  tx.query("INSERT INTO refresh_tokens (token_hash, user_id, expires_at, used) VALUES ($1, $2, $3, 0)",
           {tokenDigest(refresh), userId, std::to_string(t + settings_.refreshTokenDays * 86400000LL)});
  json meta = json::parse(metadata, nullptr, false);
  if (!meta.is_object()) meta = json::object();
  // expires_at is in seconds, unlike the milliseconds in the database: with t = 1,700,000,000,500
  // and 3600 seconds it is 1,700,003,600.
  return json{{"access_token", access},
              {"token_type", "bearer"},
              {"expires_in", settings_.accessTokenSeconds},
              {"expires_at", (t / 1000) + settings_.accessTokenSeconds},
              {"refresh_token", refresh},
              {"user", {{"id", userId}, {"email", email}, {"user_metadata", meta}}}}
      .dump();
}

Response AccountService::signUp(const Request& request) {
  const json body = parseBody(request.body);
  if (!body.is_object()) return authFail(400, "bad_json", "The request body is not valid JSON.");
  const std::string email = normaliseEmail(stringField(body, "email"));
  const std::string password = stringField(body, "password");
  if (email.empty()) return authFail(400, "validation_failed", "Enter a valid email address.");
  if (password.size() < 8) return authFail(422, "weak_password", "Use at least 8 characters for your password.");
  if (password.size() > kMaxPasswordLength) return authFail(422, "weak_password", "The password is too long.");
  // The prefix keeps sign-ups and sign-ins from using up each other's allowance in the same
  // limiter. Requests refused by the checks above are not counted.
  if (!byAddress_.allow("signup:" + request.remoteAddress, now())) {
    return authFail(429, "over_request_rate_limit", "Too many attempts. Try again in a few minutes.");
  }
  json metadata = json::object();
  if (const auto data = body.find("data"); data != body.end() && data->is_object()) {
    for (const auto& [key, value] : data->items()) {
      if (kMetadataKeys.count(key) && value.is_string()) metadata[key] = value.get<std::string>().substr(0, 200);
    }
  }
  // Hash before taking the database, so a slow hash never holds other requests up.
  const std::string hash = hashPassword(password, settings_.passwordCost);
  // An empty hash means that hashing failed. It must not be stored, so the sign-up ends before the
  // database is touched.
  if (hash.empty()) return fail(503, "The account service is temporarily unavailable.");

  std::string answer;
  bool taken = false;
  // The user, the first organisation and the session form one transaction; an exception in a later
  // step undoes the earlier ones.
  db_->transact([&](Transaction& tx) {
    if (!tx.query("SELECT id FROM users WHERE email = $1", {email}).empty()) {
      taken = true;
      // This only leaves the callback, and nothing has been written yet; the refusal is built from
      // the flag afterwards.
      return;
    }
    const std::string userId = randomUuid();
    const std::int64_t t = now();
    tx.query("INSERT INTO users (id, email, password_hash, metadata, created_at) VALUES ($1, $2, $3, $4, $5)",
             {userId, email, hash, metadata.dump(), std::to_string(t)});
    // Someone who signs up to join gets no workspace of their own here, even when no invitation
    // matches. ensure_my_organisation can create one later.
    if (stringField(metadata, "account_intent") == "join_organisation") {
      joinOrganisation(tx, userId, email, stringField(metadata, "invited_organisation_name"), t);
    } else {
      createOrganisation(tx, userId, workspaceName(stringField(metadata, "organisation_name")), t);
    }
    answer = issueSession(tx, userId, email, metadata.dump());
  });
  if (taken) return authFail(422, "user_already_exists", "User already registered");
  Response r;
  r.body = answer;
  return r;
}

Response AccountService::token(const Request& request, const std::string& grantType) {
  const json body = parseBody(request.body);
  if (!body.is_object()) return authFail(400, "bad_json", "The request body is not valid JSON.");

  if (grantType == "password") {
    const std::string email = normaliseEmail(stringField(body, "email"));
    const std::string password = stringField(body, "password");
    const std::int64_t t = now();
    // Both limits are checked on every attempt, so one cannot hide behind the other.
    const bool addressOk = byAddress_.allow("signin:" + request.remoteAddress, t);
    // Attempts are counted before the password is looked at, and a success does not reset the
    // count, so correct sign-ins use up the allowance too.
    const bool emailOk = byEmail_.allow("signin:" + email, t);
    if (!addressOk || !emailOk) {
      return authFail(429, "over_request_rate_limit", "Too many sign-in attempts. Try again in a few minutes.");
    }
    // The wording is the same as for a wrong password, so the answer does not show which check
    // failed.
    if (email.empty() || password.empty() || password.size() > kMaxPasswordLength) {
      return authFail(400, "invalid_grant", "Invalid login credentials");
    }
    // The row is read in one transaction and the session written in another, so the slow password
    // check between them does not hold the database.
    Rows user;
    db_->transact([&](Transaction& tx) {
      user = tx.query("SELECT id, password_hash, metadata FROM users WHERE email = $1", {email});
    });
    // This must run before the test for a missing user. If that test came first, an unknown
    // address would skip the hash work and answer faster than a known one.
    const bool matches = verifyPassword(user.empty() ? dummyHash_ : user[0].text(1), password);
    if (user.empty() || !matches) return authFail(400, "invalid_grant", "Invalid login credentials");
    std::string answer;
    db_->transact([&](Transaction& tx) { answer = issueSession(tx, user[0].text(0), email, user[0].text(2)); });
    Response r;
    r.body = answer;
    return r;
  }

  if (grantType == "refresh_token") {
    const std::string refresh = stringField(body, "refresh_token");
    if (refresh.empty()) return authFail(400, "invalid_grant", "Invalid Refresh Token: Refresh Token Not Found");
    std::string answer;
    std::string refusal;
    db_->transact([&](Transaction& tx) {
      const std::int64_t t = now();
      const Rows rows = tx.query(
          "SELECT r.user_id, r.expires_at, r.used, u.email, u.metadata FROM refresh_tokens r "
          "JOIN users u ON u.id = r.user_id WHERE r.token_hash = $1",
          {tokenDigest(refresh)});
      // A token counts as expired in the very millisecond of expires_at; the access token check in
      // authenticate draws the line at the same point. Unknown and expired tokens get the same
      // answer.
      if (rows.empty() || std::stoll(rows[0].text(1)) <= t) {
        refusal = "Invalid Refresh Token: Refresh Token Not Found";
        return;
      }
      // Spent tokens stay in the table until they expire, which is why a second use can be told
      // apart from an unknown token.
      if (rows[0].text(2) != "0") {
        refusal = "Invalid Refresh Token: Already Used";
        return;
      }
      // Each refresh token buys one new pair; the old one is spent.
      tx.query("UPDATE refresh_tokens SET used = 1 WHERE token_hash = $1", {tokenDigest(refresh)});
      answer = issueSession(tx, rows[0].text(0), rows[0].text(3), rows[0].text(4));
    });
    // refusal and answer are the two ways out of the callback: exactly one of them is filled when
    // it returns normally.
    if (!refusal.empty()) return authFail(400, "invalid_grant", refusal);
    Response r;
    r.body = answer;
    return r;
  }

  if (grantType == "recovery") {
    // The reset page of the web site sends the token from the e-mail with the new password.
    const std::string recovery = stringField(body, "token");
    const std::string password = stringField(body, "password");
    // Here both a short and an overlong password get the same message, unlike at sign-up.
    if (password.size() < 8 || password.size() > kMaxPasswordLength) {
      return authFail(422, "weak_password", "Use at least 8 characters for your password.");
    }
    // As at sign-up, the hash is made outside the transaction. The cost is paid even when the
    // token then proves invalid.
    const std::string hash = hashPassword(password, settings_.passwordCost);
    if (hash.empty()) return fail(503, "The account service is temporarily unavailable.");
    bool ok = false;
    db_->transact([&](Transaction& tx) {
      const Rows rows = tx.query("SELECT user_id, expires_at FROM recovery_tokens WHERE token_hash = $1",
                                 {tokenDigest(recovery)});
      // Leaving here keeps ok false, so an unknown and an expired token share the 403 below.
      if (rows.empty() || std::stoll(rows[0].text(1)) <= now()) return;
      const std::string userId = rows[0].text(0);
      tx.query("UPDATE users SET password_hash = $2 WHERE id = $1", {userId, hash});
      // Removes all reset tokens of the user, not just the one in use, so older links from earlier
      // mails stop working as well.
      tx.query("DELETE FROM recovery_tokens WHERE user_id = $1", {userId});
      // Deleting both kinds of token signs the user out everywhere. The password changes in the
      // same transaction, so old sessions do not outlive it.
      tx.query("DELETE FROM refresh_tokens WHERE user_id = $1", {userId});
      tx.query("DELETE FROM access_tokens WHERE user_id = $1", {userId});
      ok = true;
    });
    if (!ok) return authFail(403, "otp_expired", "The password reset link is invalid or has expired.");
    return jsonAnswer(200, json::object());
  }

  return authFail(400, "unsupported_grant_type", "Unsupported grant type.");
}

// Returns true and fills caller only for a known, unexpired access token. It runs a transaction of
// its own, so it must be called before the caller's transact and not inside it: the PostgreSQL
// lock is not recursive.
bool AccountService::authenticate(const Request& request, Caller& caller) {
  const std::string header = headerValue(request, "authorization");
  const std::string prefix = "Bearer ";
  // The scheme is compared with exact case and a single space, and a header with nothing after
  // "Bearer " is refused without a query.
  if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string digest = tokenDigest(header.substr(prefix.size()));
  bool found = false;
  db_->transact([&](Transaction& tx) {
    const Rows rows = tx.query(
        "SELECT u.id, u.email, u.metadata FROM access_tokens a JOIN users u ON u.id = a.user_id "
        "WHERE a.token_hash = $1 AND a.expires_at > $2",
        {digest, std::to_string(now())});
    if (rows.empty()) return;
    caller = {rows[0].text(0), rows[0].text(1), rows[0].text(2)};
    found = true;
  });
  return found;
}

Response AccountService::readUser(const Request& request) {
  Caller caller;
  if (!authenticate(request, caller)) return authFail(401, "invalid_token", "Invalid or expired access token.");
  json meta = json::parse(caller.metadata, nullptr, false);
  // Metadata that is not a JSON object is shown as {}, so clients can rely on the type, as in
  // issueSession.
  if (!meta.is_object()) meta = json::object();
  return jsonAnswer(200, {{"id", caller.id}, {"email", caller.email}, {"user_metadata", meta}});
}

void AccountService::writeRecoveryMail(const std::string& email, const std::string& link) const {
  // Without an outbox directory no mail is written, and recover still answers as usual.
  if (settings_.mailOutbox.empty()) return;
  // A random file name keeps mails written at the same time apart, even for the same address.
  const std::string path = settings_.mailOutbox + "/" + randomUuid() + ".eml";
  const mode_t previous = ::umask(077);
  std::ofstream out(path, std::ios::binary);
  ::umask(previous);
  out << "To: " << email << "\r\nSubject: Reset your Tavrelin password\r\n"
      << "Content-Type: text/plain; charset=utf-8\r\n\r\n"
      << "Someone asked to reset the password of this Tavrelin account. Open this link within an hour to choose a "
         "new password:\r\n\r\n"
      << link << "\r\n\r\nIf it was not you, ignore this message; your password stays as it is.\r\n";
}

Response AccountService::recover(const Request& request, const std::string& redirectTo) {
  const json body = parseBody(request.body);
  if (!body.is_object()) return authFail(400, "bad_json", "The request body is not valid JSON.");
  const std::string email = normaliseEmail(stringField(body, "email"));
  if (email.empty()) return authFail(400, "validation_failed", "Enter a valid email address.");
  // The reset link may only lead back to the product's own reset page.
  if (settings_.recoveryRedirectPrefix.empty() || redirectTo.rfind(settings_.recoveryRedirectPrefix, 0) != 0) {
    return authFail(400, "validation_failed", "The return address is not allowed.");
  }
  // Counted per address before the lookup, so unknown addresses reach the limit just as known ones
  // do. The prefix keeps these requests apart from sign-in attempts.
  if (!byEmail_.allow("recover:" + email, now())) {
    return authFail(429, "over_email_send_rate_limit", "Too many password reset requests. Try again later.");
  }
  // Stays empty when no user has this address. The mail is written after the transaction, so a
  // link goes out only once its token is stored.
  std::string link;
  db_->transact([&](Transaction& tx) {
    const Rows user = tx.query("SELECT id FROM users WHERE email = $1", {email});
    if (user.empty()) return;
    const std::string recovery = randomToken();
    // 3,600,000 ms are one hour, the time the mail text promises; change both together.
    tx.query("INSERT INTO recovery_tokens (token_hash, user_id, expires_at) VALUES ($1, $2, $3)",
             {tokenDigest(recovery), user[0].text(0), std::to_string(now() + 3600000)});
    // The token goes into the fragment, which browsers do not send to the web server. "/reset"
    // becomes "/reset#type=recovery&token=...", and a return address that already has a "#" gets
    // the parameters added with "&".
    link = redirectTo + (redirectTo.find('#') == std::string::npos ? "#" : "&") + "type=recovery&token=" + recovery;
  });
  // The same answer whether or not the address has an account.
  if (!link.empty()) writeRecoveryMail(email, link);
  return jsonAnswer(200, json::object());
}

// Runs one named procedure for the signed-in caller, with its arguments taken from the JSON body.
// All branches share one transaction and set out; a return inside the callback ends the procedure
// but still commits, so the refusals come before the first write.
Response AccountService::rpc(const Request& request, const std::string& name) {
  Caller caller;
  if (!authenticate(request, caller)) return authFail(401, "invalid_token", "Invalid or expired access token.");
  const json body = parseBody(request.body);
  if (!body.is_object()) return fail(400, "The request body must be a JSON object.");
  const std::int64_t t = now();
  // This answer stands when no branch below knows the name.
  Response out = fail(404, "Could not find the function " + name + ".");

  db_->transact([&](Transaction& tx) {
    if (name == "list_my_organisations") {
      json rows = json::array();
      for (const Row& row : myOrganisations(tx, caller.id)) rows.push_back(organisationRow(row));
      out = jsonAnswer(200, rows);
    } else if (name == "ensure_my_organisation") {
      Rows rows = myOrganisations(tx, caller.id);
      // Creates a workspace only when the caller has none, so repeated calls answer the same list
      // and the requested name matters just the first time.
      if (rows.empty()) rows.push_back(createOrganisation(tx, caller.id, workspaceName(stringField(body, "requested_name")), t));
      json answer = json::array();
      for (const Row& row : rows) answer.push_back(organisationRow(row));
      out = jsonAnswer(200, answer);
    } else if (name == "create_organisation") {
      const std::string orgName = trim(stringField(body, "organisation_name"));
      if (orgName.size() < 2 || orgName.size() > 120) {
        out = fail(400, "Use between 2 and 120 characters.");
        return;
      }
      // A single row is still wrapped in an array, the shape the other organisation lists have.
      out = jsonAnswer(200, json::array({organisationRow(createOrganisation(tx, caller.id, orgName, t))}));
    } else if (name == "join_organisation") {
      // The e-mail address comes from the account, not from the body, so a caller cannot ask for
      // invitations sent to someone else.
      out = jsonAnswer(200, joinOrganisation(tx, caller.id, caller.email, stringField(body, "organisation_name"), t));
    } else if (name == "list_my_pending_invitations") {
      json rows = json::array();
      for (const Row& row : tx.query(
               "SELECT i.id, o.name, i.role, i.expires_at FROM invitations i JOIN organisations o ON o.id = "
               "i.organisation_id WHERE i.email = $1 AND i.accepted_at IS NULL AND i.expires_at > $2 "
               "ORDER BY i.created_at",
               {caller.email, std::to_string(t)})) {
        rows.push_back({{"id", row.text(0)},
                        {"organisation_name", row.text(1)},
                        {"role", row.text(2)},
                        {"expires_at", isoTime(std::stoll(row.text(3)))}});
      }
      out = jsonAnswer(200, rows);
    } else if (name == "accept_organisation_invitation") {
      // The id alone is not enough: the invitation must also be addressed to the caller's own
      // e-mail. A foreign, accepted, expired or unknown one gives the same 404.
      const Rows rows = tx.query(
          "SELECT id, organisation_id, role FROM invitations WHERE id = $1 AND email = $2 AND accepted_at IS NULL "
          "AND expires_at > $3",
          {stringField(body, "invitation_id"), caller.email, std::to_string(t)});
      if (rows.empty()) {
        out = fail(404, "Invitation unavailable.");
        return;
      }
      acceptInvitation(tx, rows[0].text(0), rows[0].text(1), rows[0].text(2), caller.id, t);
      out = jsonAnswer(200, rows[0].text(1));
    } else if (name == "list_organisation_team") {
      const std::string org = stringField(body, "target_organisation");
      // Any role may read the team list; only people outside the workspace are refused.
      if (roleIn(tx, org, caller.id).empty()) {
        out = fail(403, "You do not have access to this workspace.");
        return;
      }
      json team = json::array();
      for (const Row& row : tx.query(
               "SELECT m.user_id, u.email, m.role, m.created_at FROM organisation_members m JOIN users u ON u.id = "
               "m.user_id WHERE m.organisation_id = $1 ORDER BY m.created_at, u.email",
               {org})) {
        team.push_back({{"user_id", row.text(0)},
                        {"email", row.text(1)},
                        {"role", row.text(2)},
                        {"status", "active"},
                        {"invitation_id", nullptr},
                        {"created_at", isoTime(std::stoll(row.text(3)))}});
      }
      // Open invitations follow the members in the same shape, with user_id null and invitation_id
      // set. A client can pass whichever of the two is present back to
      // remove_organisation_team_entry.
      for (const Row& row : tx.query(
               "SELECT id, email, role, created_at FROM invitations WHERE organisation_id = $1 AND accepted_at IS "
               "NULL AND expires_at > $2 ORDER BY created_at",
               {org, std::to_string(t)})) {
        team.push_back({{"user_id", nullptr},
                        {"email", row.text(1)},
                        {"role", row.text(2)},
                        {"status", "pending"},
                        {"invitation_id", row.text(0)},
                        {"created_at", isoTime(std::stoll(row.text(3)))}});
      }
      out = jsonAnswer(200, team);
    } else if (name == "create_organisation_invitation" || name == "update_organisation_member_role" ||
               name == "remove_organisation_team_entry") {
      const std::string org = stringField(body, "target_organisation");
      const std::string mine = roleIn(tx, org, caller.id);
      // A caller outside the workspace has an empty role and ends here too, so an unknown
      // organisation and a missing right look the same.
      if (!isManagerRole(mine)) {
        out = fail(403, "Only workspace owners and administrators can manage the team.");
        return;
      }
      // An administrator manages planners, operators and viewers; only the owner manages administrators.
      const auto mayManage = [&](const std::string& role) {
        // For an administrator this is true for "planner" and false for "admin"; for an owner both
        // are true. "owner" is false for everybody, so the functions below can neither demote nor
        // remove an owner.
        return role != "owner" && (mine == "owner" || role != "admin");
      };
      if (name == "create_organisation_invitation") {
        const std::string email = normaliseEmail(stringField(body, "email"));
        const std::string role = stringField(body, "role");
        if (email.empty()) {
          out = fail(400, "Enter a valid email address.");
        } else if (!kAssignableRoles.count(role) || !mayManage(role)) {
          out = fail(403, "You cannot give that role.");
        } else {
          // There is no expiry test here, so an expired invitation is found as well and renewed
          // under its old id instead of being doubled.
          const Rows existing = tx.query(
              "SELECT id FROM invitations WHERE organisation_id = $1 AND email = $2 AND accepted_at IS NULL",
              {org, email});
          const std::string id = existing.empty() ? randomUuid() : existing[0].text(0);
          // With 7 days this adds 604,800,000 ms. A renewed invitation gets its full time again,
          // counted from now.
          const std::string expires = std::to_string(t + settings_.invitationDays * 86400000LL);
          if (existing.empty()) {
            tx.query(
                "INSERT INTO invitations (id, organisation_id, email, role, invited_by, created_at, expires_at) "
                "VALUES ($1, $2, $3, $4, $5, $6, $7)",
                {id, org, email, role, caller.id, std::to_string(t), expires});
          } else {
            tx.query("UPDATE invitations SET role = $2, expires_at = $3 WHERE id = $1", {id, role, expires});
          }
          out = jsonAnswer(200, {{"id", id}, {"expires_at", isoTime(std::stoll(expires))}});
        }
        return;
      }
      const std::string targetUser = stringField(body, "target_user");
      const std::string targetInvitation = stringField(body, "target_invitation");
      if (name == "update_organisation_member_role") {
        const std::string next = stringField(body, "next_role");
        // Both the present and the next role must be manageable: an administrator can neither
        // touch another administrator nor promote a viewer to one. Nobody can change their own
        // role.
        const std::string current = roleIn(tx, org, targetUser);
        if (current.empty()) {
          out = fail(404, "That person is no longer in this workspace.");
        } else if (targetUser == caller.id || !mayManage(current) || !kAssignableRoles.count(next) || !mayManage(next)) {
          out = fail(403, "You cannot change this person's role.");
        } else {
          tx.query("UPDATE organisation_members SET role = $3 WHERE organisation_id = $1 AND user_id = $2",
                   {org, targetUser, next});
          out = noContent();
        }
        return;
      }
      // A user id takes precedence; the invitation is looked at only when none is given.
      if (!targetUser.empty()) {
        const std::string current = roleIn(tx, org, targetUser);
        if (current.empty()) {
          out = fail(404, "That person is no longer in this workspace.");
        } else if (targetUser == caller.id || !mayManage(current)) {
          out = fail(403, "You cannot remove this person.");
        } else {
          tx.query("DELETE FROM organisation_members WHERE organisation_id = $1 AND user_id = $2", {org, targetUser});
          out = noContent();
        }
      } else {
        // The organisation is part of the condition because the rights were checked for org alone.
        // The DELETE below goes by id only and relies on this lookup. Expired invitations can be
        // cancelled too.
        const Rows inv = tx.query("SELECT role FROM invitations WHERE id = $1 AND organisation_id = $2 AND accepted_at IS NULL",
                                  {targetInvitation, org});
        if (inv.empty()) {
          out = fail(404, "Invitation unavailable.");
        } else if (!mayManage(inv[0].text(0))) {
          out = fail(403, "You cannot cancel this invitation.");
        } else {
          tx.query("DELETE FROM invitations WHERE id = $1", {targetInvitation});
          out = noContent();
        }
      }
    }
  });
  return out;
}

// Serves the REST-style tables. Filters, columns and body are checked before the transaction
// starts, so a malformed request is refused without touching the data. A name or verb that no
// block handles keeps the 404 set below.
Response AccountService::table(const Request& request, const std::string& name,
                               const std::multimap<std::string, std::string>& query) {
  Caller caller;
  if (!authenticate(request, caller)) return authFail(401, "invalid_token", "Invalid or expired access token.");
  // A missing select and "*" both mean the fallback list, which then passes the same column check
  // as names from the client.
  const auto select = [&](const std::string& fallback) {
    const auto it = query.find("select");
    return splitColumns(it == query.end() || it->second == "*" ? fallback : it->second);
  };
  // Searched as part of the text, since one prefer header can carry several preferences separated
  // by commas.
  const bool representation = headerValue(request, "prefer").find("return=representation") != std::string::npos;
  Response out = fail(404, "Not found");

  if (name == "organisation_members" && request.method == "GET") {
    const auto userFilter = eqFilter(query, "user_id");
    const auto orgFilter = eqFilter(query, "organisation_id");
    if (!validFilter(userFilter) || !validFilter(orgFilter)) return fail(400, "Only eq. filters are supported.");
    const auto columns = select("organisation_id,user_id,role,created_at");
    for (const auto& c : columns) {
      if (c != "organisation_id" && c != "user_id" && c != "role" && c != "created_at" && c != "organisations(name)") {
        return fail(400, "Unknown column " + c + ".");
      }
    }
    long limit = 1000;
    if (const auto it = query.find("limit"); it != query.end()) {
      try {
        // The limit becomes a number within 0 to 1000 before it is joined to the SQL text: "5000"
        // gives 1000, "-5" gives 0, and "abc" throws and is answered with 400.
        limit = std::clamp(std::stol(it->second), 0L, 1000L);
      } catch (const std::exception&) {
        return fail(400, "The limit is not a number.");
      }
    }
    // An absent filter is passed as an empty string, and "$2 = ''" then lets every visible row
    // through; with "eq.42" only rows equal to "42" remain.
    db_->transact([&](Transaction& tx) {
      // Only memberships of organisations the caller belongs to are visible.
      const Rows rows = tx.query(
          "SELECT m.organisation_id, m.user_id, m.role, m.created_at, o.name FROM organisation_members m "
          "JOIN organisations o ON o.id = m.organisation_id "
          "WHERE m.organisation_id IN (SELECT organisation_id FROM organisation_members WHERE user_id = $1) "
          "AND ($2 = '' OR m.user_id = $2) AND ($3 = '' OR m.organisation_id = $3) "
          "ORDER BY m.created_at, m.organisation_id LIMIT " +
              std::to_string(limit),
          {caller.id, userFilter.value_or(""), orgFilter.value_or("")});
      json answer = json::array();
      for (const Row& row : rows) {
        json item = json::object();
        for (const auto& c : columns) {
          if (c == "organisation_id") item[c] = row.text(0);
          if (c == "user_id") item[c] = row.text(1);
          if (c == "role") item[c] = row.text(2);
          if (c == "created_at") item[c] = isoTime(std::stoll(row.text(3)));
          // The joined name goes one level deeper, as {"organisations": {"name": ...}}, which is
          // the shape that organisations(name) asks for.
          if (c == "organisations(name)") item["organisations"] = {{"name", row.text(4)}};
        }
        answer.push_back(item);
      }
      out = jsonAnswer(200, answer);
    });
    return out;
  }

  if (name == "organisations" && (request.method == "GET" || request.method == "PATCH")) {
    const auto idFilter = eqFilter(query, "id");
    if (!validFilter(idFilter)) return fail(400, "Only eq. filters are supported.");
    std::string newName;
    if (request.method == "PATCH") {
      // The filter is required because *idFilter is read below without another test.
      if (!idFilter) return fail(400, "Name the organisation to change with id=eq.<id>.");
      const json body = parseBody(request.body);
      // Further fields are refused, not ignored, so a client does not believe that they were
      // saved.
      if (!body.is_object() || !body.contains("name") || body.size() != 1) return fail(400, "Only the name can be changed.");
      newName = trim(stringField(body, "name"));
      if (newName.size() < 2 || newName.size() > 120) return fail(400, "Use between 2 and 120 characters.");
    }
    db_->transact([&](Transaction& tx) {
      json answer = json::array();
      if (request.method == "PATCH") {
        // Rows the caller may not change stay out of reach: the answer is then empty.
        if (isManagerRole(roleIn(tx, *idFilter, caller.id))) {
          tx.query("UPDATE organisations SET name = $2 WHERE id = $1", {*idFilter, newName});
          // Read back after the update in the same transaction, so the answer shows what is
          // stored.
          for (const Row& row : tx.query("SELECT id, name, created_at FROM organisations WHERE id = $1", {*idFilter})) {
            answer.push_back({{"id", row.text(0)}, {"name", row.text(1)}, {"created_at", isoTime(std::stoll(row.text(2)))}});
          }
        }
        // A caller without the right gets an empty list, or 204 when no representation was asked
        // for; neither says whether the organisation exists.
        out = representation ? jsonAnswer(200, answer) : noContent();
        return;
      }
      for (const Row& row : tx.query(
               "SELECT o.id, o.name, o.created_at FROM organisations o JOIN organisation_members m ON m.organisation_id "
               "= o.id WHERE m.user_id = $1 AND ($2 = '' OR o.id = $2) ORDER BY o.created_at",
               {caller.id, idFilter.value_or("")})) {
        answer.push_back({{"id", row.text(0)}, {"name", row.text(1)}, {"created_at", isoTime(std::stoll(row.text(2)))}});
      }
      out = jsonAnswer(200, answer);
    });
    return out;
  }

  if (name == "programmes") {
    const auto orgFilter = eqFilter(query, "organisation_id");
    const auto clientFilter = eqFilter(query, "client_id");
    if (!validFilter(orgFilter) || !validFilter(clientFilter)) return fail(400, "Only eq. filters are supported.");

    if (request.method == "GET") {
      std::string all;
      // Builds "client_id,organisation_id,..." as the default for select; the comma is left out
      // before the first name.
      for (const auto& c : kProgrammeColumns) all += (all.empty() ? "" : ",") + c;
      const auto columns = select(all);
      for (const auto& c : columns) {
        // Each requested name must be in the list. The index lookup further down relies on this
        // and does not test for a missing name.
        if (std::find(kProgrammeColumns.begin(), kProgrammeColumns.end(), c) == kProgrammeColumns.end()) {
          return fail(400, "Unknown column " + c + ".");
        }
      }
      db_->transact([&](Transaction& tx) {
        // Column names come from the fixed list above, never from the request text.
        std::string sql = "SELECT ";
        for (const auto& c : kProgrammeColumns) sql += "p." + c + ",";
        // Removes the comma after the last column, which would otherwise stand right before FROM.
        sql.pop_back();
        sql +=
            " FROM programmes p WHERE p.organisation_id IN (SELECT organisation_id FROM organisation_members WHERE "
            "user_id = $1) AND ($2 = '' OR p.organisation_id = $2) AND ($3 = '' OR p.client_id = $3) "
            "ORDER BY p.client_created_at, p.client_id";
        json answer = json::array();
        for (const Row& row : tx.query(sql, {caller.id, orgFilter.value_or(""), clientFilter.value_or("")})) {
          json item = json::object();
          for (const auto& c : columns) {
            // The query always reads all columns in list order, so the position in the list is
            // also the position in the row, whatever order the client asked for.
            const std::size_t index =
                std::find(kProgrammeColumns.begin(), kProgrammeColumns.end(), c) - kProgrammeColumns.begin();
            item[c] = programmeValue(c, row[index]);
          }
          answer.push_back(item);
        }
        out = jsonAnswer(200, answer);
      });
      return out;
    }

    if (request.method == "PATCH") {
      if (!orgFilter || !clientFilter) return fail(400, "Name the programme with organisation_id and client_id.");
      const json body = parseBody(request.body);
      if (!body.is_object() || !body.contains("deleted_at") || body.size() != 1) {
        return fail(400, "Only deleted_at can be changed.");
      }
      std::optional<std::string> deletedAt;
      try {
        // null gives no value and is stored as NULL, which takes the deletion back; a text of up
        // to 40 bytes marks the programme as deleted. The text is not parsed as a date.
        deletedAt = optionalText(body, "deleted_at", 40);
      } catch (const std::invalid_argument&) {
        return fail(400, "deleted_at must be a time stamp or null.");
      }
      db_->transact([&](Transaction& tx) {
        json answer = json::array();
        // Planners may delete and restore as well. For other roles nothing is changed and the
        // answer stays empty.
        if (isEditorRole(roleIn(tx, *orgFilter, caller.id))) {
          tx.query("UPDATE programmes SET deleted_at = $3 WHERE organisation_id = $1 AND client_id = $2",
                   {*orgFilter, *clientFilter, deletedAt});
          for (const Row& row : tx.query("SELECT client_id, deleted_at FROM programmes WHERE organisation_id = $1 AND client_id = $2",
                                         {*orgFilter, *clientFilter})) {
            answer.push_back({{"client_id", row.text(0)}, {"deleted_at", programmeValue("deleted_at", row[1])}});
          }
        }
        out = representation ? jsonAnswer(200, answer) : noContent();
      });
      return out;
    }

    if (request.method == "POST") {
      json body = parseBody(request.body);
      // A single row is wrapped so that the code below has one case to handle. Broken JSON is
      // neither an object nor an array and is refused in the next line.
      if (body.is_object()) body = json::array({body});
      if (!body.is_array()) return fail(400, "The request body must be a row or an array of rows.");
      if (body.size() > kMaxRowsPerUpload) return fail(413, "Too many rows in one request.");
      const bool merge = headerValue(request, "prefer").find("resolution=merge-duplicates") != std::string::npos;
      // A checked and typed copy of one row. The whole upload is converted before the transaction
      // begins, so one invalid row refuses the request with nothing written.
      struct Upload {
        std::string organisation, client, name, status, items;
        std::optional<std::string> eventDate, startTime;
        bool autoStart, autoStop;
        std::int64_t created, updated;
      };
      std::vector<Upload> uploads;
      try {
        for (const json& row : body) {
          if (!row.is_object()) throw std::invalid_argument("row");
          Upload u;
          u.organisation = optionalText(row, "organisation_id", 100).value_or("");
          u.client = optionalText(row, "client_id", 200).value_or("");
          // A missing, null or empty organisation or client id is refused, because together they
          // form the primary key.
          if (u.organisation.empty() || u.client.empty()) throw std::invalid_argument("key");
          u.name = optionalText(row, "name", 500).value_or("");
          // A row without a status becomes a draft.
          u.status = optionalText(row, "status", 40).value_or("draft");
          u.eventDate = optionalText(row, "event_date", 20);
          u.startTime = optionalText(row, "start_time", 20);
          const auto items = row.find("items");
          u.items = items != row.end() && items->is_array() ? items->dump() : "[]";
          u.autoStart = flag(row, "auto_start");
          u.autoStop = flag(row, "auto_stop");
          u.created = wholeNumber(row, "client_created_at");
          u.updated = wholeNumber(row, "client_updated_at");
          uploads.push_back(std::move(u));
        }
      } catch (const std::invalid_argument& e) {
        // The exception text is the name of the bad field, or "row" or "key" for a problem with
        // the row as a whole.
        return fail(400, std::string("A programme row has an invalid ") + e.what() + ".");
      }
      bool refused = false;
      bool conflict = false;
      db_->transact([&](Transaction& tx) {
        // The rights are checked for all rows before the first write, because one upload may name
        // several organisations; a refusal for the last row thus leaves the others unwritten too.
        for (const Upload& u : uploads) {
          if (!isEditorRole(roleIn(tx, u.organisation, caller.id))) {
            refused = true;
            return;
          }
        }
        for (const Upload& u : uploads) {
          // Looked up row by row, so a key that occurs twice in one upload finds the row inserted
          // a moment before; with merge the later one wins.
          const bool exists = !tx.query("SELECT 1 FROM programmes WHERE organisation_id = $1 AND client_id = $2",
                                        {u.organisation, u.client})
                                   .empty();
          if (exists && !merge) {
            conflict = true;
            return;
          }
          // The order must match $1 to $11 in both statements below. An absent date or start time
          // is sent as NULL, so a merge also clears a value stored earlier.
          Params values = {u.organisation, u.client, u.name, u.eventDate, u.startTime, u.status,
                           u.items, u.autoStart ? "1" : "0", u.autoStop ? "1" : "0", std::to_string(u.created),
                           std::to_string(u.updated)};
          if (exists) {
            // A row marked deleted stays deleted: a deletion wins over any upload.
            tx.query(
                "UPDATE programmes SET name = $3, event_date = $4, start_time = $5, status = $6, items = $7, "
                "auto_start = $8, auto_stop = $9, client_created_at = $10, client_updated_at = $11 "
                "WHERE organisation_id = $1 AND client_id = $2",
                values);
          } else {
            // The creator is $12 and belongs to the INSERT alone, so a later upload by a colleague
            // does not change created_by.
            values.push_back(caller.id);
            tx.query(
                "INSERT INTO programmes (organisation_id, client_id, name, event_date, start_time, status, "
                "items, auto_start, auto_stop, client_created_at, client_updated_at, created_by) "
                "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
                values);
          }
        }
      });
      // The flags are turned into answers here because a return inside the callback ends only the
      // callback.
      if (refused) return fail(403, "new row violates row-level security policy for table \"programmes\"");
      if (conflict) return fail(409, "duplicate key value violates unique constraint \"programmes_pkey\"");
      return representation ? jsonAnswer(201, json::array()) : [] {
        Response r;
        r.status = 201;
        return r;
      }();
    }
  }
  return out;
}

}  // namespace tavrelin::accounts
