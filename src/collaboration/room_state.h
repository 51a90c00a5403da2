#pragma once
// Everything one running room shares between its request handlers and socket
// sessions. Held by shared pointer: every handle refers to the same channel,
// sets, maps and queue, each behind its own lock.

#include <cstdint>
#include <deque>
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
#include "message_checks.h"

namespace tavrelin::collaboration {

inline constexpr std::chrono::seconds kRoomLifetime{43200};

struct DeviceRecord {
  std::string device_id;
  std::string role;
  std::int64_t last_seen_at_ms = 0;

  nlohmann::ordered_json to_json() const;
};

// Raw texts of pending requests and team messages, replayed to late joiners.
class ReplayBuffer {
 public:
  static constexpr std::size_t kCapacity = 50;
  // Appends and drops the oldest entries beyond the capacity.
  void append(std::string text);
  // Removes every entry whose payload.request.id equals `request_id`.
  void remove_request(const std::string& request_id);
  // A copy, oldest first; empty when the lock is unusable.
  std::vector<std::string> snapshot();

  std::mutex& mutex() { return mutex_; }

 private:
  std::mutex mutex_;
  std::deque<std::string> entries_;
};

class DeviceRegistry {
 public:
  // False when the lock is unusable.
  bool record(DeviceRecord record);
  std::optional<std::vector<DeviceRecord>> list();
  // Answers false when the lock is unusable.
  bool remove(const std::string& device_id);

 private:
  std::mutex mutex_;
  std::map<std::string, DeviceRecord> devices_;
};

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
            std::map<std::string, std::string> role_by_token);

  const std::shared_ptr<const Clock> clock;
  const std::string session_id;
  const std::string pin;
  const Clock::Instant expires_at;
  const std::map<std::string, std::string> role_by_token;  // join token -> role
  BroadcastChannel events;
  ReplayGuard seen_message_ids;
  RateLimiter rate_windows;
  DeviceRegistry devices;
  RevokedDevices revoked_device_ids;
  ReplayBuffer replay_buffer;

  bool expired() const { return clock->now() >= expires_at; }
  // The role of a join token, or nothing for an unknown token.
  std::optional<std::string> role_of(const std::string& token) const;
  // The join token of a role (the descriptor's links).
  std::string token_of(const std::string& role) const;
};

// What became of one frame from a device.
enum class FrameVerdict {
  Ignored,        // dropped without an answer; the session goes on
  Relayed,        // kept and published to every session
  SenderRevoked,  // the sender is revoked: end this session
};

// The per-frame steps of a socket session, in order: text only, size, rate,
// JSON, validation, revocation, replay-buffer upkeep, device record, publish.
FrameVerdict process_frame(RoomState& room, const std::string& token, const std::string& role, std::string_view text,
                           bool is_text);

inline constexpr std::size_t kMaxFrameBytes = 32768;

// The control message announcing that a device lost its access.
std::string access_revoked_message(const std::string& device_id);

}  // namespace tavrelin::collaboration
