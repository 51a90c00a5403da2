#pragma once
// The relay's configuration file (JSON); see docs/relay.md.

#include <cstdint>
#include <string>

#include "account_check.h"
#include "room_directory.h"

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
};

// Throws std::runtime_error with a readable sentence for a missing file, bad
// JSON or a missing or wrong setting. Relative paths are taken from the
// file's folder.
RelayConfig load_config(const std::string& path);

// The same checks on a parsed file (`folder` resolves relative paths).
RelayConfig config_from_json(const nlohmann::json& file, const std::string& folder);

}  // namespace tavrelin::relay
