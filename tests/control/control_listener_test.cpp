// The real listener on loopback, with a fake page behind it: every action
// over HTTP, WebSocket and OSC, and what hostile or careless controllers get.

#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <array>
#include <fstream>
#include <set>

#include "collaboration/collaboration_host.h"
#include "control/control_listener.h"
#include "control/http_routes.h"
#include "fake_page.h"
#include "loopback_client.h"
#include "osc_builder.h"

namespace tavrelin::control {
namespace {

using namespace std::chrono_literals;
using collaboration::testing::http_request;
using collaboration::testing::Peer;
using nlohmann::json;
using testing::FakePage;
using testing::osc_packet;
using testing::OscArg;
namespace http = boost::beast::http;

using Headers = std::vector<std::pair<std::string, std::string>>;

// Runs a real ControlListener on loopback and checks what controllers and the page get from it.
// Requests go in over HTTP, WebSocket or OSC, pass the key and limit checks, and reach page_
// through link_; its answers and pushed states come back the same way. SetUp() starts a listener
// with default limits, and a test that needs others calls start() again, which keeps the link, the
// key and the page. Actions are refused until the page has pushed a state, so tests usually begin
// with page_.push().
class ControlListenerTest : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }

  // Replaces the running listener and updates port_, so sockets and port numbers from before the
  // call are of no more use. A failed assertion in here returns from start() and not from the test
  // that called it.
  void start(ControlLimits limits, const std::string& address = "127.0.0.1") {
    // The old listener goes before the new one is opened, so that two never serve the same link at
    // once.
    listener_.reset();
    ListenerOptions options;
    options.address = address;
    options.limits = limits;
    options.log = [this](const std::string& line) {
      // Lines can come from the listener's own threads while the test reads log_, so both sides
      // take the mutex.
      std::lock_guard<std::mutex> lock(log_mutex_);
      log_.push_back(line);
    };
    // Gives either the listener or a sentence saying why it could not start; the assertion below
    // prints that sentence.
    auto listening = ControlListener::listen(options, link_, key_);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ControlListener>>(listening))
        << std::get<std::string>(listening);
    listener_ = std::get<std::unique_ptr<ControlListener>>(std::move(listening));
    port_ = listener_->port();
    // The link learns the port from the fixture, not from the listener. Without this call
    // page_access() would hand out no page key and open_page() would be refused.
    link_->set_listening(port_);
  }

  // Asked for afresh on each use, because the link gives an empty key while it is told that
  // nothing listens.
  std::string page_key() const { return link_->page_access().key; }

  // The main page's own socket, as the page opens it.
  std::unique_ptr<Peer> open_page(unsigned* status = nullptr) {
    return open_socket({}, status, "/v1/page?key=" + page_key());
  }

  // The revision of the next state message on `socket` (-1 when none came).
  static std::int64_t next_revision(Peer& socket) {
    // Takes the very next message and expects it to be a state, so tests can show that nothing
    // else was pushed in between.
    const auto text = socket.receive();
    return text ? json::parse(*text)["state"]["revision"].get<std::int64_t>() : -1;
  }

  // Uses the key the fixture began with, even after a test has put another one into key_.
  Headers with_key() const { return {{"x-tavrelin-key", key_text_}}; }

  collaboration::testing::HttpReply post(const std::string& verb, const std::string& body = {},
                                         const Headers& headers = {}, const std::string& from = "127.0.0.1") {
    // Empty headers stand for the right key here. A request that must carry no key has to call
    // http_request() directly.
    return http_request(port_, "/v1/" + verb, http::verb::post, headers.empty() ? with_key() : headers, from, body);
  }

  std::unique_ptr<Peer> open_socket(const Headers& headers, unsigned* status = nullptr,
                                    const std::string& target = "/v1/events") {
    // Unlike post(), sends the headers as given, so an empty list really means no key. The result
    // is null when the socket was refused, and status then holds the HTTP answer.
    return Peer::open(port_, target, status, "127.0.0.1", headers);
  }

  // OSC travels over UDP to the same port number as HTTP. Returning from here says nothing about
  // arrival, so callers wait for the page or for a counter.
  void send_osc(const std::string& packet, const std::string& to = "127.0.0.1") {
    boost::asio::io_context io;
    boost::asio::ip::udp::socket socket(io, boost::asio::ip::udp::v4());
    socket.send_to(boost::asio::buffer(packet),
                   boost::asio::ip::udp::endpoint(boost::asio::ip::make_address(to), port_));
  }

  // Waits for an OSC packet's fate (an action reaching the page, or a drop).
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    // Looks once more, so a condition met during the last sleep still counts.
    return done();
  }

  // Shared with each listener that start() makes, so states and their revisions carry over from
  // one to the next.
  std::shared_ptr<PageLink> link_ = std::make_shared<PageLink>();
  // Filled while it is initialised, because key_text_ below copies the key as the fixture is
  // built.
  std::shared_ptr<AccessKey> key_ = [] {
    auto key = std::make_shared<AccessKey>();
    key->set(generate_key());
    return key;
  }();
  std::string key_text_ = key_->get();
  FakePage page_{*link_};
  std::unique_ptr<ControlListener> listener_;
  std::uint16_t port_ = 0;
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

// One action and the arguments the page should see for it. Null means that no arguments are sent,
// which the page receives as an empty object.
struct VerbCase {
  std::string verb;
  json args;  // null: none sent
};

// The order matters: the OSC test sends its own packets in this order and compares them by
// position. The size also serves as the expected number of actions.
const std::vector<VerbCase>& every_verb() {
  static const std::vector<VerbCase> verbs{
      {"start", nullptr},         {"pause", nullptr},
      {"resume", nullptr},        {"toggle", nullptr},
      {"reset", nullptr},         {"next", nullptr},
      {"previous", nullptr},      {"identify", nullptr},
      {"message-clear", nullptr}, {"adjust", {{"seconds", -45}}},
      {"message-show", {{"text", "Five minutes"}}}, {"blackout", {{"on", true}}},
  };
  return verbs;
}

TEST_F(ControlListenerTest, StateBeforeAndAfterTheFirstPush) {
  // The page object exists already but has pushed nothing, and that is what counts: both reading
  // and acting give 503.
  auto early = http_request(port_, "/v1/state", http::verb::get, with_key());
  EXPECT_EQ(early.status, 503);
  EXPECT_EQ(json::parse(early.body)["error"], kStillStarting);
  auto refused = post("start");
  EXPECT_EQ(refused.status, 503) << "no page listening yet";

  page_.push({{"timer", {{"phase", "idle"}}}});
  auto state = http_request(port_, "/v1/state", http::verb::get, with_key());
  ASSERT_EQ(state.status, 200);
  // A plain GET returns the state itself, while sockets wrap it in a message with a type and an
  // action's reply puts it under "state".
  EXPECT_EQ(json::parse(state.body)["timer"]["phase"], "idle");
  EXPECT_EQ(state.raw[http::field::content_type], "application/json; charset=utf-8");
}

TEST_F(ControlListenerTest, EveryActionOverHttpReachesThePageWithItsArguments) {
  page_.push();
  for (const auto& [verb, args] : every_verb()) {
    SCOPED_TRACE(verb);
    auto reply = post(verb, args.is_null() ? std::string() : args.dump());
    ASSERT_EQ(reply.status, 200) << reply.body;
    const json body = json::parse(reply.body);
    EXPECT_EQ(body["ok"], true);
    EXPECT_EQ(body["state"]["last"], verb) << "the state after the action comes back";
    EXPECT_EQ(body["state"]["args"], args.is_null() ? json::object() : args);
  }
  // The count shows that no action was delivered twice.
  EXPECT_EQ(page_.received().size(), every_verb().size());
}

TEST_F(ControlListenerTest, PageRefusalIs409WithItsSentenceAndSilenceIs503) {
  page_.push();
  // Three kinds of answer: a refusal with a sentence, no answer at all, and the default, which
  // succeeds.
  page_.script([](const FakePage::Received& action) {
    if (action.verb == "next") return FakePage::Answer{true, false, "No programme is live."};
    if (action.verb == "identify") return FakePage::Answer{false};
    return FakePage::Answer{};
  });
  auto refused = post("next");
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(json::parse(refused.body)["error"], "No programme is live.");

  const auto asked = std::chrono::steady_clock::now();
  auto silent = post("identify");
  EXPECT_EQ(silent.status, 503);
  EXPECT_EQ(json::parse(silent.body)["error"], kNoAnswer);
  // The bound lies a little under three seconds, to leave room for how the two ends measure time.
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 2900ms) << "the page gets its three seconds";
  EXPECT_EQ(link_->waiting(), 0u) << "an abandoned request is forgotten";
  // The listener still serves afterwards.
  EXPECT_EQ(post("start").status, 200);
}

TEST_F(ControlListenerTest, WrongOrMissingKeyIs401AndNothingReachesThePage) {
  page_.push();
  // No key, an empty one, a well-formed one that is not ours in either header, and the right key
  // without the "Bearer " in front of it. They go through http_request() because post() would turn
  // the empty list into the right key.
  const std::vector<Headers> wrong{
      {},
      {{"x-tavrelin-key", ""}},
      {{"x-tavrelin-key", generate_key()}},
      {{"authorization", "Bearer " + generate_key()}},
      {{"authorization", key_text_}},
  };
  for (const auto& headers : wrong) {
    auto reply = http_request(port_, "/v1/start", http::verb::post, headers);
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(json::parse(reply.body)["error"], kWrongKey);
  }
  // Over plain HTTP even the right key is refused in the query, although the events socket takes
  // it there.
  EXPECT_EQ(http_request(port_, "/v1/start?key=" + key_text_, http::verb::post).status, 401);
  EXPECT_EQ(post("start", "", {{"authorization", "Bearer " + key_text_}}).status, 200);
  // The one action is the accepted "Bearer" request just above.
  EXPECT_EQ(page_.received().size(), 1u);
}

TEST_F(ControlListenerTest, HostileBodiesGetClearErrorsAndTheListenerCarriesOn) {
  page_.push();
  struct Case {
    std::string verb;
    std::string body;
    unsigned status;
  };
  // Size is judged before content: 8193 spaces are one byte over 8 KiB and give 413, and so does
  // the 64 KiB text, which is also too long as a message. The nested brackets come to 8000 bytes,
  // under the limit of 8192, so they reach the parser and have to fail there with 400.
  const std::vector<Case> cases{
      {"adjust", "{\"seconds\": 10", 400},
      {"adjust", "{\"seconds\": \"ten\"}", 400},
      {"message-show", "{\"text\": \"" + std::string(281, 'x') + "\"}", 400},
      {"blackout", "[true]", 400},
      {"self-destruct", "{}", 404},
      {"start", std::string(8 * 1024 + 1, ' '), 413},
      {"message-show", "{\"text\": \"" + std::string(64 * 1024, 'x') + "\"}", 413},
      {"adjust", std::string(4000, '[') + std::string(4000, ']'), 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb + " " + c.body.substr(0, 40));
    auto reply = post(c.verb, c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_TRUE(json::parse(reply.body)["error"].is_string()) << reply.body;
  }
  EXPECT_TRUE(page_.received().empty());
  EXPECT_EQ(post("start").status, 200);
}

// Sends `request` as it is while reading whatever comes back, until the
// listener closes or five seconds pass: the plainest client there is.
std::string raw_exchange(std::uint16_t port, const std::string& request) {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
  if (ec) return {};
  std::string answer;
  std::array<char, 4096> chunk{};
  // Each read starts the next until an error or the end of the stream. One buffer is enough
  // because a single read is pending at a time and its bytes are copied out before the next
  // begins.
  std::function<void()> read_more = [&] {
    socket.async_read_some(asio::buffer(chunk), [&](boost::system::error_code e, std::size_t n) {
      answer.append(chunk.data(), n);
      if (!e) read_more();
    });
  };
  // Reading starts before the request is written. The listener may answer and close with most of
  // the body unsent, and a client that finished writing first could miss that answer.
  read_more();
  // A failed write is expected when the listener closes early, so its error is ignored and the
  // answer decides.
  asio::async_write(socket, asio::buffer(request), [](boost::system::error_code, std::size_t) {});
  // Returns as soon as no operation is pending, which is when the listener has closed, or after
  // five seconds.
  io.run_for(5s);
  return answer;
}

TEST_F(ControlListenerTest, OversizedBodiesGet413HoweverTheyAreSent) {
  page_.push();
  // 200 KiB is 204800 bytes, or 32000 in the hexadecimal that chunk sizes use. The chunked form
  // below cuts it into 50 pieces of 4096 bytes, each announced as 1000.
  const std::string body(200 * 1024, 'x');
  // Ends without the blank line that closes the headers, so each case can add its own framing
  // first.
  const std::string head = "POST /v1/start HTTP/1.1\r\nHost: 127.0.0.1\r\nx-tavrelin-key: " + key_text_ + "\r\n";
  std::string chunked;
  for (std::size_t at = 0; at < body.size(); at += 4096) chunked += "1000\r\n" + body.substr(at, 4096) + "\r\n";
  chunked += "0\r\n\r\n";
  struct Case {
    const char* what;
    std::string request;
  };
  // The case sent in part announces 204800 bytes and delivers 1000, so the refusal has to come
  // from the announced length. The chunked cases announce no total, so there the listener has to
  // count as it reads.
  const std::vector<Case> cases{
      {"with its length", head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body},
      {"with its length, asking to continue",
       head + "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body},
      {"with its length, sent only in part", head + "Content-Length: 204800\r\n\r\n" + body.substr(0, 1000)},
      {"streamed in chunks", head + "Transfer-Encoding: chunked\r\n\r\n" + chunked},
      {"streamed in one chunk", head + "Transfer-Encoding: chunked\r\n\r\n32000\r\n" + body + "\r\n0\r\n\r\n"},
      {"just over the limit", head + "Content-Length: 8193\r\n\r\n" + std::string(8193, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = raw_exchange(port_, c.request);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 413") << answer.substr(0, 200);
    EXPECT_NE(answer.find("{\"error\":\"The request is larger than 8 KiB.\"}"), std::string::npos);
    // The unread rest of the body would otherwise be taken for the next request on the same
    // connection.
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
  }
  EXPECT_TRUE(page_.received().empty());
  EXPECT_EQ(post("start").status, 200u) << "the listener carries on";
}

TEST_F(ControlListenerTest, ABurstOverTheLimitGets429ForThatAddressOnly) {
  ControlLimits limits;
  // The first number is the allowance: of 20 requests in quick succession 10 pass and 10 are
  // refused.
  limits.per_address = {10, 1, 0};
  start(limits);
  page_.push();
  int ok = 0;
  int limited = 0;
  for (int i = 0; i < 20; ++i) {
    // Requests come from a loopback address of their own, so the one used below still has its full
    // allowance.
    auto reply = http_request(port_, "/v1/state", http::verb::get, with_key(), "127.0.0.5");
    if (reply.status == 200) ++ok;
    if (reply.status == 429) {
      ++limited;
      EXPECT_EQ(reply.raw[http::field::retry_after], "1");
      EXPECT_EQ(json::parse(reply.body)["error"], kTooMany);
    }
  }
  EXPECT_EQ(ok, 10);
  EXPECT_EQ(limited, 10);
  // Wrong keys use up the allowance too: no guessing faster than the limit.
  EXPECT_EQ(http_request(port_, "/v1/state", http::verb::get, {}, "127.0.0.5").status, 429);
  EXPECT_EQ(http_request(port_, "/v1/state", http::verb::get, with_key(), "127.0.0.6").status, 200);
}

TEST_F(ControlListenerTest, ConnectionCapsCloseConnectionsOverThem) {
  ControlLimits limits;
  limits.max_connections_per_address = 2;
  start(limits);
  page_.push();
  auto first = open_socket(with_key());
  auto second = open_socket(with_key());
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(open_socket(with_key())) << "closed without an answer";
  first->close();
  // The listener notices the closed socket on its own threads, so the test polls the counter
  // before it relies on the free place.
  EXPECT_TRUE(wait_until([&] { return listener_->counters().open_connections == 1; }));
  EXPECT_TRUE(open_socket(with_key()));
}

TEST_F(ControlListenerTest, WebSocketGetsTheStateAtOnceThenEveryPush) {
  page_.push({{"message", {{"text", ""}}}});
  unsigned status = 0;
  auto socket = open_socket(with_key(), &status);
  ASSERT_TRUE(socket);
  EXPECT_EQ(status, 101);
  auto first = socket->receive();
  ASSERT_TRUE(first);
  EXPECT_EQ(json::parse(*first)["type"], "state");
  EXPECT_EQ(json::parse(*first)["state"]["revision"], 1);
  // Pushes close together are each sent, none merged.
  for (int i = 0; i < 5; ++i) page_.push();
  // The first push had revision 1, so the five that follow have to arrive as 2 to 6, in order and
  // without gaps.
  for (int revision = 2; revision <= 6; ++revision) {
    auto pushed = socket->receive();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(json::parse(*pushed)["state"]["revision"], revision);
  }
}

TEST_F(ControlListenerTest, EveryActionOverWebSocketAnswersWithTheCallersId) {
  page_.push();
  // The events socket also takes the key in the query, for clients such as browser pages that
  // cannot set headers on a WebSocket.
  auto socket = open_socket({}, nullptr, "/v1/events?key=" + key_text_);
  ASSERT_TRUE(socket);
  ASSERT_TRUE(socket->receive());  // the current state
  int id = 0;
  for (const auto& [verb, args] : every_verb()) {
    SCOPED_TRACE(verb);
    // The id goes up with each action, so a late or repeated result would not match the one
    // expected.
    json message{{"id", ++id}, {"verb", verb}};
    if (!args.is_null()) message["args"] = args;
    ASSERT_TRUE(socket->send(message.dump()));
    // The page's own pushes are not sent by this fake page, so the next
    // message is the result.
    auto reply = socket->receive();
    ASSERT_TRUE(reply);
    const json result = json::parse(*reply);
    EXPECT_EQ(result["type"], "result");
    EXPECT_EQ(result["id"], id);
    EXPECT_EQ(result["ok"], true);
    EXPECT_EQ(result["state"]["last"], verb);
  }
  // The last text breaks off in the middle, so no id can be read from it. For all three just the
  // refusal and its sentence are compared.
  const std::vector<std::pair<std::string, std::string>> bad{
      {R"({"id":"x","verb":"adjust","args":{"seconds":0}})", kBadAdjustment},
      {R"({"id":"y","verb":"launch"})", kUnknownAction},
      {R"({"id":"z","verb":)", kNotJson},
  };
  for (const auto& [text, sentence] : bad) {
    ASSERT_TRUE(socket->send(text));
    auto reply = socket->receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(json::parse(*reply)["ok"], false);
    EXPECT_EQ(json::parse(*reply)["error"], sentence);
  }
  // Sent as a binary message, which is refused with an answer while the socket stays open. The
  // page's own socket ends on one instead.
  ASSERT_TRUE(socket->send("binary", false));
  auto binary = socket->receive();
  ASSERT_TRUE(binary);
  EXPECT_EQ(json::parse(*binary)["ok"], false);
  EXPECT_EQ(page_.received().size(), every_verb().size());
}

TEST_F(ControlListenerTest, WebSocketKeyChecksAndOversizedMessages) {
  page_.push();
  unsigned status = 0;
  EXPECT_FALSE(open_socket({}, &status));
  EXPECT_EQ(status, 401);
  EXPECT_FALSE(open_socket({}, &status, "/v1/events?key=" + generate_key()));
  EXPECT_EQ(status, 401);
  EXPECT_TRUE(open_socket({{"authorization", "Bearer " + key_text_}}, &status));

  auto socket = open_socket(with_key());
  ASSERT_TRUE(socket);
  ASSERT_TRUE(socket->receive());
  // The text alone is 9000 bytes, over the 8192 allowed. The result of sending is not checked, as
  // the listener may close while the message is still on its way.
  socket->send(json{{"id", 1}, {"verb", "message-show"}, {"args", {{"text", std::string(9000, 'x')}}}}.dump());
  EXPECT_TRUE(socket->wait_for_end()) << "a message over 8 KiB ends the socket";
  EXPECT_EQ(socket->close_reason().code, boost::beast::websocket::close_code::too_big);
  EXPECT_TRUE(page_.received().empty());
}

TEST_F(ControlListenerTest, ASocketThatFloodsIsRefusedThenClosed) {
  ControlLimits limits;
  limits.per_socket = {5, 1, 5};
  // Set so high that only the limit per socket can act in this test.
  limits.per_address = {1000, 1000, 0};
  start(limits);
  page_.push();
  // The page stays silent, so the five accepted actions put no results among the refusals read
  // below.
  page_.script([](const FakePage::Received&) { return FakePage::Answer{false}; });  // keep results out of the way
  auto socket = open_socket(with_key());
  ASSERT_TRUE(socket);
  ASSERT_TRUE(socket->receive());
  // With an allowance of 5, the first five messages reach the page and the later ones are refused
  // until the listener closes the socket. Some sends may fail by then, so they are not checked.
  for (int i = 0; i < 12; ++i) socket->send(json{{"id", i}, {"verb", "start"}}.dump());
  std::vector<json> refusals;
  while (auto text = socket->receive(2s)) refusals.push_back(json::parse(*text));
  // Shows that reading stopped because the socket was closed and not because nothing came for two
  // seconds.
  EXPECT_TRUE(socket->ended());
  EXPECT_EQ(socket->close_reason().code, boost::beast::websocket::close_code::policy_error);
  ASSERT_FALSE(refusals.empty());
  for (const auto& refusal : refusals) EXPECT_EQ(refusal["error"], kTooMany);
  EXPECT_EQ(page_.received().size(), 5u) << "only the allowance reached the page";
}

TEST_F(ControlListenerTest, NewKeyClosesOpenSocketsAndRefusesTheOldKey) {
  page_.push();
  auto socket = open_socket(with_key());
  ASSERT_TRUE(socket);
  ASSERT_TRUE(socket->receive());
  const std::string old_key = key_text_;
  // The key changes before the sockets are closed. The other way round, a controller could
  // reconnect with the old key in between. The listener shares key_, so it needs no restart.
  key_->set(generate_key());
  listener_->close_sockets();
  EXPECT_TRUE(socket->wait_for_end());
  EXPECT_EQ(socket->close_reason().code, boost::beast::websocket::close_code::policy_error);
  EXPECT_EQ(http_request(port_, "/v1/state", http::verb::get, {{"x-tavrelin-key", old_key}}).status, 401);
  EXPECT_EQ(http_request(port_, "/v1/state", http::verb::get, {{"x-tavrelin-key", key_->get()}}).status, 200);
}

TEST_F(ControlListenerTest, EveryActionOverOsc) {
  page_.push();
  // In the order of every_verb(), since the two are compared by position. The toggle carries an
  // extra argument, and the page must still receive none.
  const std::vector<std::pair<std::string, std::vector<OscArg>>> packets{
      {"/tavrelin/start", {}},         {"/tavrelin/pause", {}},
      {"/tavrelin/resume", {}},        {"/tavrelin/toggle", {OscArg::f(1)}},
      {"/tavrelin/reset", {}},         {"/tavrelin/next", {}},
      {"/tavrelin/previous", {}},      {"/tavrelin/identify", {}},
      {"/tavrelin/message/clear", {}}, {"/tavrelin/adjust", {OscArg::i(-45)}},
      {"/tavrelin/message/show", {OscArg::s("Five minutes")}},
      {"/tavrelin/blackout", {OscArg::t()}},
  };
  std::size_t sent = 0;
  for (const auto& [path, args] : packets) {
    // Over OSC the key travels as the first argument, ahead of those of the action.
    std::vector<OscArg> with_key{OscArg::s(key_text_)};
    with_key.insert(with_key.end(), args.begin(), args.end());
    send_osc(osc_packet(path, with_key));
    // One at a time, so the order is checked too.
    ASSERT_TRUE(page_.wait_for(++sent)) << path;
  }
  const auto received = page_.received();
  ASSERT_EQ(received.size(), every_verb().size());
  for (std::size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(received[i].verb, every_verb()[i].verb);
    EXPECT_EQ(received[i].args, every_verb()[i].args.is_null() ? json::object() : every_verb()[i].args);
  }
  EXPECT_EQ(listener_->counters().osc_actions, every_verb().size());
}

TEST_F(ControlListenerTest, OscWithWrongKeyOrTypesIsDroppedCountedAndLogged) {
  page_.push();
  // The first three fail on the key: a wrong one, none, and a number in its place. The next three
  // have the right key but a wrong type, a value out of range or an unknown action. The last two
  // are not OSC messages.
  const std::vector<std::string> dropped{
      osc_packet("/tavrelin/start", {OscArg::s(generate_key())}),
      osc_packet("/tavrelin/start", {}),
      osc_packet("/tavrelin/start", {OscArg::i(1)}),
      osc_packet("/tavrelin/adjust", {OscArg::s(key_text_), OscArg::s("sixty")}),
      osc_packet("/tavrelin/blackout", {OscArg::s(key_text_), OscArg::i(7)}),
      osc_packet("/tavrelin/launch", {OscArg::s(key_text_)}),
      std::string("garbage that is not OSC at all"),
      std::string(9000, '/'),
  };
  for (const auto& packet : dropped) send_osc(packet);
  // Nothing acknowledges a UDP packet, so the counter is the sign that all eight have been dealt
  // with.
  EXPECT_TRUE(wait_until([&] { return listener_->counters().osc_dropped == dropped.size(); }))
      << listener_->counters().osc_dropped;
  EXPECT_TRUE(page_.received().empty());
  {
    std::lock_guard<std::mutex> lock(log_mutex_);
    ASSERT_FALSE(log_.empty());
    // The first packet sent had a wrong key, so the first line has to say so.
    EXPECT_NE(log_.front().find("wrong key"), std::string::npos) << log_.front();
    for (const auto& line : log_) EXPECT_EQ(line.find(key_text_), std::string::npos) << "the key is never logged";
  }
  // The show goes on.
  send_osc(osc_packet("/tavrelin/start", {OscArg::s(key_text_)}));
  // The dropped packets left the page's count at zero, so one action is enough to show that OSC is
  // still served.
  EXPECT_TRUE(page_.wait_for(1));
}

TEST_F(ControlListenerTest, BindsLoopbackOnlyUnlessTheNetworkIsAllowed) {
  page_.push();
  // Every 127.x address reaches this machine's loopback; a listener bound to
  // 127.0.0.1 alone does not answer on 127.0.0.2, one bound to every
  // address does.
  const auto reach = [&](const char* address) {
    // Tries the TCP connection alone, without a request. It reads port_ at each call and so
    // follows the listener that start() opens further down.
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect({boost::asio::ip::make_address(address), port_}, ec);
    return !ec;
  };
  EXPECT_TRUE(reach("127.0.0.1"));
  EXPECT_FALSE(reach("127.0.0.2"));
  start({}, "0.0.0.0");
  EXPECT_TRUE(reach("127.0.0.2"));
}

TEST_F(ControlListenerTest, PortInUseIsReportedInASentence) {
  ListenerOptions options;
  options.port = port_;
  // A taken port comes back as a sentence to show to the operator, while the first listener keeps
  // running.
  auto second = ControlListener::listen(options, link_, key_);
  ASSERT_TRUE(std::holds_alternative<std::string>(second));
  EXPECT_EQ(std::get<std::string>(second), "Port " + std::to_string(port_) + " is already in use.");
}

TEST_F(ControlListenerTest, ShutdownClosesSocketsAndFreesThePort) {
  page_.push();
  auto socket = open_socket(with_key());
  ASSERT_TRUE(socket);
  ASSERT_TRUE(socket->receive());
  listener_->shutdown();
  EXPECT_TRUE(socket->wait_for_end());
  // A shutdown says "going away", while a changed key closes sockets with a policy error, so a
  // controller can tell the two apart.
  EXPECT_EQ(socket->close_reason().code, boost::beast::websocket::close_code::going_away);
  ListenerOptions again;
  again.port = port_;
  // The port has to be free at once, even though a connection on it has only just closed.
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<ControlListener>>(ControlListener::listen(again, link_, key_)));
}

TEST_F(ControlListenerTest, ThePageSocketOpensWithThePageKeyAloneAndNoKeyOpensAnythingElse) {
  page_.push();
  const std::string page = page_key();
  ASSERT_TRUE(is_well_formed_key(page));
  ASSERT_NE(page, key_text_);
  struct Case {
    const char* what;
    std::string target;
    Headers headers;
  };
  // The two keys are kept apart in both directions: the controller key does not open the page's
  // socket, and the page key opens nothing meant for controllers, whether it comes in the query or
  // in a header.
  const std::vector<Case> refused{
      {"no key", "/v1/page", {}},
      {"a wrong key", "/v1/page?key=" + generate_key(), {}},
      {"the controller key", "/v1/page?key=" + key_text_, {}},
      {"the controller key in its header", "/v1/page", with_key()},
      {"the page key on the controllers' socket", "/v1/events?key=" + page, {}},
      {"the page key in a header on the controllers' socket", "/v1/events", {{"x-tavrelin-key", page}}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    unsigned status = 0;
    EXPECT_FALSE(open_socket(c.headers, &status, c.target));
    EXPECT_EQ(status, 401u);
  }
  EXPECT_EQ(http_request(port_, "/v1/state", http::verb::get, {{"x-tavrelin-key", page}}).status, 401u);
  EXPECT_EQ(post("start", "", {{"authorization", "Bearer " + page}}).status, 401u);
  // The key is right here. What is missing is the upgrade to a WebSocket, and 426 says so.
  EXPECT_EQ(http_request(port_, "/v1/page?key=" + page).status, 426u) << "a plain request is no socket";
  EXPECT_TRUE(page_.received().empty());

  auto controller = open_socket(with_key());
  ASSERT_TRUE(controller);
  ASSERT_TRUE(controller->receive());
  unsigned status = 0;
  auto socket = open_page(&status);
  ASSERT_TRUE(socket) << status;
  // Revision 50 is above the 1 that the fake page pushed; a state that is not newer would be
  // ignored.
  ASSERT_TRUE(socket->send(json{{"revision", 50}, {"timer", {{"phase", "paused"}}}}.dump()));
  const auto pushed = controller->receive();
  ASSERT_TRUE(pushed);
  EXPECT_EQ(json::parse(*pushed)["state"]["timer"]["phase"], "paused");
  // The controller has received the push by now, so the new state is stored and this request
  // cannot overtake it.
  EXPECT_EQ(json::parse(http_request(port_, "/v1/state", http::verb::get, with_key()).body)["revision"], 50);
}

TEST_F(ControlListenerTest, ThePageSocketIsNotCrowdedOutByControllersOnTheSameComputer) {
  ControlLimits limits;
  limits.per_address = {2, 1, 0};
  start(limits);
  page_.push();
  // Uses up the allowance, stopping at the first 429. The bound of 20 ends the loop if the limit
  // does not work.
  for (int i = 0; i < 20 && post("start").status != 429; ++i) {
  }
  ASSERT_EQ(post("start").status, 429u);
  auto socket = open_page();
  ASSERT_TRUE(socket) << "the page's own socket is not a controller's request";
  unsigned status = 0;
  // A wrong key gets 429 and not 401 because this address has no allowance left. Just the right
  // page key gets past the limit.
  EXPECT_FALSE(open_socket({}, &status, "/v1/page?key=" + generate_key()));
  EXPECT_EQ(status, 429u) << "wrong page keys count like any other";
}

TEST_F(ControlListenerTest, AnOlderStateNeverReplacesANewerOneWhicheverWayItCame) {
  page_.push();
  auto controller = open_socket(with_key());
  ASSERT_TRUE(controller);
  ASSERT_TRUE(controller->receive());
  auto socket = open_page();
  ASSERT_TRUE(socket);

  const auto state = [](int revision, const char* path) { return json{{"revision", revision}, {"path", path}}.dump(); };
  ASSERT_TRUE(socket->send(state(10, "socket")));
  // Waiting for 10 also makes sure the socket's state has been applied. Without it the bridge's 9
  // below could arrive first and be accepted.
  EXPECT_EQ(next_revision(*controller), 10);
  EXPECT_FALSE(link_->publish_state(state(9, "bridge"))) << "older, over the bridge";
  // A revision has to be higher than the last one; an equal one is refused as well.
  EXPECT_FALSE(link_->publish_state(state(10, "bridge"))) << "the same revision again";
  EXPECT_TRUE(link_->publish_state(state(11, "bridge")));
  ASSERT_TRUE(socket->send(state(10, "socket")));  // a late copy
  ASSERT_TRUE(socket->send(state(12, "socket")));
  EXPECT_EQ(next_revision(*controller), 11);
  // The copy with revision 10 went out ahead of 12 on the same socket. If it had been passed on,
  // it would be read here in place of 12.
  EXPECT_EQ(next_revision(*controller), 12) << "the late copy is not pushed";
  const auto latest = json::parse(http_request(port_, "/v1/state", http::verb::get, with_key()).body);
  EXPECT_EQ(latest["revision"], 12);
  EXPECT_EQ(latest["path"], "socket");
}

TEST_F(ControlListenerTest, APageThatReconnectsCarriesOnAndReplacesItsOldSocket) {
  page_.push();
  auto controller = open_socket(with_key());
  ASSERT_TRUE(controller);
  ASSERT_TRUE(controller->receive());

  auto first = open_page();
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->send(json{{"revision", 20}}.dump()));
  EXPECT_EQ(next_revision(*controller), 20);
  // The connection is lost without a goodbye; the page comes back.
  first->drop();
  // The listener may not have noticed the loss yet, so a new page socket must not depend on the
  // old one being gone.
  auto second = open_page();
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->send(json{{"revision", 21}}.dump()));
  EXPECT_EQ(next_revision(*controller), 21);

  // A reloaded page opens a new socket while the old one is still open:
  // the old one is closed, the new one carries on.
  auto third = open_page();
  ASSERT_TRUE(third);
  EXPECT_TRUE(second->wait_for_end());
  // The replaced socket gets an orderly close with "going away", not the policy error that a
  // changed key gives.
  EXPECT_EQ(second->close_reason().code, boost::beast::websocket::close_code::going_away);
  ASSERT_TRUE(third->send(json{{"revision", 22}}.dump()));
  EXPECT_EQ(next_revision(*controller), 22);
  // Both ways of publishing share one revision count, so the bridge goes on with 23 after the
  // socket's 22.
  EXPECT_TRUE(link_->publish_state(json{{"revision", 23}}.dump())) << "and the bridge still works";
  EXPECT_EQ(next_revision(*controller), 23);
}

TEST_F(ControlListenerTest, ThePageSocketTakesStatesUpToTheirLimitAndEndsOnAnythingElse) {
  page_.push();
  struct Case {
    const char* what;
    std::string message;
    bool as_text;
    boost::beast::websocket::close_code code;
  };
  // The padding alone fills the whole limit, so the JSON around it takes the message over.
  // Revisions 90 and 91 are higher than 80 and would show up in the state if either message were
  // accepted.
  const std::vector<Case> cases{
      {"a state over 64 KiB", json{{"revision", 90}, {"pad", std::string(kMaxStateBytes, 'x')}}.dump(), true,
       boost::beast::websocket::close_code::too_big},
      {"binary", json{{"revision", 91}}.dump(), false, boost::beast::websocket::close_code::bad_payload},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto socket = open_page();
    ASSERT_TRUE(socket);
    // About 60 KiB is within the page's limit, though far over the 8 KiB allowed to controllers.
    // In the second round revision 80 is no longer new, and sending it again must not end the
    // socket.
    ASSERT_TRUE(socket->send(json{{"revision", 80}, {"pad", std::string(60 * 1024, 'x')}}.dump()));
    socket->send(c.message, c.as_text);
    EXPECT_TRUE(socket->wait_for_end());
    EXPECT_EQ(socket->close_reason().code, c.code);
    // Messages on one socket are handled in order, so 80 is stored before the bad one ends it, and
    // it has to remain the latest.
    EXPECT_EQ(json::parse(http_request(port_, "/v1/state", http::verb::get, with_key()).body)["revision"], 80);
  }
}

TEST_F(ControlListenerTest, ThePageSocketIsRefusedFromAnotherComputer) {
  const std::string lan = collaboration::local_ip();
  // Without an address outside loopback the test cannot appear as another computer, so it is
  // skipped.
  if (lan.empty() || is_loopback_address(lan)) GTEST_SKIP() << "this machine has no network address";
  start({}, "0.0.0.0");
  page_.push();
  unsigned status = 0;
  // The page key is right and the caller's address is not, hence 403 and not 401.
  EXPECT_FALSE(Peer::open(port_, "/v1/page?key=" + page_key(), &status, lan));
  EXPECT_EQ(status, 403u);
  EXPECT_TRUE(open_page()) << "while this computer gets in";
}

TEST_F(ControlListenerTest, StoppingForgetsTheStateButNotItsRevision) {
  page_.push();
  page_.push();
  // Just the link is told to stop; the listener itself still runs, which is why the request below
  // gets a 503 and not a failed connection.
  link_->set_listening(0);
  EXPECT_EQ(link_->page_access().port, 0);
  EXPECT_TRUE(link_->page_access().key.empty()) << "no key is handed out while nothing listens";
  EXPECT_EQ(link_->page_access().revision, 2);
  EXPECT_EQ(http_request(port_, "/v1/state", http::verb::get, with_key()).status, 503u);
  // The last revision was 2, so 2 is refused and 3 accepted, although the state itself has been
  // forgotten.
  EXPECT_FALSE(link_->publish_state(json{{"revision", 2}}.dump()));
  EXPECT_TRUE(link_->publish_state(json{{"revision", 3}}.dump()));
}

// The sample page of buttons in docs/remote-control: every request in it, as
// a generic HTTP requests module sends it, does what its label says.
TEST(ButtonPanelSample, EveryButtonWorksAgainstTheListener) {
  std::ifstream in(TAVRELIN_BUTTON_PANEL_SAMPLE);
  ASSERT_TRUE(in) << TAVRELIN_BUTTON_PANEL_SAMPLE;
  const json sample = json::parse(in);
  auto link = std::make_shared<PageLink>();
  auto key = std::make_shared<AccessKey>();
  key->set(generate_key());
  FakePage page(*link);
  page.push();
  auto listening = ControlListener::listen({}, link, key);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ControlListener>>(listening));
  // A reference into the variant, which goes on owning the listener until the test ends.
  auto& listener = std::get<std::unique_ptr<ControlListener>>(listening);

  const std::string base = sample["connection"]["baseUrl"];
  // The address is compared as text. The requests below take just the path from the sample and go
  // to the port this listener really has.
  EXPECT_EQ(base, "http://127.0.0.1:47290") << "the listener's default address";
  const auto& buttons = sample["buttons"];
  ASSERT_FALSE(buttons.empty());
  std::set<std::string> covered;
  std::size_t actions = 0;
  for (const auto& button : buttons) {
    const std::string label = button["label"];
    SCOPED_TRACE(label);
    // The module's header field is a JSON object; the key goes in where the
    // sample says to paste it.
    const json header_fields = json::parse(std::string(button["header"]));
    Headers headers;
    for (const auto& [name, value] : header_fields.items()) {
      std::string text = value;
      if (text == "PASTE-THE-KEY-FROM-SETTINGS") text = key->get();
      headers.emplace_back(name, text);
    }
    headers.emplace_back("content-type", button["contentType"]);
    const std::string method = button["method"];
    const std::string path = button["path"];
    const std::string body = button["body"];
    // A method other than GET is sent as POST.
    auto reply = http_request(listener->port(), path, method == "GET" ? http::verb::get : http::verb::post, headers,
                              "127.0.0.1", body);
    ASSERT_EQ(reply.status, 200) << reply.body;
    // Reading the state does not reach the page, so such buttons count neither as actions nor as
    // covered verbs.
    if (method == "GET") continue;
    ++actions;
    // Drops the four characters of "/v1/", so "/v1/start" gives "start".
    const std::string verb = path.substr(std::string("/v1/").size());
    covered.insert(verb);
    // The count runs over all buttons so far, so once it is reached the last action received is
    // the one from this button.
    ASSERT_TRUE(page.wait_for(actions));
    const auto received = page.received().back();
    EXPECT_EQ(received.verb, verb);
    EXPECT_EQ(received.args, body.empty() ? json::object() : json::parse(body));
  }
  // Goes by the listener's own list of actions, so one that is added there without a button in the
  // sample fails here.
  for (const auto& verb : action_names()) EXPECT_TRUE(covered.count(verb)) << verb << " has no button";
}

}  // namespace
}  // namespace tavrelin::control
