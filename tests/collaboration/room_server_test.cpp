// The room over real loopback sockets: HTTP routes, socket admission, the
// frame path, the replay buffer, devices and revocation, and shutdown.

#include <gtest/gtest.h>

#include <thread>

#include "room_test_fixture.h"

namespace tavrelin::collaboration {
namespace {

using namespace testing;
using nlohmann::json;
namespace http = boost::beast::http;


// The keys are collected in iteration order and compared as one list, so a reordered key fails
// just as a missing or extra one does.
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
  // 43,200 seconds are twelve hours. The expiry tests below count on this figure when they move
  // the clock by 13 hours or by 43,199 seconds.
  EXPECT_EQ(descriptor["expiresInSeconds"], 43200u);
  EXPECT_EQ(descriptor["pin"], state->pin);
  EXPECT_EQ(descriptor["mediaSocketUrl"],
            "ws://" + origin.substr(7) + "/ws/" + state->token_of("media") + "?pin=" + state->pin);
  EXPECT_EQ(state->role_by_token.size(), 4u);
  EXPECT_NE(state->session_id, state->token_of("media"));
}

TEST_F(RoomTest, ASecondStartAnswersTheSameRoomEvenOnceExpired) {
  EXPECT_EQ(host.start_room().value, descriptor);
  // Thirteen hours is one more than the room's lifetime. An expired room is still the current one:
  // start_room() hands back the same descriptor until stop_room() is called.
  clock->advance(std::chrono::hours(13));
  EXPECT_EQ(host.start_room().value, descriptor);
  EXPECT_EQ(host.get_room().value, descriptor);
}

TEST_F(RoomTest, AStartAfterAStopIsANewRoomAndOldLinksFindNoListener) {
  // The observer joins before the stop so that the end of a live session can be seen from the
  // client's side, close code included.
  auto peer = join("observer");
  ASSERT_TRUE(peer);
  ASSERT_TRUE(host.stop_room().ok);
  EXPECT_TRUE(peer->wait_for_end());
  EXPECT_EQ(peer->close_reason().code, boost::beast::websocket::close_code::going_away);
  EXPECT_TRUE(host.get_room().value.is_null());
  // Zero is not an HTTP status, so it stands for having got no reply at all from the old port,
  // unlike a 404 or 410 from a running room.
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
  // The body is compared as text, not as parsed JSON, so the order of its keys and the lack of
  // spaces count too.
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
  // The room fills the page in for the link that was opened: session id, token and role must be
  // present, and the loop below makes sure that no template marker was left unreplaced.
  EXPECT_NE(page.body.find(state->session_id), std::string::npos);
  EXPECT_NE(page.body.find(state->token_of("pastor")), std::string::npos);
  EXPECT_NE(page.body.find("'pastor'"), std::string::npos);
  for (const char* placeholder : {"__ROOM_ID__", "__TOKEN__", "__ROLE__"})
    EXPECT_EQ(page.body.find(placeholder), std::string::npos) << placeholder;

  const HttpReply unknown = http_request(port, "/join/" + std::string(32, 'a'));
  EXPECT_EQ(unknown.status, 404u);
  EXPECT_EQ(unknown.body, "Invalid or expired Tavrelin link");
  // Looking up a header that is absent gives an empty string, so these two lines say that the
  // refusal carries neither of the headers the join page has.
  EXPECT_EQ(unknown.raw["Content-Security-Policy"], "");
  EXPECT_EQ(unknown.raw[http::field::cache_control], "");

  EXPECT_EQ(http_request(port, "/nowhere").status, 404u);
  EXPECT_EQ(http_request(port, "/join/a/b").status, 404u);
  // A known path with the wrong method is told apart from an unknown path: 405 here, 404 above.
  EXPECT_EQ(http_request(port, "/health", http::verb::post).status, 405u);
}

TEST_F(RoomTest, AnExpiredRoomRefusesPagesAndSocketsButStaysHealthy) {
  // This session has to be opened before the clock moves, because an expired room refuses new
  // sockets. It is used again at the end.
  auto open_before = join("observer");
  // The two steps pin the boundary: the page is still served at 43,199 seconds, and at 43,200 the
  // room already counts as expired.
  clock->advance(std::chrono::seconds(43199));
  EXPECT_EQ(http_request(port, "/join/" + state->token_of("pastor")).status, 200u);
  clock->advance(std::chrono::seconds(1));

  const HttpReply page = http_request(port, "/join/" + state->token_of("pastor"));
  EXPECT_EQ(page.status, 410u);
  EXPECT_EQ(page.body, "This Tavrelin session has expired");
  EXPECT_EQ(page.raw["Content-Security-Policy"], "");
  // Expiry is checked before the token.
  EXPECT_EQ(http_request(port, "/join/unknown").status, 410u);
  // A refused handshake gives no peer, and the HTTP status of the refusal comes back through the
  // pointer.
  unsigned status = 0;
  EXPECT_FALSE(Peer::open(port, socket_target("pastor", state->pin), &status));
  EXPECT_EQ(status, 410u);
  EXPECT_EQ(http_request(port, "/health").body.find("\"status\":\"available\"") != std::string::npos, true);

  // Sessions that were already open go on.
  ASSERT_TRUE(open_before);
  // The echo shows that the room still reads, accepts and relays frames after expiry. Only
  // admission is closed.
  send_and_echo(*open_before, message(fresh_uuid(), bare("request-snapshot")));
}

TEST_F(RoomTest, SocketAdmissionChecksPinThenToken) {
  const std::string pin = state->pin;
  std::string wrong = pin;
  // Only the first digit changes, with 9 wrapping round to 0, so the wrong PIN keeps its length
  // and is still all digits. A refusal must then come from comparing the value, not from its
  // shape.
  wrong[0] = wrong[0] == '9' ? '0' : static_cast<char>(wrong[0] + 1);
  // One admission attempt: the request target and the HTTP status expected for it, where 101 means
  // that the socket was accepted.
  struct Row {
    std::string target;
    unsigned status;
  };
  // The rows separate three outcomes. A PIN that is present but wrong, too short, too long or
  // empty gives 401, and so does an unknown token with the right PIN. A query without a pin
  // parameter gives 400. A pin parameter that is not the first one is still found and gives 101.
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
    // Status and peer must agree: a peer exists exactly when the answer was 101.
    EXPECT_EQ(peer != nullptr, row.status == 101) << row.target;
  }
  // Not an upgrade at all, and an upgrade the WebSocket layer rejects.
  EXPECT_EQ(http_request(port, socket_target("pastor", pin)).status, 426u);
  // Token and PIN are right and the request asks for an upgrade, but it has no Sec-WebSocket-Key,
  // which the handshake requires. The answer is therefore 400 rather than the 426 given to a plain
  // request.
  EXPECT_EQ(http_request(port, socket_target("pastor", pin), http::verb::get,
                         {{"Connection", "Upgrade"}, {"Upgrade", "websocket"}, {"Sec-WebSocket-Version", "13"}})
                .status,
            400u);
}

TEST_F(RoomTest, EveryValidMessageReachesEverySessionTheSenderIncluded) {
  auto pastor = join("pastor");
  auto observer = join("observer");
  ASSERT_TRUE(pastor && observer);
  // The received text is compared with the very string that was sent, so the room has to pass a
  // frame on byte for byte. Parsing it and writing it out again could change key order or spacing.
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
  // As much as one device may send at once on its link.
  for (int i = 0; i < 15; ++i) {
    json payload = bare("snapshot");
    // Each snapshot has its own room name, so a lost, doubled or swapped frame shows up as a
    // mismatch at its position.
    payload["snapshot"] = {{"roomName", "Room " + std::to_string(i)}};
    burst.push_back(message(media_device, payload));
  }
  for (const std::string& text : burst) ASSERT_TRUE(media->send(text));
  // The sender is checked like the rest, which makes eight peers reading 15 texts each. Reading
  // starts only after the whole burst has been sent. The media pointer is empty from here on.
  observers.push_back(std::move(media));
  for (auto& peer : observers)
    for (const std::string& text : burst) ASSERT_EQ(peer->receive(), text);
}

TEST_F(RoomTest, BadFramesAreIgnoredAndTheSessionStaysOpen) {
  auto pastor = join("pastor");
  ASSERT_TRUE(pastor);
  // This request would be accepted as a text frame, so the frame type is the only reason to ignore
  // it when it goes out as binary.
  const std::string valid_request = message(pastor_device, timing_request(state->session_id, pastor_device, "pastor"));
  ASSERT_TRUE(pastor->send(valid_request, /*as_text=*/false));                      // binary
  ASSERT_TRUE(pastor->send("{not json"));                                         // not JSON
  ASSERT_TRUE(pastor->send(message(pastor_device, decision("timing-decision", fresh_uuid()))));  // not the role's
  ASSERT_TRUE(pastor->send(message(pastor_device, bare("snapshot"))));                           // not the role's
  const std::string marker = message(pastor_device, bare("heartbeat"));
  send_and_echo(*pastor, marker);
  // The copy has the same message id as the marker that was already relayed. It must not come
  // back, and the session must still serve the new heartbeat that follows.
  ASSERT_TRUE(pastor->send(marker));  // a replayed copy
  const std::string second = message(pastor_device, bare("heartbeat"));
  send_and_echo(*pastor, second);
  // Timing requests are kept for late joiners and heartbeats are not. An empty buffer therefore
  // shows that the binary copy of the request never got in.
  EXPECT_TRUE(state->replay_buffer.snapshot().empty());
}

TEST_F(RoomTest, OversizedFramesAreRefusedWithANoticeToTheSenderOnly) {
  auto media = join("media");
  // The second console uses the same media link, so its frames count towards the same window as
  // those of the first.
  auto second_console = join("media", "127.0.0.2");
  auto observer = join("observer");
  ASSERT_TRUE(media && second_console && observer);
  // A snapshot padded to exactly 32,768 bytes passes; one byte more does not.
  const auto padded_snapshot = [&](std::size_t size) {
    json payload = bare("snapshot");
    payload["snapshot"] = {{"roomName", ""}};
    // The message is built once with an empty name to measure everything around it, and the name
    // then fills the rest. If the empty message took 300 bytes, a size of 32,769 would need 32,469
    // letters. The size asked for must not be below that measure, because the subtraction is
    // unsigned. Each letter takes one byte in JSON, as it needs no escaping.
    std::string text = message(media_device, payload);
    payload["snapshot"]["roomName"] = std::string(size - text.size(), 'x');
    text = message(media_device, payload);
    EXPECT_EQ(text.size(), size);
    return text;
  };
  ASSERT_TRUE(media->send(padded_snapshot(32769)));
  // The sender alone is told, in an envelope the consoles understand.
  const auto notice = media->receive();
  ASSERT_TRUE(notice);
  const json parsed = json::parse(*notice);
  EXPECT_EQ(parsed["morvanta"], "collaboration");
  EXPECT_EQ(parsed["protocolVersion"], 1);
  EXPECT_EQ(parsed["sessionId"], state->session_id);
  // The notice has ids of its own that cannot be known in advance, so only their form is checked.
  EXPECT_TRUE(parses_as_uuid(parsed["messageId"].get<std::string>()));
  EXPECT_TRUE(parses_as_uuid(parsed["senderDeviceId"].get<std::string>()));
  EXPECT_EQ(parsed["payload"]["type"], "error");
  EXPECT_EQ(parsed["payload"]["code"], "message-too-large");
  // The size reported is that of the refused frame, one byte over the limit, not the limit itself.
  EXPECT_EQ(parsed["payload"]["sizeBytes"], 32769);
  send_and_echo(*media, padded_snapshot(32768));

  // The oversized frame used none of the 30 frames of this link's window:
  // with the one above, the two consoles send 30 frames between them.
  for (int i = 1; i < 15; ++i) send_and_await(*media, message(media_device, bare("heartbeat")));
  const std::string other_device = fresh_uuid();
  // One snapshot, 14 heartbeats from the first console and 15 from this one make 30, which fills
  // the link's window exactly. Had the oversized frame been counted, the last of these would be
  // dropped and never arrive.
  for (int i = 0; i < 15; ++i) send_and_await(*second_console, message(other_device, bare("heartbeat")));
  ASSERT_TRUE(media->send(message(media_device, bare("heartbeat"))));  // the 31st in ten seconds
  // The room reads the close after the 31st frame, so once the close is
  // answered the 31st has been dealt with.
  media->close();
  second_console->close();
  // Three sessions were open and two have closed, so only the observer is left.
  ASSERT_TRUE(eventually([&] { return state->listening_sessions.load() == 1; }));

  // One millisecond more than the ten-second window, so that the 30 earlier frames no longer count
  // against the link.
  clock->advance(std::chrono::milliseconds(10001));
  auto media_again = join("media");
  ASSERT_TRUE(media_again);
  const std::string later = message(media_device, bare("heartbeat"));
  send_and_echo(*media_again, later);
  // The observer has read nothing so far, so its queue holds the whole history: 1 + 14 + 15 = 30
  // accepted frames. The next text must be the later heartbeat. A relayed 31st frame, or a notice
  // that was not kept to its sender, would push it back.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(observer->receive()) << i;
  EXPECT_EQ(observer->receive(), later);
}

TEST_F(RoomTest, TheRateLimitIsSharedByEveryDeviceOfOneLink) {
  auto first = join("protocol");
  auto second = join("protocol", "127.0.0.2");
  auto other_link = join("pastor");
  ASSERT_TRUE(first && second && other_link);
  // Two device ids on one link: if the limit were counted per device, each would have used only 15
  // of its 30 frames and the extra one below would pass.
  const std::string device_a = fresh_uuid(), device_b = fresh_uuid();
  for (int i = 0; i < 15; ++i) {
    const std::string a = message(device_a, bare("heartbeat"));
    ASSERT_TRUE(first->send(a));
    EXPECT_EQ(first->receive(), a);
    const std::string b = message(device_b, bare("heartbeat"));
    ASSERT_TRUE(second->send(b));
    // Waiting until the first session has seen this frame keeps the two sockets in step, so all 30
    // frames have been handled before the 31st is sent.
    ASSERT_TRUE(receive_until(*first, b));
  }
  ASSERT_TRUE(second->send(message(device_b, bare("heartbeat"))));  // 31st on this link: dropped
  // The pastor link has a window of its own, so this frame passes although the protocol link has
  // used its window up.
  const std::string other = message(pastor_device, bare("heartbeat"));
  ASSERT_TRUE(other_link->send(other));
  // Everything the first session sees next is the other link's frame.
  EXPECT_EQ(first->receive(), other);
}

TEST_F(RoomTest, LateJoinersGetPendingRequestsAndMessagesInOrder) {
  auto pastor = join("pastor");
  auto media = join("media");
  ASSERT_TRUE(pastor && media);
  // The id is chosen here so that the decision sent later can name the request it settles.
  const std::string decided_id = fresh_uuid();
  const std::string first = message(pastor_device, timing_request(state->session_id, pastor_device, "pastor", 300000));
  const std::string decided =
      message(pastor_device, timing_request(state->session_id, pastor_device, "pastor", -300000, decided_id));
  const std::string chat = message(pastor_device, team_message(state->session_id, pastor_device, "pastor", "Mic 2 is off"));
  for (const auto& text : {first, decided, chat}) send_and_echo(*pastor, text);
  // Snapshots are not kept; a decision takes its request out of the buffer.
  send_and_await(*media, message(media_device, bare("snapshot")));
  // The media session has not yet read the pastor's three texts, so the wait has to pass over
  // them. It also makes sure that the decision has taken effect before the late observer joins.
  send_and_await(*media, message(media_device, decision("timing-decision", decided_id, "decline")));

  auto late = join("observer");
  ASSERT_TRUE(late);
  // The buffer held the first request, the decided request and the chat line, in that order. The
  // late observer gets the first and the last of them, and then the live frame with nothing in
  // between.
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
    // The clock jumps at frames 14, 29 and 44, which leaves runs of 14, 15, 15 and 7 frames.
    // Eleven seconds is longer than the ten-second window, so each run starts with an empty one.
    if (i % 15 == 14) clock->advance(std::chrono::seconds(11));  // stay within the link's and the socket's rate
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
  // This device sends nothing but one message that gets rejected. The list of exactly one device
  // further down shows that a rejected message leaves no record of its sender.
  const std::string silent = fresh_uuid();
  std::string invalid = message(silent, bare("heartbeat"));
  invalid.replace(invalid.find("\"protocolVersion\":1"), 18, "\"protocolVersion\":2");
  ASSERT_TRUE(pastor->send(invalid));
  // Read before the accepted heartbeat goes out, so it is a lower bound for the time the room
  // records.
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

  // The same device, moved to another link, takes that link's role.
  pastor->close();
  // The room drops a closed session on its own thread, so the count is polled until it reaches
  // zero before the device appears on the other link.
  ASSERT_TRUE(eventually([&] { return state->listening_sessions.load() == 0; }));
  auto protocol = join("protocol");
  ASSERT_TRUE(protocol);
  send_and_echo(*protocol, message(pastor_device, bare("heartbeat")));
  // The record is looked up by position because the device still has only one: the newer role
  // replaces the old one instead of adding a second entry.
  EXPECT_EQ(host.list_devices().value[0]["role"], "protocol");
}

TEST_F(RoomTest, ARevokedDeviceIsAnnouncedForgottenAndCutOff) {
  auto pastor = join("pastor");
  auto observer = join("observer");
  auto protocol = join("protocol");
  ASSERT_TRUE(pastor && observer && protocol);
  // An accepted message makes the device known to the room. The observer and the protocol session
  // then read their copies, so that the next text waiting for each is the revocation notice.
  send_and_echo(*pastor, message(pastor_device, bare("heartbeat")));
  ASSERT_EQ(observer->receive().has_value(), true);
  ASSERT_EQ(protocol->receive().has_value(), true);

  ASSERT_TRUE(host.revoke_device(pastor_device).ok);
  // The notice is compared as text, so its key order counts. It is not in the usual message
  // envelope: it has "control" in place of "collaboration" and carries no session or message id.
  const std::string control = R"({"morvanta":"control","type":"access-revoked","deviceId":")" + pastor_device + "\"}";
  EXPECT_EQ(pastor->receive(), control);
  EXPECT_EQ(observer->receive(), control);
  EXPECT_EQ(host.list_devices().value, nlohmann::ordered_json::array());

  // The revoked device's session ends without it saying another word.
  EXPECT_TRUE(pastor->wait_for_end());
  // The code tells a revoked device apart from a room that has stopped, which closes its sessions
  // with going_away.
  EXPECT_EQ(pastor->close_reason().code, boost::beast::websocket::close_code::policy_error);
  EXPECT_EQ(host.list_devices().value.size(), 0u);
  // The room lets go of the revoked session on its own thread; until it has,
  // the next join below could not tell its own arrival from that departure.
  ASSERT_TRUE(eventually([&] { return state->listening_sessions.load() == 2; }));
  const std::string marker = message(fresh_uuid(), bare("heartbeat"));
  ASSERT_TRUE(protocol->send(marker));
  // The observer's last read was the notice, so getting the marker now shows that nothing came
  // between them and that the other sessions carry on.
  EXPECT_EQ(observer->receive(), marker);

  // The revocation holds for every link of the room.
  const std::size_t buffered = state->replay_buffer.snapshot().size();
  auto again = join("protocol");
  ASSERT_TRUE(again);
  // A team message is a kind the buffer keeps, and it states the role of the link it is sent on.
  // Had the revoked device been let through, the buffer would have grown by one.
  ASSERT_TRUE(again->send(message(pastor_device, team_message(state->session_id, pastor_device, "protocol", "Back?"))));
  EXPECT_TRUE(again->wait_for_end());
  EXPECT_EQ(state->replay_buffer.snapshot().size(), buffered);
  // The list need not be empty here, since the marker came from another device, so each record is
  // checked for the revoked id.
  for (const auto& record : host.list_devices().value) EXPECT_NE(record["deviceId"], pastor_device);
}

TEST_F(RoomTest, RevocationChecksTheIdAndTheRoom) {
  EXPECT_EQ(host.revoke_device("abc").error, "invalid device id");
  EXPECT_TRUE(host.revoke_device(fresh_uuid()).ok);  // never seen: still revoked
  // A UUID in braces is accepted as a valid way of writing the id.
  EXPECT_TRUE(host.revoke_device("{" + fresh_uuid() + "}").ok);
  host.stop_room();
  EXPECT_EQ(host.revoke_device(fresh_uuid()).error, "no collaboration room");
  // Without a room the two calls differ: revoking is an error, while listing gives an empty array.
  EXPECT_EQ(host.list_devices().value, nlohmann::ordered_json::array());
}

TEST_F(RoomTest, APeerThatFallsTooFarBehindIsCutOff) {
  auto media = join("media");
  auto stalled = join("observer");
  ASSERT_TRUE(media && stalled);
  // The stalled peer never reads: once the kernel's buffers are full, the
  // room's queue for it passes 128 texts.
  json payload = bare("snapshot");
  // The name brings each frame close to the 32,768-byte limit without passing it, so the buffers
  // fill after as few frames as possible.
  payload["snapshot"] = {{"roomName", std::string(30000, 'x')}};
  int sent = 0;
  // The loop normally ends when the room drops the stalled session and the count falls from 2 to
  // 1. The cap of 2,000 frames keeps it from running on if that never happens.
  for (; sent < 2000 && state->listening_sessions.load() == 2; ++sent) {
    if (sent % 15 == 14) clock->advance(std::chrono::milliseconds(10001));
    // Reading each echo at once keeps the sender from falling behind too. Advancing the clock
    // every 15 frames keeps the rate limit from cutting the stream short.
    send_and_echo(*media, message(media_device, payload));
  }
  EXPECT_EQ(state->listening_sessions.load(), 1u) << sent;
  // It receives what was already on its way, then the connection ends.
  int received = 0;
  while (stalled->receive()) ++received;
  EXPECT_TRUE(stalled->ended());
  // Fewer texts received than sent shows that the room gave up what was still queued for this peer
  // instead of delivering it all before the end.
  EXPECT_LT(received, sent);
  // Everyone else carries on.
  send_and_echo(*media, message(media_device, bare("heartbeat")));
}

TEST_F(RoomTest, ChurnLeavesNoConnectionOrSubscriptionBehind) {
  for (int i = 0; i < 1000; ++i) {
    // Ten of the thousand rounds, 7, 107 and so on up to 907, send an upgrade without version or
    // key, so a handshake that fails has to release its connection as well.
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
    // Every third peer says goodbye with a WebSocket close and the rest just drop the connection,
    // so the room must clean up after both kinds of ending.
    if (i % 3 == 0) {
      peer->close();
    } else {
      peer->drop();
    }
  }
  // Nor any lane's subscription to the room.
  EXPECT_TRUE(eventually([&] {
    // Teardown runs on the room's threads, so the three counts are polled until all are zero
    // together: sessions, subscriptions and open connections.
    return state->listening_sessions.load() == 0 && state->events.subscriber_count() == 0 &&
           host.open_connections() == 0;
  }));
  auto last = join("pastor");
  ASSERT_TRUE(last);
  send_and_echo(*last, message(pastor_device, bare("heartbeat")));
  // One new session raises both counts to exactly one, so nothing is left over from the rounds
  // above.
  EXPECT_EQ(state->listening_sessions.load(), 1u);
  EXPECT_EQ(state->events.subscriber_count(), 1u);
}

TEST(LocalAddress, FallsBackToLoopbackWithoutARoute) {
  // Two ways to fail give the same fallback: a target that is a valid address but yields no usable
  // route, and text that is no address at all.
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
