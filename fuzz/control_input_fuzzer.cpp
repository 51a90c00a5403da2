// Hostile input through the remote control's parsing: the first byte picks
// the path, the rest is what came off the wire.
//   0: an HTTP request as the listener's parser reads it, then the routes
//      (key check, actions, arguments);
//   1: a WebSocket text message;
//   2: an OSC packet (UDP datagram), read with liblo.
// Every answer must be one of the known shapes: a JSON error with a
// sentence, or an action whose arguments passed their checks.

#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "control/access_key.h"
#include "control/http_routes.h"
#include "control/osc_packets.h"
#include "control/socket_messages.h"

using namespace tavrelin::control;
namespace http = boost::beast::http;

namespace {

constexpr const char* kKey = "fuzzfuzzfuzzfuzzfuzzfuzzfuzzfuzzfuzzfuzzfuz";
constexpr const char* kPageKey = "pagepagepagepagepagepagepagepagepagepagepag";

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// An action that passed its checks holds only arguments that are sound.
void check_action_shape(const ControlAction& action) {
  check(is_action_name(action.verb));
  check(action.args.is_object());
  if (action.verb == "adjust") {
    const int seconds = action.args.at("seconds").get<int>();
    check(seconds != 0 && seconds >= -kMaxAdjustSeconds && seconds <= kMaxAdjustSeconds);
  } else if (action.verb == "message-show") {
    check(checked_message_text(action.args.at("text").get<std::string>()).has_value());
  } else if (action.verb == "blackout") {
    check(action.args.at("on").is_boolean());
  } else {
    check(action.args.empty());
  }
  (void)action.args.dump();  // must never throw (valid UTF-8 only)
}

void fuzz_http(std::string_view wire) {
  http::request_parser<http::string_body> parser;
  parser.header_limit(8 * 1024);
  parser.body_limit(8 * 1024);
  parser.eager(true);
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(wire.data(), wire.size()), ec);
  if (ec || !parser.is_done()) return;
  const auto& request = parser.get();
  const ControlRequest incoming{
      std::string_view(request.method_string().data(), request.method_string().size()),
      std::string_view(request.target().data(), request.target().size()),
      boost::beast::websocket::is_upgrade(request),
      [&request](std::string_view name) {
        const auto found = request.find(boost::beast::string_view(name.data(), name.size()));
        return found == request.end() ? std::string() : std::string(found->value());
      },
      std::string_view(request.body())};
  const ControlRoute route =
      route_control_request(incoming, [](std::string_view presented) { return keys_match(kKey, presented); });
  if (const auto* answer = std::get_if<HttpAnswer>(&route)) {
    check(answer->status >= 200 && answer->status < 600);
    if (answer->status >= 400) check(Json::parse(answer->body).at("error").is_string());
  } else if (const auto* run = std::get_if<RunAction>(&route)) {
    check(keys_match(kKey, presented_key(incoming, false)));
    check_action_shape(run->action);
  }
  // The page's socket opens only from this computer and only with the page
  // key, never with the controller's.
  const auto page_key_matches = [](std::string_view presented) { return keys_match(kPageKey, presented); };
  for (const bool loopback : {true, false}) {
    const auto page = route_page_request(incoming, loopback, page_key_matches);
    if (!page) continue;
    if (std::holds_alternative<OpenPage>(*page)) {
      check(loopback && keys_match(kPageKey, presented_key(incoming, true)));
    } else {
      const auto& answer = std::get<HttpAnswer>(*page);
      check(answer.status >= 400 && answer.status < 500);
      check(Json::parse(answer.body).at("error").is_string());
    }
  }
}

void fuzz_socket(std::string_view text) {
  const auto parsed = parse_socket_command(text);
  if (const auto* command = std::get_if<SocketCommand>(&parsed)) {
    check_action_shape(command->action);
    check(Json::parse(result_done(command->id, "{}")).at("type") == "result");
  } else {
    const auto& problem = std::get<SocketProblem>(parsed);
    check(Json::parse(result_refused(problem.id, problem.sentence)).at("ok") == false);
  }
}

void fuzz_osc(const std::uint8_t* data, std::size_t size) {
  const auto read = read_osc_packet(data, size);
  if (const auto* request = std::get_if<OscRequest>(&read)) check_action_shape(request->action);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: fuzz_http(rest); break;
    case 1: fuzz_socket(rest); break;
    default: fuzz_osc(data + 1, size - 1); break;
  }
  return 0;
}
