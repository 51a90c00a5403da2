/*
 * Decides whether a device's message may be accepted. The raw text can be scanned for depth before
 * parsing; the parsed message then passes the envelope checks, the role table and the check for
 * its payload type, and last the replay guard, which remembers its id. The helpers take possibly
 * null pointers and answer false, so a missing or wrongly typed field refuses the message instead
 * of throwing. Only the rate limiter and the replay guard keep state between calls, each behind
 * its own mutex.
 */
#include "message_checks.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "guarded.h"
#include "identifiers.h"

namespace tavrelin::collaboration {

using nlohmann::json;

namespace {

// The rows of kRoleTable fill these fields by position, so the order of the flags must match the
// order of the values in each row.
struct RoleRule {
  std::string_view type;
  bool media, pastor, protocol, observer;
};

// Types absent from this table (join, joined, heartbeat-ack, access-revoked,
// session-ended, error) may be sent by nobody.
constexpr RoleRule kRoleTable[] = {
    {"snapshot", true, false, false, false},
    {"request-snapshot", true, true, true, true},
    {"heartbeat", true, true, true, true},
    {"timing-request", true, true, true, false},
    {"timing-decision", true, false, false, false},
    {"operational-message", true, true, true, false},
    {"programme-reorder-request", false, true, true, false},
    {"programme-reorder-decision", true, false, false, false},
};

// Returns a pointer into `object`, valid only while that value lives unchanged. A key holding JSON
// null gives a non-null pointer, which the type tests below then refuse.
const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The type test comes first because get_ref throws on a value that is not a string. Letter case
// counts.
bool string_equals(const json* value, std::string_view expected) {
  return value && value->is_string() && value->get_ref<const std::string&>() == expected;
}

bool is_uuid_string(const json* value) {
  return value && value->is_string() && parses_as_uuid(value->get_ref<const std::string&>());
}

bool is_boolean(const json* value) { return value && value->is_boolean(); }

// The participant reference must name the connection's own role and the
// envelope's own sender.
bool participant_is_sender(const json* participant, std::string_view role, const json& sender_device_id) {
  if (!participant || !participant->is_object()) return false;
  return string_equals(member(*participant, "role"), role) &&
         string_equals(member(*participant, "deviceId"), sender_device_id.get_ref<const std::string&>());
}

// A whole number of milliseconds within an hour either way. A number
// written with a fraction part or an exponent counts when its value is whole
// ("300000.0"); fractions, huge values and non-numbers do not.
bool adjustment_ok(const json* adjustment) {
  if (!adjustment) return false;
  // The library calls unsigned values integers too, so they are handled first: one above the int64
  // range could turn negative if read as signed.
  if (adjustment->is_number_unsigned()) return adjustment->get<std::uint64_t>() <= kMaxAdjustmentMs;
  if (adjustment->is_number_integer()) {
    const auto value = adjustment->get<std::int64_t>();
    return value >= -kMaxAdjustmentMs && value <= kMaxAdjustmentMs;
  }
  if (adjustment->is_number_float()) {
    const double value = adjustment->get<double>();
    // 300000.0 equals its truncation and passes, while 1500.5 truncates to 1500 and fails.
    return std::isfinite(value) && std::trunc(value) == value && value >= -static_cast<double>(kMaxAdjustmentMs) &&
           value <= static_cast<double>(kMaxAdjustmentMs);
  }
  return false;
}

bool timing_request_ok(const json& payload, std::string_view role, const json& sender, const ValidationContext& context) {
  const json* request = member(payload, "request");
  if (!request || !request->is_object()) return false;
  if (!string_equals(member(*request, "sessionId"), context.session_id)) return false;
  if (!string_equals(member(*request, "status"), "pending")) return false;
  if (!participant_is_sender(member(*request, "requestedBy"), role, sender)) return false;
  return adjustment_ok(member(*request, "adjustmentMs"));
}

bool decision_ok(const json& payload) {
  if (!is_uuid_string(member(payload, "requestId"))) return false;
  const json* decision = member(payload, "decision");
  return string_equals(decision, "approve") || string_equals(decision, "decline") || string_equals(decision, "counter");
}

bool operational_message_ok(const json& payload, std::string_view role, const json& sender,
                            const ValidationContext& context) {
  const json* message = member(payload, "message");
  if (!message || !message->is_object()) return false;
  const json* text = member(*message, "text");
  if (!text || !text->is_string()) return false;
  const auto& body = text->get_ref<const std::string&>();
  // An empty text counts as blank. The limit is in code points, not bytes, so 280 four-byte
  // characters (1,120 bytes) still pass.
  if (is_blank(body) || count_characters(body) > kMaxMessageCharacters) return false;
  if (!string_equals(member(*message, "sessionId"), context.session_id)) return false;
  if (!participant_is_sender(member(*message, "sentBy"), role, sender)) return false;
  if (!is_uuid_string(member(*message, "id"))) return false;
  return is_boolean(member(*message, "urgent")) && is_boolean(member(*message, "requiresAcknowledgement"));
}

bool reorder_request_ok(const json& payload, std::string_view role, const json& sender, const ValidationContext& context) {
  const json* request = member(payload, "request");
  if (!request || !request->is_object()) return false;
  const json* ids = member(*request, "orderedItemIds");
  if (!ids || !ids->is_array() || ids->empty() || ids->size() > 100) return false;
  // The views point at strings inside the payload, which must outlive the set. An insert that
  // finds an equal id refuses the list, as for "a", "b", "a".
  std::set<std::string_view> distinct;
  for (const json& id : *ids) {
    if (!id.is_string()) return false;
    const auto& text = id.get_ref<const std::string&>();
    if (text.empty() || text.size() > 128) return false;
    if (!distinct.insert(text).second) return false;
  }
  if (!string_equals(member(*request, "sessionId"), context.session_id)) return false;
  if (!string_equals(member(*request, "status"), "pending")) return false;
  return participant_is_sender(member(*request, "requestedBy"), role, sender);
}

// Decodes one code point at `i` (valid UTF-8 assumed: the JSON reader checks
// it); unknown bytes count as one character each.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // The lead byte's high bits give the length. For C3 A9, 0xC3 >> 5 is 6, so two bytes: 0x03
  // shifted left by six, joined with 0x29, gives U+00E9.
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text is read as a single byte, so nothing past the end is
  // touched and `i` still moves on.
  if (i + length > text.size()) length = 1;
  char32_t cp = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += length;
  return cp;
}

bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

}  // namespace

bool role_can_send(std::string_view role, std::string_view type) {
  for (const RoleRule& rule : kRoleTable) {
    if (rule.type != type) continue;
    if (role == "media") return rule.media;
    if (role == "pastor") return rule.pastor;
    if (role == "protocol") return rule.protocol;
    if (role == "observer") return rule.observer;
    return false;
  }
  return false;
}

bool RateLimiter::within_rate_limit(const std::string& token, Clock::Instant now, const std::string& address) {
  bool accepted = false;
  // Pruning, counting and recording share one lock, so two frames cannot both take the last place.
  // Pruning stops at the first entry still inside the window; one exactly 10 seconds old still
  // counts.
  const bool usable = with_lock(mutex_, [&] {
    auto& window = windows_[token];
    while (!window.empty() && now - window.front().at > kWindow) window.pop_front();
    if (window.size() >= kMaxFrames) return;
    if (!address.empty() &&
        static_cast<std::size_t>(std::count_if(window.begin(), window.end(), [&](const Entry& entry) {
          return entry.address == address;
        })) >= kMaxFramesPerAddress)
      return;
    window.push_back(Entry{now, address});
    accepted = true;
  });
  return usable && accepted;
}

bool ReplayGuard::first_sighting(const std::string& message_id) {
  bool inserted = false;
  const bool usable = with_lock(mutex_, [&] {
    // With 4,096 ids held, the next call empties the set before inserting, leaving one. The insert
    // then tests and records the id in one step under the lock.
    if (seen_.size() > kCapacity - 1) seen_.clear();
    inserted = seen_.insert(message_id).second;
  });
  return usable && inserted;
}

std::size_t ReplayGuard::size() {
  std::size_t count = 0;
  with_lock(mutex_, [&] { count = seen_.size(); });
  return count;
}

// With a limit of 2, [[1]] passes and [[[1]]] stops at the third bracket. Bracket kinds are not
// matched, so true does not mean valid JSON.
bool nesting_within(std::string_view json_text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < json_text.size(); ++i) {
    const char c = json_text[i];
    if (in_string) {
      // Skipping the character after a backslash keeps an escaped quote from ending the string
      // early.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth test above keeps a stray closing bracket from wrapping the unsigned counter
      // below zero.
      --depth;
    }
  }
  return true;
}

std::size_t count_characters(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    next_code_point(utf8, i);
    ++count;
  }
  return count;
}

bool is_blank(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();)
    if (!is_white_space(next_code_point(utf8, i))) return false;
  return true;
}

// The order matters: kinds are tested before values are read, and the sender is proved to be a
// UUID string before the payload checks take a string reference to it, which would otherwise
// throw.
bool message_is_well_formed(std::string_view role, const json& message, const ValidationContext& context) {
  if (!message.is_object()) return false;
  if (!string_equals(member(message, "morvanta"), "collaboration")) return false;
  const json* version = member(message, "protocolVersion");
  if (!version || !version->is_number_unsigned() || version->get<std::uint64_t>() != 1) return false;
  if (!string_equals(member(message, "sessionId"), context.session_id)) return false;
  if (!is_uuid_string(member(message, "messageId"))) return false;
  const json* sender = member(message, "senderDeviceId");
  if (!is_uuid_string(sender)) return false;
  const json* sent_at = member(message, "sentAtMs");
  if (!sent_at || !sent_at->is_number_unsigned()) return false;
  const std::uint64_t sent = sent_at->get<std::uint64_t>();
  const std::uint64_t now = context.now_epoch_ms < 0 ? 0 : static_cast<std::uint64_t>(context.now_epoch_ms);
  // Subtracting the smaller from the larger avoids unsigned wrap-around. With now at 1,000,000, a
  // sent time of 1,300,000 differs by 300,000 and passes; 1,300,001 fails.
  if ((sent > now ? sent - now : now - sent) > static_cast<std::uint64_t>(kMaxClockSkewMs)) return false;
  const json* payload = member(message, "payload");
  if (!payload || !payload->is_object()) return false;
  const json* type = member(*payload, "type");
  if (!type || !type->is_string()) return false;
  const auto& type_name = type->get_ref<const std::string&>();
  // The table has no row for session-ended, so this exception must be settled before role_can_send
  // would refuse it.
  const bool ends_room = context.operator_may_end_room && role == "media" && type_name == "session-ended";
  if (!ends_room && !role_can_send(role, type_name)) return false;
  if (type_name == "timing-request") return timing_request_ok(*payload, role, *sender, context);
  if (type_name == "timing-decision" || type_name == "programme-reorder-decision") return decision_ok(*payload);
  if (type_name == "operational-message") return operational_message_ok(*payload, role, *sender, context);
  if (type_name == "programme-reorder-request") return reorder_request_ok(*payload, role, *sender, context);
  // snapshot, request-snapshot, heartbeat and a permitted session-ended arrive here with no
  // payload check beyond their type.
  return true;
}

bool validate_client_message(std::string_view role, const json& message, const ValidationContext& context,
                             ReplayGuard& seen_message_ids) {
  // Checking the form first means a malformed message does not use up its id, and proves messageId
  // is a string before it is read below.
  if (!message_is_well_formed(role, message, context)) return false;
  const std::string& id = message.at("messageId").get_ref<const std::string&>();
  // The canonical form makes different spellings of one UUID count as the same id.
  return seen_message_ids.first_sighting(canonical_uuid(id).value_or(id));
}

}  // namespace tavrelin::collaboration
