// smtp_standin: the tests' SMTP server as a program, for the browser and
// real-app tests. Usage: smtp_standin --folder <dir> [--port <n>]
// Each accepted message becomes <dir>/<n>.json ({from, to, auth, data});
// "smtp stand-in listening on 127.0.0.1:<port>" goes to standard error.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "smtp_standin.h"

int main(int argc, char** argv) {
  std::string folder;
  unsigned port = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--folder") folder = argv[i + 1];
    else if (option == "--port") port = static_cast<unsigned>(std::stoul(argv[i + 1]));
  }
  if (folder.empty()) {
    std::cerr << "Usage: smtp_standin --folder <dir> [--port <n>]\n";
    return 2;
  }
  std::filesystem::create_directories(folder);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::mutex mutex;
  int count = 0;
  tavrelin::testing::SmtpStandIn server(static_cast<std::uint16_t>(port), [&](const tavrelin::testing::ReceivedMail& mail) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto name = std::filesystem::path(folder) / (std::to_string(++count) + ".json");
    const auto partial = name.string() + ".part";
    {
      std::ofstream out(partial, std::ios::binary);
      out << nlohmann::json{{"from", mail.from}, {"to", mail.to}, {"auth", mail.auth}, {"data", mail.data}}.dump();
    }
    std::filesystem::rename(partial, name);
  });
  std::cerr << "smtp stand-in listening on 127.0.0.1:" << server.port() << std::endl;
  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  return 0;
}
