// The room over real loopback sockets: HTTP routes, socket admission,
// starting and stopping, and connection churn.

#include "room_test_fixture.h"

namespace tavrelin::collaboration {
namespace {

using namespace testing;
using nlohmann::json;
namespace http = boost::beast::http;

TEST_F(RoomTest, DescriptorNamesTheRoomInItsFixedOrder) {
  std::vector<std::string> keys;
  for (const auto& item : descriptor.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"transport", "sessionId", "port", "localAddress", "mediaUrl", "protocolUrl",
                                            "pastorUrl", "observerUrl", "expiresInSeconds", "pin", "mediaSocketUrl"}));
  const std::string origin = descriptor["localAddress"];
  EXPECT_EQ(descriptor["transport"], "local");
  EXPECT_EQ(descriptor["sessionId"], state->session_id);
  EXPECT_EQ(origin.rfind("http://", 0), 0u);
  EXPECT_EQ(origin.substr(origin.rfind(':') + 1), std::to_string(port));
  EXPECT_EQ(descriptor["mediaUrl"], origin + "/join/" + state->token_of("media"));
  EXPECT_EQ(descriptor["protocolUrl"], origin + "/join/" + state->token_of("protocol"));
  EXPECT_EQ(descriptor["pastorUrl"], origin + "/join/" + state->token_of("pastor"));
  EXPECT_EQ(descriptor["observerUrl"], origin + "/join/" + state->token_of("observer"));
  EXPECT_EQ(descriptor["expiresInSeconds"], 43200u);
  EXPECT_EQ(descriptor["pin"], state->pin);
  EXPECT_EQ(descriptor["mediaSocketUrl"],
            "ws://" + origin.substr(7) + "/ws/" + state->token_of("media") + "?pin=" + state->pin);
  EXPECT_EQ(state->role_by_token.size(), 4u);
  EXPECT_NE(state->session_id, state->token_of("media"));
}

TEST_F(RoomTest, ASecondStartAnswersTheSameRoomEvenOnceExpired) {
  EXPECT_EQ(host.start_room().value, descriptor);
  clock->advance(std::chrono::hours(13));
  EXPECT_EQ(host.start_room().value, descriptor);
  EXPECT_EQ(host.get_room().value, descriptor);
}

TEST_F(RoomTest, AStartAfterAStopIsANewRoomAndOldLinksFindNoListener) {
  auto peer = join("observer");
  ASSERT_TRUE(peer);
  ASSERT_TRUE(host.stop_room().ok);
  EXPECT_TRUE(peer->wait_for_end());
  EXPECT_EQ(peer->close_reason().code, boost::beast::websocket::close_code::going_away);
  EXPECT_TRUE(host.get_room().value.is_null());
  EXPECT_EQ(http_request(port, "/health").status, 0u);

  const HostAnswer again = host.start_room();
  ASSERT_TRUE(again.ok);
  EXPECT_NE(again.value["sessionId"], descriptor["sessionId"]);
  EXPECT_NE(again.value["port"], descriptor["port"]);
  for (const char* link : {"mediaUrl", "protocolUrl", "pastorUrl", "observerUrl"})
    EXPECT_NE(again.value[link], descriptor[link]) << link;
  // Stopping twice is not an error.
  EXPECT_TRUE(host.stop_room().ok);
  EXPECT_TRUE(host.stop_room().ok);
}

TEST_F(RoomTest, HealthAndJoinPageAnswers) {
  const HttpReply health = http_request(port, "/health");
  EXPECT_EQ(health.status, 200u);
  EXPECT_EQ(health.body, R"({"morvanta":"collaboration","protocolVersion":1,"status":"available"})");

  const HttpReply page = http_request(port, "/join/" + state->token_of("pastor"));
  EXPECT_EQ(page.status, 200u);
  EXPECT_EQ(page.raw[http::field::content_type], "text/html; charset=utf-8");
  EXPECT_EQ(page.raw[http::field::cache_control], "no-store");
  EXPECT_EQ(page.raw["Referrer-Policy"], "no-referrer");
  EXPECT_EQ(page.raw["X-Content-Type-Options"], "nosniff");
  EXPECT_EQ(page.raw["Content-Security-Policy"],
            "default-src 'none'; connect-src 'self'; img-src data:; style-src 'unsafe-inline'; script-src "
            "'unsafe-inline'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  EXPECT_NE(page.body.find(state->session_id), std::string::npos);
  EXPECT_NE(page.body.find(state->token_of("pastor")), std::string::npos);
  EXPECT_NE(page.body.find("'pastor'"), std::string::npos);
  for (const char* placeholder : {"__ROOM_ID__", "__TOKEN__", "__ROLE__"})
    EXPECT_EQ(page.body.find(placeholder), std::string::npos) << placeholder;

  const HttpReply unknown = http_request(port, "/join/" + std::string(32, 'a'));
  EXPECT_EQ(unknown.status, 404u);
  EXPECT_EQ(unknown.body, "Invalid or expired Tavrelin link");
  EXPECT_EQ(unknown.raw["Content-Security-Policy"], "");
  EXPECT_EQ(unknown.raw[http::field::cache_control], "");

  EXPECT_EQ(http_request(port, "/nowhere").status, 404u);
  EXPECT_EQ(http_request(port, "/join/a/b").status, 404u);
  EXPECT_EQ(http_request(port, "/health", http::verb::post).status, 405u);
}

TEST_F(RoomTest, AnExpiredRoomRefusesPagesAndSocketsButStaysHealthy) {
  auto open_before = join("observer");
  clock->advance(std::chrono::seconds(43199));
  EXPECT_EQ(http_request(port, "/join/" + state->token_of("pastor")).status, 200u);
  clock->advance(std::chrono::seconds(1));

  const HttpReply page = http_request(port, "/join/" + state->token_of("pastor"));
  EXPECT_EQ(page.status, 410u);
  EXPECT_EQ(page.body, "This Tavrelin session has expired");
  EXPECT_EQ(page.raw["Content-Security-Policy"], "");
  // Expiry is checked before the token.
  EXPECT_EQ(http_request(port, "/join/unknown").status, 410u);
  unsigned status = 0;
  EXPECT_FALSE(Peer::open(port, socket_target("pastor", state->pin), &status));
  EXPECT_EQ(status, 410u);
  EXPECT_EQ(http_request(port, "/health").body.find("\"status\":\"available\"") != std::string::npos, true);

  // Sessions that were already open go on.
  ASSERT_TRUE(open_before);
  send_and_echo(*open_before, message(fresh_uuid(), bare("request-snapshot")));
}

TEST_F(RoomTest, SocketAdmissionChecksPinThenToken) {
  const std::string pin = state->pin;
  std::string wrong = pin;
  wrong[0] = wrong[0] == '9' ? '0' : static_cast<char>(wrong[0] + 1);
  struct Row {
    std::string target;
    unsigned status;
  };
  const Row rows[] = {
      {socket_target("pastor", pin), 101},
      {socket_target("pastor", wrong), 401},
      {socket_target("pastor", pin.substr(1)), 401},
      {socket_target("pastor", pin + "0"), 401},
      {socket_target("pastor", ""), 401},
      {"/ws/" + std::string(32, 'f') + "?pin=" + pin, 401},
      {"/ws/" + state->token_of("pastor"), 400},
      {"/ws/" + state->token_of("pastor") + "?code=" + pin, 400},
      {"/ws/" + state->token_of("pastor") + "?lang=en&pin=" + pin, 101},
  };
  for (const Row& row : rows) {
    unsigned status = 0;
    auto peer = Peer::open(port, row.target, &status);
    EXPECT_EQ(status, row.status) << row.target;
    EXPECT_EQ(peer != nullptr, row.status == 101) << row.target;
  }
  // Not an upgrade at all, and an upgrade the WebSocket layer rejects.
  EXPECT_EQ(http_request(port, socket_target("pastor", pin)).status, 426u);
  EXPECT_EQ(http_request(port, socket_target("pastor", pin), http::verb::get,
                         {{"Connection", "Upgrade"}, {"Upgrade", "websocket"}, {"Sec-WebSocket-Version", "13"}})
                .status,
            400u);
}

TEST_F(RoomTest, ChurnLeavesNoConnectionOrSubscriptionBehind) {
  for (int i = 0; i < 1000; ++i) {
    if (i % 100 == 7) {
      // Upgrades that go wrong and requests cut off half way.
      EXPECT_EQ(http_request(port, socket_target("observer", state->pin), http::verb::get,
                             {{"Connection", "Upgrade"}, {"Upgrade", "websocket"}})
                    .status,
                400u);
      continue;
    }
    auto peer = Peer::open(port, socket_target(i % 2 ? "observer" : "pastor", state->pin));
    ASSERT_TRUE(peer) << i;
    if (i % 3 == 0) {
      peer->close();
    } else {
      peer->drop();
    }
  }
  EXPECT_TRUE(eventually([&] { return state->events.subscriber_count() == 0 && host.open_connections() == 0; }));
  auto last = join("pastor");
  ASSERT_TRUE(last);
  send_and_echo(*last, message(pastor_device, bare("heartbeat")));
  EXPECT_EQ(state->events.subscriber_count(), 1u);
}

TEST(LocalAddress, FallsBackToLoopbackWithoutARoute) {
  EXPECT_EQ(local_ip("255.255.255.255"), "127.0.0.1");
  EXPECT_EQ(local_ip("not an address"), "127.0.0.1");
  const std::string found = local_ip();
  boost::system::error_code ec;
  const auto parsed = boost::asio::ip::make_address_v4(found, ec);
  EXPECT_FALSE(ec) << found;
  EXPECT_FALSE(parsed.is_unspecified());
}

}  // namespace
}  // namespace tavrelin::collaboration
