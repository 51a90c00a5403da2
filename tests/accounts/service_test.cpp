/*
 * Sends requests to a running account service and checks the status, JSON body, headers, mail
 * files and log lines that come back. A test usually signs up one or more accounts, takes the
 * access token, user id and organisation id from them, and passes these to call, post or rpc. The
 * fixture's state steers the rest: moving clock_ makes tokens and limits run out, db_->failing
 * cuts off the database, settings_.mailOutbox holds sent mail and log_ the service's log. Requests
 * within a test depend on their order, because later ones build on the rows, spent tokens and
 * failed attempts left by earlier ones. The whole suite runs once for SQLite and once for
 * PostgreSQL, so an expectation has to hold on both.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "http_text.h"
#include "service_fixture.h"

namespace tavrelin::accounts::testing {
namespace {

// Needed for query values holding characters that mean something in a target, such as the "://" in
// the reset page or the spaces and "=" in the quoted text of the isolation test.
std::string encoded(const std::string& s) { return percentEncode(s); }

// Sign-up alone must leave a usable account: tokens, cleaned metadata and an owned workspace, with
// no further call to create one.
TEST_P(ServiceTest, SignUpAnswersTokensAndCreatesTheNamedWorkspace) {
  const Answer a = post("/auth/v1/signup", {{"email", "  Op@Example.ORG "},
                                            {"password", "long enough"},
                                            {"data", {{"account_intent", "create_organisation"},
                                                      {"organisation_name", "Main hall"},
                                                      {"time_zone", "Europe/London"},
                                                      {"unexpected", "dropped"}}}});
  // Stops the test on a refusal, because the lines below index into a const json, where nlohmann
  // leaves a missing key undefined. The body is printed to show why the request was refused.
  ASSERT_EQ(a.status, 200) << a.body.dump();
  EXPECT_FALSE(a.body["access_token"].get<std::string>().empty());
  EXPECT_FALSE(a.body["refresh_token"].get<std::string>().empty());
  // This is in seconds, while clock_ counts milliseconds; the expiry test moves the clock by
  // 3,600,001 to step just past it.
  EXPECT_EQ(a.body["expires_in"], 3600);
  EXPECT_EQ(a.body["user"]["email"], "op@example.org");
  EXPECT_EQ(a.body["user"]["user_metadata"]["organisation_name"], "Main hall");
  // Metadata is limited to known keys; one the service does not know is dropped without failing
  // the sign-up.
  EXPECT_FALSE(a.body["user"]["user_metadata"].contains("unexpected"));

  // Reads the user back with the new token, which proves that the token works and that the
  // metadata was stored and not merely echoed.
  const Answer user = call("GET", "/auth/v1/user", nullptr, a.body["access_token"]);
  ASSERT_EQ(user.status, 200);
  EXPECT_EQ(user.body["id"], a.body["user"]["id"]);
  EXPECT_EQ(user.body["user_metadata"]["time_zone"], "Europe/London");

  const Answer orgs = rpc("list_my_organisations", json::object(), a.body["access_token"]);
  ASSERT_EQ(orgs.status, 200);
  ASSERT_EQ(orgs.body.size(), 1u);
  EXPECT_EQ(orgs.body[0]["organisation_name"], "Main hall");
  EXPECT_EQ(orgs.body[0]["role"], "owner");
}

// The first account exists so that the duplicate cases have something to collide with. The
// capitalised variant must collide too, since addresses are compared without regard to case.
TEST_P(ServiceTest, SignUpRefusals) {
  signUp("taken@example.org");
  struct Case {
    json body;
    int status;
    std::string text;
  };
  // A malformed address gives 400, while a taken address or an unacceptable password gives 422.
  // "short" has 5 characters against the minimum of 8. The 2000-character password shows that an
  // upper limit exists, not where it lies.
  const Case cases[] = {
      {{{"email", "taken@example.org"}, {"password", "another password"}}, 422, "User already registered"},
      {{{"email", "TAKEN@example.org"}, {"password", "another password"}}, 422, "User already registered"},
      {{{"email", "not-an-address"}, {"password", "long enough"}}, 400, "Enter a valid email address."},
      {{{"email", "a@b.co"}, {"password", "short"}}, 422, "Use at least 8 characters for your password."},
      {{{"email", "a@b.co"}, {"password", std::string(2000, 'x')}}, 422, "The password is too long."},
  };
  // The body is printed on a mismatch because the cases share one loop and the line number would
  // not tell them apart.
  for (const auto& c : cases) {
    const Answer a = post("/auth/v1/signup", c.body);
    EXPECT_EQ(a.status, c.status) << c.body.dump();
    EXPECT_EQ(a.body.value("msg", ""), c.text);
  }
  // A null body offers no fields to read, and must be answered as a bad request like other
  // malformed input.
  const Answer bad = call("POST", "/auth/v1/signup", nullptr, "", {{"content-type", "application/json"}});
  EXPECT_EQ(bad.status, 400);
}

// Signing in ignores the case of the address and opens a further session: the same user id, but an
// access token different from the one given at sign-up.
TEST_P(ServiceTest, SignInByPasswordAndItsFailures) {
  const Account op = signUp("op@example.org");
  const Answer ok = post("/auth/v1/token?grant_type=password", {{"email", "OP@example.org"}, {"password", op.password}});
  ASSERT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body["user"]["id"], op.userId);
  EXPECT_NE(ok.body["access_token"], op.access);

  // A wrong password, an unknown address and a missing password must be indistinguishable, so that
  // the answer does not reveal which addresses have accounts. Three failures also stay below the
  // five that the limit test uses up before it expects 429.
  for (const json& body : {json{{"email", "op@example.org"}, {"password", "wrong password"}},
                           json{{"email", "nobody@example.org"}, {"password", op.password}},
                           json{{"email", "op@example.org"}}}) {
    const Answer a = post("/auth/v1/token?grant_type=password", body);
    EXPECT_EQ(a.status, 400) << body.dump();
    // The token endpoint puts its text in error_description, whereas sign-up uses msg and the 503
    // answer uses message. Clients read these names, so they cannot be unified freely.
    EXPECT_EQ(a.body["error_description"], "Invalid login credentials");
  }
  // A grant type the service does not know is a bad request, even with an otherwise well-formed
  // body.
  EXPECT_EQ(post("/auth/v1/token?grant_type=magic", json::object()).status, 400);
}

// Follows one session through a refresh and then past the access token's lifetime. The clock must
// move only after the checks that need a valid access token.
TEST_P(ServiceTest, RefreshSpendsTheOldTokenAndAccessTokensExpire) {
  const Account op = signUp("op@example.org");
  const Answer r = post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", op.refresh}});
  ASSERT_EQ(r.status, 200);
  EXPECT_NE(r.body["refresh_token"], op.refresh);
  EXPECT_EQ(r.body["user"]["email"], "op@example.org");

  // Presents the token that was just exchanged. It must fail with 400, the same status as the
  // made-up token below.
  const Answer again = post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", op.refresh}});
  EXPECT_EQ(again.status, 400) << "a refresh token buys one pair only";
  EXPECT_EQ(post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", "made-up"}}).status, 400);

  // Refreshing does not end the access token issued earlier; it runs on until its own expiry.
  EXPECT_EQ(call("GET", "/auth/v1/user", nullptr, op.access).status, 200);
  // One hour is 3,600,000 ms, so this lands 1 ms beyond it. The sign-up token and the refreshed
  // one were both issued before the jump, so both must now be refused.
  clock_ += 3'600'001;
  EXPECT_EQ(call("GET", "/auth/v1/user", nullptr, op.access).status, 401) << "expired access token";
  EXPECT_EQ(call("GET", "/auth/v1/user", nullptr, r.body["access_token"]).status, 401);
  // Uses the second refresh token, which has not been spent yet; op.refresh would fail here for a
  // different reason.
  EXPECT_EQ(post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", r.body["refresh_token"]}}).status, 200)
      << "the refresh token outlives the access token";
}

// Two separate checks are covered: the public key identifies the app and the bearer token the
// user. Having one does not make up for lacking the other.
TEST_P(ServiceTest, EveryRequestNeedsThePublicKeyAndUserRequestsABearer) {
  const Account op = signUp("op@example.org");
  struct Case {
    std::string method, target;
    std::string apikey, token;
    int status;
  };
  // The case with a valid bearer but an empty key shows that a signed-in user still needs the key.
  // The last two rows pass both checks, so an unknown procedure can be told apart as 404 and not
  // hidden behind 401.
  const Case cases[] = {
      {"POST", "/auth/v1/token?grant_type=password", "", "", 401},
      {"POST", "/auth/v1/signup", "wrong-key-wrong-key-wrong-key", "", 401},
      {"GET", "/auth/v1/user", kPublicKey, "", 401},
      {"GET", "/auth/v1/user", kPublicKey, "not-a-token", 401},
      {"POST", "/rest/v1/rpc/list_my_organisations", kPublicKey, "", 401},
      {"GET", "/rest/v1/programmes", kPublicKey, "", 401},
      {"GET", "/auth/v1/user", "", op.access, 401},
      {"GET", "/auth/v1/user", kPublicKey, op.access, 200},
      {"POST", "/rest/v1/rpc/no_such_procedure", kPublicKey, op.access, 404},
  };
  for (const auto& c : cases) {
    // POST cases carry an empty object and GET cases a null json. The apikey header is given
    // explicitly in each case, including the empty one.
    const Answer a = call(c.method, c.target, c.method == "POST" ? json::object() : json(), c.token, {{"apikey", c.apikey}});
    // Prints the lengths of key and token, which is enough to tell the cases apart without writing
    // the values themselves into the test output.
    EXPECT_EQ(a.status, c.status) << c.method << " " << c.target << " key=" << c.apikey.size() << " token=" << c.token.size();
  }
}

TEST_P(ServiceTest, SignInAttemptsAreLimitedPerAddressAndRecoverAfterTheWindow) {
  const Account op = signUp("op@example.org");
  // Five wrong guesses, i = 0 to 4, must each still get the ordinary 400. A limit that struck
  // earlier would fail inside this loop.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(post("/auth/v1/token?grant_type=password", {{"email", "op@example.org"}, {"password", "guess " + std::to_string(i)}}).status, 400);
  }
  // The sixth attempt carries the correct password, so a 429 can only come from the count of
  // attempts and not from the credentials.
  const Answer limited = post("/auth/v1/token?grant_type=password", {{"email", "op@example.org"}, {"password", op.password}});
  EXPECT_EQ(limited.status, 429) << "even the right password waits";
  EXPECT_FALSE(limited.body.value("error_description", "").empty());
  // Another account from another address is not held up.
  const Account other = signUp("other@example.org");
  // The request is built by hand because call has no parameter for the remote address. The body is
  // therefore given as text, and the public key has to be added here.
  Request request;
  request.method = "POST";
  request.target = "/auth/v1/token?grant_type=password";
  request.headers = {{"apikey", kPublicKey}};
  request.body = json{{"email", "other@example.org"}, {"password", other.password}}.dump();
  request.remoteAddress = "198.51.100.7";
  EXPECT_EQ(service_->handle(request).status, 200);

  // 61 seconds later the password that was refused with 429 must work, so the limit has to lapse
  // by itself within that time.
  clock_ += 61'000;
  EXPECT_EQ(post("/auth/v1/token?grant_type=password", {{"email", "op@example.org"}, {"password", op.password}}).status, 200);
}

// The call is safe to repeat: it creates a workspace for a user who has none and otherwise answers
// with the existing one.
TEST_P(ServiceTest, EnsureCreatesOneWorkspaceOnlyWhenThereIsNone) {
  // With the join intent, sign-up creates no workspace even though signUp is given a name. That
  // leaves the account in the empty state this test needs.
  const Account op = signUp("op@example.org", "Main hall", {{"account_intent", "join_organisation"}});
  EXPECT_EQ(rpc("list_my_organisations", json::object(), op.access).body.size(), 0u) << "nothing to join";
  // The requested name is trimmed, so "  Choir  " is stored as "Choir".
  const Answer first = rpc("ensure_my_organisation", {{"requested_name", "  Choir  "}}, op.access);
  ASSERT_EQ(first.status, 200);
  ASSERT_EQ(first.body.size(), 1u);
  EXPECT_EQ(first.body[0]["organisation_name"], "Choir");
  EXPECT_EQ(first.body[0]["role"], "owner");
  // Comparing whole bodies shows that the second call returned the same workspace, and that a null
  // name did not rename it.
  const Answer second = rpc("ensure_my_organisation", {{"requested_name", nullptr}}, op.access);
  EXPECT_EQ(second.body, first.body);

  // A fresh account is needed to reach the fallback name, because the first one already has a
  // workspace and a null name would just return that.
  const Account unnamed = signUp("u@example.org", "Main hall", {{"account_intent", "join_organisation"}});
  EXPECT_EQ(rpc("ensure_my_organisation", {{"requested_name", nullptr}}, unnamed.access).body[0]["organisation_name"],
            "My workspace");
}

TEST_P(ServiceTest, MembershipReadAndRenameFollowTheRole) {
  const Account owner = signUp("owner@example.org");
  const std::string org = firstOrganisation(owner);
  // The select asks for organisations(name) from a related table, which must arrive as a nested
  // object beside the member's own columns.
  const Answer members = call("GET",
                              "/rest/v1/organisation_members?select=" + encoded("organisation_id,role,organisations(name)") +
                                  "&user_id=eq." + owner.userId + "&limit=1",
                              nullptr, owner.access, {{"accept", "application/json"}});
  ASSERT_EQ(members.status, 200);
  // Both sides are compared as JSON, so the order of keys does not matter, but an extra or missing
  // column fails the test.
  EXPECT_EQ(members.body, json::parse(R"([{"organisation_id":")" + org +
                                      R"(","role":"owner","organisations":{"name":"Main hall"}}])"));

  // The prefer header asks for the changed rows in the answer; the checks on renamed.body[0]
  // depend on it.
  const auto rename = [&](const std::string& token, const json& body) {
    return call("PATCH", "/rest/v1/organisations?id=eq." + org, body, token, {{"prefer", "return=representation"}});
  };
  const Answer renamed = rename(owner.access, {{"name", "  Main auditorium "}});
  ASSERT_EQ(renamed.status, 200);
  EXPECT_EQ(renamed.body[0]["id"], org);
  EXPECT_EQ(renamed.body[0]["name"], "Main auditorium");
  // Names of 1 and of 121 characters fall outside the allowed length. The third request has a
  // valid name but also tries to set id, and must be refused as a whole.
  EXPECT_EQ(rename(owner.access, {{"name", "x"}}).status, 400);
  EXPECT_EQ(rename(owner.access, {{"name", std::string(121, 'x')}}).status, 400);
  EXPECT_EQ(rename(owner.access, {{"name", "Fine"}, {"id", "other"}}).status, 400);

  // A viewer of the same workspace sees it but cannot rename it.
  ASSERT_EQ(rpc("create_organisation_invitation", {{"target_organisation", org}, {"email", "viewer@example.org"}, {"role", "viewer"}}, owner.access).status, 200);
  // Signing up with the join intent takes up the waiting invitation directly, with no accept call.
  // The workspace is matched by its current name, ignoring case: "main AUDITORIUM" finds "Main
  // auditorium", the name set by the rename above.
  const Account viewer = signUp("viewer@example.org", "", {{"account_intent", "join_organisation"}, {"invited_organisation_name", "main AUDITORIUM"}});
  ASSERT_EQ(firstOrganisation(viewer), org);
  const Answer refused = rename(viewer.access, {{"name", "Hijacked"}});
  // For a viewer the row simply does not count as matched, so the answer is 200 with no rows and
  // not 403. A client has to look at the returned rows to know whether the rename happened.
  EXPECT_EQ(refused.status, 200);
  EXPECT_EQ(refused.body, json::array());
  // Reads the name as the owner, because the 200 above does not by itself prove that nothing
  // changed.
  EXPECT_EQ(rpc("list_my_organisations", json::object(), owner.access).body[0]["organisation_name"], "Main auditorium");
}

// Row isolation shows in two ways: reads and updates through the table paths act as if foreign
// rows did not exist, while procedures and uploads that name a foreign organisation answer 403.
TEST_P(ServiceTest, ASecondOrganisationCannotReadOrChangeTheFirstOnesRows) {
  const Account a = signUp("a@example.org", "Organisation A");
  const Account b = signUp("b@example.org", "Organisation B");
  const std::string orgA = firstOrganisation(a);
  const std::string orgB = firstOrganisation(b);
  ASSERT_NE(orgA, orgB);
  const json programme = {{"organisation_id", orgA}, {"created_by", a.userId}, {"client_id", "prg-1"},
                          {"name", "Sunday"}, {"event_date", "2026-12-20"}, {"start_time", "10:00"},
                          {"status", "draft"}, {"items", json::array({{{"id", "itm-1"}}})}, {"auto_start", true},
                          {"auto_stop", false}, {"client_created_at", 1}, {"client_updated_at", 2}};
  // Stores a row as A first. Without it the empty results for B below would prove nothing.
  ASSERT_EQ(call("POST", "/rest/v1/programmes?on_conflict=organisation_id,client_id", json::array({programme}), a.access,
                 {{"prefer", "resolution=merge-duplicates,return=minimal"}})
                .status,
            201);

  const std::string select = "/rest/v1/programmes?select=client_id,name&organisation_id=eq.";
  EXPECT_EQ(call("GET", select + orgA, nullptr, a.access).body.size(), 1u);
  EXPECT_EQ(call("GET", select + orgA, nullptr, b.access).body, json::array());
  // No filter is given here, so the restriction to the caller's workspaces has to come from the
  // service and not from the query.
  EXPECT_EQ(call("GET", "/rest/v1/programmes", nullptr, b.access).body, json::array());
  EXPECT_EQ(call("GET", "/rest/v1/organisation_members?user_id=eq." + a.userId, nullptr, b.access).body, json::array());
  EXPECT_EQ(call("GET", "/rest/v1/organisation_members", nullptr, b.access).body.size(), 1u) << "only B's own membership";
  EXPECT_EQ(call("GET", "/rest/v1/organisations?id=eq." + orgA, nullptr, b.access).body, json::array());
  EXPECT_EQ(rpc("list_organisation_team", {{"target_organisation", orgA}}, b.access).status, 403);
  EXPECT_EQ(rpc("create_organisation_invitation", {{"target_organisation", orgA}, {"email", "b@example.org"}, {"role", "admin"}}, b.access).status, 403);
  EXPECT_EQ(call("PATCH", "/rest/v1/organisations?id=eq." + orgA, {{"name", "Taken over"}}, b.access,
                 {{"prefer", "return=representation"}})
                .body,
            json::array());

  // client_updated_at goes from 2 to 99 so that the upload looks newer than the stored row. The
  // refusal then cannot be explained by an outdated timestamp.
  json hostile = programme;
  hostile["name"] = "Overwritten";
  hostile["client_updated_at"] = 99;
  const Answer upload = call("POST", "/rest/v1/programmes?on_conflict=organisation_id,client_id", json::array({hostile}),
                             b.access, {{"prefer", "resolution=merge-duplicates,return=minimal"}});
  EXPECT_EQ(upload.status, 403);
  // The status is deliberately left out of the check; what counts is the read below, in which A's
  // row must be unchanged and not deleted.
  call("PATCH", "/rest/v1/programmes?organisation_id=eq." + orgA + "&client_id=eq.prg-1",
       {{"deleted_at", "2026-12-15T12:00:00Z"}}, b.access);
  const Answer after = call("GET", "/rest/v1/programmes?organisation_id=eq." + orgA, nullptr, a.access);
  ASSERT_EQ(after.body.size(), 1u);
  EXPECT_EQ(after.body[0]["name"], "Sunday");
  EXPECT_TRUE(after.body[0]["deleted_at"].is_null());

  // Text meant to change the query is only ever a value.
  EXPECT_EQ(call("GET", select + encoded(orgA + "' OR '1'='1"), nullptr, b.access).body, json::array());
  // Sent as A, who may read these rows, so the 400 must come from the select list itself: it
  // accepts known column names, not expressions.
  EXPECT_EQ(call("GET", "/rest/v1/programmes?select=" + encoded("name,(select password_hash from users)"), nullptr, a.access).status, 400);
}

TEST_P(ServiceTest, ProgrammesUpsertReadBackAndSoftDeletion) {
  const Account owner = signUp("owner@example.org");
  const std::string org = firstOrganisation(owner);
  // Takes the row by value, so moving it into the array leaves the caller's row intact to be
  // edited and sent again.
  const auto upload = [&](const std::string& token, json row) {
    return call("POST", "/rest/v1/programmes?on_conflict=organisation_id,client_id", json::array({std::move(row)}), token,
                {{"prefer", "resolution=merge-duplicates,return=minimal"}});
  };
  json row = {{"organisation_id", org}, {"created_by", owner.userId}, {"client_id", "prg-1"}, {"name", "Sunday"},
              {"event_date", nullptr}, {"start_time", "10:00:00"}, {"status", "ready"}, {"items", json::array({1, 2})},
              {"auto_start", true}, {"auto_stop", true}, {"client_created_at", 1000}, {"client_updated_at", 2000}};
  // The two uploads share organisation_id and client_id, the pair named in on_conflict, so the
  // second updates the first row while client_updated_at rises from 2000 to 3000. Insert and
  // update both answer 201.
  ASSERT_EQ(upload(owner.access, row).status, 201);
  row["name"] = "Sunday morning";
  row["client_updated_at"] = 3000;
  ASSERT_EQ(upload(owner.access, row).status, 201);
  EXPECT_EQ(call("POST", "/rest/v1/programmes", json::array({row}), owner.access).status, 409)
      << "without merge-duplicates an existing row is a conflict";

  const std::string select =
      "client_id,organisation_id,name,event_date,start_time,status,items,auto_start,auto_stop,client_created_at,"
      "client_updated_at,deleted_at";
  const Answer read = call("GET", "/rest/v1/programmes?select=" + encoded(select) + "&organisation_id=eq." + org, nullptr, owner.access);
  ASSERT_EQ(read.status, 200);
  ASSERT_EQ(read.body.size(), 1u);
  // The types must survive storage on both databases. SQLite has no boolean type, for example, yet
  // auto_start has to come back as true and not as 1, which nlohmann does not treat as equal. The
  // items must likewise return as an array and not as text.
  EXPECT_EQ(read.body[0], json::parse(R"({"client_id":"prg-1","organisation_id":")" + org +
                                      R"(","name":"Sunday morning","event_date":null,"start_time":"10:00:00","status":"ready",
                                          "items":[1,2],"auto_start":true,"auto_stop":true,"client_created_at":1000,
                                          "client_updated_at":3000,"deleted_at":null})"));

  // Deleting means setting deleted_at. No representation is requested, so the answer is 204
  // without a body.
  const Answer deleted = call("PATCH", "/rest/v1/programmes?organisation_id=eq." + org + "&client_id=eq.prg-1",
                              {{"deleted_at", "2026-12-15T12:00:00.000Z"}}, owner.access);
  EXPECT_EQ(deleted.status, 204);
  // 9000 is newer than the stored 3000, so on timestamps alone this upload would win. It is still
  // answered with 201, but must not bring the row back.
  row["client_updated_at"] = 9000;
  ASSERT_EQ(upload(owner.access, row).status, 201);
  const Answer afterDelete = call("GET", "/rest/v1/programmes?organisation_id=eq." + org, nullptr, owner.access);
  ASSERT_EQ(afterDelete.body.size(), 1u) << "deleted rows are still answered";
  EXPECT_EQ(afterDelete.body[0]["deleted_at"], "2026-12-15T12:00:00.000Z") << "a deletion wins over a later upload";

  // A text in a numeric column must be caught as bad input on both databases, even though SQLite
  // itself is lenient about column types.
  json broken = row;
  broken["client_updated_at"] = "yesterday";
  EXPECT_EQ(upload(owner.access, broken).status, 400);
}

TEST_P(ServiceTest, EveryMemberReadsWorkspaceProgrammesOnlyEditorsWriteAndARemovedMemberLosesThem) {
  const Account owner = signUp("owner@example.org", "Choir");
  const std::string org = firstOrganisation(owner);
  const auto join = [&](const std::string& email, const std::string& role) {
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
    // cannot be used in a lambda that returns an Account.
    EXPECT_EQ(rpc("create_organisation_invitation", {{"target_organisation", org}, {"email", email}, {"role", role}}, owner.access).status, 200);
    // The sign-up names the inviting workspace, which turns the invitation into a membership at
    // once. The invitation must therefore exist first.
    return signUp(email, "", {{"account_intent", "join_organisation"}, {"invited_organisation_name", "Choir"}});
  };
  const Account planner = join("planner@example.org", "planner");
  const Account operatorAccount = join("operator@example.org", "operator");
  const Account viewer = join("viewer@example.org", "viewer");
  ASSERT_EQ(firstOrganisation(operatorAccount), org);

  const std::string path = "/rest/v1/programmes?on_conflict=organisation_id,client_id";
  const std::map<std::string, std::string> upsert = {{"prefer", "resolution=merge-duplicates,return=minimal"}};
  json row = {{"organisation_id", org}, {"created_by", planner.userId}, {"client_id", "prg-1"}, {"name", "Carols"},
              {"event_date", nullptr}, {"start_time", nullptr}, {"status", "draft"}, {"items", json::array()},
              {"auto_start", false}, {"auto_stop", false}, {"client_created_at", 1}, {"client_updated_at", 2}};
  // Written by the planner and not the owner, which shows that this role is enough to upload.
  ASSERT_EQ(call("POST", path, json::array({row}), planner.access, upsert).status, 201);
  const std::string read = "/rest/v1/programmes?select=client_id,name,deleted_at&organisation_id=eq." + org;
  for (const Account* member : {&owner, &operatorAccount, &viewer}) {
    const Answer answer = call("GET", read, nullptr, member->access);
    ASSERT_EQ(answer.body.size(), 1u);
    EXPECT_EQ(answer.body[0]["name"], "Carols");
  }

  // Operators and viewers read but never write: no upload, no deletion.
  json changed = row;
  changed["name"] = "Changed by a reader";
  changed["client_updated_at"] = 50;
  // The upload carries timestamp 50 against the stored 2, so only the role can be the reason for
  // the 403. The status of the deletion attempt is not checked; the owner's read afterwards shows
  // that it had no effect.
  for (const Account* reader : {&operatorAccount, &viewer}) {
    EXPECT_EQ(call("POST", path, json::array({changed}), reader->access, upsert).status, 403);
    call("PATCH", "/rest/v1/programmes?organisation_id=eq." + org + "&client_id=eq.prg-1", {{"deleted_at", "2026-12-16T03:00:00Z"}}, reader->access);
  }
  json stored = call("GET", read, nullptr, owner.access).body;
  EXPECT_EQ(stored[0]["name"], "Carols");
  EXPECT_TRUE(stored[0]["deleted_at"].is_null());

  // A member removed from the team no longer reads the workspace's rows.
  ASSERT_EQ(rpc("remove_organisation_team_entry", {{"target_organisation", org}, {"target_user", operatorAccount.userId}, {"target_invitation", nullptr}}, owner.access).status, 204);
  // The removed member's access token was not revoked, yet the rows are gone from the answer, so
  // membership is looked up on each request and not fixed in the token.
  EXPECT_EQ(call("GET", read, nullptr, operatorAccount.access).body, json::array());
  EXPECT_EQ(call("GET", read, nullptr, viewer.access).body.size(), 1u);
}

TEST_P(ServiceTest, TeamInvitationsRolesAndRemoval) {
  const Account owner = signUp("owner@example.org", "Choir");
  const std::string org = firstOrganisation(owner);
  const auto invite = [&](const Account& by, const std::string& email, const std::string& role) {
    return rpc("create_organisation_invitation", {{"target_organisation", org}, {"email", email}, {"role", role}}, by.access);
  };
  ASSERT_EQ(invite(owner, "Admin@Example.org", "admin").status, 200);
  // Ownership cannot be given by invitation, not even by the owner.
  EXPECT_EQ(invite(owner, "x@example.org", "owner").status, 403);

  // Signing up with an own workspace leaves the invitation pending, unlike the join intent, so the
  // accept procedure can be tested.
  const Account admin = signUp("admin@example.org", "Own space");
  const Answer pending = rpc("list_my_pending_invitations", json::object(), admin.access);
  ASSERT_EQ(pending.body.size(), 1u);
  EXPECT_EQ(pending.body[0]["organisation_name"], "Choir");
  EXPECT_EQ(pending.body[0]["role"], "admin");
  // 24 characters is the length of a UTC time with milliseconds, such as 2026-12-15T12:00:00.000Z.
  // Both databases must produce that form.
  EXPECT_EQ(pending.body[0]["expires_at"].get<std::string>().size(), 24u);
  // Tried before the real acceptance, which also shows that a refused attempt does not use up the
  // invitation. The 404 gives no hint that it exists.
  EXPECT_EQ(rpc("accept_organisation_invitation", {{"invitation_id", pending.body[0]["id"]}}, owner.access).status, 404)
      << "an invitation is only for its own e-mail address";
  const Answer accepted = rpc("accept_organisation_invitation", {{"invitation_id", pending.body[0]["id"]}}, admin.access);
  ASSERT_EQ(accepted.status, 200);
  EXPECT_EQ(accepted.body, org);
  EXPECT_EQ(rpc("list_my_organisations", json::object(), admin.access).body.size(), 2u);
  EXPECT_EQ(rpc("list_my_pending_invitations", json::object(), admin.access).body, json::array());

  // An administrator invites operators but not administrators.
  EXPECT_EQ(invite(admin, "second-admin@example.org", "admin").status, 403);
  ASSERT_EQ(invite(admin, "op@example.org", "operator").status, 200);
  const Answer team = rpc("list_organisation_team", {{"target_organisation", org}}, admin.access);
  ASSERT_EQ(team.status, 200);
  // The owner, the administrator and the pending operator. The refused invitations must have left
  // no entry, and the indexes below rely on the pending one coming last.
  ASSERT_EQ(team.body.size(), 3u);
  EXPECT_EQ(team.body[2]["status"], "pending");
  EXPECT_EQ(team.body[2]["email"], "op@example.org");
  EXPECT_TRUE(team.body[2]["user_id"].is_null());

  const auto setRole = [&](const Account& by, const std::string& user, const std::string& role) {
    return rpc("update_organisation_member_role", {{"target_organisation", org}, {"target_user", user}, {"next_role", role}}, by.access);
  };
  EXPECT_EQ(setRole(admin, owner.userId, "viewer").status, 403) << "nobody changes the owner";
  EXPECT_EQ(setRole(admin, admin.userId, "owner").status, 403);
  // From here on admin is a planner, which is why the later attempt to change the owner is refused
  // for a planner and not for an administrator.
  EXPECT_EQ(setRole(owner, admin.userId, "planner").status, 204);
  const auto roleOf = [&](const std::string& email) {
    // Binding the loop to the body member keeps the whole temporary Answer alive until the loop
    // ends. An address not on the team gives an empty string.
    for (const auto& entry : rpc("list_organisation_team", {{"target_organisation", org}}, owner.access).body) {
      if (entry["email"] == email) return entry["role"].get<std::string>();
    }
    return std::string();
  };
  EXPECT_EQ(roleOf("admin@example.org"), "planner");
  EXPECT_EQ(roleOf("owner@example.org"), "owner");
  EXPECT_EQ(setRole(admin, owner.userId, "viewer").status, 403) << "a planner manages nobody";

  const std::string invitation = team.body[2]["invitation_id"];
  // An entry is either a person or an invitation, so one of target_user and target_invitation is
  // set and the other is null.
  EXPECT_EQ(rpc("remove_organisation_team_entry", {{"target_organisation", org}, {"target_user", nullptr}, {"target_invitation", invitation}}, owner.access).status, 204);
  EXPECT_EQ(rpc("remove_organisation_team_entry", {{"target_organisation", org}, {"target_user", admin.userId}, {"target_invitation", nullptr}}, owner.access).status, 204);
  EXPECT_EQ(rpc("list_organisation_team", {{"target_organisation", org}}, admin.access).status, 403) << "removed means removed";
  EXPECT_EQ(rpc("list_organisation_team", {{"target_organisation", org}}, owner.access).body.size(), 1u);
}

TEST_P(ServiceTest, AnAdministratorManagesNeitherAnotherAdministratorNorTheOwner) {
  const Account owner = signUp("owner@example.org", "Choir");
  const std::string org = firstOrganisation(owner);
  // Unlike the join in the programmes test, these accounts get a workspace of their own and accept
  // by invitation id. The last check depends on that: after removal one workspace remains.
  const auto join = [&](const std::string& email, const std::string& role) {
    const Answer invited =
        rpc("create_organisation_invitation", {{"target_organisation", org}, {"email", email}, {"role", role}}, owner.access);
    EXPECT_EQ(invited.status, 200);
    const Account account = signUp(email, "Own space");
    EXPECT_EQ(rpc("accept_organisation_invitation", {{"invitation_id", invited.body["id"]}}, account.access).status, 200);
    return account;
  };
  const Account first = join("first-admin@example.org", "admin");
  const Account second = join("second-admin@example.org", "admin");
  const Account op = join("op@example.org", "operator");
  // Left unaccepted on purpose, so that there is a pending administrator's invitation to try to
  // cancel.
  const Answer adminInvitation = rpc("create_organisation_invitation",
                                     {{"target_organisation", org}, {"email", "third-admin@example.org"}, {"role", "admin"}},
                                     owner.access);
  ASSERT_EQ(adminInvitation.status, 200);
  EXPECT_EQ(adminInvitation.body["expires_at"].get<std::string>().size(), 24u);

  const auto setRole = [&](const Account& by, const Account& whom, const std::string& role) {
    return rpc("update_organisation_member_role", {{"target_organisation", org}, {"target_user", whom.userId}, {"next_role", role}},
               by.access)
        .status;
  };
  const auto remove = [&](const Account& by, const json& user, const json& invitation) {
    return rpc("remove_organisation_team_entry",
               {{"target_organisation", org}, {"target_user", user}, {"target_invitation", invitation}}, by.access)
        .status;
  };
  EXPECT_EQ(setRole(first, second, "viewer"), 403);
  EXPECT_EQ(setRole(first, owner, "viewer"), 403);
  EXPECT_EQ(setRole(first, op, "admin"), 403) << "an administrator does not make administrators";
  EXPECT_EQ(remove(first, second.userId, nullptr), 403);
  EXPECT_EQ(remove(first, owner.userId, nullptr), 403);
  EXPECT_EQ(remove(first, nullptr, adminInvitation.body["id"]), 403) << "nor cancels an administrator's invitation";
  // The same administrator may manage an operator, so the refusals above come from the target or
  // the requested role and not from a general lack of rights. The role change must precede the
  // removal, which takes the operator off the team.
  EXPECT_EQ(setRole(first, op, "planner"), 204);
  EXPECT_EQ(remove(first, op.userId, nullptr), 204);
  EXPECT_EQ(remove(owner, second.userId, nullptr), 204);
  EXPECT_EQ(rpc("list_my_organisations", json::object(), second.access).body.size(), 1u) << "only their own workspace is left";
}

// Covers the whole recovery path: the request, the mail file, the token in its link and the new
// password.
TEST_P(ServiceTest, PasswordRecoveryOnlyReturnsToTheResetPage) {
  const Account op = signUp("op@example.org");
  const std::string good = "/auth/v1/recover?redirect_to=" + encoded(kResetPage);
  EXPECT_EQ(post("/auth/v1/recover?redirect_to=" + encoded("https://evil.example/steal"), {{"email", "op@example.org"}}).status, 400);
  EXPECT_EQ(post(good, {{"email", "unknown@example.org"}}).status, 200) << "the same answer for unknown addresses";
  // Must come before the request for the known address. The unknown one got the same 200, and the
  // empty outbox is the only visible difference.
  EXPECT_TRUE(std::filesystem::is_empty(settings_.mailOutbox));
  ASSERT_EQ(post(good, {{"email", "op@example.org"}}).status, 200);

  std::string mail;
  for (const auto& entry : std::filesystem::directory_iterator(settings_.mailOutbox)) {
    std::ifstream in(entry.path());
    mail.assign(std::istreambuf_iterator<char>(in), {});
    // The mail holds a working recovery token, so other users of the machine must not be able to
    // read the file.
    EXPECT_EQ(std::filesystem::status(entry.path()).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
  }
  const auto at = mail.find(kResetPage + "#type=recovery&token=");
  ASSERT_NE(at, std::string::npos) << mail;
  // 21 is the length of "#type=recovery&token=", and the page address has 44 characters, so the
  // token starts 65 after the match. With the match at 100 and the line end at 197, it is the 32
  // characters from 165 to 196.
  const std::string token = mail.substr(at + kResetPage.size() + 21, mail.find("\r\n", at) - at - kResetPage.size() - 21);

  EXPECT_EQ(post("/auth/v1/verify", {{"type", "recovery"}, {"token", "forged"}, {"password", "new password 1"}}).status, 403);
  EXPECT_EQ(post("/auth/v1/verify", {{"type", "recovery"}, {"token", token}, {"password", "new password 1"}}).status, 200);
  // A recovery token works once. The final sign-in with "new password 1" confirms that this second
  // attempt did not change the password again.
  EXPECT_EQ(post("/auth/v1/verify", {{"type", "recovery"}, {"token", token}, {"password", "new password 2"}}).status, 403);
  EXPECT_EQ(call("GET", "/auth/v1/user", nullptr, op.access).status, 401) << "old sessions end with the reset";
  EXPECT_EQ(post("/auth/v1/token?grant_type=password", {{"email", "op@example.org"}, {"password", op.password}}).status, 400);
  EXPECT_EQ(post("/auth/v1/token?grant_type=password", {{"email", "op@example.org"}, {"password", "new password 1"}}).status, 200);
}

TEST_P(ServiceTest, AnUnreachableDatabaseAnswers503AndRecovers) {
  const Account op = signUp("op@example.org");
  // Set after the sign-up, which needs the database. From here transact throws before any work
  // runs, so nothing is stored and the refresh token is not spent.
  db_->failing = true;
  for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{
           {"POST", "/auth/v1/token?grant_type=refresh_token"}, {"GET", "/auth/v1/user"},
           {"POST", "/rest/v1/rpc/list_my_organisations"}}) {
    const Answer a = call(method, target, method == "POST" ? json{{"refresh_token", op.refresh}} : json(), op.access);
    EXPECT_EQ(a.status, 503) << target;
    EXPECT_EQ(a.body.value("message", ""), "The account service is temporarily unavailable.");
  }
  db_->failing = false;
  // The earlier session must work again without a restart or a new sign-in.
  EXPECT_EQ(call("GET", "/auth/v1/user", nullptr, op.access).status, 200);
}

TEST_P(ServiceTest, BrowserAccessOnlyFromTheAppsOrigins) {
  // Browsers send a preflight without the app's own headers, so it has to succeed with no public
  // key.
  const Answer preflight = call("OPTIONS", "/auth/v1/token?grant_type=password", nullptr, "", {{"apikey", ""}});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.header("Access-Control-Allow-Origin"), kOrigin);
  EXPECT_NE(preflight.header("Access-Control-Allow-Headers").find("authorization"), std::string::npos);
  EXPECT_NE(preflight.header("Access-Control-Allow-Methods").find("PATCH"), std::string::npos);

  const Answer foreign = call("OPTIONS", "/auth/v1/user", nullptr, "", {{"origin", "https://evil.example"}});
  EXPECT_EQ(foreign.status, 403);
  // Answer::header returns an empty string when a header is absent, which is how its absence is
  // checked here. It compares names exactly, so their case matters.
  EXPECT_EQ(foreign.header("Access-Control-Allow-Origin"), "");
  // The status is not checked for an ordinary request; without the header, the browser keeps the
  // answer from the foreign page.
  EXPECT_EQ(call("GET", "/auth/v1/user", nullptr, "", {{"origin", "https://evil.example"}}).header("Access-Control-Allow-Origin"), "");
}

TEST_P(ServiceTest, NoTokenOrPasswordEverReachesTheLog) {
  // These calls produce different kinds of log lines: successes, a failed sign-in, a recovery and
  // a database failure, since error paths are where request details slip into a log most easily.
  const Account op = signUp("op@example.org");
  const Answer in = post("/auth/v1/token?grant_type=password", {{"email", "op@example.org"}, {"password", op.password}});
  const Answer refreshed = post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", op.refresh}});
  post("/auth/v1/token?grant_type=password", {{"email", "op@example.org"}, {"password", "wrong-secret-guess"}});
  post("/auth/v1/recover?redirect_to=" + encoded(kResetPage), {{"email", "op@example.org"}});
  call("GET", "/auth/v1/user", nullptr, in.body["access_token"]);
  rpc("list_my_organisations", json::object(), refreshed.body["access_token"]);
  db_->failing = true;
  call("GET", "/auth/v1/user", nullptr, op.access);
  db_->failing = false;

  // The calls above make eight requests, counting the sign-up, so at least one line each is
  // expected. Without this bound an empty log would pass the loop below.
  ASSERT_GE(log_.size(), 8u);
  const std::vector<std::string> secrets = {op.password, "wrong-secret-guess", op.access, op.refresh,
                                            in.body["access_token"], in.body["refresh_token"],
                                            refreshed.body["access_token"], refreshed.body["refresh_token"],
                                            kPublicKey, "op@example.org"};
  for (const auto& line : log_) {
    // An empty secret would be found at position 0 and fail, so a token that came back empty
    // cannot slip through unnoticed.
    for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  // Shows that the lines still carry method, path and status, so the log stays useful without the
  // secrets.
  EXPECT_NE(log_.front().find("POST /auth/v1/signup 200"), std::string::npos) << log_.front();
}

// The parameter also becomes the end of the test's name, so a value added here must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Databases, ServiceTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tavrelin::accounts::testing
