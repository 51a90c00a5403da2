#pragma once
// What the control listener does with one HTTP request, as a pure decision
// over its method, path, headers and body. The listener adds what needs its
// own state: the rate limit before this, the page's answers after it.
//
//   GET  /               the documentation page (no key needed)
//   GET  /v1/state       the latest state
//   GET  /v1/events      WebSocket of state pushes and actions
//   POST /v1/<action>    one action, arguments as a JSON object body
//   GET  /v1/page        WebSocket on which the app's main page publishes its
//                        state (loopback only, with the page's own key)

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "collaboration/routes.h"
#include "control_actions.h"

namespace tavrelin::control {

using collaboration::HttpAnswer;

inline constexpr const char* kKeyHeader = "x-tavrelin-key";
inline constexpr const char* kWrongKey = "The control key is missing or wrong.";
inline constexpr const char* kTooMany = "Too many control requests. Slow down and try again in a moment.";
inline constexpr const char* kTooLarge = "The request is larger than 8 KiB.";
inline constexpr const char* kNotJson = "The request body is not valid JSON.";
inline constexpr const char* kNoSuchRoute = "Tavrelin has no such control address.";
inline constexpr const char* kUsePost = "Control actions take POST.";
inline constexpr const char* kUseGet = "This address takes GET.";
inline constexpr const char* kWebSocketOnly = "This address takes a WebSocket connection.";
inline constexpr const char* kPageLoopbackOnly = "The page link is open to this computer only.";
inline constexpr std::string_view kPagePath = "/v1/page";

struct ControlRequest {
  std::string_view method;
  std::string_view target;
  bool is_upgrade = false;
  // A request header's value by its name (any case); empty when absent.
  std::function<std::string(std::string_view name)> header;
  std::string_view body;
};

// Answer with the latest state.
struct ReadState {};
// Open the WebSocket session.
struct OpenEvents {};
// Run the action on the page and answer with the outcome.
struct RunAction {
  ControlAction action;
};

using ControlRoute = std::variant<HttpAnswer, ReadState, OpenEvents, RunAction>;

// Open the main page's publishing socket.
struct OpenPage {};
using PageRoute = std::variant<HttpAnswer, OpenPage>;

// `key_matches` compares a presented key with the current one.
ControlRoute route_control_request(const ControlRequest& request,
                                   const std::function<bool(std::string_view)>& key_matches);

// The page's socket: nothing for any other path. Only from this computer,
// only with the page key (`page_key_matches`, never the controller's).
std::optional<PageRoute> route_page_request(const ControlRequest& request, bool from_loopback,
                                            const std::function<bool(std::string_view)>& page_key_matches);

// The key a request presents: the x-tavrelin-key header, else an
// "Authorization: Bearer" header, else (for WebSockets only) `?key=`.
std::string presented_key(const ControlRequest& request, bool allow_query);

// A JSON error answer: {"error": sentence}.
HttpAnswer error_answer(unsigned status, std::string_view sentence);
// A JSON answer with `body` as it is.
HttpAnswer json_answer(unsigned status, std::string body);

// A request body (or WebSocket text) as JSON: an empty body is null; more
// than 16 levels of nesting or anything but JSON is refused.
std::variant<Json, Refusal> parse_body(std::string_view body);

}  // namespace tavrelin::control
