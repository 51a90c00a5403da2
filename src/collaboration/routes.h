#pragma once
// The room's three GET routes as a pure decision: given the request line and
// whether it asks for a WebSocket upgrade, either a complete HTTP answer or
// the admission of a socket session for a token and its role.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "room_state.h"

namespace tavrelin::collaboration {

struct HttpAnswer {
  unsigned status = 200;
  std::string content_type;  // empty: no body type
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct SocketAdmission {
  std::string token;
  std::string role;
};

using RouteOutcome = std::variant<HttpAnswer, SocketAdmission>;

inline constexpr const char* kJoinPageSecurityPolicy =
    "default-src 'none'; connect-src 'self'; img-src data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// `method` is the request method's text ("GET"), `target` the request target
// (path and query), `is_upgrade` whether it is a WebSocket upgrade request,
// `client_address` the peer's address (wrong room codes are counted by it).
// An address that tried too many wrong codes gets 429 with Retry-After
// before its code is looked at.
RouteOutcome route_request(RoomState& room, std::string_view method, std::string_view target, bool is_upgrade,
                           const std::string& client_address);

// Percent-decoding of one URL component; '+' becomes a space when asked.
// Answers nothing for a malformed escape.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space);
// The first value of `key` in a query string, decoded.
std::optional<std::string> query_value(std::string_view query, std::string_view key);

}  // namespace tavrelin::collaboration
