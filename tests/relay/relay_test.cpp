// The relay on loopback: room creation checked with a real account service,
// the operator's socket, participant links, the envelope checks, ending and
// expiry.

#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include <gtest/gtest.h>

#include <thread>

#include "cloud/cloud_room.h"
#include "envelopes.h"
#include "loopback_client.h"
#include "relay_fixture.h"

namespace tavrelin::relay::testing {
namespace {

namespace collab = tavrelin::collaboration;
using collab::testing::envelope;
using collab::testing::fresh_uuid;
using collab::testing::http_request;
using collab::testing::Peer;
namespace http = boost::beast::http;

// Polls every 2 ms until the condition holds or the limit is over. The condition is tested before
// the deadline, so it runs at least once even with a limit of zero. The steady clock is used, so
// moving the fixture's clock does not shorten the wait.
template <typename Condition>
bool eventually(Condition&& condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Starts each test with a signed-up owner and one open room, and adds helpers to join it and read
// what its peers receive.
class RelayRoomTest : public RelayTest {
 protected:
  void SetUp() override {
    RelayTest::SetUp();
    owner = sign_up("owner@example.org");
    descriptor = create_room(owner, owner.organisation);
    // A refusal arrives as a JSON string, so this stops here and prints the code. googletest skips
    // the test body after a fatal failure in SetUp.
    ASSERT_TRUE(descriptor.is_object()) << descriptor;
    // The shared pointer keeps the room's state readable after the relay has dropped the room,
    // which the tests on ending rely on.
    room = relay->rooms()->find(descriptor["sessionId"].get<std::string>());
    ASSERT_TRUE(room);
  }

  // The socket path of a join link: /r/{id}/join/{token}[?...] -> /r/{id}/ws/{token}
  static std::string socket_path(const std::string& join_url) {
    std::string path = path_of(join_url);
    path = path.substr(0, path.find('?'));
    return path.replace(path.find("/join/"), 6, "/ws/") + "?pin=";
  }

  // Opens a socket and waits until the room counts one more listener. Status 101 says only that
  // the upgrade was answered; a message sent before the session listens could miss this peer. The
  // count is taken before opening, so joins must come one after another.
  std::unique_ptr<Peer> join(const std::string& target) {
    const std::size_t listening = room->listening_sessions.load();
    unsigned status = 0;
    auto peer = Peer::open(relay->port(), target, &status);
    EXPECT_EQ(status, 101u) << target;
    EXPECT_TRUE(eventually([&] { return room->listening_sessions.load() > listening; })) << target;
    return peer;
  }

  // Builds the text of an envelope that fits this room, stamped with the relay's clock. To send a
  // duplicate, keep the text and send it again; a second call makes a new message.
  std::string message(const std::string& device, json payload) const {
    return envelope(room->session_id, device, std::move(payload), clock->epoch_ms()).dump();
  }

  // The type of the next text received; "" when none came. A read that
  // runs out of time ends the peer's socket, so only the last look at a
  // peer may wait for nothing (drain).
  static std::string next_type(Peer& peer) {
    const auto text = peer.receive();
    return text ? json::parse(*text)["payload"].value("type", "") : "";
  }

  // Texts received until none comes for a moment.
  static std::vector<json> drain(Peer& peer, std::chrono::milliseconds quiet = std::chrono::milliseconds(300)) {
    std::vector<json> texts;
    while (auto text = peer.receive(quiet)) texts.push_back(json::parse(*text));
    return texts;
  }

  // Looks at the whole list, so a test need not know what else arrived or in what order.
  static bool has_type(const std::vector<json>& texts, const std::string& type) {
    for (const auto& text : texts)
      if (text["payload"].value("type", "") == type) return true;
    return false;
  }

  Account owner;
  json descriptor;
  // Join and message work on this room, so a test that restarts the relay has to set it again.
  std::shared_ptr<collab::RoomState> room;
};

TEST_F(RelayTest, CreatesRoomsOnlyForRolesThatMayRunEvents) {
  // Each sign-up also creates an organisation that the account owns. The viewer can therefore be
  // refused in the owner's organisation and still be allowed in its own.
  const Account owner = sign_up("owner@example.org");
  const Account viewer = sign_up("viewer@example.org");
  const Account operator_ = sign_up("operator@example.org");
  add_member(owner, "viewer@example.org", viewer, "viewer");
  add_member(owner, "operator@example.org", operator_, "operator");

  struct Case {
    const char* what;
    Account account;
    std::string organisation;
    std::string expected;  // "" when a room is created
  };
  // The cases vary the key and the organisation separately. Being a stranger to an organisation
  // gives the same code as having too low a role, and a missing key the same code as an unknown
  // one.
  const std::vector<Case> cases = {
      {"owner, own organisation", owner, owner.organisation, ""},
      {"owner, no organisation named", owner, "", ""},
      {"operator of the owner's organisation", operator_, owner.organisation, ""},
      {"viewer of the owner's organisation", viewer, owner.organisation, cloud::kRoleMayNotCreate},
      {"viewer in the organisation it owns", viewer, viewer.organisation, ""},
      {"an organisation the caller is not in", operator_, "6b0f7e1c-0000-4000-8000-000000000000",
       cloud::kRoleMayNotCreate},
      {"no creation key", Account{"", ""}, owner.organisation, cloud::kSessionExpired},
      {"a key the service never issued", Account{"not-a-real-token", ""}, owner.organisation, cloud::kSessionExpired},
  };
  for (const auto& c : cases) {
    const json answer = create_room(c.account, c.organisation);
    if (c.expected.empty()) {
      ASSERT_TRUE(answer.is_object()) << c.what << ": " << answer;
      EXPECT_EQ(answer["transport"], "cloud") << c.what;
      EXPECT_EQ(answer["pin"], "") << c.what;
      EXPECT_EQ(answer["localAddress"], relay_url()) << c.what;
      // The prefix comes from the relay name "t1" that the fixture configures.
      EXPECT_EQ(answer["sessionId"].get<std::string>().rfind("t1-", 0), 0u) << c.what;
      EXPECT_TRUE(relay->rooms()->find(answer["sessionId"].get<std::string>())) << c.what;
    } else {
      // A refused call returns just the code, so the whole answer is compared with it.
      EXPECT_EQ(answer, json(c.expected)) << c.what;
    }
  }
}

// The statuses in the name are not read here; the test sees the codes that the cloud code returns
// to its caller.
TEST_F(RelayTest, AnExpiredSessionGets401AndAnUnreachableAccountService503) {
  const Account owner = sign_up("owner@example.org");
  // This is 7,200,000 ms, two hours, and it moves only the account service's clock, not the
  // relay's.
  account_clock_offset_ms += 2 * 3600 * 1000;  // past the access token's hour
  EXPECT_EQ(create_room(owner, owner.organisation), json(cloud::kSessionExpired));
  // The offset goes back to zero so that the next refusal can come only from the missing server,
  // not from an expired session.
  account_clock_offset_ms = 0;
  accounts_server->stop();
  accounts_server.reset();
  EXPECT_EQ(create_room(owner, owner.organisation), json(cloud::kVerificationUnavailable));
  // Neither refusal may leave a room behind.
  EXPECT_EQ(relay->rooms()->size(), 0u);
}

TEST_F(RelayTest, RoomCreationIsAPostAndOtherPathsAreNotFound) {
  EXPECT_EQ(http_request(relay->port(), "/v1/rooms").status, 405u);
  EXPECT_EQ(http_request(relay->port(), "/v1/rooms/extra", http::verb::post).status, 404u);
  EXPECT_EQ(http_request(relay->port(), "/r/t1-nothing/join/nothing").status, 404u);
  EXPECT_EQ(http_request(relay->port(), "/health").status, 200u);
  // No creation key is passed here either, and the answer expected is still 400 for the feature.
  const auto refused = http_request(relay->port(), "/v1/rooms", http::verb::post, {{"x-tavrelin-feature", "games"}});
  EXPECT_EQ(refused.status, 400u);
}

TEST_F(RelayRoomTest, DescriptorLinksServeTheJoinPageWithoutARoomCode) {
  for (const char* key : {"mediaUrl", "protocolUrl", "pastorUrl", "observerUrl"}) {
    const auto page = http_request(relay->port(), path_of(descriptor[key].get<std::string>()));
    EXPECT_EQ(page.status, 200u) << key;
    // The page must carry the socket path of this very room, as its script connects there.
    EXPECT_NE(page.body.find("'/r/" + room->session_id + "/ws/'"), std::string::npos) << key;
    // The comparison in the page has the same word on both sides, so it is false, and the page
    // takes the branch for a room without a code.
    EXPECT_NE(page.body.find("'none' !== 'none'"), std::string::npos) << key;
    EXPECT_EQ(page.raw["Content-Security-Policy"], collab::kJoinPageSecurityPolicy) << key;
  }
  const std::string observer = path_of(descriptor["observerUrl"].get<std::string>());
  // The next request appends "&view=quiz", which is a query parameter only if the link already has
  // a query.
  EXPECT_NE(observer.find('?'), std::string::npos);
  EXPECT_EQ(http_request(relay->port(), observer + "&view=quiz").status, 200u);
  // A wrong token on a real room, and a real token on another room's path.
  const std::string media = path_of(descriptor["mediaUrl"].get<std::string>());
  EXPECT_EQ(http_request(relay->port(), "/r/" + room->session_id + "/join/" + std::string(32, 'a')).status, 404u);
  // The suffix from "/join/" onwards carries the real media token over to a room id that does not
  // exist.
  EXPECT_EQ(http_request(relay->port(), "/r/t1-" + std::string(32, '0') + media.substr(media.find("/join/"))).status, 404u);
  EXPECT_EQ(http_request(relay->port(), media, http::verb::post).status, 405u);
}

// Works in rounds: one peer sends, then all three read the same envelope, the sender included.
// Reading each round to the end keeps the peers in step, so next_type can expect an exact type.
TEST_F(RelayRoomTest, OperatorSocketIsMediaAndEveryoneGetsEachRelayedEnvelope) {
  auto console = join(path_of(descriptor["mediaSocketUrl"].get<std::string>()));
  auto lead = join(socket_path(descriptor["pastorUrl"].get<std::string>()));
  auto screen = join(socket_path(descriptor["observerUrl"].get<std::string>()));
  ASSERT_TRUE(console && lead && screen);
  const std::string console_id = fresh_uuid(), lead_id = fresh_uuid(), screen_id = fresh_uuid();

  // Only the media role may publish snapshots: the console is media.
  ASSERT_TRUE(console->send(message(console_id, {{"type", "snapshot"}, {"snapshot", json::object()}})));
  for (Peer* peer : {console.get(), lead.get(), screen.get()}) EXPECT_EQ(next_type(*peer), "snapshot");

  const json request = collab::testing::timing_request(room->session_id, lead_id, "pastor", 300000);
  ASSERT_TRUE(lead->send(message(lead_id, request)));
  for (Peer* peer : {console.get(), lead.get(), screen.get()}) EXPECT_EQ(next_type(*peer), "timing-request");
  ASSERT_TRUE(screen->send(message(screen_id, {{"type", "request-snapshot"}})));
  for (Peer* peer : {console.get(), lead.get(), screen.get()}) EXPECT_EQ(next_type(*peer), "request-snapshot");

  // Refused: a snapshot from the event lead, an envelope for another room,
  // the same message twice, and text that is not an envelope.
  ASSERT_TRUE(lead->send(message(lead_id, {{"type", "snapshot"}, {"snapshot", json::object()}})));
  ASSERT_TRUE(lead->send(envelope("t1-other", lead_id, {{"type", "heartbeat"}}, clock->epoch_ms()).dump()));
  // Kept as text so that both sends carry the same messageId, which is what makes the second one a
  // duplicate.
  const std::string once = message(console_id, {{"type", "heartbeat"}});
  ASSERT_TRUE(console->send(once));
  ASSERT_TRUE(console->send(once));
  ASSERT_TRUE(lead->send("{\"not\":\"an envelope\"}"));
  ASSERT_TRUE(console->send(message(console_id, {{"type", "heartbeat"}})));
  // What reaches the screen: the heartbeat, once, then the second one.
  const auto seen = drain(*screen);
  // Six texts were sent since the last round and four are refused: the lead's snapshot, the
  // foreign envelope, the repeat and the text that is no envelope. That leaves two.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0]["messageId"], json::parse(once)["messageId"]);
  EXPECT_EQ(seen[1]["payload"]["type"], "heartbeat");
  EXPECT_NE(seen[1]["messageId"], seen[0]["messageId"]);
}

TEST_F(RelayRoomTest, LateJoinersGetPendingRequests) {
  auto lead = join(socket_path(descriptor["pastorUrl"].get<std::string>()));
  const std::string lead_id = fresh_uuid();
  ASSERT_TRUE(lead->send(message(lead_id, collab::testing::timing_request(room->session_id, lead_id, "pastor"))));
  // A send returns before the relay has handled the text. Without this wait the console might join
  // first and get the request live, which would show nothing about the replay.
  ASSERT_TRUE(eventually([&] { return !room->replay_buffer.snapshot().empty(); }));
  auto console = join(path_of(descriptor["mediaSocketUrl"].get<std::string>()));
  EXPECT_TRUE(has_type(drain(*console), "timing-request"));
}

TEST_F(RelayRoomTest, SessionEndedFromTheConsoleClosesEveryLink) {
  auto console = join(path_of(descriptor["mediaSocketUrl"].get<std::string>()));
  auto lead = join(socket_path(descriptor["pastorUrl"].get<std::string>()));
  const std::string lead_id = fresh_uuid(), console_id = fresh_uuid();

  // A participant cannot end the room: its notice is not relayed.
  ASSERT_TRUE(lead->send(message(lead_id, {{"type", "session-ended"}})));
  ASSERT_TRUE(console->send(message(console_id, {{"type", "heartbeat"}})));
  // Had the lead's notice been relayed ahead of the heartbeat, next_type would return
  // "session-ended" here.
  EXPECT_EQ(next_type(*lead), "heartbeat");
  EXPECT_EQ(next_type(*console), "heartbeat");
  ASSERT_TRUE(relay->rooms()->find(room->session_id));

  ASSERT_TRUE(console->send(message(console_id, {{"type", "session-ended"}})));
  // The notice is read before waiting for the end, as the relay has to deliver it before it closes
  // the link.
  const auto notice = lead->receive();
  ASSERT_TRUE(notice);
  EXPECT_EQ(json::parse(*notice)["payload"]["type"], "session-ended");
  EXPECT_TRUE(lead->wait_for_end());
  EXPECT_TRUE(console->wait_for_end());
  // Asked once, without polling, so the room must have left the relay's list by the time the links
  // are closed.
  EXPECT_FALSE(relay->rooms()->find(room->session_id));
  EXPECT_EQ(http_request(relay->port(), path_of(descriptor["pastorUrl"].get<std::string>())).status, 404u);
  unsigned status = 0;
  // Here the upgrade itself is refused: open gives no peer, and status holds the HTTP answer.
  EXPECT_FALSE(Peer::open(relay->port(), socket_path(descriptor["pastorUrl"].get<std::string>()), &status));
  EXPECT_EQ(status, 404u);
}

TEST_F(RelayRoomTest, RoomsEndWhenTheirLifetimeIsOver) {
  auto lead = join(socket_path(descriptor["pastorUrl"].get<std::string>()));
  const auto lifetime = descriptor["expiresInSeconds"].get<std::int64_t>();
  // Whole seconds left at the answer: the lifetime, or a second less.
  EXPECT_GE(lifetime, 43199);
  // 43200 seconds are twelve hours; a second may be lost to rounding down.
  EXPECT_LE(lifetime, 43200);
  // With a lifetime of 43200 the clock moves on by 43195 seconds, so the room is still open. The
  // next step brings it to 43205, five seconds past the end.
  clock->advance(std::chrono::seconds(lifetime - 5));
  EXPECT_EQ(http_request(relay->port(), path_of(descriptor["pastorUrl"].get<std::string>())).status, 200u);
  clock->advance(std::chrono::seconds(10));
  // The sweep ends the room: its open sessions close and its links go.
  EXPECT_TRUE(lead->wait_for_end());
  EXPECT_TRUE(eventually([&] { return !relay->rooms()->find(room->session_id); }));
  EXPECT_EQ(http_request(relay->port(), path_of(descriptor["pastorUrl"].get<std::string>())).status, 404u);
}

TEST_F(RelayRoomTest, ConnectionsPerAddressAreCapped) {
  // The cap is set through a restart, and the new relay does not have the room from SetUp. The
  // owner's token still works because the account service kept running.
  start_relay([](RelayConfig& c) { c.rooms.limits.max_connections_per_address = 2; });
  descriptor = create_room(owner, owner.organisation);
  ASSERT_TRUE(descriptor.is_object()) << descriptor;
  // Without the new room, join would wait on the listener count of the old one, which no longer
  // changes.
  room = relay->rooms()->find(descriptor["sessionId"].get<std::string>());
  const std::string observer = socket_path(descriptor["observerUrl"].get<std::string>());
  // These two use up the cap of 2. They stay in scope to the end, since dropping a peer could free
  // its place.
  auto first = join(observer);
  auto second = join(observer);
  unsigned status = 0;
  EXPECT_FALSE(Peer::open(relay->port(), observer, &status));
  // Another address still gets in.
  EXPECT_TRUE(Peer::open(relay->port(), observer, &status, "127.0.0.9"));
  // The same variable served the refused attempt, so 101 here belongs to the second address.
  EXPECT_EQ(status, 101u);
}

}  // namespace
}  // namespace tavrelin::relay::testing
