#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include "room_server.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "handler_memory.h"
#include "routes.h"

namespace tavrelin::collaboration {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using beast::error_code;

namespace {

constexpr auto kRequestTimeout = std::chrono::seconds(30);
constexpr auto kHandshakeTimeout = std::chrono::seconds(30);
constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr auto kShutdownGrace = std::chrono::seconds(1);
// The transport refuses messages beyond this; the room ignores any text over
// 32,768 bytes long before that.
constexpr std::size_t kMaxMessageBytes = 64 * 1024;
// A read buffer grown by one large frame is given back afterwards.
constexpr std::size_t kKeptReadBuffer = 8 * 1024;

using Stream = websocket::stream<beast::tcp_stream>;

// One accepted TCP connection; lives as long as its coroutine. Touched only
// on its own strand.
struct Connection : std::enable_shared_from_this<Connection> {
  explicit Connection(tcp::socket socket) : ws(std::move(socket)) {}

  // Ends the connection: a WebSocket session gets a "going away" close, a
  // plain HTTP connection is shut.
  void close_now() {
    if (closing) return;
    if (!upgraded) {
      drop();
      return;
    }
    closing = true;
    ws.async_close(websocket::close_code::going_away, [self = shared_from_this()](error_code) {});
  }

  // Closes the TCP connection at once; pending reads and writes fail.
  void drop() {
    if (closing) return;
    closing = true;
    error_code ignored;
    beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws).close();
  }

  Stream ws;
  bool upgraded = false;
  bool closing = false;
};

// Every open connection, so that shutdown can end them and wait for them.
class ConnectionRegistry {
 public:
  using Closer = std::function<void()>;

  std::uint64_t add(Closer closer) {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t id = next_id_++;
    if (closing_) {
      lock.unlock();
      closer();
      lock.lock();
    }
    closers_.emplace(id, std::move(closer));
    return id;
  }

  void remove(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    closers_.erase(id);
    if (closers_.empty()) idle_.notify_all();
  }

  void close_all() {
    std::vector<Closer> closers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
      for (auto& [id, closer] : closers_) closers.push_back(closer);
    }
    for (auto& closer : closers) closer();
  }

  bool wait_until_empty(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, limit, [&] { return closers_.empty(); });
  }

  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closers_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::map<std::uint64_t, Closer> closers_;
  std::uint64_t next_id_ = 0;
  bool closing_ = false;
};

// Removes a registry entry when the owning coroutine ends.
class Registration {
 public:
  Registration(std::shared_ptr<ConnectionRegistry> registry, ConnectionRegistry::Closer closer)
      : registry_(std::move(registry)), id_(registry_->add(std::move(closer))) {}
  ~Registration() { registry_->remove(id_); }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  std::shared_ptr<ConnectionRegistry> registry_;
  std::uint64_t id_;
};

// Completion of a detached coroutine: failures end that task only.
void ignore_outcome(std::exception_ptr) {}

// Sends every text published on the room's channel to one peer, one write at
// a time, until the subscription ends (cancelled, channel closed, or fell too
// far behind) or a send fails. Runs only on its connection's I/O thread; the
// shared text is written as it is, never copied per peer.
class Forwarder : public std::enable_shared_from_this<Forwarder> {
 public:
  Forwarder(std::shared_ptr<Connection> connection, const asio::any_io_executor& executor)
      : connection_(std::move(connection)), done_(executor, asio::steady_timer::time_point::max()) {}

  void attach(std::shared_ptr<Subscription> subscription) { subscription_ = std::move(subscription); }

  // Starts the next write when none is under way; a peer too slow to keep up
  // is dropped at once, even while a write to it is stuck.
  void pump() {
    if (finished_) return;
    if (subscription_->lagged()) {
      finish();
      return;
    }
    if (writing_) return;
    SharedText text;
    switch (subscription_->try_next(text)) {
      case Subscription::Next::Ended:
        finish();
        return;
      case Subscription::Next::Empty:
        return;  // woken again by the channel
      case Subscription::Next::Text:
        break;
    }
    writing_ = true;
    in_flight_ = std::move(text);
    connection_->ws.async_write(asio::buffer(*in_flight_),
                                with_handler_memory(write_memory_, [self = shared_from_this()](error_code ec, std::size_t) {
                                  self->writing_ = false;
                                  self->in_flight_.reset();
                                  if (ec) {
                                    self->finish();
                                    return;
                                  }
                                  self->pump();
                                }));
  }

  // Ends forwarding: the reader stops it by cancelling the subscription.
  void cancel() {
    subscription_->cancel();
    pump();
  }

  // Completes once forwarding has ended.
  awaitable<void> ended() {
    if (finished_) co_return;
    error_code ec;
    co_await done_.async_wait(asio::redirect_error(use_awaitable, ec));
  }

 private:
  void finish() {
    if (finished_) return;
    finished_ = true;
    // A peer that lost its forwarding by lagging is disconnected too, so its
    // page shows it is offline instead of freezing while it looks connected.
    if (subscription_->lagged()) connection_->drop();
    done_.cancel();
  }

  std::shared_ptr<Connection> connection_;
  std::shared_ptr<Subscription> subscription_;
  asio::steady_timer done_;
  SharedText in_flight_;
  HandlerMemory write_memory_;
  bool writing_ = false;
  bool finished_ = false;
};

// Wakes the forwarders of one I/O thread in batches: a publish to a thousand
// peers posts one handler per thread, not one per peer.
class WakeBatch : public std::enable_shared_from_this<WakeBatch> {
 public:
  explicit WakeBatch(asio::io_context& io) : io_(io) {}

  // Called from any thread (the channel's wake callback).
  void schedule(std::weak_ptr<Forwarder> forwarder) {
    bool first = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_) return;
      first = ready_.empty();
      ready_.push_back(std::move(forwarder));
    }
    if (first) asio::post(io_, [self = shared_from_this()] { self->drain(); });
  }

  // Once the thread has stopped nothing more is posted: a subscription may
  // outlive the I/O context for a moment while the server winds down.
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    ready_.clear();
  }

 private:
  // Runs on this batch's I/O thread.
  void drain() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      draining_.swap(ready_);
    }
    for (auto& weak : draining_)
      if (auto forwarder = weak.lock()) forwarder->pump();
    draining_.clear();
  }

  asio::io_context& io_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<Forwarder>> ready_;
  std::vector<std::weak_ptr<Forwarder>> draining_;  // touched only by drain()
  bool closed_ = false;
};

awaitable<void> run_socket_session(std::shared_ptr<Connection> connection, std::shared_ptr<RoomState> room,
                                   std::shared_ptr<WakeBatch> wakes, SocketAdmission admission) {
  Stream& ws = connection->ws;
  ws.text(true);
  error_code ec;

  // Late joiners first get the pending requests and messages, oldest first.
  for (const std::string& entry : room->replay_buffer.snapshot()) {
    co_await ws.async_write(asio::buffer(entry), asio::redirect_error(use_awaitable, ec));
    if (ec) co_return;
  }

  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  auto forwarder = std::make_shared<Forwarder>(connection, executor);
  std::weak_ptr<Forwarder> weak_forwarder = forwarder;
  forwarder->attach(room->events.subscribe([wakes, weak_forwarder] { wakes->schedule(weak_forwarder); }));
  forwarder->pump();

  beast::flat_buffer buffer;
  bool revoked = false;
  for (;;) {
    co_await ws.async_read(buffer, asio::redirect_error(use_awaitable, ec));
    if (ec) break;
    const std::string_view text(static_cast<const char*>(buffer.data().data()), buffer.size());
    const FrameVerdict verdict = process_frame(*room, admission.token, admission.role, text, ws.got_text());
    buffer.consume(buffer.size());
    if (buffer.capacity() > kKeptReadBuffer) buffer.shrink_to_fit();
    if (verdict == FrameVerdict::SenderRevoked) {
      revoked = true;
      break;
    }
  }

  forwarder->cancel();
  if (!connection->closing) {
    connection->closing = true;
    if (revoked) {
      co_await ws.async_close(websocket::close_code::policy_error, asio::redirect_error(use_awaitable, ec));
    } else {
      beast::get_lowest_layer(ws).close();
    }
  }
  co_await forwarder->ended();
}

http::response<http::string_body> to_response(const HttpAnswer& answer, unsigned version, bool keep_alive) {
  http::response<http::string_body> response{static_cast<http::status>(answer.status), version};
  response.set(http::field::server, "Tavrelin");
  if (!answer.content_type.empty()) response.set(http::field::content_type, answer.content_type);
  for (const auto& [name, value] : answer.headers) response.set(name, value);
  response.body() = answer.body;
  response.keep_alive(keep_alive);
  response.prepare_payload();
  return response;
}

awaitable<void> serve_connection(std::shared_ptr<Connection> connection, std::shared_ptr<RoomState> room,
                                 std::shared_ptr<ConnectionRegistry> registry, std::shared_ptr<WakeBatch> wakes) {
  const asio::any_io_executor executor = connection->ws.get_executor();
  std::weak_ptr<Connection> weak = connection;
  Registration registration(registry, [executor, weak] {
    asio::post(executor, [weak] {
      if (auto alive = weak.lock()) alive->close_now();
    });
  });

  beast::tcp_stream& stream = connection->ws.next_layer();
  beast::flat_buffer buffer;
  error_code ec;
  while (!connection->closing) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(8 * 1024);
    parser.body_limit(4 * 1024);
    stream.expires_after(kRequestTimeout);
    co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
    if (ec) break;
    const auto& request = parser.get();
    RouteOutcome outcome = route_request(*room, std::string_view(request.method_string().data(), request.method_string().size()),
                                         std::string_view(request.target().data(), request.target().size()),
                                         websocket::is_upgrade(request));
    if (const auto* answer = std::get_if<HttpAnswer>(&outcome)) {
      auto response = to_response(*answer, request.version(), request.keep_alive() && answer->status < 400);
      co_await http::async_write(stream, response, asio::redirect_error(use_awaitable, ec));
      if (ec || !response.keep_alive()) break;
      continue;
    }

    stream.expires_never();
    Stream& ws = connection->ws;
    ws.set_option(websocket::stream_base::timeout{kHandshakeTimeout, kIdleTimeout, true});
    ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "Tavrelin"); }));
    ws.read_message_max(kMaxMessageBytes);
    co_await ws.async_accept(request, asio::redirect_error(use_awaitable, ec));
    if (ec) break;
    connection->upgraded = true;
    co_await run_socket_session(connection, room, std::move(wakes), std::get<SocketAdmission>(std::move(outcome)));
    co_return;
  }
  connection->drop();
}

}  // namespace

// One I/O thread with its own context. A connection lives on one lane for its
// whole life, so its handlers never run concurrently and need no strand.
struct Lane {
  Lane() : io(1), work(asio::make_work_guard(io)), wakes(std::make_shared<WakeBatch>(io)) {}
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work;
  std::shared_ptr<WakeBatch> wakes;
  std::thread thread;
};

struct RoomServer::Impl {
  explicit Impl(unsigned thread_count)
      : registry(std::make_shared<ConnectionRegistry>()),
        lanes(make_lanes(thread_count)),
        acceptor(lanes.front()->io) {}

  static std::vector<std::unique_ptr<Lane>> make_lanes(unsigned count) {
    std::vector<std::unique_ptr<Lane>> made;
    for (unsigned i = 0; i < count; ++i) made.push_back(std::make_unique<Lane>());
    return made;
  }

  awaitable<void> accept_loop(std::shared_ptr<RoomState> room) {
    error_code ec;
    asio::steady_timer pause(acceptor.get_executor());
    std::size_t next_lane = 0;
    for (;;) {
      Lane& lane = *lanes[next_lane];
      tcp::socket socket = co_await acceptor.async_accept(lane.io, asio::redirect_error(use_awaitable, ec));
      if (!acceptor.is_open() || ec == asio::error::operation_aborted) co_return;
      if (ec) {
        // Out of descriptors or a transient fault: breathe, then go on.
        pause.expires_after(std::chrono::milliseconds(50));
        co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
        continue;
      }
      next_lane = (next_lane + 1) % lanes.size();
      socket.set_option(tcp::no_delay(true), ec);
      auto connection = std::make_shared<Connection>(std::move(socket));
      const auto executor = connection->ws.get_executor();
      asio::co_spawn(executor, serve_connection(std::move(connection), room, registry, lane.wakes), ignore_outcome);
    }
  }

  std::shared_ptr<ConnectionRegistry> registry;
  std::vector<std::unique_ptr<Lane>> lanes;
  tcp::acceptor acceptor;  // on the first lane
  bool started = false;
  bool stopped = false;
};

namespace {
// The accept loop counts as one registered task, so that shutdown waits for it.
awaitable<void> run_accept_loop(RoomServer::Impl* impl, std::shared_ptr<ConnectionRegistry> registry,
                                std::shared_ptr<RoomState> room) {
  Registration registration(registry, [impl] {
    asio::post(impl->acceptor.get_executor(), [impl] {
      error_code ignored;
      impl->acceptor.close(ignored);
    });
  });
  co_await impl->accept_loop(std::move(room));
}
}  // namespace

std::variant<std::unique_ptr<RoomServer>, std::string> RoomServer::listen() {
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
  auto impl = std::make_unique<Impl>(threads);
  error_code ec;
  const tcp::endpoint wildcard(asio::ip::address_v4::any(), 0);
  impl->acceptor.open(wildcard.protocol(), ec);
  if (!ec) impl->acceptor.bind(wildcard, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::string("unable to start collaboration room: ") + ec.message();
  impl->acceptor.local_endpoint(ec);
  if (ec) {
    error_code ignored;
    impl->acceptor.close(ignored);
    return std::string("unable to read collaboration address: ") + ec.message();
  }
  return std::unique_ptr<RoomServer>(new RoomServer(std::move(impl)));
}

RoomServer::RoomServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RoomServer::~RoomServer() { shutdown(); }

std::uint16_t RoomServer::port() const {
  error_code ec;
  return impl_->acceptor.local_endpoint(ec).port();
}

void RoomServer::start(std::shared_ptr<RoomState> room) {
  if (impl_->started || impl_->stopped) return;
  impl_->started = true;
  asio::co_spawn(impl_->acceptor.get_executor(), run_accept_loop(impl_.get(), impl_->registry, std::move(room)),
                 ignore_outcome);
  for (auto& lane : impl_->lanes)
    lane->thread = std::thread([io = &lane->io] {
      // A failure inside one handler must not take the process down.
      for (;;) {
        try {
          io->run();
          return;
        } catch (...) {
        }
      }
    });
}

void RoomServer::stop_accepting() {
  if (!impl_->started || impl_->stopped) {
    error_code ignored;
    impl_->acceptor.close(ignored);
    return;
  }
  auto closed = std::make_shared<std::promise<void>>();
  auto done = closed->get_future();
  auto* impl = impl_.get();
  asio::post(impl->acceptor.get_executor(), [impl, closed] {
    error_code ignored;
    impl->acceptor.close(ignored);
    closed->set_value();
  });
  done.wait_for(kShutdownGrace);
}

void RoomServer::shutdown() {
  if (impl_->stopped) return;
  impl_->stopped = true;
  if (impl_->started) {
    impl_->registry->close_all();
    impl_->registry->wait_until_empty(kShutdownGrace);
  }
  for (auto& lane : impl_->lanes) {
    lane->work.reset();
    lane->io.stop();
  }
  for (auto& lane : impl_->lanes) {
    if (lane->thread.joinable()) lane->thread.join();
    lane->wakes->close();
  }
  error_code ignored;
  impl_->acceptor.close(ignored);
}

std::size_t RoomServer::open_connections() const {
  // The accept loop's own entry is not a connection.
  const std::size_t registered = impl_->registry->size();
  return impl_->started && !impl_->stopped && registered > 0 ? registered - 1 : 0;
}

}  // namespace tavrelin::collaboration
