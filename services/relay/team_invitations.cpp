/*
 * Handles a request to invite someone to a team, from the HTTP body to the sent e-mail.
 * InvitationDesk::handle() checks the configuration, token and body locally before asking the
 * account service who the caller is and which role they hold. It then charges the caller's hourly
 * allowance, saves the invitation and mails it, in that order. The allowance table is the state
 * shared between requests and has its own mutex. Each failed step returns its own answer and ends
 * the request.
 */
#include "team_invitations.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include <nlohmann/json.hpp>

#include "invitation_mail.h"
#include "relay_routes.h"

namespace tavrelin::relay {

namespace collab = tavrelin::collaboration;
using collab::HttpAnswer;
using nlohmann::json;

namespace {

constexpr std::int64_t kHourMs = 3600 * 1000;
constexpr std::size_t kMaxOrganisationId = 128;

// Builds the JSON answers of this route, marked no-store because they concern one caller's account
// and must not be kept by caches.
HttpAnswer answer(unsigned status, const json& body) {
  HttpAnswer out{status, "application/json; charset=utf-8", body.dump(), {}};
  out.headers = {{"Cache-Control", "no-store"}};
  return out;
}

HttpAnswer message(unsigned status, const std::string& text) { return answer(status, json{{"message", text}}); }

bool is_atext(unsigned char c) {
  return std::isalnum(c) || std::strchr("!#$%&'*+/=?^_`{|}~-", c) != nullptr;
}

// A missing member and one that is not a string both give an empty string, so callers need only
// test for empty. An organisationId of 5, for instance, is treated as absent.
std::string text_member(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string trimmed_lower(std::string text) {
  const char* space = " \t";
  const auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  text = text.substr(first, text.find_last_not_of(space) - first + 1);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string random_hex(std::size_t bytes) {
  // One device per thread, because a random_device must not be used by several threads at once
  // without locking.
  static thread_local std::random_device device;
  std::string out;
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes; ++i) {
    // Each byte becomes two digits, high half first: 0xa7 gives "a7", so 16 bytes make 32
    // characters.
    const unsigned v = device() & 0xff;
    out += kHex[v >> 4];
    out += kHex[v & 15];
  }
  return out;
}

// The account service's own failure sentence, else the fallback.
std::string reason_of(const std::string& body, const std::string& fallback) {
  // With exceptions turned off, invalid JSON yields a discarded value, which is not an object and
  // so leads to the fallback.
  const json parsed = json::parse(body, nullptr, false);
  if (parsed.is_object()) {
    // The first key with non-empty text wins: an empty "message" beside a filled "msg" gives the
    // latter.
    for (const char* key : {"message", "msg", "error_description"}) {
      const std::string text = text_member(parsed, key);
      if (!text.empty()) return one_line(text);
    }
  }
  return fallback;
}

// epoch ms of "YYYY-MM-DDTHH:MM:SS(.sss)Z"; 0 when it is not that.
std::int64_t epoch_ms_of(const std::string& iso) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // All six numbers must be read. Fractions of a second are not, so the result is in whole
  // seconds: 1970-01-02T00:00:00.900Z gives 86400000.
  if (std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return 0;
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // timegm reads the fields as UTC; mktime would shift them by the server's time zone.
  const std::time_t t = timegm(&tm);
  return t < 0 ? 0 : static_cast<std::int64_t>(t) * 1000;
}

const std::string kExpired = "Sign in again to invite someone.";
const std::string kUnavailable = "Account verification is temporarily unavailable.";

}  // namespace

bool is_plain_email(std::string_view address) {
  if (address.size() > 254) return false;
  const std::size_t at = address.find('@');
  // Refusing an @ at position 0 also guarantees a non-empty local part, which front() and back()
  // below rely on.
  if (at == std::string_view::npos || at == 0 || address.find('@', at + 1) != std::string_view::npos) return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view host = address.substr(at + 1);
  if (local.size() > 64 || local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos)
    return false;
  for (unsigned char c : local)
    if (!is_atext(c) && c != '.') return false;
  if (host.empty() || host.size() > 253) return false;
  std::size_t labels = 0;
  std::size_t start = 0;
  // Walks the host label by label. Two dots in a row or a dot at the end produce an empty label,
  // which is refused.
  while (true) {
    const std::size_t dot = host.find('.', start);
    const std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (unsigned char c : label)
      if (!std::isalnum(c) && c != '-') return false;
    ++labels;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return labels >= 2;
}

// "owner" is not in the list, so ownership cannot be handed out by invitation.
bool is_invitable_role(const std::string& role) {
  return role == "admin" || role == "planner" || role == "operator" || role == "viewer";
}

// Fills either request or problem, never both. The checks run in the order workspace, email, role,
// and only the first failure is reported.
ParsedInvitation parse_invitation_request(std::string_view body) {
  ParsedInvitation parsed;
  const json value = json::parse(body.begin(), body.end(), nullptr, false);
  if (!value.is_object()) {
    parsed.problem = "The invitation must be a JSON object with organisationId, email and role.";
    return parsed;
  }
  InvitationRequest request;
  request.organisation_id = text_member(value, "organisationId");
  request.role = text_member(value, "role");
  const std::string raw_email = text_member(value, "email");
  request.email = trimmed_lower(raw_email);
  // The id must be 1 to 128 printable ASCII characters without spaces.
  const bool id_ok = !request.organisation_id.empty() && request.organisation_id.size() <= kMaxOrganisationId &&
                     std::all_of(request.organisation_id.begin(), request.organisation_id.end(),
                                 [](unsigned char c) { return c > 0x20 && c < 0x7f; });
  if (!id_ok) {
    parsed.problem = "Choose the workspace to invite someone to.";
  } else if (!is_plain_email(request.email)) {
    parsed.problem = "Enter a valid email address.";
  } else if (!is_invitable_role(request.role)) {
    parsed.problem = "Choose a role: admin, planner, operator or viewer.";
  } else {
    parsed.request = std::move(request);
  }
  return parsed;
}

InvitationDesk::InvitationDesk(InvitationSettings settings, AccountCall accounts, MailSend mail,
                               std::function<std::int64_t()> now_ms)
    : settings_(std::move(settings)), accounts_(std::move(accounts)), mail_(std::move(mail)), now_ms_(std::move(now_ms)) {
  // A caller may pass its own clock; otherwise the system clock is used, in epoch milliseconds.
  if (!now_ms_) {
    now_ms_ = [] {
      return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count());
    };
  }
}

// Counts each inviter's invitations over a sliding hour. With per_hour at 2 and sends at 0 and
// 600000 ms, a third at 3599999 is refused, but at 3600000 the first has aged out and it passes.
bool InvitationDesk::take_allowance(const std::string& inviter) {
  const std::int64_t now = now_ms_();
  std::lock_guard<std::mutex> lock(mutex_);
  // Forget accounts that sent nothing within the hour, so the table stays small.
  for (auto it = sent_.begin(); it != sent_.end();) {
    while (!it->second.empty() && now - it->second.front() >= kHourMs) it->second.pop_front();
    it = it->second.empty() ? sent_.erase(it) : std::next(it);
  }
  auto& times = sent_[inviter];
  // A refused attempt is not recorded, so retrying does not lengthen the wait.
  if (times.size() >= settings_.per_hour) return false;
  times.push_back(now);
  return true;
}

HttpAnswer InvitationDesk::handle(const std::string& authorization, std::string_view body) {
  if (settings_.smtp.url.empty() || settings_.smtp.from_address.empty())
    return message(503, "Invitation emails are not set up on this relay.");
  const std::string bearer = bearer_token(authorization);
  if (!is_header_safe_token(bearer)) return message(401, kExpired);
  const ParsedInvitation parsed = parse_invitation_request(body);
  if (!parsed.request) return message(400, parsed.problem);
  const InvitationRequest& request = *parsed.request;

  // Who is asking: the account service's answer for this token, nothing else.
  const AccountReply user = accounts_(bearer, "/auth/v1/user", nullptr);
  // An unreachable, failing or rate-limiting account service says nothing about the token, so the
  // caller gets 503 and is not told to sign in again.
  if (!user.reached || user.status >= 500 || user.status == 429) return message(503, kUnavailable);
  if (user.status == 401 || user.status == 403) return message(401, kExpired);
  const json user_record = json::parse(user.body, nullptr, false);
  const std::string inviter_id = user_record.is_object() ? text_member(user_record, "id") : std::string();
  const std::string inviter_email = user_record.is_object() ? text_member(user_record, "email") : std::string();
  // The id is required because the allowance is counted under it.
  if (user.status != 200 || inviter_id.empty()) return message(503, kUnavailable);

  const std::string empty_object = "{}";
  const AccountReply organisations = accounts_(bearer, "/rest/v1/rpc/list_my_organisations", &empty_object);
  if (!organisations.reached || organisations.status >= 500 || organisations.status == 429)
    return message(503, kUnavailable);
  if (organisations.status == 401) return message(401, kExpired);
  const json rows = json::parse(organisations.body, nullptr, false);
  if (organisations.status != 200 || !rows.is_array()) return message(503, kUnavailable);
  std::string role;
  std::string organisation_name;
  // The role comes from the caller's own list of organisations, not from the request. If no row
  // matches, it stays empty and the answer is 403.
  for (const auto& row : rows) {
    if (!row.is_object() || text_member(row, "organisation_id") != request.organisation_id) continue;
    role = text_member(row, "role");
    organisation_name = text_member(row, "organisation_name");
  }
  if (role.empty()) return message(403, "You do not have access to this workspace.");
  if (role != "owner" && role != "admin") return message(403, "Only workspace owners and administrators can invite people.");
  // An owner may invite any role on the list, an admin only planner, operator or viewer.
  if (role == "admin" && request.role == "admin")
    return message(403, "Only the workspace owner can invite administrators.");

  // Taken after the permission checks, so refused callers use up nothing, and before saving, so an
  // attempt counts even if saving or mailing then fails.
  if (!take_allowance(inviter_id)) {
    HttpAnswer busy = message(429, "Too many invitations in the last hour. Try again later.");
    busy.headers.emplace_back("Retry-After", "600");
    return busy;
  }

  const std::string invitation = json{{"target_organisation", request.organisation_id},
                                      {"email", request.email},
                                      {"role", request.role}}
                                     .dump();
  const AccountReply saved = accounts_(bearer, "/rest/v1/rpc/create_organisation_invitation", &invitation);
  if (!saved.reached || saved.status >= 500 || saved.status == 429) return message(503, kUnavailable);
  if (saved.status == 401) return message(401, kExpired);
  if (saved.status != 200) {
    // Only refusals that concern the request keep their status; a 409, for example, becomes 502.
    const unsigned status = saved.status == 400 || saved.status == 403 || saved.status == 404 ? saved.status : 502;
    return message(status, reason_of(saved.body, "The invitation could not be saved."));
  }
  // The invitation is saved by now, so an unreadable reply does not stop the mail: the id stays
  // empty and the expiry 0.
  const json saved_record = json::parse(saved.body, nullptr, false);
  const std::string invitation_id = saved_record.is_object() ? text_member(saved_record, "id") : std::string();

  InvitationMailFacts facts;
  facts.from_address = settings_.smtp.from_address;
  facts.from_name = settings_.smtp.from_name;
  facts.to_address = request.email;
  facts.organisation = organisation_name;
  facts.role = request.role;
  // The account's address is used only if it passes the same check as the recipient's; otherwise
  // the inviter is left empty.
  facts.inviter = is_plain_email(trimmed_lower(inviter_email)) ? trimmed_lower(inviter_email) : std::string();
  facts.expires_at_ms = saved_record.is_object() ? epoch_ms_of(text_member(saved_record, "expires_at")) : 0;
  facts.now_ms = now_ms_();
  const std::string domain = settings_.smtp.from_address.substr(settings_.smtp.from_address.find('@') + 1);
  facts.message_id = random_hex(16) + "@" + domain;
  // A failed mail does not undo the saved invitation, which is why the answer tells the inviter
  // that it can still be accepted.
  if (!mail_(request.email, compose_invitation_mail(facts))) {
    return message(502,
                   "Invitation saved, but the email could not be sent. They can still sign in with that email and "
                   "accept it in Settings.");
  }
  return answer(200, json{{"invitationId", invitation_id}, {"message", "Invitation emailed."}});
}

}  // namespace tavrelin::relay
