/*
 * Turns one HTTP request into a decision without doing any I/O or keeping state.
 * route_page_request answers nothing for any path but the page's, so a caller can go on to
 * route_control_request; there the documentation page comes first, then the key check, then the
 * method and the action. A refusal is returned as a finished HttpAnswer, while an accepted request
 * becomes a small tag such as RunAction that the caller carries out. Keys are compared through the
 * callback passed in.
 */
#include "http_routes.h"

#include <algorithm>
#include <cctype>

#include "collaboration/message_checks.h"
#include "doc_page.h"

namespace tavrelin::control {

namespace {

constexpr std::size_t kMaxBodyDepth = 16;
constexpr std::string_view kApiPrefix = "/v1/";

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The result is a view into the caller's text, so that text must outlive it. Only blanks and tabs
// go; parse_body strips line ends itself.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// HTTP asks a 405 to name the permitted methods in Allow.
HttpAnswer with_allow(HttpAnswer answer, const char* methods) {
  answer.headers.emplace_back("Allow", methods);
  return answer;
}

HttpAnswer wrong_key() {
  HttpAnswer refused = error_answer(401, kWrongKey);
  refused.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"Tavrelin remote control\"");
  return refused;
}

// A WebSocket address asked for by anything but a GET upgrade.
std::optional<HttpAnswer> not_a_socket_request(const ControlRequest& request) {
  // The method is looked at before the upgrade, so a POST gets 405 and a plain GET gets 426;
  // nullopt means the handshake may go ahead.
  if (request.method != "GET") return with_allow(error_answer(405, kUseGet), "GET");
  if (request.is_upgrade) return std::nullopt;
  HttpAnswer answer = error_answer(426, kWebSocketOnly);
  answer.headers.emplace_back("Upgrade", "websocket");
  return answer;
}

}  // namespace

HttpAnswer json_answer(unsigned status, std::string body) {
  HttpAnswer answer{status, "application/json; charset=utf-8", std::move(body), {}};
  answer.headers.emplace_back("Cache-Control", "no-store");
  return answer;
}

HttpAnswer error_answer(unsigned status, std::string_view sentence) {
  return json_answer(status, Json{{"error", std::string(sentence)}}.dump());
}

std::variant<Json, Refusal> parse_body(std::string_view body) {
  std::string_view content = trim(body);
  while (!content.empty() && (content.back() == '\r' || content.back() == '\n')) content.remove_suffix(1);
  while (!content.empty() && (content.front() == '\r' || content.front() == '\n')) content.remove_prefix(1);
  if (content.empty()) return Json(nullptr);
  // Depth is measured on the raw text, before a tree is built from it.
  if (!collaboration::nesting_within(content, kMaxBodyDepth)) return Refusal{400, kNotJson};
  // With exceptions switched off by the false, broken text comes back as a discarded value and
  // turns into the 400 below.
  Json json = Json::parse(content, nullptr, false);
  if (json.is_discarded()) return Refusal{400, kNotJson};
  return json;
}

// A non-empty x-tavrelin-key decides alone: a good Authorization header does not rescue a wrong
// one. When nothing is found the result is empty, and the routes still pass that to the matcher.
std::string presented_key(const ControlRequest& request, bool allow_query) {
  if (std::string key = request.header(kKeyHeader); !key.empty()) return std::string(trim(key));
  const std::string authorization = request.header("authorization");
  const std::string_view value = trim(authorization);
  // "Bearer " is 7 characters, so "Bearer abc" gives "abc"; a bare "Bearer" is too short and falls
  // through to the query.
  if (value.size() > 7 && equals_ignoring_case(value.substr(0, 7), "bearer ")) return std::string(trim(value.substr(7)));
  if (!allow_query) return {};
  const std::size_t question = request.target.find('?');
  if (question == std::string_view::npos) return {};
  return collaboration::query_value(request.target.substr(question + 1), "key").value_or(std::string());
}

std::optional<PageRoute> route_page_request(const ControlRequest& request, bool from_loopback,
                                            const std::function<bool(std::string_view)>& page_key_matches) {
  const std::string_view target = request.target;
  // Without a '?' find gives npos and substr keeps the whole target; "/v1/page?key=abc" compares
  // as "/v1/page".
  if (target.substr(0, target.find('?')) != kPagePath) return std::nullopt;
  if (!from_loopback) return PageRoute{error_answer(403, kPageLoopbackOnly)};
  if (!page_key_matches(presented_key(request, true))) return PageRoute{wrong_key()};
  if (auto refused = not_a_socket_request(request)) return PageRoute{*refused};
  return PageRoute{OpenPage{}};
}

ControlRoute route_control_request(const ControlRequest& request,
                                   const std::function<bool(std::string_view)>& key_matches) {
  const std::string_view target = request.target;
  const std::string_view path = target.substr(0, target.find('?'));
  const bool get = request.method == "GET";
  const bool post = request.method == "POST";

  if (path == "/" || path == "/index.html") {
    if (!get) return with_allow(error_answer(405, kUseGet), "GET");
    HttpAnswer page{200, "text/html; charset=utf-8", std::string(documentation_page()), {}};
    page.headers.emplace_back("Content-Security-Policy", kDocumentationPagePolicy);
    page.headers.emplace_back("X-Content-Type-Options", "nosniff");
    page.headers.emplace_back("Referrer-Policy", "no-referrer");
    return page;
  }
  if (path.substr(0, kApiPrefix.size()) != kApiPrefix) return error_answer(404, kNoSuchRoute);

  // Nothing about the interface is told before the key is right.
  const bool events = path == "/v1/events";
  // Among the paths here, the events one alone may carry its key in the query; for
  // "/v1/state?key=abc" without a key header the matcher is given an empty string.
  if (!key_matches(presented_key(request, events))) return wrong_key();

  if (events) {
    if (auto refused = not_a_socket_request(request)) return *refused;
    return OpenEvents{};
  }
  if (path == "/v1/state") {
    if (!get) return with_allow(error_answer(405, kUseGet), "GET");
    return ReadState{};
  }

  const std::string_view verb = path.substr(kApiPrefix.size());
  if (!post) {
    // A known action asked for with the wrong method says so; anything else
    // is simply not here.
    if (is_action_name(verb)) return with_allow(error_answer(405, kUsePost), "POST");
    return error_answer(404, kNoSuchRoute);
  }
  // An empty body arrives at check_action as null, so that is where missing arguments are judged.
  auto body = parse_body(request.body);
  if (auto* refusal = std::get_if<Refusal>(&body)) {
    // The action's name is looked at first: an unknown one is 404 whatever
    // the body holds.
    if (!is_action_name(verb)) return error_answer(404, kUnknownAction);
    return error_answer(refusal->status, refusal->sentence);
  }
  auto checked = check_action(verb, std::get<Json>(body));
  if (auto* refusal = std::get_if<Refusal>(&checked)) return error_answer(refusal->status, refusal->sentence);
  return RunAction{std::get<ControlAction>(std::move(checked))};
}

}  // namespace tavrelin::control
