#pragma once
// A real relay on loopback, checking room creation with a real account
// service (SQLite, over TLS with a test authority) on loopback.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "collaboration/clock.h"
#include "relay_service.h"
#include "server.h"
#include "service.h"

namespace tavrelin::relay::testing {

using nlohmann::json;

inline const std::string kPublicKey = "tvl_pub_test_0123456789abcdefghijklmnopqrstu";

// The work folder of this test program (certificates, databases).
std::filesystem::path work_folder();
// The test authority's folder: ca.pem, server.pem, server-key.pem.
std::filesystem::path test_authority();

struct Reply {
  long status = 0;
  std::string body;
};

// One HTTPS request to the account service, trusting the test authority.
Reply account_call(std::uint16_t port, const std::string& path, const json& body, const std::string& token = {});

class RelayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // (Re)starts the relay with `change` applied to its configuration.
  void start_relay(const std::function<void(RelayConfig&)>& change = {});

  struct Account {
    std::string access;
    std::string organisation;  // the one the sign-up created (owner)
  };
  Account sign_up(const std::string& email);
  // Makes `member` a `role` of `owner`'s organisation.
  void add_member(const Account& owner, const std::string& email, const Account& member, const std::string& role);

  std::string relay_url() const { return "http://127.0.0.1:" + std::to_string(relay->port()); }
  // Creates a room through the app's own command code.
  json create_room(const Account& account, const std::string& organisation);

  std::shared_ptr<collaboration::ShiftableClock> clock = std::make_shared<collaboration::ShiftableClock>();
  std::atomic<std::int64_t> account_clock_offset_ms{0};
  std::unique_ptr<accounts::AccountService> accounts_service;
  std::unique_ptr<accounts::HttpsServer> accounts_server;
  std::uint16_t accounts_port = 0;
  RelayConfig config;
  std::unique_ptr<RelayService> relay;
};

// The path and query of a URL ("http://host:1/r/x?y" -> "/r/x?y").
std::string path_of(const std::string& url);

}  // namespace tavrelin::relay::testing
