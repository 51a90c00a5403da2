// Team invitations through the relay: the inviter's token and role checked
// with a real account service, the address checked strictly, the invitation
// saved by the account service and e-mailed through the SMTP stand-in.

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <cstdlib>

#include "invitation_mail.h"
#include "relay_fixture.h"
#include "smtp_sender.h"
#include "smtp_standin.h"
#include "team_invitations.h"

namespace tavrelin::relay::testing {
namespace {

struct RelayReply {
  long status = 0;
  std::string body;
  std::string headers;
  json message() const {
    const json parsed = json::parse(body, nullptr, false);
    return parsed.is_object() ? parsed.value("message", json()) : json();
  }
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

class TeamInvitationsTest : public RelayTest {
 protected:
  void SetUp() override {
    RelayTest::SetUp();
    start_mail();
    owner = sign_up("owner@example.org");
  }

  void start_mail(unsigned per_hour = 20) {
    const std::uint16_t port = smtp.port();
    start_relay([port, per_hour](RelayConfig& c) {
      c.invitations.smtp.url = "smtp://127.0.0.1:" + std::to_string(port);
      c.invitations.smtp.from_address = "invitations@tavrelin.test";
      c.invitations.smtp.username = "relay";
      c.invitations.smtp.password = "mail-secret-42";
      c.invitations.smtp.timeout_ms = 5000;
      c.invitations.per_hour = per_hour;
    });
  }

  RelayReply relay_call(const std::string& method, const std::string& body, const std::string& token,
                        const std::string& origin = {}) {
    RelayReply reply;
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    if (!token.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
    if (!origin.empty()) headers = curl_slist_append(headers, ("Origin: " + origin).c_str());
    const std::string url = relay_url() + "/v1/team/invitations";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
  }

  RelayReply invite(const Account& inviter, const std::string& organisation, const std::string& email,
                    const std::string& role) {
    return relay_call("POST", json{{"organisationId", organisation}, {"email", email}, {"role", role}}.dump(),
                      inviter.access);
  }

  // The pending entries of `organisation` as its owner sees them.
  std::vector<json> pending(const Account& viewer, const std::string& organisation) {
    const Reply team = account_call(accounts_port, "/rest/v1/rpc/list_organisation_team",
                                    {{"target_organisation", organisation}}, viewer.access);
    std::vector<json> rows;
    for (const auto& row : json::parse(team.body, nullptr, false))
      if (row.value("status", "") == "pending") rows.push_back(row);
    return rows;
  }

  tavrelin::testing::SmtpStandIn smtp;
  Account owner;
};

TEST_F(TeamInvitationsTest, OwnerInvitesAndTheMailArrivesWithTheWorkspaceAndNextSteps) {
  const RelayReply reply = invite(owner, owner.organisation, "  New.Singer@Example.ORG ", "planner");
  ASSERT_EQ(reply.status, 200) << reply.body;
  ASSERT_TRUE(smtp.wait_for(1, 10000));
  const auto mail = smtp.received().at(0);
  EXPECT_EQ(mail.from, "invitations@tavrelin.test");
  EXPECT_EQ(mail.to, std::vector<std::string>{"new.singer@example.org"});
  EXPECT_EQ(mail.auth, std::string("\0relay\0mail-secret-42", 21));
  EXPECT_NE(mail.data.find("To: <new.singer@example.org>\r\n"), std::string::npos) << mail.data;
  EXPECT_NE(mail.data.find("Subject: You are invited to join Hall of owner@example.org on Tavrelin\r\n"),
            std::string::npos)
      << mail.data;
  EXPECT_NE(mail.data.find("owner@example.org has invited you to join the workspace \"Hall of owner@example.org\""),
            std::string::npos);
  EXPECT_NE(mail.data.find("as a planner."), std::string::npos);
  EXPECT_NE(mail.data.find("Accept invitation"), std::string::npos);
  EXPECT_NE(mail.data.find("The invitation expires on "), std::string::npos);

  // The invitee sees it, for the role the owner chose.
  const Account invitee = sign_up("new.singer@example.org");
  const Reply mine = account_call(accounts_port, "/rest/v1/rpc/list_my_pending_invitations", json::object(), invitee.access);
  const json rows = json::parse(mine.body);
  ASSERT_EQ(rows.size(), 1u) << mine.body;
  EXPECT_EQ(rows[0]["role"], "planner");
  EXPECT_EQ(rows[0]["organisation_name"], "Hall of owner@example.org");
  EXPECT_EQ(json::parse(reply.body)["invitationId"], rows[0]["id"]);
}

TEST_F(TeamInvitationsTest, TheInvitersRoleComesFromTheAccountServiceNotTheRequest) {
  const Account admin = sign_up("admin@example.org");
  const Account planner = sign_up("planner@example.org");
  const Account stranger = sign_up("stranger@example.org");
  add_member(owner, "admin@example.org", admin, "admin");
  add_member(owner, "planner@example.org", planner, "planner");

  struct Case {
    const Account* inviter;
    const char* role;
    long status;
    const char* message;
  };
  const Case cases[] = {
      {&owner, "admin", 200, nullptr},
      {&admin, "operator", 200, nullptr},
      {&admin, "admin", 403, "Only the workspace owner can invite administrators."},
      {&planner, "viewer", 403, "Only workspace owners and administrators can invite people."},
      {&stranger, "viewer", 403, "You do not have access to this workspace."},
      {&owner, "owner", 400, "Choose a role: admin, planner, operator or viewer."},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string email = "guest" + std::to_string(++n) + "@example.org";
    const RelayReply reply = invite(*c.inviter, owner.organisation, email, c.role);
    EXPECT_EQ(reply.status, c.status) << email << " " << reply.body;
    if (c.message) EXPECT_EQ(reply.message(), c.message) << email;
  }
  ASSERT_TRUE(smtp.wait_for(2, 10000));
  EXPECT_EQ(smtp.received().size(), 2u);
  EXPECT_EQ(pending(owner, owner.organisation).size(), 2u);
}

TEST_F(TeamInvitationsTest, AnAddressThatIsNotOnePlainAddressIsRefusedBeforeAnythingIsSaved) {
  for (const std::string email : {"a@example.org\r\nBcc: victim@example.org", "a@example.org\nBcc: b@example.org",
                                  "a@example.org, b@example.org", "<a@example.org>", "a b@example.org",
                                  "\"a\"@example.org", "a@localhost", "a@example..org", "a@-example.org", "",
                                  "a@example.org>\r\nRCPT TO:<b@example.org"}) {
    const RelayReply reply = invite(owner, owner.organisation, email, "viewer");
    EXPECT_EQ(reply.status, 400) << email;
    EXPECT_EQ(reply.message(), "Enter a valid email address.") << email;
  }
  EXPECT_EQ(relay_call("POST", "not json", owner.access).status, 400);
  EXPECT_TRUE(pending(owner, owner.organisation).empty());
  EXPECT_TRUE(smtp.received().empty());
}

TEST_F(TeamInvitationsTest, WhenTheMailServerIsDownTheInvitationIsSavedAndTheAnswerSaysSo) {
  smtp.stop();
  RelayReply reply = invite(owner, owner.organisation, "late@example.org", "operator");
  EXPECT_EQ(reply.status, 502) << reply.body;
  EXPECT_EQ(reply.message().get<std::string>().rfind("Invitation saved,", 0), 0u) << reply.body;
  ASSERT_EQ(pending(owner, owner.organisation).size(), 1u);

  // A mail server that refuses the message is the same to the inviter.
  tavrelin::testing::SmtpStandIn refusing;
  refusing.refuse_messages(true);
  const std::uint16_t port = refusing.port();
  start_relay([port](RelayConfig& c) { c.invitations.smtp.url = "smtp://127.0.0.1:" + std::to_string(port); });
  reply = invite(owner, owner.organisation, "later@example.org", "operator");
  EXPECT_EQ(reply.status, 502) << reply.body;
  EXPECT_EQ(reply.message().get<std::string>().rfind("Invitation saved,", 0), 0u);
  EXPECT_EQ(pending(owner, owner.organisation).size(), 2u);
}

TEST_F(TeamInvitationsTest, AMissingOrExpiredTokenIsRefusedWith401) {
  EXPECT_EQ(invite(Account{"", owner.organisation}, owner.organisation, "a@example.org", "viewer").status, 401);
  EXPECT_EQ(invite(Account{"not-a-token", owner.organisation}, owner.organisation, "a@example.org", "viewer").status, 401);
  account_clock_offset_ms += 2 * 3600 * 1000;  // past the access token's hour
  const RelayReply expired = invite(owner, owner.organisation, "a@example.org", "viewer");
  account_clock_offset_ms = 0;
  EXPECT_EQ(expired.status, 401) << expired.body;
  EXPECT_EQ(expired.message(), "Sign in again to invite someone.");
  EXPECT_TRUE(smtp.received().empty());
}

TEST_F(TeamInvitationsTest, OneAccountMaySendOnlySoManyInvitationsAnHour) {
  start_mail(2);
  EXPECT_EQ(invite(owner, owner.organisation, "one@example.org", "viewer").status, 200);
  EXPECT_EQ(invite(owner, owner.organisation, "two@example.org", "viewer").status, 200);
  const RelayReply third = invite(owner, owner.organisation, "three@example.org", "viewer");
  EXPECT_EQ(third.status, 429) << third.body;
  EXPECT_NE(third.headers.find("Retry-After"), std::string::npos);
  EXPECT_EQ(pending(owner, owner.organisation).size(), 2u);
  // Another inviter has an allowance of their own.
  const Account other = sign_up("other@example.org");
  EXPECT_EQ(invite(other, other.organisation, "three@example.org", "viewer").status, 200);
}

TEST_F(TeamInvitationsTest, OnlyTheAppsOriginIsNamedToBrowsers) {
  const RelayReply preflight = relay_call("OPTIONS", "", "", "tavrelin://localhost");
  EXPECT_EQ(preflight.status, 204);
  EXPECT_NE(preflight.headers.find("Access-Control-Allow-Origin: tavrelin://localhost"), std::string::npos);
  EXPECT_NE(preflight.headers.find("Access-Control-Allow-Headers: authorization, content-type"), std::string::npos);
  const RelayReply other = relay_call("OPTIONS", "", "", "https://evil.example");
  EXPECT_EQ(other.headers.find("Access-Control-Allow-Origin"), std::string::npos);
  const RelayReply posted = relay_call("POST", json{{"organisationId", owner.organisation}, {"email", "x@example.org"},
                                                    {"role", "viewer"}}.dump(),
                                       owner.access, "tavrelin://localhost");
  EXPECT_EQ(posted.status, 200) << posted.body;
  EXPECT_NE(posted.headers.find("Access-Control-Allow-Origin: tavrelin://localhost"), std::string::npos);
}

TEST(InvitationMail, TextFromPeopleCannotAddHeaderLines) {
  InvitationMailFacts facts;
  facts.from_address = "invitations@tavrelin.test";
  facts.from_name = "Tavrelin, \"Team\"";
  facts.to_address = "a@example.org";
  facts.organisation = "Choir\r\nBcc: victim@example.org";
  facts.role = "viewer";
  facts.inviter = "x@example.org\r\nX-Evil: 1";
  facts.now_ms = 1'797'400'000'000;
  facts.message_id = "abc@tavrelin.test";
  const std::string mail = compose_invitation_mail(facts);
  EXPECT_EQ(mail.find("\r\nBcc:"), std::string::npos);
  EXPECT_EQ(mail.find("\r\nX-Evil:"), std::string::npos);
  EXPECT_NE(mail.find("From: \"Tavrelin, Team\" <invitations@tavrelin.test>\r\n"), std::string::npos) << mail;
  // Every line ends in CRLF: no bare LF or CR anywhere.
  for (std::size_t i = 0; i < mail.size(); ++i) {
    if (mail[i] == '\n') EXPECT_TRUE(i > 0 && mail[i - 1] == '\r') << i;
    if (mail[i] == '\r') EXPECT_TRUE(i + 1 < mail.size() && mail[i + 1] == '\n') << i;
  }

  facts.organisation = "Église Saint-Jean";
  const std::string accented = compose_invitation_mail(facts);
  EXPECT_NE(accented.find("Subject: =?UTF-8?B?"), std::string::npos) << accented;
  EXPECT_NE(accented.find("workspace \"Église Saint-Jean\""), std::string::npos);
}

TEST(InvitationAddress, OnlyOnePlainAddressPasses) {
  for (const char* good : {"a@example.org", "first.last+team@sub.example.co.uk", "o'neil@example.org"})
    EXPECT_TRUE(is_plain_email(good)) << good;
  for (const char* bad : {"a@example.org\r\n", "a@@example.org", "a@example", ".a@example.org", "a.@example.org",
                          "a@example.org,b@example.org", "a;b@example.org", "a@exa_mple.org", "a(b)@example.org"})
    EXPECT_FALSE(is_plain_email(bad)) << bad;
}

}  // namespace
}  // namespace tavrelin::relay::testing

namespace tavrelin::relay::testing {
namespace {

TEST(InvitationSettings, TheMailServerSettingsAreCheckedAndThePasswordCanComeFromTheEnvironment) {
  const json base = {{"account_service_url", "https://accounts.example.org"},
                     {"account_service_public_key", kPublicKey},
                     {"mail_from", "invitations@example.org"}};
  const auto with = [&](json change) {
    json file = base;
    file.update(change);
    return file;
  };
  for (const json& bad : {with({{"smtp_url", "http://mail.example.org"}}),
                          with({{"smtp_url", "smtp://user:secret@mail.example.org:587"}}),
                          with({{"smtp_url", "smtps://mail.example.org\r\n"}}),
                          with({{"smtp_url", "smtps://mail.example.org"}, {"mail_from", "a@example.org\r\nBcc: b@example.org"}}),
                          with({{"smtp_url", "smtps://mail.example.org"}, {"mail_from_name", "Tavrelin\r\nBcc: b@example.org"}}),
                          with({{"allowed_origins", "tavrelin://localhost"}})}) {
    EXPECT_THROW(config_from_json(bad, "/"), std::runtime_error) << bad.dump();
  }

  ::setenv("TAVRELIN_TEST_SMTP_SECRET", "from-the-environment", 1);
  const RelayConfig config =
      config_from_json(with({{"smtp_url", "smtp://mail.example.org:587"}, {"smtp_username", "relay"},
                             {"smtp_password_env", "TAVRELIN_TEST_SMTP_SECRET"}}),
                       "/");
  ::unsetenv("TAVRELIN_TEST_SMTP_SECRET");
  EXPECT_EQ(config.invitations.smtp.password, "from-the-environment");
  EXPECT_EQ(config.invitations.smtp.from_name, "Tavrelin");
  EXPECT_EQ(config.allowed_origins, std::vector<std::string>{"tavrelin://localhost"});
  EXPECT_TRUE(config_from_json(base, "/").invitations.smtp.url.empty());
}

TEST(InvitationSettings, PlainSmtpIsUsedOnlyOnThisComputer) {
  // The stand-in offers no STARTTLS. Reached by its loopback address it gets
  // the message; reached by an address the relay does not count as this
  // computer (the IPv4-mapped form), the relay insists on STARTTLS and sends
  // nothing in the clear.
  tavrelin::testing::SmtpStandIn smtp;
  SmtpSettings settings;
  settings.from_address = "invitations@tavrelin.test";
  settings.timeout_ms = 5000;
  settings.url = "smtp://127.0.0.1:" + std::to_string(smtp.port());
  EXPECT_TRUE(send_mail(settings, "a@example.org", "Subject: x\r\n\r\nHello\r\n"));
  settings.url = "smtp://[::ffff:127.0.0.1]:" + std::to_string(smtp.port());
  EXPECT_FALSE(send_mail(settings, "a@example.org", "Subject: x\r\n\r\nHello\r\n"));
  EXPECT_EQ(smtp.connections(), 2u) << "the second attempt reached the server";
  EXPECT_EQ(smtp.received().size(), 1u);
}

}  // namespace
}  // namespace tavrelin::relay::testing
