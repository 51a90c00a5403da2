// Hostile HTTP requests through the room's request parsing and routing: the
// request line and headers as the server's parser reads them, then the
// routes (health, join page, socket upgrade with its code check and the
// wrong-code throttle, 404, 405, 410, 426). The first byte picks the
// client's address and whether the room has expired; the rest is the
// request as it came off the wire.

#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "collaboration/routes.h"

using namespace tavrelin::collaboration;
namespace http = boost::beast::http;

namespace {

class FuzzClock final : public Clock {
 public:
  Instant now() const override { return Instant{} + offset; }
  std::int64_t epoch_ms() const override { return 1800000000000; }
  std::chrono::seconds offset{0};
};

constexpr const char* kPin = "123456";

struct Room {
  Room()
      : clock(std::make_shared<FuzzClock>()),
        state(std::make_shared<RoomState>(clock, "0123456789abcdef0123456789abcdef", kPin,
                                          std::map<std::string, std::string>{
                                              {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "media"},
                                              {"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "pastor"},
                                              {"cccccccccccccccccccccccccccccccc", "protocol"},
                                              {"dddddddddddddddddddddddddddddddd", "observer"}})) {}
  std::shared_ptr<FuzzClock> clock;
  std::shared_ptr<RoomState> state;
};

void check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Room room;
  if (size == 0) return 0;
  const std::string address = "10.0.0." + std::to_string(data[0] & 0x0F);
  const bool expired = (data[0] & 0x10) != 0;
  // Time moves on a little with every request, so waits run out now and then.
  room.clock->offset += std::chrono::seconds(1);
  // The room lives 12 hours: start the hour again rather than let tens of
  // thousands of inputs age it into expiry.
  if (room.clock->offset >= std::chrono::hours(1)) room.clock->offset = {};
  const auto saved = room.clock->offset;
  if (expired) room.clock->offset += std::chrono::hours(13);

  http::request_parser<http::string_body> parser;
  parser.header_limit(8 * 1024);
  parser.body_limit(4 * 1024);
  parser.eager(true);
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(data + 1, size - 1), ec);
  if (!ec && parser.is_header_done()) {
    const auto& request = parser.get();
    const std::string_view method(request.method_string().data(), request.method_string().size());
    const std::string_view target(request.target().data(), request.target().size());
    const RouteOutcome outcome =
        route_request(*room.state, method, target, boost::beast::websocket::is_upgrade(request), address);
    if (const auto* answer = std::get_if<HttpAnswer>(&outcome)) {
      switch (answer->status) {
        case 200:
          check(answer->body.find("__TOKEN__") == std::string::npos);
          break;
        case 400: case 401: case 404: case 405: case 410: case 426: case 429:
          break;
        default:
          check(false);
      }
      if (answer->status == 410) check(expired);
    } else {
      // An admitted socket has a known link, a live room and the right code.
      const auto& admission = std::get<SocketAdmission>(outcome);
      check(!expired);
      check(room.state->role_of(admission.token) == admission.role);
      const auto question = target.find('?');
      check(question != std::string_view::npos && query_value(target.substr(question + 1), "pin") == kPin);
    }
  }
  room.clock->offset = saved;
  // Whatever came in, the throttle's memory stays bounded.
  check(room.state->pin_attempts.addresses_on_record() <= PinThrottleLimits{}.max_addresses);
  return 0;
}
