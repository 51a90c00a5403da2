#pragma once
// A real room on loopback for the socket tests, with helpers to join it and
// to send what devices send.

#include <gtest/gtest.h>

#include <thread>

#include "collaboration/collaboration_host.h"
#include "envelopes.h"
#include "loopback_client.h"

namespace tavrelin::collaboration::testing {

using nlohmann::json;

// Polls a condition that the server reaches on its own threads. Only a
// failing test waits the whole limit, so it is generous: under
// ThreadSanitizer on a busy machine a join can take seconds.
template <typename Condition>
bool eventually(Condition&& condition, std::chrono::milliseconds limit = 4 * kWait) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A room with the given limits; RoomTest runs the production ones.
template <typename Limits>
class RoomFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const HostAnswer answer = host.start_room();
    ASSERT_TRUE(answer.ok) << answer.error;
    descriptor = answer.value;
    port = descriptor["port"].get<std::uint16_t>();
    state = host.room_state();
    ASSERT_TRUE(state);
  }

  std::string socket_target(const std::string& role, const std::string& pin) const {
    return "/ws/" + state->token_of(role) + "?pin=" + pin;
  }

  // Opens a session and waits until the room relays to it: the upgrade
  // completes before the session subscribes to the room's messages.
  std::unique_ptr<Peer> join(const std::string& role, const std::string& from = "127.0.0.1") {
    const std::size_t listening = state->listening_sessions.load();
    unsigned status = 0;
    auto peer = Peer::open(port, socket_target(role, state->pin), &status, from);
    EXPECT_EQ(status, 101u) << role;
    EXPECT_TRUE(eventually([&] { return state->listening_sessions.load() > listening; })) << role;
    return peer;
  }

  // An envelope from `device` stamped with the room's clock.
  std::string message(const std::string& device, json payload) const {
    return envelope(state->session_id, device, std::move(payload), clock->epoch_ms()).dump();
  }

  // Sends and expects the sender's own copy to be the very next text, which
  // also shows that nothing sent before it was relayed.
  void send_and_echo(Peer& peer, const std::string& text) {
    ASSERT_TRUE(peer.send(text));
    EXPECT_EQ(peer.receive(), text);
  }

  // Sends and reads until the sender's own copy comes back, so the room has
  // finished with it.
  static void send_and_await(Peer& peer, const std::string& text) {
    ASSERT_TRUE(peer.send(text));
    ASSERT_TRUE(receive_until(peer, text));
  }

  static bool receive_until(Peer& peer, const std::string& text) {
    while (auto got = peer.receive())
      if (*got == text) return true;
    return false;
  }

  std::shared_ptr<ShiftableClock> clock = std::make_shared<ShiftableClock>();
  CollaborationHost host{clock, Limits::make()};
  nlohmann::ordered_json descriptor;
  std::uint16_t port = 0;
  std::shared_ptr<RoomState> state;
  const std::string pastor_device = fresh_uuid();
  const std::string media_device = fresh_uuid();
};

struct ProductionLimits {
  static RoomLimits make() { return {}; }
};
using RoomTest = RoomFixture<ProductionLimits>;

}  // namespace tavrelin::collaboration::testing
