// tavrelin-relay: internet rooms for Tavrelin (participant pages and the
// WebSocket relay). Usage: tavrelin-relay --config <file.json>

#include <csignal>
#include <iostream>

#include "relay_config.h"
#include "relay_service.h"

using namespace tavrelin::relay;

int main(int argc, char** argv) {
  std::string config_path;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--config") config_path = argv[i + 1];
  if (config_path.empty()) {
    std::cerr << "Usage: tavrelin-relay --config <file.json>\n";
    return 2;
  }
  // Wait for the stop signals on this thread; the listener's threads never
  // see them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  try {
    const RelayConfig config = load_config(config_path);
    RelayService relay(config);
    std::cerr << "tavrelin-relay listening on " << (config.certificate.empty() ? "http" : "https") << "://"
              << config.listen_address << ":" << relay.port() << ", links on " << relay.public_url() << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    relay.stop();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
