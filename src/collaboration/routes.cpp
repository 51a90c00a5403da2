/*
 * Splits a request target into path and query, settles the path and then the method, and only then
 * consults the room. A join link yields a page built from the token's role. A socket link goes
 * through a chain of refusals whose last step admits the session, sharing the room's wrong-code
 * counter across requests. The router at the end adapts this decision to the server's interface by
 * handing the room back along with the outcome.
 */
#include "routes.h"

#include "identifiers.h"
#include "join_page.h"
#include "request_router.h"

namespace tavrelin::collaboration {

namespace {

HttpAnswer plain(unsigned status, std::string body) {
  return HttpAnswer{status, "text/plain; charset=utf-8", std::move(body), {}};
}

HttpAnswer html(unsigned status, std::string body) {
  return HttpAnswer{status, "text/html; charset=utf-8", std::move(body), {}};
}

HttpAnswer not_found() { return plain(404, "Not Found"); }

HttpAnswer health() {
  nlohmann::ordered_json body;
  body["morvanta"] = "collaboration";
  body["protocolVersion"] = 1;
  body["status"] = "available";
  return HttpAnswer{200, "application/json", body.dump(), {}};
}

// Expiry is tested before the token, so once the room has ended even an unknown link gets 410
// rather than 404.
HttpAnswer join_page(const RoomState& room, const std::string& token) {
  if (room.expired()) return html(410, "This Tavrelin session has expired");
  const auto role = room.role_of(token);
  if (!role) return html(404, "Invalid or expired Tavrelin link");
  HttpAnswer answer = html(200, render_join_page(room.session_id, token, *role));
  // The page and its address both carry the join token: no-store keeps the page out of caches, and
  // no-referrer keeps the address out of requests the page makes.
  answer.headers = {
      {"Cache-Control", "no-store"},
      {"Referrer-Policy", "no-referrer"},
      {"Content-Security-Policy", kJoinPageSecurityPolicy},
      {"X-Content-Type-Options", "nosniff"},
  };
  return answer;
}

// The order of the checks decides the answer. Request shape comes first (400, 426), then expiry
// (410), the throttle (429), the code and finally the token (both 401). A plain GET without a pin
// therefore gets 400, not 426.
RouteOutcome websocket(RoomState& room, const std::string& token, std::string_view query, bool is_upgrade,
                       const std::string& client_address) {
  const auto pin = query_value(query, "pin");
  if (!pin) return plain(400, "Bad Request");
  if (!is_upgrade) {
    HttpAnswer answer = plain(426, "Upgrade Required");
    answer.headers = {{"Upgrade", "websocket"}};
    return answer;
  }
  if (room.expired()) return HttpAnswer{410, {}, {}, {}};
  const auto role = room.role_of(token);
  // Wrong codes on unknown links are counted together.
  const std::string link = role.value_or(std::string());
  const auto now = room.clock->now();
  std::chrono::seconds retry_after{};
  // One reading of the clock serves both this test and the failure recorded below, so both refer
  // to the same instant.
  if (!room.pin_attempts.may_try(client_address, link, now, &retry_after)) {
    HttpAnswer answer{429, {}, {}, {}};
    answer.headers = {{"Retry-After", std::to_string(retry_after.count())}};
    return answer;
  }
  if (!secrets_equal(*pin, room.pin)) {
    room.pin_attempts.failed(client_address, link, now);
    return HttpAnswer{401, {}, {}, {}};
  }
  // An unknown token is refused only after the code was compared, with the same 401 as a wrong
  // code, so the status doesn't tell which of the two was wrong. This path records neither a
  // failure nor a success.
  if (!role) return HttpAnswer{401, {}, {}, {}};
  room.pin_attempts.succeeded(client_address);
  return SocketAdmission{token, *role};
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The single path segment after `prefix`, decoded; nothing when the path has
// another shape.
std::optional<std::string> segment_after(std::string_view path, std::string_view prefix) {
  if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view rest = path.substr(prefix.size());
  // The slash test runs on the raw text, before decoding: "/join/a/b" is rejected, while
  // "/join/a%2Fb" gives the token "a/b". A malformed escape also yields nothing, and the caller
  // turns that into 404.
  if (rest.empty() || rest.find('/') != std::string_view::npos) return std::nullopt;
  return percent_decode(rest, false);
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: "%41" decodes to "A", while "%4" at the end is
      // malformed.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string> query_value(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
    const std::size_t equals = pair.find('=');
    const auto name = percent_decode(pair.substr(0, equals), true);
    // A name with a malformed escape is skipped and the search goes on, but a malformed value of
    // the wanted key ends it with nothing, even if the key occurs again later. A key without "="
    // counts as present with an empty value.
    if (!name || *name != key) continue;
    return percent_decode(equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1), true);
  }
  return std::nullopt;
}

RouteOutcome route_request(RoomState& room, std::string_view method, std::string_view target, bool is_upgrade,
                           const std::string& client_address) {
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);

  const bool is_health = path == "/health";
  const auto join_token = segment_after(path, "/join/");
  const auto socket_token = segment_after(path, "/ws/");
  // The path is judged before the method, so a POST to an unknown path gets 404 and a POST to a
  // known one gets 405.
  if (!is_health && !join_token && !socket_token) return not_found();
  if (method != "GET") {
    HttpAnswer answer = plain(405, "Method Not Allowed");
    answer.headers = {{"Allow", "GET"}};
    return answer;
  }
  if (is_health) return health();
  if (join_token) return join_page(room, *join_token);
  return websocket(room, *socket_token, query, is_upgrade, client_address);
}

}  // namespace tavrelin::collaboration

namespace tavrelin::collaboration {
namespace {
class SingleRoomRouter : public RequestRouter {
 public:
  explicit SingleRoomRouter(std::shared_ptr<RoomState> room) : room_(std::move(room)) {}
  RoutedRequest route(const IncomingRequest& request) override {
    // The room pointer travels with the outcome, so whoever holds the result shares ownership of
    // the room the decision was made for.
    return {route_request(*room_, request.method, request.target, request.is_upgrade, request.client_address), room_,
            nullptr};
  }

 private:
  std::shared_ptr<RoomState> room_;
};
}  // namespace

std::shared_ptr<RequestRouter> single_room_router(std::shared_ptr<RoomState> room) {
  return std::make_shared<SingleRoomRouter>(std::move(room));
}
}  // namespace tavrelin::collaboration
