#pragma once
// POST /v1/team/invitations: an owner or administrator invites someone to
// their organisation. The relay asks the account service who the caller is
// and what role they hold (never trusting the request body for either),
// has the account service save the invitation with the caller's own token,
// and e-mails the invitee through the configured SMTP server.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "account_check.h"
#include "collaboration/routes.h"
#include "smtp_sender.h"

namespace tavrelin::relay {

struct InvitationRequest {
  std::string organisation_id;
  std::string email;  // trimmed, lower case
  std::string role;
};

// One plain address: a dot-atom local part, "@", and a host name of at
// least two labels. Nothing that could end a header line or name a second
// recipient (no spaces, control characters, commas, brackets or quotes).
bool is_plain_email(std::string_view address);

// Roles an invitation may give.
bool is_invitable_role(const std::string& role);

// The checked body, or the sentence that says what is wrong with it.
struct ParsedInvitation {
  std::optional<InvitationRequest> request;
  std::string problem;
};
ParsedInvitation parse_invitation_request(std::string_view body);

struct InvitationSettings {
  SmtpSettings smtp;
  // Invitations one account may send per hour.
  unsigned per_hour = 20;
};

// Calls the account service for the holder of `bearer`: GET when `body` is
// null, else POST with that JSON.
using AccountCall =
    std::function<AccountReply(const std::string& bearer, const std::string& path, const std::string* body)>;
// Sends one message to one address; true once the server accepted it.
using MailSend = std::function<bool(const std::string& to, const std::string& message)>;

class InvitationDesk {
 public:
  InvitationDesk(InvitationSettings settings, AccountCall accounts, MailSend mail,
                 std::function<std::int64_t()> now_ms = {});

  // The whole exchange; may wait on the account service and the mail server.
  collaboration::HttpAnswer handle(const std::string& authorization, std::string_view body);

 private:
  // False when `inviter` sent `per_hour` invitations within the last hour.
  bool take_allowance(const std::string& inviter);

  InvitationSettings settings_;
  AccountCall accounts_;
  MailSend mail_;
  std::function<std::int64_t()> now_ms_;
  std::mutex mutex_;
  std::map<std::string, std::deque<std::int64_t>> sent_;
};

}  // namespace tavrelin::relay
