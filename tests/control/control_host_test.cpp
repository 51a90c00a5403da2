// The remote control as the app sees it: the native commands, the settings
// file and the listener they start, restart and stop.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/asio.hpp>

#include <atomic>

#include "control/control_host.h"
#include "fake_page.h"
#include "loopback_client.h"
#include "temp_folder.h"

namespace tavrelin::control {
namespace {

using namespace std::chrono_literals;
using collaboration::testing::http_request;
using collaboration::testing::Peer;
using tavrelin::testing::readFile;
using tavrelin::testing::TempFolder;
using tavrelin::testing::writeFile;
namespace http = boost::beast::http;

// Drives a real ControlHost through its commands, then checks the answers, the settings file on
// disk and what the listener does over HTTP and sockets. Tests that need a host get it from
// make_host(), which ties the commands to that host on the shared dispatcher and starts it; they
// then change settings through call(). A refused command comes back as null, with its sentence
// left in last_error_. The listener has no state to serve until one is published, so tests that
// expect a 200 publish one first.
class ControlHostTest : public ::testing::Test {
 protected:
  // With any_port the listener binds port 0, so the system picks a free one while the port in the
  // settings is still saved and reported. Tests can then use fixed numbers such as 47300 without
  // colliding. Pass false when the configured port itself has to be bound.
  std::unique_ptr<ControlHost> make_host(bool any_port = true) {
    ControlHostOptions options;
    options.settings_file = file_;
    options.network_address = [] { return std::string("192.0.2.7"); };
    if (any_port) options.bind_port_override = 0;
    auto host = std::make_unique<ControlHost>(options);
    registerControlCommands(dispatcher_, *host);
    host->start();
    return host;
  }

  // A failure becomes null and its sentence goes to last_error_, which a success clears. Check
  // last_error_ before the next call, since each call overwrites it.
  Json call(const std::string& name, const Json& args = Json::object()) {
    auto outcome = dispatcher_.callAndWait(name, args);
    last_error_ = outcome.ok ? std::string() : outcome.error;
    return outcome.ok ? outcome.value : Json(nullptr);
  }

  // Gives 0 instead of an HTTP status when nothing answers on the port.
  unsigned state_status(std::uint16_t port, const std::string& key) {
    return http_request(port, "/v1/state", http::verb::get, {{"x-tavrelin-key", key}}).status;
  }

  TempFolder folder_;
  // Built from folder_, so it has to stay declared after it. The config folder does not exist yet:
  // the first save has to create it.
  std::filesystem::path file_ = folder_ / "config" / "remote-control.json";
  // Runs the work at once on the thread that hands it over, so callAndWait() needs no event loop
  // in these tests.
  CommandDispatcher dispatcher_{[](std::function<void()> work) { work(); }};
  std::string last_error_;
};

TEST_F(ControlHostTest, OffByDefaultWithNothingListening) {
  auto host = make_host();
  const Json settings = call("get_control_settings");
  // Comparing the dumped text pins the order of the fields as well as their values.
  EXPECT_EQ(settings.dump(),
            R"({"enabled":false,"port":47290,"allowNetwork":false,"key":"","listening":false,"error":null,"addresses":[]})");
  EXPECT_FALSE(std::filesystem::exists(file_)) << "nothing is written until the operator changes something";
}

TEST_F(ControlHostTest, EnablingMakesAKeySavesPrivatelyAndListensOnLoopback) {
  auto host = make_host();
  host->page().publish_state(R"({"revision":1})");
  const Json on = call("set_control_settings", {{"enabled", true}, {"port", 47300}, {"allowNetwork", false}});
  ASSERT_FALSE(on.is_null()) << last_error_;
  EXPECT_EQ(on["enabled"], true);
  EXPECT_EQ(on["port"], 47300);
  EXPECT_EQ(on["listening"], true);
  EXPECT_TRUE(on["error"].is_null());
  const std::string key = on["key"];
  EXPECT_TRUE(is_well_formed_key(key));
  // The port the system picked, not the 47300 of the settings; the addresses have to name the one
  // that really listens.
  const auto port = host->listening_port();
  EXPECT_EQ(on["addresses"], Json::array({"http://127.0.0.1:" + std::to_string(port)}));
  EXPECT_EQ(state_status(port, key), 200);

  struct stat info {};
  ASSERT_EQ(::stat(file_.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode. What is left must be read and write for the
  // owner and nothing for anyone else, because the file holds the key.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const auto saved = Json::parse(readFile(file_));
  EXPECT_EQ(saved["key"], key);
  EXPECT_EQ(saved["enabled"], true);
  EXPECT_EQ(saved["port"], 47300);

  // Allowing the network restarts the listener and adds this computer's
  // network address; the key stays.
  const Json network = call("set_control_settings", {{"allowNetwork", true}});
  EXPECT_EQ(network["key"], key);
  // Read again because the restarted listener binds port 0 anew and may get another number.
  const auto network_port = std::to_string(host->listening_port());
  EXPECT_EQ(network["addresses"],
            Json::array({"http://127.0.0.1:" + network_port, "http://192.0.2.7:" + network_port}));

  const Json off = call("set_control_settings", {{"enabled", false}});
  EXPECT_EQ(off["listening"], false);
  EXPECT_EQ(off["addresses"], Json::array());
  EXPECT_EQ(off["key"], key) << "switching off keeps the key for next time";
  EXPECT_EQ(state_status(port, key), 0u) << "nothing listens any more";
}

TEST_F(ControlHostTest, SettingsSurviveARestartAndListenAtOnce) {
  std::string key;
  {
    // The block ends this host before the next one starts, so the key can reach the second host
    // through the file alone.
    auto host = make_host();
    key = call("set_control_settings", {{"enabled", true}})["key"];
  }
  auto again = make_host();
  const Json settings = call("get_control_settings");
  EXPECT_EQ(settings["key"], key);
  EXPECT_EQ(settings["listening"], true);
}

TEST_F(ControlHostTest, WrongArgumentsAreRefusedAndChangeNothing) {
  auto host = make_host();
  const Json before = call("get_control_settings");
  // The ports fail by range (80, and 65536, one above the highest port number) or by type (a
  // string, a fraction). The last two cases are not objects at all.
  const std::vector<std::pair<Json, std::string>> wrong{
      {Json{{"port", 80}}, kPortNotValid},
      {Json{{"port", 65536}}, kPortNotValid},
      {Json{{"port", "47290"}}, kPortNotValid},
      {Json{{"port", 47290.5}}, kPortNotValid},
      {Json{{"enabled", "yes"}}, kSettingsNotValid},
      {Json{{"allowNetwork", 1}}, kSettingsNotValid},
      {Json::array(), kSettingsNotValid},
      {Json(nullptr), kSettingsNotValid},
  };
  for (const auto& [args, sentence] : wrong) {
    SCOPED_TRACE(args.dump());
    EXPECT_TRUE(call("set_control_settings", args).is_null());
    EXPECT_EQ(last_error_, sentence);
  }
  // Compares the whole answer, so a refused command may not have applied part of its arguments
  // either.
  EXPECT_EQ(call("get_control_settings"), before);
}

TEST_F(ControlHostTest, NewKeyStopsTheOldOneAndClosesItsSockets) {
  auto host = make_host();
  host->page().publish_state(R"({"revision":1})");
  const std::string old_key = call("set_control_settings", {{"enabled", true}})["key"];
  const auto port = host->listening_port();
  auto socket = Peer::open(port, "/v1/events", nullptr, "127.0.0.1", {{"x-tavrelin-key", old_key}});
  ASSERT_TRUE(socket);
  // Waits for the current state, so the socket is known to be served before the key changes under
  // it.
  ASSERT_TRUE(socket->receive());

  const Json renewed = call("regenerate_control_key");
  const std::string new_key = renewed["key"];
  EXPECT_NE(new_key, old_key);
  EXPECT_TRUE(is_well_formed_key(new_key));
  EXPECT_TRUE(socket->wait_for_end());
  // Asks on the port from before the renewal: the listener keeps running there and merely stops
  // accepting the old key.
  EXPECT_EQ(state_status(port, old_key), 401);
  EXPECT_EQ(state_status(port, new_key), 200);
  EXPECT_EQ(Json::parse(readFile(file_))["key"], new_key);
}

TEST_F(ControlHostTest, AFileThatCannotBeSavedChangesNothing) {
  auto host = make_host();
  const std::string key = call("set_control_settings", {{"enabled", true}})["key"];
  // The configuration folder turns into something no file can be written in.
  std::filesystem::remove_all(file_.parent_path());
  // A plain file where the folder should be makes saving fail even for root, whom permission bits
  // would not stop.
  writeFile(file_.parent_path(), "not a folder");

  EXPECT_TRUE(call("regenerate_control_key").is_null());
  EXPECT_EQ(last_error_, kSettingsNotSaved);
  EXPECT_TRUE(call("set_control_settings", {{"enabled", false}}).is_null());
  EXPECT_EQ(last_error_, kSettingsNotSaved);
  const Json now = call("get_control_settings");
  EXPECT_EQ(now["key"], key) << "a key that was not saved would come back as the old one at the next start";
  // The refused command asked to switch off. Saving comes first, so the failed save leaves the
  // listener running too.
  EXPECT_EQ(now["listening"], true);
}

TEST_F(ControlHostTest, CorruptFilesFallBackToDefaultsKeepingAReadableKey) {
  const std::string key = generate_key();
  struct Case {
    std::string text;
    bool keeps_key;
    bool enabled;
    int port;
  };
  // Fields fall back one by one while the text is valid JSON: the first case loses its port but
  // stays enabled. The second lacks its closing brace, so 50000 is lost and just the key is
  // recovered from the text. The third says enabled but has no usable key, so it loads as off with
  // port 50000. The garbage starts with a zero byte, hence its explicit length of 10.
  const std::vector<Case> cases{
      {R"({"enabled":true,"port":"x","allowNetwork":"maybe","key":")" + key + R"("})", true, true, 47290},
      {R"({"enabled":true,"port":50000,"allowNetwork":false,"key":")" + key + R"(")", true, false, 47290},
      {R"({"enabled":true,"port":50000,"key":"short"})", false, false, 50000},
      {std::string("\x00\xff garbage", 10), false, false, 47290},
      {R"([1,2,3])", false, false, 47290},
      {"", false, false, 47290},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::filesystem::create_directories(file_.parent_path());
    writeFile(file_, c.text);
    const ControlSettings settings = load_settings(file_);
    EXPECT_EQ(settings.key, c.keeps_key ? key : std::string());
    EXPECT_EQ(settings.enabled, c.enabled);
    EXPECT_EQ(settings.port, c.port);
    EXPECT_FALSE(settings.allowNetwork);
  }
}

TEST_F(ControlHostTest, ABusyPortIsReportedAndRetriedWhenSwitchedOnAgain) {
  boost::asio::io_context io;
  auto squatter = std::make_unique<boost::asio::ip::tcp::acceptor>(
      io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
  const int busy = squatter->local_endpoint().port();
  // A low port could be refused as a setting, as 80 is, before any attempt to bind it.
  ASSERT_GE(busy, 1024);
  // Binds the configured port; with the override the two would not collide.
  auto host = make_host(false);
  const Json refused = call("set_control_settings", {{"enabled", true}, {"port", busy}});
  EXPECT_EQ(refused["listening"], false);
  EXPECT_EQ(refused["error"], "Port " + std::to_string(busy) + " is already in use.");
  EXPECT_EQ(refused["enabled"], true) << "the operator's choice is kept";

  squatter.reset();
  // The setting was already on, so sending the same value again has to be enough to retry.
  const Json retried = call("set_control_settings", {{"enabled", true}});
  EXPECT_EQ(retried["listening"], true);
  EXPECT_TRUE(retried["error"].is_null());
  EXPECT_EQ(host->listening_port(), busy);
}

TEST_F(ControlHostTest, PageAnswersReachAControllerThroughTheHost) {
  auto host = make_host();
  testing::FakePage page(host->page());
  page.push();
  const std::string key = call("set_control_settings", {{"enabled", true}})["key"];
  auto reply = http_request(host->listening_port(), "/v1/adjust", http::verb::post, {{"x-tavrelin-key", key}},
                            "127.0.0.1", R"({"seconds":120})");
  ASSERT_EQ(reply.status, 200) << reply.body;
  // The fake page puts the arguments it received into its state, so 120 here has gone from the
  // controller to the page and back.
  EXPECT_EQ(Json::parse(reply.body)["state"]["args"]["seconds"], 120);
  host->shutdown();
  EXPECT_EQ(host->listening_port(), 0);
}

TEST_F(ControlHostTest, ThePageIsToldWhereToPublishAsTheListenerStartsMovesAndStops) {
  auto host = make_host();
  std::atomic<int> told{0};
  // Registered while the listener is off, so the count starts with the first switch-on.
  host->page().on_listening_changed([&] { ++told; });
  EXPECT_EQ(host->page().page_access().port, 0);

  call("set_control_settings", {{"enabled", true}});
  const auto on = host->page().page_access();
  EXPECT_EQ(on.port, host->listening_port());
  EXPECT_TRUE(is_well_formed_key(on.key));
  // Checked without waiting: the page has to be told before the command returns.
  EXPECT_EQ(told, 1);
  ASSERT_TRUE(host->page().publish_state(R"({"revision":7})"));
  EXPECT_TRUE(Peer::open(on.port, "/v1/page?key=" + on.key)) << "the page's socket opens with the key it is given";

  // Another port: told again, same key for the whole run.
  call("set_control_settings", {{"allowNetwork", true}});
  call("set_control_settings", {{"port", 47311}});
  // One was counted before these two changes, so at least one of them has to tell the page again;
  // the exact number is left open.
  EXPECT_GE(told, 2);
  EXPECT_EQ(host->page().page_access().key, on.key);

  call("set_control_settings", {{"enabled", false}});
  const auto off = host->page().page_access();
  // Port 0 tells the page that there is nowhere to publish.
  EXPECT_EQ(off.port, 0);
  EXPECT_TRUE(off.key.empty());
  EXPECT_EQ(off.revision, 7) << "a page publishing again goes on above this";
  EXPECT_FALSE(host->page().latest_state()) << "a stale state is not served after a restart";
  const int before = told;
  call("set_control_settings", {{"enabled", true}});
  EXPECT_EQ(told, before + 1);
}

}  // namespace
}  // namespace tavrelin::control
