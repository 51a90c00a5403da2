/*
 * Decides what happens to a frame a collaboration session sends and keeps the room state that
 * decision rests on. process_frame runs a frame through budget, size, parsing, validation,
 * revocation, rate and duplicate checks, then claims the sender's device id, updates the replay
 * buffer and publishes the text to the room. The device registry, replay buffer and revoked set
 * are touched only under with_lock, so sessions can share them. A session that claimed a device id
 * must pass through end_frame_session when it ends, or the id stays held against others.
 */
#include "room_state.h"

#include <algorithm>
#include <iostream>

#include "guarded.h"
#include "identifiers.h"

namespace tavrelin::collaboration {

using nlohmann::json;

nlohmann::ordered_json DeviceRecord::to_json() const {
  nlohmann::ordered_json out;
  out["deviceId"] = device_id;
  out["role"] = role;
  // A negative time is raised to 0 before the cast; unsigned, -1 would turn into
  // 18446744073709551615.
  out["lastSeenAtMs"] = static_cast<std::uint64_t>(last_seen_at_ms < 0 ? 0 : last_seen_at_ms);
  return out;
}

// Keeps the newest kCapacity texts: the oldest leave from the front, whether or not their request
// was settled.
void ReplayBuffer::append(SharedText text, std::string request_id) {
  with_lock(mutex_, [&] {
    entries_.push_back(Entry{std::move(text), std::move(request_id)});
    while (entries_.size() > kCapacity) entries_.pop_front();
  });
}

// Entries kept without a request hold an empty id, so a decision's UUID never matches them.
void ReplayBuffer::remove_request(const std::string& request_id) {
  with_lock(mutex_, [&] { std::erase_if(entries_, [&](const Entry& entry) { return entry.request_id == request_id; }); });
}

// Copies the shared pointers rather than the texts, oldest first, so the lock is held briefly and
// the caller can walk the result without it.
std::vector<SharedText> ReplayBuffer::snapshot() {
  std::vector<SharedText> copy;
  with_lock(mutex_, [&] {
    copy.reserve(entries_.size());
    for (const Entry& entry : entries_) copy.push_back(entry.text);
  });
  return copy;
}

// Runs with mutex_ already held by record and takes no lock itself. The empty check keeps a
// capacity of 0 from erasing end(), so even then one device fits.
void DeviceRegistry::make_room() {
  if (devices_.size() < capacity_ || devices_.empty()) return;
  // The device unseen for longest goes first, one with an open session only
  // when every device has one.
  auto pick = devices_.end();
  for (auto it = devices_.begin(); it != devices_.end(); ++it) {
    if (pick == devices_.end()) {
      pick = it;
      continue;
    }
    // Being free outranks age: a free device last seen at 500 goes before one in session last seen
    // at 100. Last-seen times decide only between two of the same kind, and a tie keeps the
    // earlier pick.
    const bool it_free = it->second.session == 0, pick_free = pick->second.session == 0;
    if (it_free != pick_free ? it_free : it->second.record.last_seen_at_ms < pick->second.record.last_seen_at_ms)
      pick = it;
  }
  devices_.erase(pick);
}

// Registers or refreshes a device for a session. Session 0 marks an entry as free, so a live
// session needs a non-zero id. The answer is Unusable when with_lock reports that the update did
// not run.
DeviceRegistry::Claim DeviceRegistry::record(DeviceRecord record, std::uint64_t session, RevocationCloser closer) {
  Claim claim = Claim::Recorded;
  const bool usable = with_lock(mutex_, [&] {
    auto found = devices_.find(record.device_id);
    if (found == devices_.end()) {
      make_room();
      // The key is copied first because the record, its device_id included, is moved away in the
      // same emplace call.
      const std::string key = record.device_id;
      devices_.emplace(key, Entry{std::move(record), session, std::move(closer)});
      return;
    }
    Entry& entry = found->second;
    // Another open session's claim is left wholly untouched, last-seen time included.
    if (entry.session != 0 && entry.session != session) {
      claim = Claim::HeldElsewhere;
      return;
    }
    entry.record = std::move(record);
    // A refresh by the holder keeps the closer already stored; only a new holder replaces it.
    if (entry.session != session) {
      entry.session = session;
      entry.closer = std::move(closer);
    }
  });
  return usable ? claim : Claim::Unusable;
}

// Frees the id but keeps the record, so the device is still listed with its last-seen time. The
// session check stops a late release from freeing an id that another session has since claimed.
void DeviceRegistry::release(const std::string& device_id, std::uint64_t session) {
  with_lock(mutex_, [&] {
    auto found = devices_.find(device_id);
    if (found == devices_.end() || found->second.session != session) return;
    found->second.session = 0;
    found->second.closer = nullptr;
  });
}

// Returns nullopt when the registry could not be read, which callers can tell apart from an empty
// list.
std::optional<std::vector<DeviceRecord>> DeviceRegistry::list() {
  std::vector<DeviceRecord> copy;
  const bool usable = with_lock(mutex_, [&] {
    copy.reserve(devices_.size());
    for (const auto& [id, entry] : devices_) copy.push_back(entry.record);
  });
  if (!usable) return std::nullopt;
  return copy;
}

// True means the registry was usable, not that the device existed. The closer of an open session
// is handed to the caller instead of being run here under the lock; without an open session,
// bound_session is left as it was.
bool DeviceRegistry::remove(const std::string& device_id, RevocationCloser* bound_session) {
  return with_lock(mutex_, [&] {
    auto found = devices_.find(device_id);
    if (found == devices_.end()) return;
    if (bound_session && found->second.session != 0) *bound_session = std::move(found->second.closer);
    devices_.erase(found);
  });
}

bool RevokedDevices::insert(const std::string& device_id) {
  return with_lock(mutex_, [&] { ids_.insert(device_id); });
}

bool RevokedDevices::contains(const std::string& device_id) {
  bool found = false;
  with_lock(mutex_, [&] { found = ids_.count(device_id) != 0; });
  return found;
}

// Members initialise in declaration order, so clock must be declared before expires_at, which
// reads it. The parameter clock_ is already moved from by then.
RoomState::RoomState(std::shared_ptr<const Clock> clock_, std::string session_id_, std::string pin_,
                     std::map<std::string, std::string> role_by_token_, RoomLimits limits_,
                     std::chrono::seconds lifetime)
    : clock(std::move(clock_)),
      session_id(std::move(session_id_)),
      pin(std::move(pin_)),
      expires_at(clock->now() + lifetime),
      role_by_token(std::move(role_by_token_)),
      limits(limits_),
      server_device_id(uuid_text(random_uuid())),
      devices(limits_.max_devices),
      pin_attempts(limits_.pin) {}

std::optional<std::string> RoomState::role_of(const std::string& token) const {
  auto it = role_by_token.find(token);
  if (it == role_by_token.end()) return std::nullopt;
  return it->second;
}

// If several tokens share a role, the first in the map's key order is returned; an unknown role
// gives an empty string.
std::string RoomState::token_of(const std::string& role) const {
  for (const auto& [token, token_role] : role_by_token)
    if (token_role == role) return token;
  return {};
}

FrameSession::FrameSession(const RoomState& room, std::string token_, std::string role_, std::uint64_t id_,
                           std::string address_)
    : token(std::move(token_)),
      role(std::move(role_)),
      address(std::move(address_)),
      id(id_),
      budget(room.limits.frames, room.clock->now()) {}

std::string access_revoked_message(const std::string& device_id) {
  nlohmann::ordered_json control;
  control["morvanta"] = "control";
  control["type"] = "access-revoked";
  control["deviceId"] = device_id;
  return control.dump();
}

std::string too_large_notice(const RoomState& room, std::size_t size) {
  nlohmann::ordered_json notice;
  notice["morvanta"] = "collaboration";
  notice["protocolVersion"] = 1;
  notice["messageId"] = uuid_text(random_uuid());
  notice["sessionId"] = room.session_id;
  notice["senderDeviceId"] = room.server_device_id;
  // Clamped to 0 for the same reason as the last-seen time: the cast would turn a negative clock
  // into a huge number.
  notice["sentAtMs"] = static_cast<std::uint64_t>(std::max<std::int64_t>(room.clock->epoch_ms(), 0));
  notice["payload"] = {{"type", "error"},
                       {"code", "message-too-large"},
                       {"limitBytes", kMaxFrameBytes},
                       {"sizeBytes", size},
                       {"message", "The message was too large to share with the room, so nobody received it."}};
  return notice.dump();
}

namespace {

// The canonical id of the request a kept message carries, for matching the
// decision that settles it later.
std::string carried_request_id(const json& payload) {
  // A message without a request object or a string id yields an empty id, so it is kept but no
  // decision removes it.
  auto request = payload.find("request");
  if (request == payload.end() || !request->is_object()) return {};
  auto id = request->find("id");
  if (id == request->end() || !id->is_string()) return {};
  const std::string& text = id->get_ref<const std::string&>();
  return canonical_uuid(text).value_or(text);
}

}  // namespace

// The order of the checks matters: cheap ones run before parsing, and nothing is stored or
// published until all have passed.
FrameVerdict process_frame(RoomState& room, FrameSession& session, std::string_view text, bool is_text) {
  const auto now = room.clock->now();
  // The budget is charged before anything else, so binary, oversized and malformed frames count
  // against it too.
  switch (session.budget.take(now)) {
    case FrameBudget::Outcome::Exhausted:
      return FrameVerdict::Flooding;
    case FrameBudget::Outcome::Over:
      return FrameVerdict::Ignored;
    case FrameBudget::Outcome::Within:
      break;
  }
  if (!is_text) return FrameVerdict::Ignored;
  // A frame of exactly kMaxFrameBytes passes. Larger ones get their own verdict instead of
  // Ignored, so the caller can tell the sender.
  if (text.size() > kMaxFrameBytes) {
    std::cerr << "[Tavrelin] Collaboration room: a " << text.size() << "-byte message from a " << session.role
              << " link was over the " << kMaxFrameBytes << "-byte limit and was not relayed.\n";
    return FrameVerdict::TooLarge;
  }
  // Depth is measured on the raw text, before the parser builds a tree from it.
  if (!nesting_within(text, room.limits.max_json_depth)) return FrameVerdict::Ignored;
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
  // tests.
  const json message = json::parse(text, nullptr, false);
  if (message.is_discarded()) return FrameVerdict::Ignored;
  const ValidationContext context{room.session_id, room.clock->epoch_ms(), static_cast<bool>(room.on_session_ended)};
  if (!message_is_well_formed(session.role, message, context)) return FrameVerdict::Ignored;

  // Both ids parse as UUIDs once the message is well formed.
  const std::string sender = *canonical_uuid(message["senderDeviceId"].get_ref<const std::string&>());
  // The first accepted message ties the session to its sender id; later messages under a different
  // id are dropped.
  if (!session.device_id.empty() && sender != session.device_id) return FrameVerdict::Ignored;
  if (room.revoked_device_ids.contains(sender)) return FrameVerdict::SenderRevoked;
  if (!room.rate_windows.within_rate_limit(session.token, now, session.address)) return FrameVerdict::Ignored;
  // This follows the rate limit, so a message refused there has not used up its id and can be sent
  // again. The canonical form makes two spellings of one UUID count as the same message.
  if (!room.seen_message_ids.first_sighting(*canonical_uuid(message["messageId"].get_ref<const std::string&>())))
    return FrameVerdict::Ignored;

  // The id is claimed (or refreshed) before anything is kept: an id in use
  // by another open session is not this session's to speak for.
  const auto claim = room.devices.record(DeviceRecord{sender, session.role, room.clock->epoch_ms()}, session.id,
                                         session.close_for_revocation);
  if (claim == DeviceRegistry::Claim::HeldElsewhere) return FrameVerdict::Ignored;
  // Set only after the claim was not refused, since end_frame_session releases whatever id is
  // stored here.
  session.device_id = sender;

  const json& payload = message["payload"];
  const std::string& type = payload["type"].get_ref<const std::string&>();
  // One immutable copy serves both the replay buffer and the subscribers; the view's storage
  // belongs to the caller.
  SharedText shared = std::make_shared<const std::string>(text);
  // Requests and operational messages are kept for replay. A decision is not kept itself but takes
  // its request out, so a settled request is no longer replayed.
  if (type == "timing-request" || type == "operational-message" || type == "programme-reorder-request") {
    room.replay_buffer.append(shared, carried_request_id(payload));
  } else if (type == "timing-decision" || type == "programme-reorder-decision") {
    // A well-formed decision names its request by a UUID.
    room.replay_buffer.remove_request(*canonical_uuid(payload["requestId"].get_ref<const std::string&>()));
  }
  // Moving shared is fine here: type refers into the parsed message, not into this text, and is
  // still read below.
  room.events.publish(std::move(shared));
  // The callback runs after publishing, so the ending message is handed to the room first.
  if (type == "session-ended" && room.on_session_ended) room.on_session_ended();
  return FrameVerdict::Relayed;
}

// A session that never had a message accepted has no id to give back.
void end_frame_session(RoomState& room, const FrameSession& session) {
  if (!session.device_id.empty()) room.devices.release(session.device_id, session.id);
}

}  // namespace tavrelin::collaboration
