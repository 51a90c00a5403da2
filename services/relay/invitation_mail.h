#pragma once
// The team invitation e-mail: plain text in British English, built from
// facts the relay has checked. Every text that came from a person (the
// organisation name, the inviter's address) goes in as plain text with its
// control characters removed; header values that may hold more than ASCII
// are encoded, so nothing can add a header line.

#include <cstdint>
#include <string>

namespace tavrelin::relay {

struct InvitationMailFacts {
  std::string from_address;   // checked address the relay sends from
  std::string from_name;      // display name of the sender ("Tavrelin")
  std::string to_address;     // checked invitee address
  std::string organisation;   // the workspace's name, as the account service holds it
  std::string role;           // admin, planner, operator or viewer
  std::string inviter;        // the inviting account's e-mail address (may be empty)
  std::int64_t expires_at_ms = 0;  // when the invitation expires; 0 when unknown
  std::int64_t now_ms = 0;
  std::string message_id;     // unique, without angle brackets
};

// The whole message: header lines, an empty line and the body, CRLF line ends.
std::string compose_invitation_mail(const InvitationMailFacts& facts);

// Control characters (CR and LF included) removed, spaces collapsed and
// trimmed: a person's text fit to stand in a line of the message.
std::string one_line(const std::string& text);

// "=?UTF-8?B?...?=" when `text` holds more than printable ASCII, else the text.
std::string encoded_header_text(const std::string& text);

// "16 December 2026" (UTC).
std::string long_date_utc(std::int64_t epoch_ms);

}  // namespace tavrelin::relay
