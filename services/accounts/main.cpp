// tavrelin-accounts: the account service for Tavrelin desktop apps.
// Usage: tavrelin-accounts --config <file.json>

#include <csignal>
#include <iostream>
#include <mutex>
#include <thread>

#include "config.h"

using namespace tavrelin::accounts;

int main(int argc, char** argv) {
  std::string configPath;
  // The loop stops one short of the last argument so that argv[i + 1] is there to read: a trailing
  // "--config" without a value leaves the path empty and ends in the usage text.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--config") configPath = argv[i + 1];
  }
  if (configPath.empty()) {
    std::cerr << "Usage: tavrelin-accounts --config <file.json>\n";
    return 2;
  }
  if (!initialiseCrypto()) {
    std::cerr << "The account service could not start its cryptography library.\n";
    return 1;
  }
  // Wait for the stop signals on a thread of our own.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // New threads inherit the mask of the thread that creates them, so this must come before the
  // server starts its workers; otherwise SIGINT or SIGTERM could end the process instead of waking
  // sigwait below.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    const ServerConfig config = loadConfig(configPath);
    std::shared_ptr<Database> db = openDatabase(config.database);
    db->migrate();
    // The log callback keeps a reference to this mutex, so it is declared before the service and
    // outlives it.
    std::mutex logMutex;
    AccountService service(db, config.service, [&](const std::string& line) {
      std::lock_guard lock(logMutex);
      std::cerr << line << std::endl;
    });
    HttpsServer server(service, config.tls, config.listenAddress, config.port, config.threads);
    server.start();
    std::cerr << "tavrelin-accounts listening on https://" << config.listenAddress << ":" << server.port() << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
