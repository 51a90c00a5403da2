// The room's frame path over real loopback sockets: relaying, bad frames,
// the rate limit, the replay buffer, devices and revocation, slow peers.

#include "room_test_fixture.h"

namespace tavrelin::collaboration {
namespace {

using namespace testing;
using nlohmann::json;
namespace http = boost::beast::http;

TEST_F(RoomTest, EveryValidMessageReachesEverySessionTheSenderIncluded) {
  auto pastor = join("pastor");
  auto observer = join("observer");
  ASSERT_TRUE(pastor && observer);
  const std::string text = message(pastor_device, team_message(state->session_id, pastor_device, "pastor", "Five minutes"));
  ASSERT_TRUE(pastor->send(text));
  EXPECT_EQ(pastor->receive(), text);
  EXPECT_EQ(observer->receive(), text);
}

TEST_F(RoomTest, ABurstReachesEverySessionInOrderWhateverThreadServesIt) {
  // Sessions are spread over the room's I/O threads; a burst sent without
  // waiting must reach each of them whole and in order.
  auto media = join("media");
  ASSERT_TRUE(media);
  std::vector<std::unique_ptr<Peer>> observers;
  for (int i = 0; i < 7; ++i) {
    observers.push_back(join("observer"));
    ASSERT_TRUE(observers.back());
  }
  std::vector<std::string> burst;
  for (int i = 0; i < 25; ++i) {
    json payload = bare("snapshot");
    payload["snapshot"] = {{"roomName", "Room " + std::to_string(i)}};
    burst.push_back(message(media_device, payload));
  }
  for (const std::string& text : burst) ASSERT_TRUE(media->send(text));
  observers.push_back(std::move(media));
  for (auto& peer : observers)
    for (const std::string& text : burst) ASSERT_EQ(peer->receive(), text);
}

TEST_F(RoomTest, BadFramesAreIgnoredAndTheSessionStaysOpen) {
  auto pastor = join("pastor");
  ASSERT_TRUE(pastor);
  const std::string valid_request = message(pastor_device, timing_request(state->session_id, pastor_device, "pastor"));
  ASSERT_TRUE(pastor->send(valid_request, /*as_text=*/false));                      // binary
  ASSERT_TRUE(pastor->send("{not json"));                                         // not JSON
  ASSERT_TRUE(pastor->send(message(pastor_device, decision("timing-decision", fresh_uuid()))));  // not the role's
  ASSERT_TRUE(pastor->send(message(pastor_device, bare("snapshot"))));                           // not the role's
  const std::string marker = message(pastor_device, bare("heartbeat"));
  send_and_echo(*pastor, marker);
  ASSERT_TRUE(pastor->send(marker));  // a replayed copy
  const std::string second = message(pastor_device, bare("heartbeat"));
  send_and_echo(*pastor, second);
  EXPECT_TRUE(state->replay_buffer.snapshot().empty());
}

TEST_F(RoomTest, OversizedFramesAreIgnoredBeforeTheRateLimit) {
  auto media = join("media");
  auto observer = join("observer");
  ASSERT_TRUE(media && observer);
  // A snapshot padded to exactly 32,768 bytes passes; one byte more does not.
  const auto padded_snapshot = [&](std::size_t size) {
    json payload = bare("snapshot");
    payload["snapshot"] = {{"roomName", ""}};
    std::string text = message(media_device, payload);
    payload["snapshot"]["roomName"] = std::string(size - text.size(), 'x');
    text = message(media_device, payload);
    EXPECT_EQ(text.size(), size);
    return text;
  };
  ASSERT_TRUE(media->send(padded_snapshot(32769)));
  send_and_echo(*media, padded_snapshot(32768));

  // The oversized frame used none of the 30 frames of this link's window.
  for (int i = 1; i < 30; ++i) send_and_echo(*media, message(media_device, bare("heartbeat")));
  ASSERT_TRUE(media->send(message(media_device, bare("heartbeat"))));  // the 31st in ten seconds
  // The room reads the close after the 31st frame, so once the close is
  // answered the 31st has been dealt with.
  media->close();
  ASSERT_TRUE(eventually([&] { return state->events.subscriber_count() == 1; }));

  clock->advance(std::chrono::milliseconds(10001));
  auto media_again = join("media");
  ASSERT_TRUE(media_again);
  const std::string later = message(media_device, bare("heartbeat"));
  send_and_echo(*media_again, later);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(observer->receive()) << i;
  EXPECT_EQ(observer->receive(), later);
}

TEST_F(RoomTest, TheRateLimitIsSharedByEveryDeviceOfOneLink) {
  auto first = join("protocol");
  auto second = join("protocol");
  auto other_link = join("pastor");
  ASSERT_TRUE(first && second && other_link);
  const std::string device_a = fresh_uuid(), device_b = fresh_uuid();
  for (int i = 0; i < 15; ++i) {
    const std::string a = message(device_a, bare("heartbeat"));
    ASSERT_TRUE(first->send(a));
    EXPECT_EQ(first->receive(), a);
    const std::string b = message(device_b, bare("heartbeat"));
    ASSERT_TRUE(second->send(b));
    ASSERT_TRUE(receive_until(*first, b));
  }
  ASSERT_TRUE(second->send(message(device_b, bare("heartbeat"))));  // 31st on this link: dropped
  const std::string other = message(pastor_device, bare("heartbeat"));
  ASSERT_TRUE(other_link->send(other));
  // Everything the first session sees next is the other link's frame.
  EXPECT_EQ(first->receive(), other);
}

TEST_F(RoomTest, LateJoinersGetPendingRequestsAndMessagesInOrder) {
  auto pastor = join("pastor");
  auto media = join("media");
  ASSERT_TRUE(pastor && media);
  const std::string decided_id = fresh_uuid();
  const std::string first = message(pastor_device, timing_request(state->session_id, pastor_device, "pastor", 300000));
  const std::string decided =
      message(pastor_device, timing_request(state->session_id, pastor_device, "pastor", -300000, decided_id));
  const std::string chat = message(pastor_device, team_message(state->session_id, pastor_device, "pastor", "Mic 2 is off"));
  for (const auto& text : {first, decided, chat}) send_and_echo(*pastor, text);
  // Snapshots are not kept; a decision takes its request out of the buffer.
  send_and_await(*media, message(media_device, bare("snapshot")));
  send_and_await(*media, message(media_device, decision("timing-decision", decided_id, "decline")));

  auto late = join("observer");
  ASSERT_TRUE(late);
  EXPECT_EQ(late->receive(), first);
  EXPECT_EQ(late->receive(), chat);
  const std::string live = message(pastor_device, bare("heartbeat"));
  ASSERT_TRUE(pastor->send(live));
  EXPECT_EQ(late->receive(), live);
}

TEST_F(RoomTest, TheReplayBufferKeepsTheNewestFifty) {
  auto pastor = join("pastor");
  ASSERT_TRUE(pastor);
  std::vector<std::string> sent;
  for (int i = 0; i < 51; ++i) {
    if (i == 30) clock->advance(std::chrono::seconds(11));  // stay within the link's rate
    sent.push_back(
        message(pastor_device, team_message(state->session_id, pastor_device, "pastor", "Line " + std::to_string(i))));
    send_and_echo(*pastor, sent.back());
  }
  auto late = join("protocol");
  ASSERT_TRUE(late);
  for (int i = 1; i < 51; ++i) ASSERT_EQ(late->receive(), sent[i]) << i;
}

TEST_F(RoomTest, DevicesAreRecordedFromAcceptedMessagesOnly) {
  auto pastor = join("pastor");
  ASSERT_TRUE(pastor);
  const std::string silent = fresh_uuid();
  std::string invalid = message(silent, bare("heartbeat"));
  invalid.replace(invalid.find("\"protocolVersion\":1"), 18, "\"protocolVersion\":2");
  ASSERT_TRUE(pastor->send(invalid));
  const std::int64_t before = clock->epoch_ms();
  send_and_echo(*pastor, message(pastor_device, bare("heartbeat")));

  const HostAnswer listed = host.list_devices();
  ASSERT_TRUE(listed.ok);
  ASSERT_EQ(listed.value.size(), 1u);
  EXPECT_EQ(listed.value[0]["deviceId"], pastor_device);
  EXPECT_EQ(listed.value[0]["role"], "pastor");
  EXPECT_GE(listed.value[0]["lastSeenAtMs"].get<std::int64_t>(), before);
  std::vector<std::string> keys;
  for (const auto& item : listed.value[0].items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"deviceId", "role", "lastSeenAtMs"}));

  // The same device on another link takes that link's role.
  auto protocol = join("protocol");
  ASSERT_TRUE(protocol);
  send_and_echo(*protocol, message(pastor_device, bare("heartbeat")));
  EXPECT_EQ(host.list_devices().value[0]["role"], "protocol");
}

TEST_F(RoomTest, ARevokedDeviceIsAnnouncedForgottenAndCutOff) {
  auto pastor = join("pastor");
  auto observer = join("observer");
  auto protocol = join("protocol");
  ASSERT_TRUE(pastor && observer && protocol);
  send_and_echo(*pastor, message(pastor_device, bare("heartbeat")));
  ASSERT_EQ(observer->receive().has_value(), true);
  ASSERT_EQ(protocol->receive().has_value(), true);

  ASSERT_TRUE(host.revoke_device(pastor_device).ok);
  const std::string control = R"({"morvanta":"control","type":"access-revoked","deviceId":")" + pastor_device + "\"}";
  EXPECT_EQ(pastor->receive(), control);
  EXPECT_EQ(observer->receive(), control);
  EXPECT_EQ(host.list_devices().value, nlohmann::ordered_json::array());

  const std::size_t buffered = state->replay_buffer.snapshot().size();
  ASSERT_TRUE(pastor->send(message(pastor_device, team_message(state->session_id, pastor_device, "pastor", "Still here?"))));
  EXPECT_TRUE(pastor->wait_for_end());
  EXPECT_EQ(state->replay_buffer.snapshot().size(), buffered);
  EXPECT_EQ(host.list_devices().value.size(), 0u);
  const std::string marker = message(fresh_uuid(), bare("heartbeat"));
  ASSERT_TRUE(protocol->send(marker));
  EXPECT_EQ(observer->receive(), marker);

  // The revocation holds for every link of the room.
  auto again = join("protocol");
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->send(message(pastor_device, bare("heartbeat"))));
  EXPECT_TRUE(again->wait_for_end());
}

TEST_F(RoomTest, RevocationChecksTheIdAndTheRoom) {
  EXPECT_EQ(host.revoke_device("abc").error, "invalid device id");
  EXPECT_TRUE(host.revoke_device(fresh_uuid()).ok);  // never seen: still revoked
  EXPECT_TRUE(host.revoke_device("{" + fresh_uuid() + "}").ok);
  host.stop_room();
  EXPECT_EQ(host.revoke_device(fresh_uuid()).error, "no collaboration room");
  EXPECT_EQ(host.list_devices().value, nlohmann::ordered_json::array());
}

TEST_F(RoomTest, APeerThatFallsTooFarBehindIsCutOff) {
  auto media = join("media");
  auto stalled = join("observer");
  ASSERT_TRUE(media && stalled);
  // The stalled peer never reads: once the kernel's buffers are full, the
  // room's queue for it passes 128 texts.
  json payload = bare("snapshot");
  payload["snapshot"] = {{"roomName", std::string(30000, 'x')}};
  int sent = 0;
  for (; sent < 2000 && state->events.subscriber_count() == 2; ++sent) {
    if (sent % 30 == 29) clock->advance(std::chrono::milliseconds(10001));
    send_and_echo(*media, message(media_device, payload));
  }
  EXPECT_EQ(state->events.subscriber_count(), 1u) << sent;
  // It receives what was already on its way, then the connection ends.
  int received = 0;
  while (stalled->receive()) ++received;
  EXPECT_TRUE(stalled->ended());
  EXPECT_LT(received, sent);
  // Everyone else carries on.
  send_and_echo(*media, message(media_device, bare("heartbeat")));
}

}  // namespace
}  // namespace tavrelin::collaboration
