#pragma once
// The text messages of the control WebSocket, as pure functions.
//
//   controller → Tavrelin   {"id": <any>, "verb": "<action>", "args": {...}}
//   Tavrelin → controller   {"type": "state", "state": {...}}
//                           {"type": "result", "id": <the same>, "ok": true, "state": {...}}
//                           {"type": "result", "id": <the same>, "ok": false, "error": "<sentence>"}

#include <string>
#include <string_view>
#include <variant>

#include "control_actions.h"

namespace tavrelin::control {

inline constexpr const char* kNotACommand = "A control message must be a JSON object with a \"verb\".";

struct SocketCommand {
  Json id;
  ControlAction action;
};

struct SocketProblem {
  Json id;  // null when the message had none, or could not be read
  std::string sentence;
};

std::variant<SocketCommand, SocketProblem> parse_socket_command(std::string_view text);

// A "result" message; `state_json` is compact JSON text put in as it is.
std::string result_done(const Json& id, const std::string& state_json);
std::string result_refused(const Json& id, std::string_view sentence);

}  // namespace tavrelin::control
