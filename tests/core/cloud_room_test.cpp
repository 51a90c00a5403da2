// The internet room command against small relays made here: each answers
// one canned response (or waits too long) and records what it was sent.

#include "cloud/cloud_room.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace tavrelin;
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

struct Canned {
  int status = 200;
  std::string reason = "OK";
  std::string body;
  std::chrono::milliseconds delay{0};
};

// An HTTP server on loopback that handles one connection at a time on its own thread. The
// constructor leaves it listening, serve() stores each request and sends the same reply, and the
// destructor wakes and joins the thread. The mutex guards request_, which the test reads while the
// thread may write.
class CannedRelay {
 public:
  explicit CannedRelay(Canned reply) : reply_(std::move(reply)), acceptor_(io_) {
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(endpoint.protocol());
    acceptor_.bind(endpoint);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    // Started last: the port is already listening, so a client may connect as soon as the
    // constructor returns, and serve() finds its members initialised.
    thread_ = std::thread([this] { serve(); });
  }
  ~CannedRelay() {
    // Must be set before the poke below. The poke makes the blocking accept return, and without
    // the flag serve() would treat it as a client and block reading from it.
    stopping_ = true;
    boost::system::error_code ignored;
    asio::io_context io;
    tcp::socket poke(io);
    poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ignored);
    if (thread_.joinable()) thread_.join();
  }
  std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string request() {
    std::lock_guard guard(mutex_);
    return request_;
  }

 private:
  void serve() {
    while (!stopping_) {
      tcp::socket socket(io_);
      boost::system::error_code error;
      acceptor_.accept(socket, error);
      if (error || stopping_) return;
      asio::streambuf buffer;
      // Returns once the blank line that ends the headers has arrived. More may have been read,
      // and the whole buffer is kept, but a body is not waited for.
      asio::read_until(socket, buffer, "\r\n\r\n", error);
      {
        // Stored before the delay and the reply, so once a client has its answer, request() shows
        // what it sent.
        std::lock_guard guard(mutex_);
        request_.assign(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
      }
      std::this_thread::sleep_for(reply_.delay);
      const std::string text = "HTTP/1.1 " + std::to_string(reply_.status) + " " + reply_.reason +
                               "\r\nContent-Type: application/json\r\nContent-Length: " +
                               std::to_string(reply_.body.size()) + "\r\nConnection: close\r\n\r\n" + reply_.body;
      // A client past its time limit may have hung up; the error argument takes that failure,
      // where the throwing form would end the process from this thread.
      asio::write(socket, asio::buffer(text), error);
      socket.shutdown(tcp::socket::shutdown_both, error);
    }
  }

  Canned reply_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::string request_;
};

// Holds the seven fields the command needs plus somethingNew, an unknown one that has to be
// ignored and left out of the answer.
const char* kDescriptor = R"({"roomId":"r1-abc","expiresInSeconds":43200,
  "mediaUrl":"https://relay.test/r/r1-abc/join/m","protocolUrl":"https://relay.test/r/r1-abc/join/p",
  "pastorUrl":"https://relay.test/r/r1-abc/join/e","observerUrl":"https://relay.test/r/r1-abc/join/o?display=countdown",
  "mediaSocketUrl":"wss://relay.test/r/r1-abc/ws/m","somethingNew":true})";

// Runs the check first and sends only if it yields a request. Reading relayUrl as a string
// afterwards relies on that check, which refuses a value of another type.
CommandOutcome create(const Json& args, long limitMs = 5000) {
  const auto checked = cloud::checkRoomRequest(args);
  if (!checked.request) return CommandOutcome::failure(checked.error);
  return cloud::createRoom(*checked.request, args["relayUrl"].get<std::string>(), limitMs);
}

// The line breaks on both sides force a whole-line match: org-7 is not found in org-77, and the
// request line cannot match because nothing precedes it.
bool hasHeader(const std::string& request, const std::string& line) {
  return request.find("\r\n" + line + "\r\n") != std::string::npos;
}

}  // namespace

TEST(CloudRoomRequest, AcceptsHttpsAndOnlyLoopbackHttp) {
  struct Case {
    std::string relayUrl;
    std::string expected;  // the endpoint, or the error sentence
  };
  const std::vector<Case> cases = {
      {"https://relay.example.org", "https://relay.example.org/v1/rooms"},
      {"https://relay.example.org:8443/tenant/a/?x=1#top", "https://relay.example.org:8443/v1/rooms"},
      {"http://localhost:47010/anything", "http://localhost:47010/v1/rooms"},
      {"http://LocalHost", "http://LocalHost/v1/rooms"},
      {"http://127.0.0.1:9", "http://127.0.0.1:9/v1/rooms"},
      {"http://[::1]:8080", "http://[::1]:8080/v1/rooms"},
      {"http://192.168.1.20:8080", cloud::kRelayNeedsHttps},
      {"http://10.0.0.5", cloud::kRelayNeedsHttps},
      {"http://localhost.example.org", cloud::kRelayNeedsHttps},
      {"http://127.0.0.2", cloud::kRelayNeedsHttps},
      {"ftp://relay.example.org", cloud::kRelayNeedsHttps},
      {"ws://localhost:1234", cloud::kRelayNeedsHttps},
      {"relay.example.org", cloud::kInvalidRelayUrl},
      {"", cloud::kInvalidRelayUrl},
      {"https://", cloud::kInvalidRelayUrl},
      {"https://exa mple.org", cloud::kInvalidRelayUrl},
  };
  for (const auto& c : cases) {
    const auto checked = cloud::relayEndpoint(c.relayUrl);
    EXPECT_EQ(checked.request ? checked.request->endpoint : checked.error, c.expected) << c.relayUrl;
  }
}

TEST(CloudRoomRequest, RefusesArgumentsThatCouldNotBeSentSafely) {
  // Each row has a valid relayUrl and one bad field, so that field must cause the refusal. A line
  // break inside a value would start a new header line in the request.
  const std::vector<Json> refused = {
      Json{{"relayUrl", "https://relay.test"}, {"organisationId", "org\r\nX-Evil: 1"}},
      Json{{"relayUrl", "https://relay.test"}, {"creationKey", "abc\ndef"}},
      Json{{"relayUrl", "https://relay.test"}, {"feature", "everything"}},
  };
  for (const auto& args : refused) EXPECT_EQ(cloud::checkRoomRequest(args).error, cloud::kInvalidRoomRequest) << args;
  EXPECT_EQ(cloud::checkRoomRequest(Json{{"relayUrl", 5}}).error, cloud::kInvalidRelayUrl);
  EXPECT_EQ(cloud::checkRoomRequest(Json::array()).error, cloud::kInvalidRelayUrl);
}

TEST(CloudRoomRequest, PostsToTheRootWithItsHeadersAndAnswersADescriptor) {
  CannedRelay relay({201, "Created", kDescriptor});
  // The path and query must be missing from the request line yet come back unchanged in
  // localAddress.
  const std::string relayUrl = relay.url("/some/deep/path?q=1");
  const auto outcome = create(Json{{"relayUrl", relayUrl},
                                   {"creationKey", "  token-123 \n"},
                                   {"organisationId", "org-7"},
                                   {"feature", "internet-display"}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  const std::string request = relay.request();
  EXPECT_EQ(request.rfind("POST /v1/rooms HTTP/1.1\r\n", 0), 0u) << request;
  // Blanks and the line break around the key are trimmed, while a line break inside a key is
  // refused.
  EXPECT_TRUE(hasHeader(request, "Authorization: Bearer token-123")) << request;
  EXPECT_TRUE(hasHeader(request, "x-tavrelin-organisation: org-7")) << request;
  EXPECT_TRUE(hasHeader(request, "x-tavrelin-feature: internet-display")) << request;
  EXPECT_EQ(request.find("Content-Type"), std::string::npos) << request;

  // roomId comes back as sessionId, while port 0 and the empty pin are values the relay does not
  // send.
  const Json expected = Json::parse(R"({"transport":"cloud","sessionId":"r1-abc","port":0,
    "localAddress":")" + relayUrl + R"(","mediaUrl":"https://relay.test/r/r1-abc/join/m",
    "protocolUrl":"https://relay.test/r/r1-abc/join/p","pastorUrl":"https://relay.test/r/r1-abc/join/e",
    "observerUrl":"https://relay.test/r/r1-abc/join/o?display=countdown","expiresInSeconds":43200,"pin":"",
    "mediaSocketUrl":"wss://relay.test/r/r1-abc/ws/m"})");
  // Text is compared, which is stricter than comparing values: 43200 and 43200.0 are equal as JSON
  // numbers but print differently.
  EXPECT_EQ(outcome.value.dump(), expected.dump());
}

TEST(CloudRoomRequest, SendsNoAuthorizationOrOrganisationWhenNoneIsGiven) {
  // A key of spaces and a null key must behave alike. Each turn makes its own relay, so the
  // request read back is from that turn.
  for (const Json& key : {Json("   "), Json(nullptr)}) {
    CannedRelay relay({200, "OK", kDescriptor});
    const auto outcome = create(Json{{"relayUrl", relay.url()}, {"creationKey", key}, {"organisationId", nullptr}});
    ASSERT_TRUE(outcome.ok) << outcome.error;
    const std::string request = relay.request();
    EXPECT_EQ(request.find("Authorization"), std::string::npos) << request;
    EXPECT_EQ(request.find("x-tavrelin-organisation"), std::string::npos) << request;
    EXPECT_TRUE(hasHeader(request, "x-tavrelin-feature: collaboration")) << request;
  }
}

TEST(CloudRoomRequest, NamesEachRefusal) {
  struct Case {
    int status;
    std::string reason;
    std::string expected;
  };
  // Three statuses have sentences of their own. The rest show the number and its standard phrase,
  // and 599, which has none, shows the number alone.
  const std::vector<Case> cases = {
      {401, "Unauthorized", cloud::kSessionExpired},
      {403, "Forbidden", cloud::kRoleMayNotCreate},
      {503, "Service Unavailable", cloud::kVerificationUnavailable},
      // The standard phrase, whatever the relay wrote on its status line.
      {500, "Oops", "relay refused room creation (500 Internal Server Error)"},
      {404, "Not Found", "relay refused room creation (404 Not Found)"},
      {429, "Slow down", "relay refused room creation (429 Too Many Requests)"},
      {302, "Found", "relay refused room creation (302 Found)"},
      {599, "Whatever", "relay refused room creation (599)"},
  };
  for (const auto& c : cases) {
    // The body is a complete descriptor, so only the status can cause the refusal.
    CannedRelay relay({c.status, c.reason, kDescriptor});
    EXPECT_EQ(create(Json{{"relayUrl", relay.url()}}).error, c.expected) << c.status;
  }
}

TEST(CloudRoomRequest, RefusesIncompleteDescriptors) {
  Json complete = Json::parse(kDescriptor);
  std::vector<std::string> bodies = {"not json", "[]", "", R"("text")"};
  for (const char* key : {"roomId", "expiresInSeconds", "mediaUrl", "protocolUrl", "pastorUrl", "observerUrl",
                          "mediaSocketUrl"}) {
    Json missing = complete;
    missing.erase(key);
    bodies.push_back(missing.dump());
  }
  for (const Json& lifetime : {Json(-5), Json(1.5), Json("43200"), Json(nullptr)}) {
    Json wrong = complete;
    wrong["expiresInSeconds"] = lifetime;
    bodies.push_back(wrong.dump());
  }
  Json numberUrl = complete;
  numberUrl["mediaSocketUrl"] = 7;
  bodies.push_back(numberUrl.dump());
  // Sixteen bodies in all: four that are no JSON object, seven with one key missing, four with a
  // bad lifetime and one with a number as a URL. They come with status 200, so the body alone
  // decides.
  for (const auto& body : bodies) {
    CannedRelay relay({200, "OK", body});
    EXPECT_EQ(create(Json{{"relayUrl", relay.url()}}).error, cloud::kInvalidDescriptor) << body;
  }
}

TEST(CloudRoomRequest, GivesUpOnARelaySlowerThanTheLimit) {
  // The relay answers after 3000 ms and the client may wait 300 ms, so finishing under 2500 ms
  // shows that it did not wait for the reply. The clock is read before the relay's destructor
  // runs, which does wait for the thread.
  CannedRelay relay({200, "OK", kDescriptor, std::chrono::milliseconds(3000)});
  const auto started = std::chrono::steady_clock::now();
  const auto outcome = create(Json{{"relayUrl", relay.url()}}, 300);
  EXPECT_EQ(outcome.error, cloud::kRelayUnreachable);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
}

TEST(CloudRoomRequest, ReportsARelayThatIsNotThere) {
  // A port that was just free: nothing listens there.
  asio::io_context io;
  // Binding to port 0 yields a number the system has just found free; closing the acceptor gives
  // it up, so a connection is refused.
  tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const auto port = probe.local_endpoint().port();
  probe.close();
  EXPECT_EQ(create(Json{{"relayUrl", "http://127.0.0.1:" + std::to_string(port)}}).error, cloud::kRelayUnreachable);
}

TEST(CloudRoomRequest, RefusesALanAddressBeforeSendingAnything) {
  CommandDispatcher dispatcher([](std::function<void()> work) { work(); });
  cloud::registerCloudCommands(dispatcher);
  ASSERT_TRUE(dispatcher.isAsync("create_cloud_collaboration_room"));
  const auto outcome =
      dispatcher.callAndWait("create_cloud_collaboration_room", Json{{"relayUrl", "http://192.168.1.20:8080"}});
  // Getting the HTTPS sentence rather than the unreachable one shows that the address check came
  // first.
  EXPECT_EQ(outcome.error, cloud::kRelayNeedsHttps);
}
