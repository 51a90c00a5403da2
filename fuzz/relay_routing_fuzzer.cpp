// Hostile HTTP requests through the internet relay's routing: room creation
// (with every answer the account service can give), the participant pages
// and socket admissions of many rooms, unknown and ended rooms. The first
// byte picks the client's address, the account service's verdict and
// whether time jumps past the rooms' lifetime; the rest is the request as
// it came off the wire. "{room}", "{media}" and "{observer}" in it stand
// for a live room's id and two of its tokens, so the fuzzer reaches real
// rooms. Invitations reach a desk whose account service always answers
// "owner of org" and whose mail server checks every message it is given:
// one plain recipient, CRLF line ends, and only the desk's own header lines.

#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "collaboration/join_page.h"
#include "relay_routes.h"
#include "team_invitations.h"

using namespace tavrelin;
using namespace tavrelin::collaboration;
namespace http = boost::beast::http;

namespace {

class FuzzClock final : public Clock {
 public:
  Instant now() const override { return Instant{} + offset; }
  std::int64_t epoch_ms() const override { return 1800000000000; }
  std::chrono::seconds offset{0};
};

void check(bool holds) {
  if (!holds) __builtin_trap();
}

relay::AccountReply fake_account_service(const std::string&, const std::string& path, const std::string*) {
  if (path == "/auth/v1/user") return {true, 200, R"({"id":"u1","email":"owner@example.org"})"};
  if (path == "/rest/v1/rpc/list_my_organisations")
    return {true, 200, R"([{"organisation_id":"org","organisation_name":"Choir\r\nBcc: x@example.org","role":"owner"}])"};
  return {true, 200, R"({"id":"inv","expires_at":"2026-12-30T00:00:00.000Z"})"};
}

bool checked_mail(const std::string& to, const std::string& message) {
  check(relay::is_plain_email(to));
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '\n') check(i > 0 && message[i - 1] == '\r');
    if (message[i] == '\r') check(i + 1 < message.size() && message[i + 1] == '\n');
  }
  const std::size_t end = message.find("\r\n\r\n");
  check(end != std::string::npos);
  std::size_t start = 0;
  while (start < end) {
    const std::size_t line_end = message.find("\r\n", start);
    const std::string name = message.substr(start, message.find(':', start) - start);
    check(name == "From" || name == "To" || name == "Subject" || name == "Date" || name == "Message-ID" ||
          name == "MIME-Version" || name == "Content-Type" || name == "Content-Transfer-Encoding" ||
          name == "Auto-Submitted");
    start = line_end + 2;
  }
  return true;
}

struct Relay {
  Relay() : clock(std::make_shared<FuzzClock>()) { reset(); }

  void reset() {
    relay::DirectorySettings settings;
    settings.relay_name = "f1";
    settings.max_rooms = 6;
    settings.room_lifetime = std::chrono::seconds(3600);
    rooms = std::make_shared<relay::RoomDirectory>(clock, settings);
    relay::InvitationSettings invitations;
    invitations.smtp.url = "smtp://127.0.0.1:1";
    invitations.smtp.from_address = "invitations@relay.test";
    invitations.per_hour = 1000000;
    auto desk = std::make_shared<relay::InvitationDesk>(invitations, &fake_account_service, &checked_mail);
    router = std::make_unique<relay::RelayRouter>(rooms, relay::SiteSettings{"https://relay.test", {"tavrelin://localhost"}},
                                                  [this](const std::string&, const std::string&) { return verdict; },
                                                  std::move(desk));
    live = rooms->create();
  }

  std::shared_ptr<FuzzClock> clock;
  std::shared_ptr<relay::RoomDirectory> rooms;
  std::unique_ptr<relay::RelayRouter> router;
  std::shared_ptr<RoomState> live;
  relay::CreationVerdict verdict = relay::CreationVerdict::Allowed;
  unsigned inputs = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Relay relay;
  if (size == 0) return 0;
  // A fresh set of rooms now and then, so creation is not always full.
  if (++relay.inputs % 64 == 0) relay.reset();
  const std::string address = "10.0.0." + std::to_string(data[0] & 0x07);
  relay.verdict = static_cast<relay::CreationVerdict>((data[0] >> 3) & 0x03);
  const bool expired = (data[0] & 0x20) != 0;
  const auto saved = relay.clock->offset;
  if (expired) relay.clock->offset += std::chrono::hours(2);

  std::string wire(reinterpret_cast<const char*>(data + 1), size - 1);
  wire = replace_all(std::move(wire), "{room}", relay.live->session_id);
  wire = replace_all(std::move(wire), "{media}", relay.live->token_of("media"));
  wire = replace_all(std::move(wire), "{observer}", relay.live->token_of("observer"));

  http::request_parser<http::string_body> parser;
  parser.header_limit(8 * 1024);
  parser.body_limit(4 * 1024);
  parser.eager(true);
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(wire), ec);
  if (!ec && parser.is_header_done()) {
    const auto& request = parser.get();
    const IncomingRequest incoming{
        std::string_view(request.method_string().data(), request.method_string().size()),
        std::string_view(request.target().data(), request.target().size()),
        boost::beast::websocket::is_upgrade(request), address, [&request](std::string_view name) {
          const auto found = request.find(boost::beast::string_view(name.data(), name.size()));
          return found == request.end() ? std::string() : std::string(found->value());
        },
        std::string_view(request.body())};
    RoutedRequest routed = relay.router->route(incoming);
    if (routed.deferred) routed.outcome = routed.deferred();
    const bool invitation = incoming.target.substr(0, 20) == "/v1/team/invitations";
    if (const auto* answer = std::get_if<HttpAnswer>(&routed.outcome); answer && invitation) {
      // The desk's account service says "owner of org": only its own answers.
      const unsigned s = answer->status;
      check(s == 200 || s == 204 || s == 400 || s == 401 || s == 403 || s == 404 || s == 405);
    } else if (const auto* answer = std::get_if<HttpAnswer>(&routed.outcome)) {
      switch (answer->status) {
        case 200:
          check(answer->body.find("__TOKEN__") == std::string::npos &&
                answer->body.find("__SOCKET_PATH__") == std::string::npos);
          break;
        case 201: {
          // Only an allowed caller gets a room, and its descriptor is whole.
          check(relay.verdict == relay::CreationVerdict::Allowed);
          const auto descriptor = nlohmann::json::parse(answer->body);
          for (const char* key : {"roomId", "mediaUrl", "protocolUrl", "pastorUrl", "observerUrl", "mediaSocketUrl"})
            check(descriptor.at(key).is_string());
          check(relay.rooms->find(descriptor["roomId"].get<std::string>()) != nullptr);
          break;
        }
        case 401:
          check(relay.verdict == relay::CreationVerdict::SessionExpired ||
                relay::bearer_token(incoming.header("authorization")).empty());
          break;
        case 403:
          check(relay.verdict == relay::CreationVerdict::RoleRefused);
          break;
        case 204: case 400: case 404: case 405: case 410: case 426: case 503:
          break;
        default:
          check(false);
      }
    } else {
      // An admitted socket joins a live room by one of its own links.
      const auto& admission = std::get<SocketAdmission>(routed.outcome);
      check(routed.room != nullptr && !routed.room->expired());
      check(routed.room->role_of(admission.token) == admission.role);
    }
  }
  relay.clock->offset = saved;
  check(relay.rooms->size() <= 6);
  return 0;
}
