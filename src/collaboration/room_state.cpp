#include "room_state.h"

#include "guarded.h"

namespace tavrelin::collaboration {

using nlohmann::json;

nlohmann::ordered_json DeviceRecord::to_json() const {
  nlohmann::ordered_json out;
  out["deviceId"] = device_id;
  out["role"] = role;
  out["lastSeenAtMs"] = static_cast<std::uint64_t>(last_seen_at_ms < 0 ? 0 : last_seen_at_ms);
  return out;
}

void ReplayBuffer::append(std::string text) {
  with_lock(mutex_, [&] {
    entries_.push_back(std::move(text));
    while (entries_.size() > kCapacity) entries_.pop_front();
  });
}

namespace {
bool names_request(const std::string& entry, const std::string& request_id) {
  const json parsed = json::parse(entry, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return false;
  auto payload = parsed.find("payload");
  if (payload == parsed.end() || !payload->is_object()) return false;
  auto request = payload->find("request");
  if (request == payload->end() || !request->is_object()) return false;
  auto id = request->find("id");
  return id != request->end() && id->is_string() && id->get_ref<const std::string&>() == request_id;
}
}  // namespace

void ReplayBuffer::remove_request(const std::string& request_id) {
  with_lock(mutex_, [&] {
    std::erase_if(entries_, [&](const std::string& entry) { return names_request(entry, request_id); });
  });
}

std::vector<std::string> ReplayBuffer::snapshot() {
  std::vector<std::string> copy;
  with_lock(mutex_, [&] { copy.assign(entries_.begin(), entries_.end()); });
  return copy;
}

bool DeviceRegistry::record(DeviceRecord record) {
  return with_lock(mutex_, [&] { devices_[record.device_id] = std::move(record); });
}

std::optional<std::vector<DeviceRecord>> DeviceRegistry::list() {
  std::vector<DeviceRecord> copy;
  const bool usable = with_lock(mutex_, [&] {
    copy.reserve(devices_.size());
    for (const auto& [id, record] : devices_) copy.push_back(record);
  });
  if (!usable) return std::nullopt;
  return copy;
}

bool DeviceRegistry::remove(const std::string& device_id) {
  return with_lock(mutex_, [&] { devices_.erase(device_id); });
}

bool RevokedDevices::insert(const std::string& device_id) {
  return with_lock(mutex_, [&] { ids_.insert(device_id); });
}

bool RevokedDevices::contains(const std::string& device_id) {
  bool found = false;
  with_lock(mutex_, [&] { found = ids_.count(device_id) != 0; });
  return found;
}

RoomState::RoomState(std::shared_ptr<const Clock> clock_, std::string session_id_, std::string pin_,
                     std::map<std::string, std::string> role_by_token_)
    : clock(std::move(clock_)),
      session_id(std::move(session_id_)),
      pin(std::move(pin_)),
      expires_at(clock->now() + kRoomLifetime),
      role_by_token(std::move(role_by_token_)) {}

std::optional<std::string> RoomState::role_of(const std::string& token) const {
  auto it = role_by_token.find(token);
  if (it == role_by_token.end()) return std::nullopt;
  return it->second;
}

std::string RoomState::token_of(const std::string& role) const {
  for (const auto& [token, token_role] : role_by_token)
    if (token_role == role) return token;
  return {};
}

std::string access_revoked_message(const std::string& device_id) {
  nlohmann::ordered_json control;
  control["morvanta"] = "control";
  control["type"] = "access-revoked";
  control["deviceId"] = device_id;
  return control.dump();
}

FrameVerdict process_frame(RoomState& room, const std::string& token, const std::string& role, std::string_view text,
                           bool is_text) {
  if (!is_text) return FrameVerdict::Ignored;
  if (text.size() > kMaxFrameBytes) return FrameVerdict::Ignored;
  if (!room.rate_windows.within_rate_limit(token, room.clock->now())) return FrameVerdict::Ignored;
  const json message = json::parse(text, nullptr, false);
  if (message.is_discarded()) return FrameVerdict::Ignored;
  const ValidationContext context{room.session_id, room.clock->epoch_ms()};
  if (!validate_client_message(role, message, context, room.seen_message_ids)) return FrameVerdict::Ignored;

  const std::string& sender = message["senderDeviceId"].get_ref<const std::string&>();
  if (room.revoked_device_ids.contains(sender)) return FrameVerdict::SenderRevoked;

  const json& payload = message["payload"];
  const std::string& type = payload["type"].get_ref<const std::string&>();
  if (type == "timing-request" || type == "operational-message" || type == "programme-reorder-request") {
    room.replay_buffer.append(std::string(text));
  } else if (type == "timing-decision" || type == "programme-reorder-decision") {
    auto request_id = payload.find("requestId");
    if (request_id != payload.end() && request_id->is_string())
      room.replay_buffer.remove_request(request_id->get_ref<const std::string&>());
  }

  room.devices.record(DeviceRecord{sender, role, room.clock->epoch_ms()});
  room.events.publish(std::string(text));
  return FrameVerdict::Relayed;
}

}  // namespace tavrelin::collaboration
