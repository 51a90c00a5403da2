#pragma once
// The TLS settings every Tavrelin service listens with: TLS 1.2 or newer,
// a PEM certificate chain and its private key.

#include <string>

namespace boost::asio::ssl {
class context;
}

namespace tavrelin::services {

// Loads the chain and the key into `context` and turns off the old
// protocol versions. Throws std::exception when a file cannot be used.
void configure_server_tls(boost::asio::ssl::context& context, const std::string& certificate_chain,
                          const std::string& private_key);

}  // namespace tavrelin::services
