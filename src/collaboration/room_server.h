#pragma once
// The room's HTTP and WebSocket listener. It runs its own I/O context on its
// own threads inside the process; shutting it down (or destroying it) stops
// accepting, closes every open connection and joins the threads.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "room_limits.h"
#include "room_state.h"

namespace boost::asio::ssl {
class context;
}

namespace tavrelin::collaboration {

class RequestRouter;

struct ListenOptions {
  // Where to listen; port 0 lets the system pick.
  std::string address = "0.0.0.0";
  std::uint16_t port = 0;
  // When set, every connection speaks TLS with this context.
  std::shared_ptr<boost::asio::ssl::context> tls;
  // Threads for routed work that waits (none: such work runs in place).
  unsigned blocking_threads = 0;
  // I/O threads; 0: one per core. With two or more, each keeps to a core
  // of its own.
  unsigned io_threads = 0;
};

class RoomServer {
 public:
  // Binds 0.0.0.0 on a port the system picks. On failure answers the error
  // sentence for the operator.
  static std::variant<std::unique_ptr<RoomServer>, std::string> listen(const RoomLimits& limits = {});
  static std::variant<std::unique_ptr<RoomServer>, std::string> listen(const RoomLimits& limits,
                                                                       const ListenOptions& options);
  // One I/O thread per core the process may use; each keeps to its core.
  static unsigned io_threads();

  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  std::uint16_t port() const;
  // Starts accepting connections for `room`.
  void start(std::shared_ptr<RoomState> room);
  // Starts accepting connections, each request routed by `router`.
  void start(std::shared_ptr<RequestRouter> router);
  // Closes the listener at once, so the port finds no listener; open
  // connections go on until shutdown().
  void stop_accepting();
  // Graceful shutdown: stop accepting, close open connections (WebSocket
  // sessions get a "going away" close), wait briefly for them, join the
  // threads. Safe to call more than once.
  void shutdown();
  // The total connection cap in force (the configured one, lowered to fit
  // the descriptor limit).
  std::size_t connection_cap() const;
  // Connections (HTTP or WebSocket) currently open.
  std::size_t open_connections() const;

 struct Impl;

 private:
  explicit RoomServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrelin::collaboration
