// Frames encoded once and written as they are must be byte for byte what the
// WebSocket layer writes itself, and must never interleave with the layer's
// own frames when a peer's socket is full.

#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "collaboration/gated_stream.h"
#include "collaboration/websocket_frames.h"
#include "room_test_fixture.h"

namespace tavrelin::collaboration::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Reads exactly `size` bytes, within the usual wait.
std::string read_exactly(tcp::socket& socket, std::size_t size) {
  std::string bytes(size, '\0');
  asio::read(socket, asio::buffer(bytes));
  return bytes;
}

TEST(EncodedFrames, MatchWhatTheSocketLayerWritesForEverySize) {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  tcp::socket client(io);
  client.connect(acceptor.local_endpoint());
  websocket::stream<tcp::socket> server(acceptor.accept());
  const std::string upgrade =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  asio::write(client, asio::buffer(upgrade));
  server.accept();
  server.text(true);
  asio::streambuf head;
  asio::read_until(client, head, "\r\n\r\n");  // the answer's head; nothing follows it yet

  // Short, each length encoding at its edges, one fragment and several.
  for (const std::size_t size : {0ul, 1ul, 125ul, 126ul, 127ul, 3045ul, 4095ul, 4096ul, 4097ul, 8192ul, 12289ul,
                                 65535ul, 65536ul, 70000ul}) {
    std::string text(size, 'a');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    const std::string expected = server_text_frames(text);
    std::thread writer([&] { server.write(asio::buffer(text)); });
    const std::string wire = read_exactly(client, expected.size());
    writer.join();
    EXPECT_EQ(wire, expected) << size << " bytes";
  }
}

// A frame the socket took only in part is finished before the WebSocket
// layer's own next frame (a pong here) goes out, and nothing else is written
// at once meanwhile.
TEST(GatedStream, TheLayersWritesWaitForTheRestOfAPartlyWrittenFrame) {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  tcp::socket client(io);
  client.open(tcp::v4());
  client.set_option(asio::socket_base::receive_buffer_size(4096));
  client.connect(acceptor.local_endpoint());
  GatedStream server(acceptor.accept());
  server.socket().set_option(asio::socket_base::send_buffer_size(4096));

  const auto frame = std::make_shared<const std::string>(server_text_frames(std::string(300000, 'x')));
  std::size_t written = 0;
  ASSERT_EQ(server.try_write(*frame, written), GatedStream::Immediate::Partly);
  bool rest_done = false;
  server.write_rest(frame, written, [&](beast::error_code ec) {
    EXPECT_FALSE(ec) << ec.message();
    rest_done = true;
  });
  const std::string pong = "\x8a\x02hi";
  bool pong_done = false;
  asio::async_write(server, asio::buffer(pong), [&](beast::error_code ec, std::size_t) {
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_TRUE(rest_done);
    pong_done = true;
  });
  std::size_t none = 0;
  EXPECT_EQ(server.try_write(*frame, none), GatedStream::Immediate::NotNow);
  EXPECT_EQ(none, 0u);

  std::string received;
  std::thread reader([&] { received = read_exactly(client, frame->size() + pong.size()); });
  while (!(rest_done && pong_done) && io.run_one_for(kWait)) {
  }
  reader.join();
  EXPECT_TRUE(rest_done && pong_done);
  EXPECT_TRUE(received == *frame + pong) << "the pong was written inside the frame";
}

// A peer whose socket is full gets frames partly written; its pings are
// answered meanwhile. Every message must still arrive whole and in order.
TEST_F(RoomTest, AFullSocketGetsWholeFramesInOrderWithPongsBetweenThem) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.open(tcp::v4());
  socket.set_option(asio::socket_base::receive_buffer_size(4096));
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  websocket::stream<tcp::socket> peer(std::move(socket));
  const std::size_t listening = state->listening_sessions.load();
  peer.handshake("127.0.0.1", socket_target("observer", state->pin));
  ASSERT_TRUE(eventually([&] { return state->listening_sessions.load() > listening; }));
  int pongs = 0;
  peer.control_callback([&](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::pong) ++pongs;
  });

  std::vector<std::string> published;
  for (int i = 0; i < 40; ++i) {
    published.push_back(std::to_string(i) + ":" + std::string(20000 + static_cast<std::size_t>(i) * 97, 'a' + i % 26));
    state->events.publish(published.back());
    if (i % 4 == 3) peer.ping(websocket::ping_data("p" + std::to_string(i)));
  }
  for (const std::string& expected : published) {
    beast::flat_buffer buffer;
    beast::error_code ec;
    peer.read(buffer, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_EQ(beast::buffers_to_string(buffer.data()), expected);
  }
  // Every ping was read long ago, so every pong comes before this text.
  state->events.publish(std::string("end"));
  beast::flat_buffer last;
  peer.read(last);
  EXPECT_EQ(beast::buffers_to_string(last.data()), "end");
  EXPECT_EQ(pongs, 10);
}

}  // namespace
}  // namespace tavrelin::collaboration::testing
