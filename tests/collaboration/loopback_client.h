#pragma once
// Real HTTP and WebSocket clients for tests against a running room on
// loopback. Every wait is bounded; nothing sleeps.

#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace tavrelin::collaboration::testing {

using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds kWait = 5000ms;

// Runs one asynchronous operation to completion within `limit`; on timeout
// the socket is cancelled and false is answered.
template <typename Start, typename Cancel>
bool run_bounded(boost::asio::io_context& io, Start&& start, Cancel&& cancel, std::chrono::milliseconds limit) {
  bool done = false;
  start([&done] { done = true; });
  io.restart();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done && std::chrono::steady_clock::now() < deadline)
    io.run_one_for(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
  if (!done) {
    cancel();
    io.restart();
    while (!done && io.run_one_for(1000ms)) {
    }
  }
  return done;
}

struct HttpReply {
  unsigned status = 0;
  std::string body;
  boost::beast::http::response<boost::beast::http::string_body> raw;
};

// Connects from `from` (any 127.x.y.z address works on loopback, so one
// machine can play several devices on the venue's network).
inline void connect_from(boost::asio::ip::tcp::socket& socket, std::uint16_t port, const std::string& from,
                         boost::beast::error_code& ec) {
  const auto loopback = boost::asio::ip::make_address("127.0.0.1");
  socket.open(boost::asio::ip::tcp::v4(), ec);
  if (!ec) socket.bind(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address(from), 0), ec);
  if (!ec) socket.connect(boost::asio::ip::tcp::endpoint(loopback, port), ec);
}

// One request on a fresh connection; status 0 when nothing answered. A
// non-empty `body` goes with its Content-Length.
inline HttpReply http_request(std::uint16_t port, const std::string& target,
                              boost::beast::http::verb method = boost::beast::http::verb::get,
                              const std::vector<std::pair<std::string, std::string>>& headers = {},
                              const std::string& from = "127.0.0.1", const std::string& body = {}) {
  namespace beast = boost::beast;
  namespace http = beast::http;
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  HttpReply reply;
  beast::error_code ec;
  connect_from(stream.socket(), port, from, ec);
  if (ec) return reply;
  http::request<http::string_body> request{method, target, 11};
  request.set(http::field::host, "127.0.0.1");
  for (const auto& [name, value] : headers) request.set(name, value);
  if (!body.empty()) {
    request.body() = body;
    request.prepare_payload();
  }
  beast::flat_buffer buffer;
  const auto cancel = [&] { stream.socket().cancel(); };
  bool ok = run_bounded(io, [&](auto done) { http::async_write(stream, request, [&, done](beast::error_code e, std::size_t) { ec = e; done(); }); }, cancel, kWait);
  if (!ok || ec) return reply;
  ok = run_bounded(io, [&](auto done) { http::async_read(stream, buffer, reply.raw, [&, done](beast::error_code e, std::size_t) { ec = e; done(); }); }, cancel, kWait);
  if (!ok || ec) return reply;
  reply.status = reply.raw.result_int();
  reply.body = reply.raw.body();
  return reply;
}

// A WebSocket peer of the room.
class Peer {
 public:
  using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;

  // Opens `target` (path and query), with `headers` on the handshake;
  // `status` is 101 when the server accepted.
  static std::unique_ptr<Peer> open(std::uint16_t port, const std::string& target, unsigned* status = nullptr,
                                    const std::string& from = "127.0.0.1",
                                    const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    namespace beast = boost::beast;
    auto peer = std::unique_ptr<Peer>(new Peer());
    peer->ws_.set_option(beast::websocket::stream_base::decorator([headers](beast::websocket::request_type& request) {
      for (const auto& [name, value] : headers) request.set(name, value);
    }));
    beast::error_code ec;
    connect_from(beast::get_lowest_layer(peer->ws_).socket(), port, from, ec);
    if (status) *status = 0;
    if (ec) return nullptr;
    beast::websocket::response_type response;
    const bool finished = run_bounded(
        peer->io_,
        [&](auto done) {
          peer->ws_.async_handshake(response, "127.0.0.1", target, [&, done](beast::error_code e) {
            ec = e;
            done();
          });
        },
        [&] { beast::get_lowest_layer(peer->ws_).socket().cancel(); }, kWait);
    if (status) *status = response.result_int();
    if (!finished || ec) return nullptr;
    peer->ws_.text(true);
    return peer;
  }

  bool send(const std::string& text, bool as_text = true) {
    boost::beast::error_code ec;
    ws_.text(as_text);
    const bool finished = run_bounded(
        io_,
        [&](auto done) {
          ws_.async_write(boost::asio::buffer(text), [&, done](boost::beast::error_code e, std::size_t) {
            ec = e;
            done();
          });
        },
        [&] { cancel(); }, kWait);
    ws_.text(true);
    return finished && !ec;
  }

  // The next text from the room, or nothing when none came in time or the
  // session ended (see `ended()`).
  std::optional<std::string> receive(std::chrono::milliseconds limit = kWait) {
    boost::beast::error_code ec;
    const bool finished = run_bounded(
        io_,
        [&](auto done) {
          ws_.async_read(buffer_, [&, done](boost::beast::error_code e, std::size_t) {
            ec = e;
            done();
          });
        },
        [&] { cancel(); }, limit);
    if (!finished) {
      timed_out_ = true;
      return std::nullopt;
    }
    if (ec) {
      ended_ = true;
      return std::nullopt;
    }
    std::string text = boost::beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    return text;
  }

  // Reads until the room ends the session; false when it stays open.
  bool wait_for_end(std::chrono::milliseconds limit = kWait) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended_ && std::chrono::steady_clock::now() < deadline) {
      receive(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
      if (timed_out_) return false;
    }
    return ended_;
  }

  bool ended() const { return ended_; }
  boost::beast::websocket::close_reason close_reason() const { return ws_.reason(); }

  // Closes the TCP connection without a WebSocket goodbye.
  void drop() {
    boost::beast::error_code ec;
    boost::beast::get_lowest_layer(ws_).socket().close(ec);
  }

  // A polite WebSocket close.
  void close() {
    boost::beast::error_code ec;
    run_bounded(
        io_,
        [&](auto done) {
          ws_.async_close(boost::beast::websocket::close_code::normal, [&, done](boost::beast::error_code e) {
            ec = e;
            done();
          });
        },
        [&] { cancel(); }, kWait);
  }

 private:
  Peer() : ws_(io_) {}
  void cancel() {
    boost::beast::error_code ec;
    boost::beast::get_lowest_layer(ws_).socket().cancel(ec);
  }

  boost::asio::io_context io_;
  Stream ws_;
  boost::beast::flat_buffer buffer_;
  bool ended_ = false;
  bool timed_out_ = false;
};

}  // namespace tavrelin::collaboration::testing
