#pragma once
// The checks every text frame from a device passes before the room keeps or
// relays it: the per-link rate limit, the envelope and payload rules, the
// role table and the replay guard. Nothing here answers the sender.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "clock.h"

namespace tavrelin::collaboration {

// The fourteen message type names, in protocol order.
inline constexpr std::array<std::string_view, 14> kMessageTypes = {
    "join",      "joined",                     "snapshot",  "request-snapshot", "timing-request",
    "timing-decision", "operational-message",   "programme-reorder-request", "programme-reorder-decision",
    "heartbeat", "heartbeat-ack",              "access-revoked", "session-ended", "error"};

// Role names of the four join links.
inline constexpr std::array<std::string_view, 4> kRoles = {"media", "pastor", "protocol", "observer"};

// Whether a connection of `role` may send messages of `type`.
bool role_can_send(std::string_view role, std::string_view type);

// One sliding window of 10 seconds per join token; at most 30 frames in it,
// and at most 15 of them from one source address, so that one device (or
// one that keeps reconnecting) cannot use up its link for everyone else.
class RateLimiter {
 public:
  static constexpr std::size_t kMaxFrames = 30;
  static constexpr std::size_t kMaxFramesPerAddress = 15;
  static constexpr std::chrono::seconds kWindow{10};

  // Records `now` and answers true when the token (and the address, when
  // one is given) still has room in its window; a refused frame is not
  // recorded.
  bool within_rate_limit(const std::string& token, Clock::Instant now, const std::string& address = {});

 private:
  struct Entry {
    Clock::Instant at;
    std::string address;
  };
  std::mutex mutex_;
  std::map<std::string, std::deque<Entry>> windows_;
};

// Remembers accepted message ids; forgets them all once more than 4,095 are
// held, so it never grows past 4,096.
class ReplayGuard {
 public:
  static constexpr std::size_t kCapacity = 4096;
  // True when the id was new (and is now remembered).
  bool first_sighting(const std::string& message_id);
  std::size_t size();

 private:
  std::mutex mutex_;
  std::unordered_set<std::string> seen_;
};

struct ValidationContext {
  std::string_view session_id;  // the room's session id
  std::int64_t now_epoch_ms = 0;
  // Whether the operator's link may end the room with "session-ended"
  // (internet rooms; a local room is ended by its host).
  bool operator_may_end_room = false;
};

inline constexpr std::int64_t kMaxClockSkewMs = 300000;
inline constexpr std::int64_t kMaxAdjustmentMs = 3600000;
inline constexpr std::size_t kMaxMessageCharacters = 280;

// Every rule of the envelope, the role table and the per-type payload, in
// order; answers true when the message may be kept. Pure.
bool message_is_well_formed(std::string_view role, const nlohmann::json& message, const ValidationContext& context);

// message_is_well_formed, then the replay guard (on the canonical id).
bool validate_client_message(std::string_view role, const nlohmann::json& message, const ValidationContext& context,
                             ReplayGuard& seen_message_ids);

// Whether no array or object in the JSON text lies deeper than `max_depth`
// (the outermost value is depth 1). Brackets inside strings do not count.
// Runs before parsing, so deep nesting costs no parse at all.
bool nesting_within(std::string_view json_text, std::size_t max_depth);

// Unicode scalar values in valid UTF-8 text.
std::size_t count_characters(std::string_view utf8);
// True when the text holds nothing but Unicode white space.
bool is_blank(std::string_view utf8);

}  // namespace tavrelin::collaboration
