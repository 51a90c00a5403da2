// Starts a private PostgreSQL cluster for the suite (unless
// TAVRELIN_TEST_POSTGRES names one), runs every test, stops the cluster.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "crypto.h"
#include "service_fixture.h"

namespace accounts_testing = tavrelin::accounts::testing;

namespace {

// Binding to port 0 makes the kernel pick a free loopback port, which getsockname then reads back.
// The value is converted from network byte order.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// GoogleTest owns this environment and runs SetUp before the first test and TearDown after the
// last, so the connection string is ready for every fixture.
class PostgresCluster : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const char* given = std::getenv("TAVRELIN_TEST_POSTGRES")) {
      // Returning here leaves `folder_` empty, which tells TearDown that there is no cluster of
      // its own to stop.
      accounts_testing::postgresConnection() = given;
      return;
    }
    folder_ = accounts_testing::scratchFolder() / "pg";
    const std::string command = std::string(TAVRELIN_ACCOUNTS_TEST_SCRIPTS) + "/postgres_cluster.sh start '" +
                                folder_.string() + "' " + std::to_string(freePort());
    FILE* out = ::popen(command.c_str(), "r");
    // Each line read overwrites the one before, so the script's last line of output becomes the
    // connection string.
    std::array<char, 512> line{};
    std::string connection;
    while (out && std::fgets(line.data(), line.size(), out)) connection = line.data();
    const int status = out ? ::pclose(out) : -1;
    while (!connection.empty() && (connection.back() == '\n' || connection.back() == '\r')) connection.pop_back();
    // On failure the string stays empty, and the PostgreSQL cases then fail with their own message
    // in `ServiceTest::SetUp`.
    if (status == 0) accounts_testing::postgresConnection() = connection;
  }
  void TearDown() override {
    if (!folder_.empty()) {
      const std::string command =
          std::string(TAVRELIN_ACCOUNTS_TEST_SCRIPTS) + "/postgres_cluster.sh stop '" + folder_.string() + "'";
      std::system(command.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(accounts_testing::scratchFolder(), ec);
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Crypto has to be ready before any test runs; otherwise the program exits with 1.
  if (!tavrelin::accounts::initialiseCrypto()) return 1;
  ::testing::AddGlobalTestEnvironment(new PostgresCluster);
  return RUN_ALL_TESTS();
}
