/*
 * Applies the protocol options to a context the caller owns, then loads the certificate and key
 * files into it.
 */
#include "server_tls.h"

#include <boost/asio/ssl.hpp>

namespace tavrelin::services {

namespace ssl = boost::asio::ssl;

void configure_server_tls(ssl::context& context, const std::string& certificate_chain, const std::string& private_key) {
  context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                      ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
  // Loaded before the key, so that OpenSSL can refuse a key that does not match.
  context.use_certificate_chain_file(certificate_chain);
  context.use_private_key_file(private_key, ssl::context::pem);
}

}  // namespace tavrelin::services
