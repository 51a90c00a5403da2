/*
 * Sets up the account service and the relay in the test process and gives tests helpers that act
 * as their clients. SetUp gets the test certificates, starts the account service on a fresh
 * database, then writes the port it got into the relay's configuration before starting the relay,
 * so that order matters. The helpers reach the account service through account_call over verified
 * TLS, while create_room goes through the cloud code to the relay, which asks the account service
 * in turn. Tests share the config, clock and account clock offset held by the fixture, and a relay
 * restart keeps earlier changes to config.
 */
#include "relay_fixture.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>

#include "cloud/cloud_room.h"
#include "crypto.h"
#include "database.h"

namespace tavrelin::relay::testing {

// Creating the folder on each call is harmless, because create_directories accepts one that is
// already there.
std::filesystem::path work_folder() {
  const char* configured = std::getenv("TAVRELIN_RELAY_TEST_WORK");
  const std::filesystem::path folder = configured ? configured : std::filesystem::current_path() / "relay-test-work";
  std::filesystem::create_directories(folder);
  return folder;
}

std::filesystem::path test_authority() {
  // The static initialiser runs the script once per process, so account_call can ask for the
  // folder on each request at no cost. The quotes keep a path with spaces as one shell argument.
  static const std::filesystem::path folder = [] {
    const auto made = work_folder() / "ca";
    const std::string command = std::string(TAVRELIN_ACCOUNTS_TEST_SCRIPTS) + "/make_test_ca.sh '" + made.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return made;
  }();
  return folder;
}

namespace {
// libcurl may deliver a body in several pieces, so each is appended. Returning less than size *
// count would make it abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}
}  // namespace

// Posts the body as JSON and returns what came back. A status of 0 means that no complete HTTP
// exchange took place, for example after a failed handshake or a timeout; the body may then hold a
// partial answer. An empty token sends no Authorization header.
Reply account_call(std::uint16_t port, const std::string& path, const json& body, const std::string& token) {
  Reply reply;
  CURL* curl = curl_easy_init();
  if (!curl) return reply;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, ("apikey: " + kPublicKey).c_str());
  headers = curl_slist_append(headers, "Content-Type: application/json");
  if (!token.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
  // The name must be localhost rather than the address, since libcurl checks it against the server
  // certificate.
  const std::string url = "https://localhost:" + std::to_string(port) + path;
  const std::string text = body.dump();
  const std::string ca = (test_authority() / "ca.pem").string();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // Setting POSTFIELDS makes the request a POST. libcurl keeps only the pointer, so text has to
  // outlive curl_easy_perform, as does the header list.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, text.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 20000L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}

void RelayTest::SetUp() {
  const auto authority = test_authority();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Suite and test name together give each test a database of its own, and removing the file first
  // drops what an earlier run left.
  const auto database = work_folder() / (std::string(info->test_suite_name()) + "-" + info->name() + ".db");
  std::filesystem::remove(database);
  std::shared_ptr<accounts::Database> db = accounts::openSqlite(database.string());
  db->migrate();
  accounts::ServiceSettings settings;
  settings.publicKey = kPublicKey;
  settings.passwordCost = accounts::minimumPasswordCost();
  // The service reads its time through this callback, so a test can expire sessions by changing
  // the offset instead of waiting. The offset is atomic because server threads read it while the
  // test writes it.
  accounts_service = std::make_unique<accounts::AccountService>(db, settings, accounts::LogSink{}, [this] {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return static_cast<std::int64_t>(now + account_clock_offset_ms.load());
  });
  accounts_server = std::make_unique<accounts::HttpsServer>(
      *accounts_service,
      accounts::TlsFiles{(authority / "server.pem").string(), (authority / "server-key.pem").string()}, "127.0.0.1", 0,
      2);
  accounts_server->start();
  // The server was given port 0, so the real port is known only after start; the relay's account
  // URL below depends on it.
  accounts_port = accounts_server->port();

  config.listen_address = "127.0.0.1";
  config.port = 0;
  config.io_threads = 2;
  config.account_threads = 2;
  config.rooms.relay_name = "t1";
  config.accounts.url = "https://localhost:" + std::to_string(accounts_port);
  config.accounts.public_key = kPublicKey;
  config.accounts.ca_file = (authority / "ca.pem").string();
  start_relay();
}

// Stops and drops the old relay before building the new one. The change is made to the config
// member itself, so it also holds for later restarts. If the constructor throws, relay stays null.
void RelayTest::start_relay(const std::function<void(RelayConfig&)>& change) {
  if (relay) relay->stop();
  relay.reset();
  if (change) change(config);
  relay = std::make_unique<RelayService>(config, clock, CreationCheck{}, std::chrono::milliseconds(20));
}

void RelayTest::TearDown() {
  // The relay goes first because it is a client of the account service. Both pointers may be null
  // here: a start can fail, and a test may drop the account server itself.
  if (relay) relay->stop();
  if (accounts_server) accounts_server->stop();
}

RelayTest::Account RelayTest::sign_up(const std::string& email) {
  const json data = {{"account_intent", "create_organisation"},
                     {"organisation_name", "Hall of " + email},
                     {"time_zone", "Europe/London"},
                     {"terms_version", "pilot-2026-09-22"},
                     {"privacy_version", "pilot-2026-09-22"},
                     {"consented_at", "2026-12-15T12:00:00.000Z"}};
  const Reply signed_up =
      account_call(accounts_port, "/auth/v1/signup", {{"email", email}, {"password", "correct horse battery"}, {"data", data}});
  // EXPECT is used because an ASSERT cannot return from a function that has a result.
  EXPECT_EQ(signed_up.status, 200) << signed_up.body;
  Account account;
  account.access = json::parse(signed_up.body, nullptr, false).value("access_token", "");
  const Reply organisations = account_call(accounts_port, "/rest/v1/rpc/list_my_organisations", json::object(), account.access);
  const json rows = json::parse(organisations.body, nullptr, false);
  // The first row is the organisation just created as long as the account has joined no other, so
  // sign_up comes before add_member.
  if (rows.is_array() && !rows.empty()) account.organisation = rows[0].value("organisation_id", "");
  EXPECT_FALSE(account.organisation.empty()) << organisations.body;
  return account;
}

// Takes two calls with two tokens: the owner invites, then the member accepts by the invitation's
// id. A failed ASSERT leaves only this helper, not the calling test.
void RelayTest::add_member(const Account& owner, const std::string& email, const Account& member, const std::string& role) {
  const Reply invited = account_call(accounts_port, "/rest/v1/rpc/create_organisation_invitation",
                                     {{"target_organisation", owner.organisation}, {"email", email}, {"role", role}},
                                     owner.access);
  ASSERT_EQ(invited.status, 200) << invited.body;
  const std::string id = json::parse(invited.body).value("id", "");
  const Reply accepted = account_call(accounts_port, "/rest/v1/rpc/accept_organisation_invitation",
                                      {{"invitation_id", id}}, member.access);
  ASSERT_EQ(accepted.status, 200) << accepted.body;
}

// Returns the room descriptor as an object, or the error code as a JSON string, so callers tell
// success from refusal with is_object(). An empty organisation leaves the field out altogether.
json RelayTest::create_room(const Account& account, const std::string& organisation) {
  Json args = {{"relayUrl", relay_url()}, {"creationKey", account.access}, {"feature", "collaboration"}};
  if (!organisation.empty()) args["organisationId"] = organisation;
  const auto checked = cloud::checkRoomRequest(args);
  if (!checked.request) return checked.error;
  const auto outcome = cloud::createRoom(*checked.request, relay_url(), 20000);
  if (!outcome.ok) return outcome.error;
  // Dumping and parsing again turns the cloud code's JSON value into the type the tests use.
  return json::parse(outcome.value.dump());
}

std::string path_of(const std::string& url) {
  const auto scheme = url.find("://");
  const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return slash == std::string::npos ? "/" : url.substr(slash);
}

}  // namespace tavrelin::relay::testing
