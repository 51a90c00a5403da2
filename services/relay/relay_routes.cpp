/*
 * Turns each request into an answer, a job to run later or an admitted WebSocket. route tries the
 * fixed paths first and then the room links under "/r/". Room creation and invitations come back
 * as jobs, so that route itself does not wait for the account check; create_room is the body of
 * the first and takes a room only after an Allowed verdict. room_descriptor writes the links that
 * room_path later takes apart, so the two must change together.
 */
#include "relay_routes.h"

#include <algorithm>
#include <cctype>

#include "collaboration/join_page.h"
#include "team_invitations.h"

namespace tavrelin::relay {

namespace collab = tavrelin::collaboration;
using collab::HttpAnswer;
using collab::RoutedRequest;

namespace {

HttpAnswer json_answer(unsigned status, const nlohmann::ordered_json& body) {
  HttpAnswer answer{status, "application/json; charset=utf-8", body.dump(), {}};
  // These answers can hold room links with their tokens, which no cache should keep.
  answer.headers = {{"Cache-Control", "no-store"}};
  return answer;
}

HttpAnswer message(unsigned status, const char* text) {
  nlohmann::ordered_json body;
  body["message"] = text;
  return json_answer(status, body);
}

HttpAnswer html(unsigned status, std::string body) {
  return HttpAnswer{status, "text/html; charset=utf-8", std::move(body), {}};
}

HttpAnswer plain(unsigned status, const char* body) { return HttpAnswer{status, "text/plain; charset=utf-8", body, {}}; }

HttpAnswer method_not_allowed(const char* allow) {
  HttpAnswer answer = plain(405, "Method Not Allowed");
  answer.headers = {{"Allow", allow}};
  return answer;
}

// Used both for an unknown room and for a wrong token, so the answer does not tell which of the
// two was wrong.
HttpAnswer gone_link() { return html(404, "Invalid or expired Tavrelin link"); }

std::string trimmed(const std::string& text) {
  const char* space = " \t";
  const auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  // A character other than a blank has been found by now, so the search from the end finds one
  // too.
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Which participant page the observer link shows. The quiz view
// ("&view=quiz") has its own page once quizzes reach internet rooms; until
// then it shows the countdown like the plain observer link.
enum class ObserverView { Countdown, Quiz };
ObserverView observer_view(std::string_view query) {
  return collab::query_value(query, "view").value_or("") == "quiz" ? ObserverView::Quiz : ObserverView::Countdown;
}

HttpAnswer join_page(collab::RoomState& room, const std::string& token, std::string_view query) {
  // Expiry is tested before the token, so an old link says that the session has expired (410) and
  // not that it is invalid (404).
  if (room.expired()) return html(410, "This Tavrelin session has expired");
  const auto role = room.role_of(token);
  if (!role) return gone_link();
  // The page gets the socket path up to the token, in the form room_path accepts.
  const collab::JoinPageRoute route{"/r/" + room.session_id + "/ws/", false};
  std::string page;
  // The view in the query counts for observers alone; other roles take the countdown branch
  // whatever the query says.
  switch (*role == "observer" ? observer_view(query) : ObserverView::Countdown) {
    case ObserverView::Quiz:  // the countdown until the quiz page exists
    case ObserverView::Countdown:
      page = collab::render_join_page(room.session_id, token, *role, route);
      break;
  }
  HttpAnswer answer = html(200, std::move(page));
  // The page's own address holds the token: it must not stay in a cache or reach other sites as a
  // referrer.
  answer.headers = {
      {"Cache-Control", "no-store"},
      {"Referrer-Policy", "no-referrer"},
      {"Content-Security-Policy", collab::kJoinPageSecurityPolicy},
      {"X-Content-Type-Options", "nosniff"},
  };
  return answer;
}

struct RoomPath {
  std::string room_id;
  std::string kind;  // "join" or "ws"
  std::string token;
};

// "/r/{roomId}/{join|ws}/{token}", each segment percent-decoded.
std::optional<RoomPath> room_path(std::string_view path) {
  constexpr std::string_view prefix = "/r/";
  if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view rest = path.substr(prefix.size());
  std::string_view parts[3];
  // The first two segments must be followed by a slash and the third must not be. "/r/ab/join/xyz"
  // gives "ab", "join" and "xyz"; "/r/ab/join" and "/r/ab/join/xyz/" give nothing.
  for (int i = 0; i < 3; ++i) {
    const std::size_t slash = rest.find('/');
    if (i < 2) {
      if (slash == std::string_view::npos) return std::nullopt;
      parts[i] = rest.substr(0, slash);
      rest = rest.substr(slash + 1);
    } else {
      if (slash != std::string_view::npos) return std::nullopt;
      parts[i] = rest;
    }
    if (parts[i].empty()) return std::nullopt;
  }
  // The kind is compared as sent, so a percent-encoded spelling of "join" does not match.
  if (parts[1] != "join" && parts[1] != "ws") return std::nullopt;
  // Decoded after the split, so an encoded slash stays inside its segment and cannot shift the
  // others.
  auto room_id = collab::percent_decode(parts[0], false);
  auto token = collab::percent_decode(parts[2], false);
  if (!room_id || !token) return std::nullopt;
  return RoomPath{std::move(*room_id), std::string(parts[1]), std::move(*token)};
}

}  // namespace

// Returns the token, or an empty string when the header has another form. The scheme may be in
// either case while the token is kept as sent: " bEaReR  aBc " gives "aBc".
std::string bearer_token(const std::string& authorization) {
  const std::string value = trimmed(authorization);
  // "bearer " with its space has 7 characters. A header with the scheme alone is trimmed to 6 and
  // ends here.
  if (value.size() < 7) return {};
  std::string scheme = value.substr(0, 7);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "bearer ") return {};
  return trimmed(value.substr(7));
}

nlohmann::ordered_json room_descriptor(const collab::RoomState& room, const SiteSettings& site) {
  const std::string base = site.public_url + "/r/" + room.session_id;
  const bool secure = site.public_url.rfind("https://", 0) == 0;
  const std::string socket_origin =
      (secure ? "wss://" : "ws://") + site.public_url.substr(site.public_url.find("://") + 3);
  const auto link = [&](const char* role) { return base + "/join/" + room.token_of(role); };
  const auto remaining =
      std::chrono::duration_cast<std::chrono::seconds>(room.expires_at - room.clock->now()).count();
  nlohmann::ordered_json descriptor;
  descriptor["roomId"] = room.session_id;
  // Clamped before the cast, because a negative rest would become a huge unsigned number.
  descriptor["expiresInSeconds"] = static_cast<std::uint64_t>(remaining > 0 ? remaining : 0);
  descriptor["mediaUrl"] = link("media");
  descriptor["protocolUrl"] = link("protocol");
  descriptor["pastorUrl"] = link("pastor");
  // The observer link carries a query already, so a view can be appended
  // with "&view=...".
  descriptor["observerUrl"] = link("observer") + "?display=countdown";
  descriptor["mediaSocketUrl"] = socket_origin + "/r/" + room.session_id + "/ws/" + room.token_of("media");
  return descriptor;
}

RelayRouter::RelayRouter(std::shared_ptr<RoomDirectory> rooms, SiteSettings site, CreationCheck check,
                         std::shared_ptr<InvitationDesk> invitations)
    : rooms_(std::move(rooms)), site_(std::move(site)), check_(std::move(check)), invitations_(std::move(invitations)) {}

HttpAnswer RelayRouter::create_room(const std::string& authorization, const std::string& organisation,
                                    const std::string& feature) {
  // Checked before the account service is asked, so a wrong header costs no outside call.
  if (feature != "collaboration" && feature != "internet-display")
    return message(400, "The x-tavrelin-feature header must be collaboration or internet-display.");
  const std::string bearer = bearer_token(authorization);
  // Without a token the check is skipped, and the answer is the same 401 as for an expired
  // session.
  const CreationVerdict verdict = bearer.empty() ? CreationVerdict::SessionExpired : check_(bearer, organisation);
  switch (verdict) {
    case CreationVerdict::SessionExpired:
      return message(401, "Sign in again to create an internet room.");
    case CreationVerdict::RoleRefused:
      return message(403, "Your organisation role cannot create internet rooms.");
    case CreationVerdict::Unavailable:
      return message(503, "Account verification is temporarily unavailable.");
    case CreationVerdict::Allowed:
      break;
  }
  const auto room = rooms_->create();
  // No room from the directory is reported as a full relay, with the hint to try again after 30
  // seconds.
  if (!room) {
    HttpAnswer full = message(503, "The relay is full. Try again in a moment.");
    full.headers.emplace_back("Retry-After", "30");
    return full;
  }
  return json_answer(201, room_descriptor(*room, site_));
}

// The result has three places: an answer or socket admission, the room for a socket, and a job. A
// filled job means that the empty answer beside it is a placeholder and the job's return value is
// the real one.
RoutedRequest RelayRouter::route(const collab::IncomingRequest& request) {
  const std::size_t question = request.target.find('?');
  // Without a '?' the position is npos, and substr then takes the whole target.
  const std::string_view path = request.target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view{} : request.target.substr(question + 1);

  if (path == "/health") {
    if (request.method != "GET") return {method_not_allowed("GET"), nullptr, nullptr};
    nlohmann::ordered_json body;
    body["service"] = "tavrelin-relay";
    body["status"] = "available";
    return {json_answer(200, body), nullptr, nullptr};
  }
  if (path == "/v1/rooms") {
    if (request.method != "POST") return {method_not_allowed("POST"), nullptr, nullptr};
    std::string feature = request.header("x-tavrelin-feature");
    // A missing header means collaboration; another value is passed on, and create_room judges it.
    if (feature.empty()) feature = "collaboration";
    return {HttpAnswer{}, nullptr,
            [self = this, authorization = request.header("authorization"),
             organisation = trimmed(request.header("x-tavrelin-organisation")), feature = std::move(feature)] {
              return self->create_room(authorization, organisation, feature);
            }};
  }
  if (path == "/v1/team/invitations") {
    // The app's pages call this route from their own origin: answer the
    // browser's preflight, and name the origin on the answer, only for the
    // configured origins.
    const std::string origin = request.header("origin");
    // The origin must equal an entry character for character, with scheme and port.
    const bool allowed = !origin.empty() && std::find(site_.allowed_origins.begin(), site_.allowed_origins.end(),
                                                      origin) != site_.allowed_origins.end();
    // Wraps the answers of this route, errors included, since a browser hides an answer without
    // the origin header from the page. It captures by value because the job below carries it
    // beyond this call.
    const auto with_origin = [allowed, origin](HttpAnswer answer) {
      if (allowed) {
        answer.headers.emplace_back("Access-Control-Allow-Origin", origin);
        answer.headers.emplace_back("Vary", "Origin");
      }
      return answer;
    };
    // Comes before the POST test, or the preflight would get a 405. An origin not on the list
    // still gets 204 but no permission headers, so the browser does not send the real request.
    if (request.method == "OPTIONS") {
      HttpAnswer preflight{204, {}, {}, {}};
      if (allowed) {
        preflight.headers = {{"Access-Control-Allow-Methods", "POST, OPTIONS"},
                             {"Access-Control-Allow-Headers", "authorization, content-type"},
                             {"Access-Control-Max-Age", "600"}};
      }
      return {with_origin(std::move(preflight)), nullptr, nullptr};
    }
    if (request.method != "POST") return {with_origin(method_not_allowed("POST, OPTIONS")), nullptr, nullptr};
    // No desk means that this relay has no invitation mail; the app learns this before a job is
    // started.
    if (!invitations_) return {with_origin(message(503, "Invitation emails are not set up on this relay.")), nullptr, nullptr};
    return {HttpAnswer{}, nullptr,
            [desk = invitations_, with_origin, authorization = request.header("authorization"),
             body = std::string(request.body)] { return with_origin(desk->handle(authorization, body)); }};
  }
  const auto parts = room_path(path);
  if (!parts) return {plain(404, "Not Found"), nullptr, nullptr};
  if (request.method != "GET") return {method_not_allowed("GET"), nullptr, nullptr};
  // Page and socket links share this lookup; they part ways by kind below.
  auto room = rooms_->find(parts->room_id);
  if (!room) return {gone_link(), nullptr, nullptr};
  if (parts->kind == "join") return {join_page(*room, parts->token, query), nullptr, nullptr};

  // A socket address opened as an ordinary page gets 426, with the protocol to upgrade to.
  if (!request.is_upgrade) {
    HttpAnswer answer = plain(426, "Upgrade Required");
    answer.headers = {{"Upgrade", "websocket"}};
    return {answer, nullptr, nullptr};
  }
  // The same order as in join_page, expiry before token, but without a text, since a socket client
  // gets this answer and not a reader.
  if (room->expired()) return {HttpAnswer{410, {}, {}, {}}, nullptr, nullptr};
  const auto role = room->role_of(parts->token);
  if (!role) return {HttpAnswer{404, {}, {}, {}}, nullptr, nullptr};
  // The room goes along with the admission, so the connection does not need a second lookup.
  return {collab::SocketAdmission{parts->token, *role}, std::move(room), nullptr};
}

}  // namespace tavrelin::relay
