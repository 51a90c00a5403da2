#pragma once
// How a WebSocket connection ends, for the room server and the
// remote-control listener alike: a polite close that waits only a short
// grace for the peer's answer, or an immediate drop. A connection that was
// never upgraded is simply dropped.
//
// The connection type derives from std::enable_shared_from_this and has
// `ws` (a Beast websocket stream over TCP), `close_timer`, `write_timer`
// and the flags `upgraded`, `closing` and `dropped`.

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/system/error_code.hpp>

namespace tavrelin::collaboration {

// Closes the TCP connection at once; pending reads and writes fail.
template <class Connection>
void drop_connection(Connection& connection) {
  if (connection.dropped) return;
  connection.closing = true;
  connection.dropped = true;
  connection.write_timer.cancel();
  connection.close_timer.cancel();
  boost::system::error_code ignored;
  auto& lowest = boost::beast::get_lowest_layer(connection.ws);
  lowest.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  lowest.close();
}

// Sends a close frame; a peer that does not answer within `grace` (a
// flooder that never reads) is dropped.
template <class Connection, class Grace>
void close_connection(Connection& connection, const boost::beast::websocket::close_reason& reason, Grace grace) {
  if (connection.closing) return;
  if (!connection.upgraded) {
    drop_connection(connection);
    return;
  }
  connection.closing = true;
  connection.ws.async_close(reason, [self = connection.shared_from_this()](boost::system::error_code) {
    self->close_timer.cancel();
  });
  connection.close_timer.expires_after(grace);
  connection.close_timer.async_wait([weak = connection.weak_from_this()](boost::system::error_code ec) {
    if (ec) return;
    if (auto self = weak.lock()) drop_connection(*self);
  });
}

}  // namespace tavrelin::collaboration
