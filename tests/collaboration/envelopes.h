/*
 * Composes messages in two layers: a payload builder makes the typed body, and envelope wraps it
 * with the ids and send time. Session and device ids appear in both layers of requests and team
 * messages, so pass the same values to both unless a mismatch is what the test wants.
 */
#pragma once
// Builders for the messages devices send, valid unless a test spoils them.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "collaboration/identifiers.h"

namespace tavrelin::collaboration::testing {

using nlohmann::json;

inline std::string fresh_uuid() { return uuid_text(random_uuid()); }

// The role doubles as the display name.
inline json participant(const std::string& device_id, const std::string& role) {
  return {{"deviceId", device_id}, {"displayName", role}, {"role", role}};
}

// Each call draws a new messageId, so wrapping the same payload twice gives two different
// messages. Keep the result when the same one must be sent or compared again.
inline json envelope(const std::string& session_id, const std::string& device_id, json payload, std::int64_t sent_at_ms) {
  return {{"morvanta", "collaboration"}, {"protocolVersion", 1},       {"messageId", fresh_uuid()},
          {"sessionId", session_id},     {"senderDeviceId", device_id}, {"sentAtMs", sent_at_ms},
          {"payload", std::move(payload)}};
}

// The default of -300000 ms is minus five minutes. The default id is drawn anew at each call; pass
// one to repeat a request or to refer to it in a decision.
inline json timing_request(const std::string& session_id, const std::string& device_id, const std::string& role,
                           std::int64_t adjustment_ms = -300000, std::string id = fresh_uuid()) {
  return {{"type", "timing-request"},
          {"request",
           {{"id", std::move(id)},
            {"sessionId", session_id},
            {"programmeItemId", nullptr},
            {"type", "adjust-time"},
            {"adjustmentMs", adjustment_ms},
            {"note", ""},
            {"requestedBy", participant(device_id, role)},
            {"requestedAtMs", 1},
            {"status", "pending"}}}};
}

// The inner sentAtMs is fixed at 1 and does not follow the envelope's send time.
inline json team_message(const std::string& session_id, const std::string& device_id, const std::string& role,
                         const std::string& text, std::string id = fresh_uuid()) {
  return {{"type", "operational-message"},
          {"message",
           {{"id", std::move(id)},
            {"sessionId", session_id},
            {"programmeItemId", nullptr},
            {"text", text},
            {"urgent", false},
            {"requiresAcknowledgement", false},
            {"sentBy", participant(device_id, role)},
            {"sentAtMs", 1}}}};
}

// The request id cannot be passed in; read it from the result's "request" member if a decision
// must name it.
inline json reorder_request(const std::string& session_id, const std::string& device_id, const std::string& role,
                            json ordered_item_ids = json::array({"lsi-1", "lsi-2"})) {
  return {{"type", "programme-reorder-request"},
          {"request",
           {{"id", fresh_uuid()},
            {"sessionId", session_id},
            {"orderedItemIds", std::move(ordered_item_ids)},
            {"requestedBy", participant(device_id, role)},
            {"status", "pending"}}}};
}

// Neither type nor verdict is checked, so a test can also build a decision with an unknown word.
inline json decision(const std::string& type, const std::string& request_id, const std::string& verdict = "approve") {
  return {{"type", type}, {"requestId", request_id}, {"decision", verdict}};
}

inline json bare(const std::string& type) { return {{"type", type}}; }

}  // namespace tavrelin::collaboration::testing
