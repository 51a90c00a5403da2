/*
 * Builds the complete invitation message as one string, headers first and body after.
 * compose_invitation_mail passes people's text through one_line before it reaches a line of the
 * message, and header text that may hold more than ASCII through encoded_header_text, which uses
 * base64. Dates are worked out in UTC from milliseconds since 1970. The functions share no state,
 * and the result depends on the facts alone.
 */
#include "invitation_mail.h"

#include <array>
#include <ctime>

namespace tavrelin::relay {

namespace {

// Three bytes become four digits of 6 bits each, and a rest of one or two bytes is padded with
// '='. "Hi" has two: 0x48 0x69 gives the digits 18, 6 and 36, so "SGk=". The casts to unsigned
// char keep bytes from 0x80 up from turning negative and spoiling the other bits.
std::string base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {kDigits[(v >> 18) & 63], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
  }
  // After the loop i stands at the first byte not yet encoded; when the length is a multiple of
  // three, neither branch runs.
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kDigits[(v >> 18) & 63], kDigits[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {kDigits[(v >> 18) & 63], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], '='};
  }
  return out;
}

// Milliseconds are dropped: 0 gives "Thu, 01 Jan 1970 00:00:00 +0000". The day and month names
// follow the process locale, so they are English as long as it stays the default one.
std::string rfc5322_date(std::int64_t epoch_ms) {
  const std::time_t seconds = static_cast<std::time_t>(epoch_ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  std::array<char, 64> text{};
  std::strftime(text.data(), text.size(), "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return text.data();
}

// An unknown role reads as a viewer, the least it could promise. role_name falls back the same
// way, and the two must agree because they stand next to each other in the mail.
const char* role_sentence(const std::string& role) {
  if (role == "admin") return "As an administrator you can manage people, settings and event data.";
  if (role == "planner") return "As a planner you can create and edit synced programmes.";
  if (role == "operator") return "As an operator you can run live events and collaboration rooms.";
  return "As a viewer you can view shared programmes and team information.";
}

const char* role_name(const std::string& role) {
  if (role == "admin") return "an administrator";
  if (role == "planner") return "a planner";
  if (role == "operator") return "an operator";
  return "a viewer";
}

}  // namespace

std::string one_line(const std::string& text) {
  std::string out;
  bool space = false;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || c == ' ') {
      // A blank is only noted here and written before the next visible character, so runs shrink
      // to one space and none is left at either end: " a\r\n b " becomes "a b".
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += static_cast<char>(c);
  }
  return out;
}

std::string encoded_header_text(const std::string& text) {
  // Line breaks go before the encoding, so they cannot hide inside the base64 either. "Zoë" in
  // UTF-8 becomes "=?UTF-8?B?Wm/Dqw==?=".
  const std::string line = one_line(text);
  for (unsigned char c : line)
    if (c >= 0x7f) return "=?UTF-8?B?" + base64(line) + "?=";
  return line;
}

std::string long_date_utc(std::int64_t epoch_ms) {
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  const std::time_t seconds = static_cast<std::time_t>(epoch_ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  // tm_mon counts from 0 and so indexes the table directly; tm_year counts from 1900, so 126
  // stands for 2026.
  return std::to_string(utc.tm_mday) + " " + kMonths[utc.tm_mon] + " " + std::to_string(utc.tm_year + 1900);
}

std::string compose_invitation_mail(const InvitationMailFacts& facts) {
  const std::string organisation = one_line(facts.organisation).empty() ? "a Tavrelin workspace" : one_line(facts.organisation);
  const std::string inviter = one_line(facts.inviter);
  // The name is quoted so that a comma or bracket in it cannot read as an address.
  std::string from_name = encoded_header_text(facts.from_name);
  // An encoded word must stay outside quotes, or mail programs would show it undecoded.
  if (from_name.rfind("=?", 0) != 0) {
    std::string quoted;
    for (char c : from_name)
      if (c != '"' && c != '\\') quoted += c;
    from_name = "\"" + quoted + "\"";
  }
  std::string mail;
  // Writes the value as it comes. The addresses and the message id are not cleaned here, so the
  // caller must have checked them for line breaks.
  const auto header = [&](const std::string& name, const std::string& value) { mail += name + ": " + value + "\r\n"; };
  header("From", from_name + " <" + facts.from_address + ">");
  header("To", "<" + facts.to_address + ">");
  header("Subject", encoded_header_text("You are invited to join " + organisation + " on Tavrelin"));
  header("Date", rfc5322_date(facts.now_ms));
  header("Message-ID", "<" + facts.message_id + ">");
  header("MIME-Version", "1.0");
  header("Content-Type", "text/plain; charset=utf-8");
  // The body may hold names in UTF-8 and is sent unencoded.
  header("Content-Transfer-Encoding", "8bit");
  header("Auto-Submitted", "auto-generated");
  // The empty line ends the headers; a header added after this point would become body text.
  mail += "\r\n";

  const auto line = [&](const std::string& text) { mail += text + "\r\n"; };
  line("Hello,");
  line("");
  line((inviter.empty() ? std::string("You have") : inviter + " has") + " invited you to join the workspace \"" +
       organisation + "\" on Tavrelin as " + role_name(facts.role) + ".");
  line(role_sentence(facts.role));
  line("");
  line("What to do next:");
  line("1. Open Tavrelin on your computer.");
  line("2. Sign in with this email address (" + facts.to_address +
       "). If you do not have an account yet, choose \"Sign up\" and create one with this address.");
  line("3. Open Settings. The invitation is listed under Invitations: choose \"Accept invitation\".");
  line("");
  // Without a known expiry the sentence is left out, so that no date in 1970 appears.
  if (facts.expires_at_ms > 0) {
    line("The invitation expires on " + long_date_utc(facts.expires_at_ms) + ".");
    line("");
  }
  line("If you did not expect this invitation, you can ignore this email: nothing changes until you accept it.");
  line("");
  line("Tavrelin");
  return mail;
}

}  // namespace tavrelin::relay
