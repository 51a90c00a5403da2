#pragma once
// The relay's configuration file (JSON); see docs/relay.md.

#include <cstdint>
#include <string>
#include <vector>

#include "account_check.h"
#include "room_directory.h"
#include "team_invitations.h"

namespace tavrelin::relay {

struct RelayConfig {
  std::string listen_address = "127.0.0.1";
  std::uint16_t port = 8444;
  // Both set: the relay speaks TLS itself. Both empty: plain HTTP, for a
  // relay behind a reverse proxy that ends TLS.
  std::string certificate;
  std::string private_key;
  // The origin participants reach the relay by ("https://relay.example.org").
  // Empty only for a relay that listens on loopback: then its own address.
  std::string public_url;
  unsigned io_threads = 0;  // 0: one per core
  unsigned account_threads = 4;
  DirectorySettings rooms;
  AccountServiceSettings accounts;
  // Team invitation e-mails (SMTP) and how many one account may send.
  InvitationSettings invitations;
  // Browser origins allowed to call the relay's invitation route (CORS).
  std::vector<std::string> allowed_origins{"tavrelin://localhost"};
};

// Throws std::runtime_error with a readable sentence for a missing file, bad
// JSON or a missing or wrong setting. Relative paths are taken from the
// file's folder.
// The SMTP password comes from `smtp_password`, else from the environment
// variable named by `smtp_password_env` (TAVRELIN_RELAY_SMTP_PASSWORD when
// not named).
RelayConfig load_config(const std::string& path);

// The same checks on a parsed file (`folder` resolves relative paths).
RelayConfig config_from_json(const nlohmann::json& file, const std::string& folder);

}  // namespace tavrelin::relay
