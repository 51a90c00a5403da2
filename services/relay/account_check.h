#pragma once
// Who may create rooms: the account service answers with the caller's
// organisations and roles (its list_my_organisations procedure, called with
// the caller's own access token).

#include <string>

#include "relay_routes.h"

namespace tavrelin::relay {

struct AccountServiceSettings {
  // The account service's https origin, without a trailing slash.
  std::string url;
  // Its public client key (the "apikey" header).
  std::string public_key;
  // A PEM file of authorities to trust instead of the system's (tests, or
  // a private authority); empty: the system's.
  std::string ca_file;
  long timeout_ms = 10000;
};

// One answer of the account service. `reached` is false when no HTTP
// answer came (unreachable, too slow, too large, refused option).
struct AccountReply {
  bool reached = false;
  long status = 0;
  std::string body;
};

// One call to the account service for the holder of `bearer` (the caller's
// own access token): GET without a body, POST with `body` as JSON. Follows
// no redirect and speaks only https.
AccountReply call_account_service(const AccountServiceSettings& settings, const std::string& bearer,
                                  const std::string& path, const std::string* body);

// True when `bearer` can go on a header line as it is.
inline bool is_header_safe_token(const std::string& bearer) {
  if (bearer.empty()) return false;
  for (unsigned char c : bearer)
    if (c < 0x21 || c == 0x7f) return false;
  return true;
}

// Owners, administrators and operators run events; planners and viewers
// may not create rooms.
bool role_may_create_rooms(const std::string& role);

// The verdict for the account service's answer (status and body) to the
// organisation list. An unknown organisation counts as a refused role.
CreationVerdict verdict_for(long status, const std::string& body, const std::string& organisation);

// Asks the account service; a failed exchange counts as Unavailable.
CreationVerdict check_with_account_service(const AccountServiceSettings& settings, const std::string& bearer,
                                           const std::string& organisation);

}  // namespace tavrelin::relay
