#pragma once
// The account service's configuration file (JSON); see docs/account-service.md.

#include <cstdint>
#include <string>

#include "server.h"
#include "service.h"

namespace tavrelin::accounts {

struct ServerConfig {
  std::string listenAddress = "127.0.0.1";
  std::uint16_t port = 8443;
  TlsFiles tls;
  // "sqlite:<file>" or a PostgreSQL connection string.
  std::string database;
  int threads = 4;
  ServiceSettings service;
};

// Throws std::runtime_error with a readable sentence for a missing file,
// bad JSON, or a missing required setting. Relative paths are taken from
// the folder of the file.
ServerConfig loadConfig(const std::string& path);

}  // namespace tavrelin::accounts
