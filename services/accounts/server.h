#pragma once
// The account service's HTTPS listener (Boost.Beast over OpenSSL). Each
// connection reads one request at a time with a time limit, hands it to the
// AccountService and writes the answer.

#include <cstdint>
#include <memory>
#include <string>

#include "service.h"

namespace tavrelin::accounts {

struct TlsFiles {
  std::string certificateChain;
  std::string privateKey;
};

class HttpsServer {
 public:
  // Binds at once; throws std::runtime_error with a readable sentence when
  // the certificate, key or address cannot be used. Port 0 picks a free port.
  HttpsServer(AccountService& service, const TlsFiles& tls, const std::string& address, std::uint16_t port,
              int threads = 4);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  std::uint16_t port() const;
  // Starts the worker threads and returns.
  void start();
  // Stops accepting, closes connections and joins the threads.
  void stop();
  // Blocks until stop() (from a signal handler thread, for example).
  void wait();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrelin::accounts
