#pragma once
// Everything one running room shares between its request handlers and socket
// sessions. Held by shared pointer: every handle refers to the same channel,
// sets, maps and queue, each behind its own lock.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "broadcast.h"
#include "clock.h"
#include "frame_budget.h"
#include "message_checks.h"
#include "pin_throttle.h"
#include "room_limits.h"

namespace tavrelin::collaboration {

inline constexpr std::chrono::seconds kRoomLifetime{43200};

struct DeviceRecord {
  std::string device_id;
  std::string role;
  std::int64_t last_seen_at_ms = 0;

  nlohmann::ordered_json to_json() const;
};

// Raw texts of pending requests and team messages, replayed to late joiners.
// The texts are shared with every session that replays them, never copied.
class ReplayBuffer {
 public:
  static constexpr std::size_t kCapacity = 50;
  // Appends and drops the oldest entries beyond the capacity. `request_id`
  // is the canonical id of the request the text carries, if any.
  void append(SharedText text, std::string request_id);
  // Removes every entry that carries the request `request_id` (canonical).
  void remove_request(const std::string& request_id);
  // The entries, oldest first; empty when the lock is unusable.
  std::vector<SharedText> snapshot();

  std::mutex& mutex() { return mutex_; }

 private:
  struct Entry {
    SharedText text;
    std::string request_id;
  };
  std::mutex mutex_;
  std::deque<Entry> entries_;
};

// Ends one socket session because its device was revoked, once the session
// has passed on `notice` (the announcement of the revocation) to its peer.
using RevocationCloser = std::function<void(SharedText notice)>;

// Device records, keyed by canonical device id, and which open session each
// id is bound to: an id belongs to the session that first sent an accepted
// message under it, until that session ends.
class DeviceRegistry {
 public:
  explicit DeviceRegistry(std::size_t capacity = 1024) : capacity_(capacity) {}

  enum class Claim { Recorded, HeldElsewhere, Unusable };
  // Records an accepted message of `session` and binds the id to it. An id
  // bound to another open session is not touched: HeldElsewhere.
  Claim record(DeviceRecord record, std::uint64_t session, RevocationCloser closer);
  // The session ended: its id is free again. The record stays.
  void release(const std::string& device_id, std::uint64_t session);
  std::optional<std::vector<DeviceRecord>> list();
  // Removes the record; hands back the closer of the session bound to it.
  // Answers false when the lock is unusable.
  bool remove(const std::string& device_id, RevocationCloser* bound_session = nullptr);

 private:
  struct Entry {
    DeviceRecord record;
    std::uint64_t session = 0;  // 0: no open session
    RevocationCloser closer;
  };
  void make_room();

  std::size_t capacity_;
  std::mutex mutex_;
  std::map<std::string, Entry> devices_;
};

// Revoked device ids, canonical.
class RevokedDevices {
 public:
  // False when the lock is unusable.
  bool insert(const std::string& device_id);
  // An unusable lock counts as not revoked.
  bool contains(const std::string& device_id);

 private:
  std::mutex mutex_;
  std::set<std::string> ids_;
};

struct RoomState {
  RoomState(std::shared_ptr<const Clock> clock, std::string session_id, std::string pin,
            std::map<std::string, std::string> role_by_token, RoomLimits limits = {},
            std::chrono::seconds lifetime = kRoomLifetime);

  const std::shared_ptr<const Clock> clock;
  const std::string session_id;
  const std::string pin;
  const Clock::Instant expires_at;
  const std::map<std::string, std::string> role_by_token;  // join token -> role
  const RoomLimits limits;
  // The id the room itself signs its own notices with.
  const std::string server_device_id;
  BroadcastChannel events;
  // Sessions receiving the room's texts now.
  std::atomic<std::size_t> listening_sessions{0};
  ReplayGuard seen_message_ids;
  RateLimiter rate_windows;
  DeviceRegistry devices;
  RevokedDevices revoked_device_ids;
  ReplayBuffer replay_buffer;
  PinThrottle pin_attempts;

  // Rooms that the operator may end by message (the relay's) set this
  // before they start; it runs once the "session-ended" notice has been
  // published to every session.
  std::function<void()> on_session_ended;

  bool expired() const { return clock->now() >= expires_at; }
  // The role of a join token, or nothing for an unknown token.
  std::optional<std::string> role_of(const std::string& token) const;
  // The join token of a role (the descriptor's links).
  std::string token_of(const std::string& role) const;
};

// One socket session as the frame path sees it.
struct FrameSession {
  FrameSession(const RoomState& room, std::string token, std::string role, std::uint64_t id,
               std::string address = {});

  const std::string token;
  const std::string role;
  const std::string address;  // the peer's source address
  const std::uint64_t id;  // unique within the room, never 0
  std::string device_id;   // canonical; empty until the first accepted message
  FrameBudget budget;
  // How to end this session when its device is revoked (set by the server).
  RevocationCloser close_for_revocation;
};

// What became of one frame from a device.
enum class FrameVerdict {
  Ignored,        // dropped without an answer; the session goes on
  Relayed,        // kept and published to every session
  SenderRevoked,  // the sender is revoked: end this session
  TooLarge,       // dropped; the sender is told with `too_large_notice`
  Flooding,       // the connection stayed over its frame allowance: close it
};

// The per-frame steps of a socket session, in order: the connection's frame
// allowance, text only, size, nesting depth, JSON, validation, revocation
// and the session's own device id, the link's rate, the replay guard,
// replay-buffer upkeep, device record, publish.
FrameVerdict process_frame(RoomState& room, FrameSession& session, std::string_view text, bool is_text);
// Drops the session's claim on its device id once it has ended.
void end_frame_session(RoomState& room, const FrameSession& session);

inline constexpr std::size_t kMaxFrameBytes = 32768;

// The control message announcing that a device lost its access.
std::string access_revoked_message(const std::string& device_id);

// The error envelope that tells a sender its message was too large to relay.
std::string too_large_notice(const RoomState& room, std::size_t size);

}  // namespace tavrelin::collaboration
