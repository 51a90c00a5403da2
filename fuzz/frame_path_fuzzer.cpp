// Hostile frames through the whole frame path of a room session: size and
// rate checks, JSON parsing, validation, the replay guard, the replay buffer,
// the device registry, the binding of device ids to sessions, the
// per-connection allowance and the broadcast. The first byte picks the sender's
// role; the rest is the frame's text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "collaboration/room_state.h"

using namespace tavrelin::collaboration;

namespace {

// A fixed wall clock (the seeds carry this time) and a monotonic clock that
// moves 300 ms per frame, so the rate limit bites now and then.
class FuzzClock final : public Clock {
 public:
  Instant now() const override { return Instant{} + std::chrono::milliseconds(300) * ticks_; }
  std::int64_t epoch_ms() const override { return 1800000000000; }
  void tick() { ++ticks_; }

 private:
  std::int64_t ticks_ = 0;
};

struct Room {
  Room()
      : clock(std::make_shared<FuzzClock>()),
        state(std::make_shared<RoomState>(clock, "0123456789abcdef0123456789abcdef", "123456",
                                          std::map<std::string, std::string>{{"t-media", "media"},
                                                                             {"t-pastor", "pastor"},
                                                                             {"t-protocol", "protocol"},
                                                                             {"t-observer", "observer"}})),
        listener(state->events.subscribe(nullptr)) {
    state->revoked_device_ids.insert("00000000-0000-4000-8000-000000000000");
    for (std::uint64_t i = 0; i < 4; ++i) sessions.push_back(fresh_session(i, i + 1));
  }
  static constexpr const char* kRoles[] = {"media", "pastor", "protocol", "observer"};
  std::shared_ptr<FuzzClock> clock;
  std::shared_ptr<RoomState> state;
  std::shared_ptr<Subscription> listener;
  // One session per role; a session that ends (revoked, flooding) starts afresh.
  std::vector<std::unique_ptr<FrameSession>> sessions;

  std::unique_ptr<FrameSession> fresh_session(std::size_t role, std::uint64_t id) {
    return std::make_unique<FrameSession>(*state, "t-" + std::string(kRoles[role]), kRoles[role], id);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Room room;
  if (size == 0) return 0;
  const std::size_t which = data[0] % 4;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  room.clock->tick();
  FrameSession& session = *room.sessions[which];
  const FrameVerdict verdict = process_frame(*room.state, session, text, (data[0] & 0x80) == 0);
  if (verdict == FrameVerdict::SenderRevoked || verdict == FrameVerdict::Flooding) {
    end_frame_session(*room.state, session);
    room.sessions[which] = room.fresh_session(which, session.id + 4);
  }
  if (verdict == FrameVerdict::Relayed) {
    SharedText relayed;
    if (room.listener->try_next(relayed) != Subscription::Next::Text || *relayed != text) __builtin_trap();
  }
  // Whatever came in, the room's memory stays bounded.
  if (room.state->replay_buffer.snapshot().size() > ReplayBuffer::kCapacity) __builtin_trap();
  if (room.state->seen_message_ids.size() > ReplayGuard::kCapacity) __builtin_trap();
  return 0;
}
