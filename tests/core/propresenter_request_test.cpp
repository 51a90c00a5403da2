/*
 * Runs the propresenter_request command against a small HTTP server on loopback and checks its
 * argument rules, answers and failures. The server's thread takes one connection at a time,
 * records the path and replies from a map, while the test thread makes the call through a
 * dispatcher that runs work inline. The recorded paths are shared under a mutex and the stop flag
 * is atomic. An HTTP error status still counts as a successful outcome, but getting no answer at
 * all does not.
 */
#include "propresenter/propresenter_request.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tavrelin;
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// A ProPresenter stand-in on loopback: answers each request path with a
// canned HTTP response, or holds the connection open without answering.
class StandIn {
 public:
  // When silent is set, status and body are ignored.
  struct Reply {
    int status = 200;
    std::string body;
    bool silent = false;
  };

  // io_ is declared before acceptor_, so the context exists when the acceptor is built on it. The
  // thread starts last, once the members it uses are ready.
  explicit StandIn(std::map<std::string, Reply> replies) : replies_(std::move(replies)), acceptor_(io_) {
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    // From here the system queues connections, so a test may connect before the thread has reached
    // accept.
    acceptor_.listen();
    // Binding to port 0 lets the system pick a free port, so the real number is known only after
    // bind.
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { serve(); });
  }

  ~StandIn() {
    // Must be set before the poke connects, because serve checks it right after accept. Otherwise
    // serve would wait for a request on a socket that sends nothing and stays open until after the
    // join, and the join would never end.
    stopping_ = true;
    boost::system::error_code ignored;
    // Wake the blocking accept with a connection of our own, then close.
    {
      asio::io_context io;
      tcp::socket poke(io);
      poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ignored);
      if (thread_.joinable()) thread_.join();
    }
    // Closed only after the join, since serve uses the acceptor on its own thread.
    acceptor_.close(ignored);
  }

  unsigned short port() const { return port_; }
  // Returns a copy made under the lock, because serve may append while the test reads.
  std::vector<std::string> paths() {
    std::lock_guard guard(lock_);
    return paths_;
  }

 private:
  void serve() {
    while (!stopping_) {
      tcp::socket socket(io_);
      boost::system::error_code error;
      acceptor_.accept(socket, error);
      if (error || stopping_) return;
      asio::streambuf buffer;
      // Reads through the blank line that ends the headers. A client that closes earlier is
      // dropped without being recorded.
      asio::read_until(socket, buffer, "\r\n\r\n", error);
      if (error) continue;
      std::string request(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
      // The path lies between the first two spaces. For "GET /v1/macros HTTP/1.1" these are at 3
      // and 14, so substr(4, 10) gives "/v1/macros".
      const auto first = request.find(' ');
      const auto second = request.find(' ', first + 1);
      const std::string path = request.substr(first + 1, second - first - 1);
      {
        std::lock_guard guard(lock_);
        // Recorded before the reply is sent, so a caller that has its answer will find the path in
        // the list, even one that gets a 404.
        paths_.push_back(path);
      }
      const auto found = replies_.find(path);
      const Reply reply = found != replies_.end() ? found->second : Reply{404, "Not found", false};
      if (reply.silent) {
        // Moving the socket out keeps the connection open. Left in the loop, it would close at the
        // end of this pass and the client would see a disconnect, not silence.
        held_.push_back(std::move(socket));
        continue;
      }
      const std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Length: " +
                               std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
      asio::write(socket, asio::buffer(text), error);
      socket.shutdown(tcp::socket::shutdown_both, error);
    }
  }

  std::map<std::string, Reply> replies_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex lock_;
  std::vector<std::string> paths_;
  // Declared after io_, so these sockets are destroyed before the context they depend on.
  std::vector<tcp::socket> held_;
};

// Runs the background command on the calling thread.
void runInline(std::function<void()> work) { work(); }

// The parameters are Json so that cases can pass wrong types, such as a number as host or a string
// as port.
Json args(const Json& host, const Json& port, const Json& path) {
  return Json{{"host", host}, {"port", port}, {"path", path}};
}

}  // namespace

TEST(ProPresenterRequest, ChecksArgumentsInOrder) {
  struct Case {
    Json args;
    std::string expected;  // error sentence, or the address when accepted
  };
  // Accepted rows show the host trimmed and an IPv6 address put in brackets. Ports 1025 and 65535
  // pass, while 0, 65536, text and fractions fail. "/v1/macro//trigger" passes with an empty
  // middle segment, but "/v1/macro/trigger" lacks that segment and is refused.
  const std::vector<Case> cases = {
      {args("  192.168.1.20 ", 50001, "/v1/macros"), "http://192.168.1.20:50001/v1/macros"},
      {args("fe80::1", 1025, "/v1/macros"), "http://[fe80::1]:1025/v1/macros"},
      {args("stage-mac.local", 65535, "/v1/macro/abc%20d/trigger"), "http://stage-mac.local:65535/v1/macro/abc%20d/trigger"},
      {args("stage mac", 50001, "/v1/macros"), propresenter::kInvalidHost},
      {args("", 50001, "/v1/macros"), propresenter::kInvalidHost},
      {args(std::string(254, 'a'), 50001, "/v1/macros"), propresenter::kInvalidHost},
      {args("host/evil", 50001, "/v1/macros"), propresenter::kInvalidHost},
      {args(42, 50001, "/v1/macros"), propresenter::kInvalidHost},
      {args("127.0.0.1", 0, "/v1/macros"), propresenter::kInvalidPort},
      {args("127.0.0.1", 65536, "/v1/macros"), propresenter::kInvalidPort},
      {args("127.0.0.1", -1, "/v1/macros"), propresenter::kInvalidPort},
      {args("127.0.0.1", "50001", "/v1/macros"), propresenter::kInvalidPort},
      {args("127.0.0.1", 50001.5, "/v1/macros"), propresenter::kInvalidPort},
      {args("127.0.0.1", 50001, "/v1/macros?x=1"), propresenter::kUnsupportedPath},
      {args("127.0.0.1", 50001, "/v1/presentation/active"), propresenter::kUnsupportedPath},
      {args("127.0.0.1", 50001, "/v1/macro/../clear/trigger"), propresenter::kUnsupportedPath},
      {args("127.0.0.1", 50001, "/v1/macro/a#b/trigger"), propresenter::kUnsupportedPath},
      {args("127.0.0.1", 50001, "/v1/macro/a\r\nX: y/trigger"), propresenter::kUnsupportedPath},
      {args("127.0.0.1", 50001, "/v1/macro//trigger"), "http://127.0.0.1:50001/v1/macro//trigger"},
      {args("127.0.0.1", 50001, "/v1/macro/trigger"), propresenter::kUnsupportedPath},
  };
  for (const auto& c : cases) {
    const auto checked = propresenter::checkRequest(c.args);
    EXPECT_EQ(checked.error.empty() ? checked.url : checked.error, c.expected) << c.args.dump();
  }
  // An array holds none of the three arguments, so getting the host sentence shows that host is
  // checked first.
  EXPECT_EQ(propresenter::checkRequest(Json::array()).error, propresenter::kInvalidHost);
}

TEST(ProPresenterRequest, AnswersStatusAndBodyFromTheStandIn) {
  StandIn standIn({
      {"/v1/macros", {200, R"([{"id":{"uuid":"u1","name":"Walk in"}},{"id":"m2","name":"Close"}])"}},
      {"/v1/macro/m2/trigger", {204, ""}},
      {"/v1/macro/bad/trigger", {500, "<html>oops</html>"}},
  });
  CommandDispatcher dispatcher(runInline);
  propresenter::registerProPresenterCommands(dispatcher);
  const auto call = [&](const std::string& path) {
    return dispatcher.callAndWait("propresenter_request", args("127.0.0.1", standIn.port(), path));
  };

  const auto list = call("/v1/macros");
  ASSERT_TRUE(list.ok) << list.error;
  EXPECT_EQ(list.value["status"], 200);
  EXPECT_EQ(list.value["body"][1]["id"], "m2");

  const auto trigger = call("/v1/macro/m2/trigger");
  ASSERT_TRUE(trigger.ok);
  // An empty body becomes null, and comparing the dumped text also fixes the key order.
  EXPECT_EQ(trigger.value.dump(), R"({"status":204,"body":null})");

  const auto missing = call("/v1/macro/nope/trigger");
  ASSERT_TRUE(missing.ok) << "a 404 is an answer, not a failure";
  EXPECT_EQ(missing.value["status"], 404);
  EXPECT_TRUE(missing.value["body"].is_null());

  // A body that is not JSON is replaced by null, but the status still reaches the caller.
  const auto notJson = call("/v1/macro/bad/trigger");
  ASSERT_TRUE(notJson.ok);
  EXPECT_EQ(notJson.value["status"], 500);
  EXPECT_TRUE(notJson.value["body"].is_null());

  // Comparing the whole list also shows that each call sent exactly one request, with no retry
  // after the 404 or the 500.
  EXPECT_EQ(standIn.paths(), (std::vector<std::string>{"/v1/macros", "/v1/macro/m2/trigger", "/v1/macro/nope/trigger",
                                                      "/v1/macro/bad/trigger"}));
}

TEST(ProPresenterRequest, RefusedConnectionIsUnreachable) {
  unsigned short port = 0;
  {
    StandIn closed({});
    port = closed.port();
  }
  CommandDispatcher dispatcher(runInline);
  propresenter::registerProPresenterCommands(dispatcher);
  const auto outcome = dispatcher.callAndWait("propresenter_request", args("127.0.0.1", port, "/v1/macros"));
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, propresenter::kUnreachable);
}

TEST(ProPresenterRequest, ServerThatNeverAnswersEndsAtTheFourSecondLimit) {
  StandIn silent({{"/v1/macros", {200, "", true}}});
  CommandDispatcher dispatcher(runInline);
  propresenter::registerProPresenterCommands(dispatcher);
  const auto began = std::chrono::steady_clock::now();
  const auto outcome = dispatcher.callAndWait("propresenter_request", args("127.0.0.1", silent.port(), "/v1/macros"));
  const auto waited = std::chrono::steady_clock::now() - began;
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, propresenter::kUnreachable);
  // The lower bound, with 100 ms of slack, proves the request really waited for the limit and did
  // not fail early with the same sentence.
  EXPECT_GE(waited, std::chrono::milliseconds(3900));
  // Generous upper bound: the limit is what ends the request, not the test's patience.
  EXPECT_LT(waited, std::chrono::seconds(15));
}
