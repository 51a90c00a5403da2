// The relay speaking TLS itself: participant pages over https and the
// operator's socket over wss, checked by clients that trust only the test
// authority.

#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include <gtest/gtest.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "loopback_client.h"
#include "relay_fixture.h"

namespace tavrelin::relay::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;

// Runs the fixture's relay with a certificate and adds a TLS client context for the tests. A
// stream takes its settings from that context when it is built, so SetUp finishes the context
// before a test body makes one.
class RelayHttpsTest : public RelayTest {
 protected:
  void SetUp() override {
    RelayTest::SetUp();
    const auto authority = test_authority();
    // The base SetUp has already started a plain relay; this replaces it with one on TLS, probably
    // on another port, so the port is read from relay at each use.
    start_relay([&](RelayConfig& c) {
      c.certificate = (authority / "server.pem").string();
      c.private_key = (authority / "server-key.pem").string();
    });
    client_tls.load_verify_file((authority / "ca.pem").string());
    // Without verify_peer a client handshake would succeed whatever certificate the relay showed.
    client_tls.set_verify_mode(ssl::verify_peer);
  }

  // A verified TLS connection to the relay as "localhost".
  void connect(beast::ssl_stream<beast::tcp_stream>& stream) {
    SSL_set_tlsext_host_name(stream.native_handle(), "localhost");
    stream.set_verify_callback(ssl::host_name_verification("localhost"));
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
    beast::get_lowest_layer(stream).connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), relay->port()));
    stream.handshake(ssl::stream_base::client);
  }

  asio::io_context io;
  ssl::context client_tls{ssl::context::tls_client};
};

TEST_F(RelayHttpsTest, ServesPagesOverHttpsAndTheConsoleOverWss) {
  // Made directly: the app's own client trusts only the system's
  // authorities, and creation is covered over plain HTTP.
  const auto made = relay->rooms()->create();
  ASSERT_TRUE(made);
  const json descriptor = json::parse(room_descriptor(*made, SiteSettings{relay->public_url()}).dump());
  // rfind with position 0 matches only at the start, so this checks the scheme and host and leaves
  // the port open.
  EXPECT_EQ(descriptor["mediaUrl"].get<std::string>().rfind("https://127.0.0.1:", 0), 0u) << descriptor;
  EXPECT_EQ(descriptor["mediaSocketUrl"].get<std::string>().rfind("wss://127.0.0.1:", 0), 0u) << descriptor;

  beast::ssl_stream<beast::tcp_stream> page_stream(io, client_tls);
  connect(page_stream);
  http::request<http::empty_body> request{http::verb::get, path_of(descriptor["pastorUrl"].get<std::string>()), 11};
  request.set(http::field::host, "localhost");
  http::write(page_stream, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> page;
  http::read(page_stream, buffer, page);
  EXPECT_EQ(page.result_int(), 200);
  EXPECT_NE(page.body().find("Join the service team"), std::string::npos);

  websocket::stream<beast::ssl_stream<beast::tcp_stream>> console(io, client_tls);
  // The layers are opened from the inside out: TCP and TLS on the inner stream here, then the
  // WebSocket upgrade on top of it.
  connect(console.next_layer());
  beast::get_lowest_layer(console).expires_never();
  console.handshake("localhost", path_of(descriptor["mediaSocketUrl"].get<std::string>()));
  const auto room = relay->rooms()->find(descriptor["roomId"].get<std::string>());
  ASSERT_TRUE(room);
  // The envelope names the room's own session and takes its time from the clock the relay was
  // given, so both sides agree on when it was sent.
  const json heartbeat = {{"morvanta", "collaboration"}, {"protocolVersion", 1},
                          {"messageId", "0f0e0d0c-0b0a-4908-8706-050403020100"}, {"sessionId", room->session_id},
                          {"senderDeviceId", "1f0e0d0c-0b0a-4908-8706-050403020100"}, {"sentAtMs", clock->epoch_ms()},
                          {"payload", {{"type", "heartbeat"}}}};
  console.text(true);
  console.write(asio::buffer(heartbeat.dump()));
  beast::flat_buffer echoed;
  beast::get_lowest_layer(console).expires_after(std::chrono::seconds(10));
  console.read(echoed);
  // The relay sends an envelope back to its sender too, so one socket is enough to show the round
  // trip.
  EXPECT_EQ(json::parse(beast::buffers_to_string(echoed.data()))["messageId"], heartbeat["messageId"]);

  // A plain connection to the TLS listener gets no page.
  EXPECT_EQ(collaboration::testing::http_request(relay->port(), "/health").status, 0u);
}

// SetUp has already started a working relay, which start_relay stops before the new constructor
// throws. That leaves relay null, and TearDown skips it.
TEST_F(RelayHttpsTest, RefusesToStartWithoutItsCertificate) {
  EXPECT_THROW(start_relay([](RelayConfig& c) {
                 c.certificate = "/nonexistent/cert.pem";
                 c.private_key = "/nonexistent/key.pem";
               }),
               std::runtime_error);
}

}  // namespace
}  // namespace tavrelin::relay::testing
