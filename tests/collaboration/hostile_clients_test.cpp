// The room against the smallest hostile client that shows each attack from
// the venue's network: descriptor hoarding, code guessing, respelt ids,
// borrowed ids, stalled readers, odd numbers and shapes, and floods. Every
// address is a loopback address of its own, 127.0.0.x, so one machine plays
// several devices.

#include <sys/resource.h>

#include <cctype>
#include <set>

#include "collaboration/pin_throttle.h"
#include "room_test_fixture.h"

namespace tavrelin::collaboration {
namespace {

using namespace testing;
using nlohmann::json;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;

struct SmallCaps {
  static RoomLimits make() {
    RoomLimits limits;
    limits.max_connections_total = 5;
    limits.max_connections_per_address = 3;
    return limits;
  }
};
using CappedRoomTest = RoomFixture<SmallCaps>;

TEST_F(CappedRoomTest, ConnectionsAreCappedPerAddressAndInTotalWithAPoliteRefusal) {
  std::vector<std::unique_ptr<Peer>> hoarded;
  for (int i = 0; i < 3; ++i) {
    hoarded.push_back(join("observer", "127.0.0.2"));
    ASSERT_TRUE(hoarded.back());
  }
  // The hoarder's fourth socket is refused before any upgrade, with words.
  unsigned status = 0;
  EXPECT_FALSE(Peer::open(port, socket_target("observer", state->pin), &status, "127.0.0.2"));
  EXPECT_EQ(status, 503u);
  const HttpReply refused = http_request(port, "/health", http::verb::get, {}, "127.0.0.2");
  EXPECT_EQ(refused.status, 503u);
  EXPECT_EQ(refused.body, "The Tavrelin room is full. Try again in a moment.");
  EXPECT_EQ(refused.raw[http::field::retry_after], "5");

  // Another address still gets in, and the room relays as before.
  auto honest = join("pastor", "127.0.0.3");
  ASSERT_TRUE(honest);
  send_and_echo(*honest, message(pastor_device, bare("heartbeat")));
  auto second = join("pastor", "127.0.0.4");
  ASSERT_TRUE(second);
  // Five open: the room is full for everyone.
  EXPECT_EQ(http_request(port, "/health", http::verb::get, {}, "127.0.0.5").status, 503u);
  for (auto& peer : hoarded) EXPECT_TRUE(peer->receive());  // the heartbeat reached them all

  // A closed connection gives its place back.
  hoarded.back()->close();
  hoarded.pop_back();
  EXPECT_TRUE(eventually([&] { return http_request(port, "/health", http::verb::get, {}, "127.0.0.5").status == 200; }));
}

TEST_F(CappedRoomTest, HalfOpenRequestsHoldTheirPlaceUntilTheyGoAway) {
  // Plain TCP connections that never send a request count too.
  boost::asio::io_context io;
  std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> idle;
  for (int i = 0; i < 3; ++i) {
    auto socket = std::make_unique<boost::asio::ip::tcp::socket>(io);
    boost::beast::error_code ec;
    connect_from(*socket, port, "127.0.0.6", ec);
    ASSERT_FALSE(ec);
    idle.push_back(std::move(socket));
  }
  EXPECT_TRUE(eventually([&] { return host.open_connections() == 3; }));
  EXPECT_EQ(http_request(port, "/health", http::verb::get, {}, "127.0.0.6").status, 503u);
  EXPECT_EQ(http_request(port, "/health", http::verb::get, {}, "127.0.0.7").status, 200u);
  idle.clear();
  EXPECT_TRUE(eventually([&] { return http_request(port, "/health", http::verb::get, {}, "127.0.0.6").status == 200; }));
}

TEST(DescriptorLimit, IsRaisedToTheHardLimitWhenARoomHostStarts) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit lowered = before;
  lowered.rlim_cur = std::min<rlim_t>(256, before.rlim_max);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  CollaborationHost host;
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
  EXPECT_EQ(after.rlim_cur, before.rlim_max);
}

TEST_F(RoomTest, WrongCodesFromOneAddressAreSlowedButNeverARightCodeFromAnother) {
  std::string wrong = state->pin;
  wrong[5] = wrong[5] == '9' ? '0' : static_cast<char>(wrong[5] + 1);
  const auto attempt = [&](const std::string& from, const std::string& pin) {
    unsigned status = 0;
    Peer::open(port, socket_target("pastor", pin), &status, from);
    return status;
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(attempt("127.0.0.9", wrong), 401u) << i;
  // Now the guesser must wait; not even the right code is looked at.
  EXPECT_EQ(attempt("127.0.0.9", wrong), 429u);
  EXPECT_EQ(attempt("127.0.0.9", state->pin), 429u);
  // A phone elsewhere joins at once.
  EXPECT_EQ(attempt("127.0.0.10", state->pin), 101u);
  const HttpReply throttled = http_request(port, socket_target("pastor", wrong), http::verb::get,
                                           {{"Connection", "Upgrade"}, {"Upgrade", "websocket"},
                                            {"Sec-WebSocket-Version", "13"}, {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}},
                                           "127.0.0.9");
  EXPECT_EQ(throttled.status, 429u);
  EXPECT_EQ(throttled.raw[http::field::retry_after], "1");
  // After the wait, one more guess is checked, and the next wait is longer.
  clock->advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(attempt("127.0.0.9", wrong), 401u);
  clock->advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(attempt("127.0.0.9", wrong), 429u);
  clock->advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(attempt("127.0.0.9", state->pin), 101u);  // and a right code starts afresh
  EXPECT_EQ(attempt("127.0.0.9", wrong), 401u);
}

// The schedule itself, on the throttle alone.
TEST(PinThrottle, BacksOffExponentiallyThenLocksOut) {
  PinThrottle throttle;
  Clock::Instant now{};
  const auto fail_when_allowed = [&] {
    std::chrono::seconds retry{};
    while (!throttle.may_try("10.0.0.9", "pastor", now, &retry)) now += std::chrono::milliseconds(250);
    throttle.failed("10.0.0.9", "pastor", now);
  };
  struct Row {
    int failures;  // wrong codes so far
    std::chrono::milliseconds wait;
  };
  const Row rows[] = {{4, std::chrono::milliseconds(0)},    {5, std::chrono::seconds(1)},  {6, std::chrono::seconds(2)},
                      {7, std::chrono::seconds(4)},         {11, std::chrono::seconds(60)}, {19, std::chrono::seconds(60)},
                      {20, std::chrono::seconds(900)}};
  int failures = 0;
  for (const Row& row : rows) {
    while (failures < row.failures) {
      fail_when_allowed();
      ++failures;
    }
    EXPECT_EQ(throttle.may_try("10.0.0.9", "pastor", now + row.wait), true) << row.failures;
    if (row.wait.count() > 0)
      EXPECT_EQ(throttle.may_try("10.0.0.9", "pastor", now + row.wait - std::chrono::milliseconds(1)), false)
          << row.failures;
  }
  // Others are never held up by it.
  EXPECT_TRUE(throttle.may_try("10.0.0.10", "pastor", now));
}

TEST(PinThrottle, AGuardedLinkGivesEachGuessingAddressOneTry) {
  PinThrottle throttle;
  const Clock::Instant now{};
  // A guesser walking through thirty addresses, one wrong code each.
  for (int i = 0; i < 30; ++i) throttle.failed("10.0.1." + std::to_string(i), "pastor", now);
  // Each of those addresses now waits for the guard to end...
  EXPECT_FALSE(throttle.may_try("10.0.1.3", "pastor", now + std::chrono::seconds(5)));
  EXPECT_TRUE(throttle.may_try("10.0.1.3", "pastor", now + std::chrono::seconds(601)));
  // ...but only on the guarded link, and clean addresses are checked as ever.
  EXPECT_TRUE(throttle.may_try("10.0.1.3", "observer", now + std::chrono::seconds(5)));
  EXPECT_TRUE(throttle.may_try("10.0.2.1", "pastor", now + std::chrono::seconds(5)));
}

TEST(PinThrottle, RemembersABoundedNumberOfAddresses) {
  PinThrottleLimits limits;
  limits.max_addresses = 8;
  PinThrottle throttle(limits);
  for (int i = 0; i < 100; ++i) throttle.failed("10.0.3." + std::to_string(i), "pastor", Clock::Instant{});
  EXPECT_LE(throttle.addresses_on_record(), 8u);
}

TEST_F(RoomTest, ARevokedIdStaysRevokedWhateverItsSpelling) {
  const std::string id = fresh_uuid();
  ASSERT_TRUE(host.revoke_device(id).ok);
  std::string upper = id, simple;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char c : id)
    if (c != '-') simple.push_back(c);
  auto observer = join("observer");
  ASSERT_TRUE(observer);
  for (const std::string& spelling : {upper, "{" + id + "}", simple, "urn:uuid:" + id, "URN:UUID:" + upper}) {
    auto peer = join("pastor");
    ASSERT_TRUE(peer);
    ASSERT_TRUE(peer->send(message(spelling, bare("heartbeat")))) << spelling;
    EXPECT_TRUE(peer->wait_for_end()) << spelling;
  }
  EXPECT_EQ(host.list_devices().value, nlohmann::ordered_json::array());
  // Nothing of theirs reached the room.
  const std::string marker = message(pastor_device, bare("heartbeat"));
  auto honest = join("pastor");
  ASSERT_TRUE(honest && honest->send(marker));
  EXPECT_EQ(observer->receive(), marker);
}

TEST_F(RoomTest, RevokingASpellingOfASeenIdCutsOffThatDevice) {
  auto pastor = join("pastor");
  ASSERT_TRUE(pastor);
  send_and_echo(*pastor, message(pastor_device, bare("heartbeat")));
  std::string upper = pastor_device;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(host.revoke_device("{" + upper + "}").ok);
  // The notice names the id as the device itself writes it.
  EXPECT_EQ(pastor->receive(),
            R"({"morvanta":"control","type":"access-revoked","deviceId":")" + pastor_device + "\"}");
  EXPECT_TRUE(pastor->wait_for_end());
  EXPECT_EQ(host.list_devices().value.size(), 0u);
}

TEST_F(RoomTest, ASessionSpeaksForOneDeviceOnly) {
  auto pastor = join("pastor");
  auto observer = join("observer");
  ASSERT_TRUE(pastor && observer);
  send_and_echo(*pastor, message(pastor_device, bare("heartbeat")));
  ASSERT_TRUE(observer->receive());

  // Another session cannot borrow the id: its heartbeat changes nothing.
  ASSERT_TRUE(observer->send(message(pastor_device, bare("heartbeat"))));
  // Nor can the first session switch to a fresh id.
  ASSERT_TRUE(pastor->send(message(fresh_uuid(), bare("heartbeat"))));
  const std::string marker = message(pastor_device, bare("heartbeat"));
  send_and_echo(*pastor, marker);
  EXPECT_EQ(observer->receive(), marker);
  const HostAnswer listed = host.list_devices();
  ASSERT_EQ(listed.value.size(), 1u);
  EXPECT_EQ(listed.value[0]["role"], "pastor");

  // A revoked device cannot carry on under a fresh id on its open socket.
  ASSERT_TRUE(host.revoke_device(pastor_device).ok);
  EXPECT_TRUE(pastor->wait_for_end());
}

struct FewDevices {
  static RoomLimits make() {
    RoomLimits limits;
    limits.max_devices = 3;
    return limits;
  }
};
using FewDevicesRoomTest = RoomFixture<FewDevices>;

TEST_F(FewDevicesRoomTest, TheDeviceListIsBoundedAndKeepsTheDevicesInUse) {
  auto steady = join("pastor");
  ASSERT_TRUE(steady);
  send_and_echo(*steady, message(pastor_device, bare("heartbeat")));
  // One phone reconnecting under a new id again and again.
  std::vector<std::string> ids;
  for (int i = 0; i < 6; ++i) {
    clock->advance(std::chrono::milliseconds(5));
    auto churn = join("protocol");
    ASSERT_TRUE(churn);
    ids.push_back(fresh_uuid());
    send_and_await(*churn, message(ids.back(), bare("heartbeat")));
    churn->close();
    ASSERT_TRUE(eventually([&] { return state->listening_sessions.load() == 1; }));
  }
  const HostAnswer listed = host.list_devices();
  ASSERT_EQ(listed.value.size(), 3u);
  std::set<std::string> kept;
  for (const auto& record : listed.value) kept.insert(record["deviceId"].get<std::string>());
  // The device with an open session stays although it was seen first; the
  // newest of the rest are kept.
  EXPECT_EQ(kept, (std::set<std::string>{pastor_device, ids[4], ids[5]}));
}

TEST_F(RoomTest, ReplayedEntriesAreSharedNotCopied) {
  auto pastor = join("pastor");
  ASSERT_TRUE(pastor);
  const std::string text = message(pastor_device, team_message(state->session_id, pastor_device, "pastor", "Mic 2"));
  send_and_echo(*pastor, text);
  const auto first = state->replay_buffer.snapshot();
  const auto second = state->replay_buffer.snapshot();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].get(), second[0].get());
  EXPECT_EQ(*first[0], text);
}

struct QuickDeadline {
  static RoomLimits make() {
    RoomLimits limits;
    limits.write_deadline = std::chrono::milliseconds(300);
    return limits;
  }
};
using QuickDeadlineRoomTest = RoomFixture<QuickDeadline>;

TEST_F(QuickDeadlineRoomTest, APeerThatStopsReadingIsDroppedByTheWriteDeadline) {
  auto media = join("media");
  // Joins, then never reads again.
  boost::asio::io_context io;
  websocket::stream<boost::beast::tcp_stream> stalled(io);
  boost::beast::error_code ec;
  boost::asio::socket_base::receive_buffer_size small(4096);
  boost::beast::get_lowest_layer(stalled).socket().open(boost::asio::ip::tcp::v4(), ec);
  boost::beast::get_lowest_layer(stalled).socket().set_option(small, ec);
  boost::beast::get_lowest_layer(stalled).socket().connect(
      boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), ec);
  ASSERT_FALSE(ec);
  stalled.handshake("127.0.0.1", socket_target("observer", state->pin), ec);
  ASSERT_FALSE(ec);
  ASSERT_TRUE(eventually([&] { return state->listening_sessions.load() == 2; }));

  json payload = bare("snapshot");
  payload["snapshot"] = {{"roomName", std::string(30000, 'x')}};
  // Far fewer than the 128 texts after which a lagging peer is cut off.
  int sent = 0;
  for (; sent < 100 && host.open_connections() == 2; ++sent) {
    if (sent % 15 == 14) clock->advance(std::chrono::milliseconds(10001));
    send_and_echo(*media, message(media_device, payload));
    if (sent >= 15) std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the deadline pass
  }
  EXPECT_TRUE(eventually([&] { return host.open_connections() == 1; })) << sent;
  EXPECT_LT(sent, 100);
  send_and_echo(*media, message(media_device, bare("heartbeat")));
}

TEST_F(RoomTest, DeeplyNestedFramesAreNotRelayed) {
  auto pastor = join("pastor");
  auto observer = join("observer");
  ASSERT_TRUE(pastor && observer);
  json payload = bare("heartbeat");
  payload["extra"] = json::array();
  std::string deep = message(pastor_device, payload);
  const std::string nest = std::string(16249, '[') + std::string(16249, ']');
  deep.replace(deep.find("[]"), 2, nest);
  ASSERT_TRUE(pastor->send(deep));
  const std::string marker = message(pastor_device, bare("heartbeat"));
  send_and_echo(*pastor, marker);
  EXPECT_EQ(observer->receive(), marker);
}

TEST_F(RoomTest, OddAdjustmentsAreNotRelayed) {
  auto pastor = join("pastor");
  auto observer = join("observer");
  ASSERT_TRUE(pastor && observer);
  for (const char* written : {"3600001.0", "1e7", "1e308", "99999999999999999999", "1.5"}) {
    std::string text = message(pastor_device, timing_request(state->session_id, pastor_device, "pastor", 123456789));
    text.replace(text.find("123456789"), 9, written);
    ASSERT_TRUE(pastor->send(text)) << written;
  }
  const std::string fine = message(pastor_device, timing_request(state->session_id, pastor_device, "pastor", 3600000));
  send_and_echo(*pastor, fine);
  EXPECT_EQ(observer->receive(), fine);
  EXPECT_EQ(state->replay_buffer.snapshot().size(), 1u);
}

TEST_F(RoomTest, AFloodingSocketIsClosedAndItsLinkKeepsWorking) {
  auto flooder = join("protocol", "127.0.0.20");
  auto honest = join("protocol");
  auto observer = join("observer");
  ASSERT_TRUE(flooder && honest && observer);
  // Tiny garbage frames as fast as the socket takes them.
  int sent = 0;
  for (; sent < 5000 && flooder->send("x"); ++sent) {
  }
  EXPECT_TRUE(flooder->wait_for_end());
  EXPECT_EQ(flooder->close_reason().code, websocket::close_code::policy_error);
  // Refused frames took nothing from the link's shared allowance.
  const std::string device = fresh_uuid();
  for (int i = 0; i < 10; ++i) {
    const std::string text = message(device, bare("heartbeat"));
    send_and_echo(*honest, text);
    EXPECT_EQ(observer->receive(), text);
  }
}

TEST_F(RoomTest, OneDeviceCannotUseUpItsLinkEvenByReconnecting) {
  auto flooder = join("protocol", "127.0.0.21");
  auto honest = join("protocol");
  auto observer = join("observer");
  ASSERT_TRUE(flooder && honest && observer);
  const std::string device = fresh_uuid();
  // Half the link's window is all one address gets.
  for (int i = 0; i < 15; ++i) send_and_echo(*flooder, message(device, bare("heartbeat")));
  ASSERT_TRUE(flooder->send(message(device, bare("heartbeat"))));
  const std::string honest_device = fresh_uuid();
  const std::string honest_text = message(honest_device, bare("heartbeat"));
  send_and_await(*honest, honest_text);
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(observer->receive()) << i;
  EXPECT_EQ(observer->receive(), honest_text);  // the flooder's 16th was not relayed
  // Going on regardless closes the socket...
  for (int i = 0; i < 80 && flooder->send(message(device, bare("heartbeat"))); ++i) {
  }
  EXPECT_TRUE(flooder->wait_for_end());
  EXPECT_EQ(flooder->close_reason().code, websocket::close_code::policy_error);
  // ...and a fresh socket under a fresh id gets no further.
  auto again = join("protocol", "127.0.0.21");
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->send(message(fresh_uuid(), bare("heartbeat"))));
  const std::string later = message(honest_device, bare("heartbeat"));
  send_and_await(*honest, later);
  EXPECT_EQ(observer->receive(), later);
}

}  // namespace
}  // namespace tavrelin::collaboration
