/*
 * Turns a controller's text message into a checked action and builds the result messages that
 * answer it. Parsing stops at the first fault; once the id has been read, later faults and the
 * accepted command carry it along, so the answer can be matched to its request.
 */
#include "socket_messages.h"

#include "http_routes.h"

namespace tavrelin::control {

std::variant<SocketCommand, SocketProblem> parse_socket_command(std::string_view text) {
  auto body = parse_body(text);
  if (auto* refusal = std::get_if<Refusal>(&body)) return SocketProblem{nullptr, refusal->sentence};
  const Json& message = std::get<Json>(body);
  if (!message.is_object()) return SocketProblem{nullptr, kNotACommand};
  Json id = message.contains("id") ? message["id"] : Json(nullptr);
  const auto verb = message.find("verb");
  if (verb == message.end() || !verb->is_string()) return SocketProblem{std::move(id), kNotACommand};
  const auto args = message.find("args");
  auto checked = check_action(verb->get_ref<const std::string&>(), args == message.end() ? Json(nullptr) : *args);
  if (auto* refusal = std::get_if<Refusal>(&checked)) return SocketProblem{std::move(id), refusal->sentence};
  return SocketCommand{std::move(id), std::get<ControlAction>(std::move(checked))};
}

std::string result_done(const Json& id, const std::string& state_json) {
  // The state text is spliced in unparsed, so it must already be valid JSON: id 7 with state {}
  // gives {"type":"result","id":7,"ok":true,"state":{}}.
  return "{\"type\":\"result\",\"id\":" + id.dump() + ",\"ok\":true,\"state\":" + state_json + "}";
}

std::string result_refused(const Json& id, std::string_view sentence) {
  Json message{{"type", "result"}, {"id", id}, {"ok", false}, {"error", std::string(sentence)}};
  return message.dump();
}

}  // namespace tavrelin::control
